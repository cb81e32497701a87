#pragma once
// The view tree: a rectangle in its superview's coordinates that draws itself and its subviews,
// takes touches through hit testing and passes events up the responder chain.
//
// Views are owned by std::shared_ptr: a superview owns its subviews, a subview knows its
// superview weakly. Geometry follows the usual rules: `frame` is in the superview's coordinates
// and is derived from `center`, `bounds.size` and `transform` (around the anchor point).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

class Image;
class View;
class Window;
class ViewController;
class GestureRecognizer;
class Application;
struct Touch;
struct TouchEvent;

using ViewRef = std::shared_ptr<View>;
using ImageRef = std::shared_ptr<Image>;

// The platform's blue: the tint of system buttons, bar items, the selected tab and alert
// buttons where nothing else is set.
inline constexpr Color systemBlue{0, 122 / 255.0, 1, 1};

// Anything that can be first responder or take part in the responder chain.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder() = default;

    // The next responder: a view's superview (or, for a controller's root view, the controller),
    // a controller's parent or presenting controller or window, the window's application.
    virtual Responder* nextResponder() const { return nullptr; }

    // There is one first responder in the process (the key window's). It is held weakly: a
    // responder that goes away stops being first responder. Responders must be owned by
    // std::shared_ptr to become first responder.
    static Responder* firstResponder();

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Asks this responder's canBecomeFirstResponder() and the current one's
    // canResignFirstResponder(); the old one is told first, then this one.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // Told whenever the first responder changes, after the old one and the new one were told
    // (either may be none): the keyboard watches this way. Observers stay for the process
    // unless removed by the number adding them gave.
    using FirstResponderObserver = std::function<void(Responder* old, Responder* now)>;
    static std::size_t addFirstResponderObserver(FirstResponderObserver observer);
    static void removeFirstResponderObserver(std::size_t id);

    // While first responder, a responder that takes keyboard input, or has an input view, has the
    // keyboard (or its input view, with the accessory view above it) shown for it.
    virtual bool acceptsKeyboardInput() const { return false; }
    virtual View* inputView() const { return nullptr; }
    virtual View* inputAccessoryView() const { return nullptr; }

    // Touches that reach a responder and are not handled go to the next responder.
    virtual void touchesBegan(const TouchEvent& event);
    virtual void touchesMoved(const TouchEvent& event);
    virtual void touchesEnded(const TouchEvent& event);
    virtual void touchesCancelled(const TouchEvent& event);

protected:
    // Called when the responder gains or loses first-responder status.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Resigns; `force` skips canResignFirstResponder() (endEditing(true), leaving the window).
    bool giveUpFirstResponder(bool force);
};

enum class ContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center,
    Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight
};

// Autoresizing: which margins and dimensions stretch when the superview's size changes.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

enum class ViewTransition {
    None, FlipFromLeft, FlipFromRight, FlipFromTop, FlipFromBottom, CurlUp, CurlDown, CrossDissolve
};

class View : public Responder {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;

    template <typename T = View, typename... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // A short class name for finders and tree dumps ("Button", "Label"); subclasses override.
    virtual std::string className() const { return "View"; }

    // --- Geometry ---
    // With a transform, the frame is the bounding box of the transformed bounds; setting it sets
    // the bounds size and the centre as if there were no transform.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point anchor);

    // A view collapsed by a singular transform (its own or an ancestor's, say a scale by 0) has no
    // points of its own: conversions into it leave points as they are in the window.
    Point convertPointTo(Point p, const View* to) const;      // `to` none: the window
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // --- Appearance ---
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; setNeedsDisplay(); }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; setNeedsDisplay(); }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = color; setNeedsDisplay(); }
    std::optional<Color> tintColor() const;  // own or inherited
    // The tint colour, or the platform's blue when there is none.
    Color effectiveTintColor() const { return tintColor().value_or(systemBlue); }
    void setTintColor(std::optional<Color> color) { tintColor_ = color; setNeedsDisplay(); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; setNeedsDisplay(); }

    // An image repeated over the background from the bounds' origin (in place of the background
    // colour, rounded by the corner radius like it).
    const ImageRef& backgroundPatternImage() const { return backgroundPattern_; }
    void setBackgroundPatternImage(ImageRef image);

    // A shadow cast by what the view draws within its bounds (background, content, subviews):
    // that shape's alpha blurred by the radius, moved by the offset, in the colour at the
    // opacity. None while the opacity is 0, as at first.
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color color) { shadowColor_ = color; setNeedsDisplay(); }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) { shadowOffset_ = offset; setNeedsDisplay(); }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = std::max(radius, 0.0); setNeedsDisplay(); }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }

    // --- Hierarchy ---
    View* superview() const { return superview_; }
    const std::vector<ViewRef>& subviews() const { return subviews_; }
    Window* window() const;
    void addSubview(const ViewRef& view);
    void insertSubview(const ViewRef& view, std::size_t index);
    void insertSubviewAbove(const ViewRef& view, const View* sibling);
    void insertSubviewBelow(const ViewRef& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t a, std::size_t b);
    bool isDescendantOf(const View* view) const;
    // First view in this subtree (self included, depth first) whose tag matches.
    View* viewWithTag(int tag);
    ViewRef sharedFromThis() { return std::static_pointer_cast<View>(shared_from_this()); }
    // Empty when the view is not owned by a std::shared_ptr.
    std::weak_ptr<View> weakView() { return std::static_pointer_cast<View>(weak_from_this().lock()); }

    // Hooks when the tree changes.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // --- Layout ---
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view (layoutSubviews) if needed, then its subviews.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return {-1, -1}; }

    // --- Drawing ---
    void setNeedsDisplay() {
        needsDisplay_ = true;
        ++displayChanges_;
    }
    bool needsDisplay() const { return needsDisplay_; }
    // How many times any view was marked for drawing again: a change that only a view's own
    // drawing shows (a page control's dots) moves it, so a window knows to draw a new frame.
    static std::uint64_t displayChanges() { return displayChanges_; }
    // Draws the view's own content in its bounds' coordinates, after its background and before
    // its subviews. `rect` is the part to draw. The default draws nothing.
    virtual void draw(cairo_t* cr, const Rect& rect);
    // An extra drawing hook for views composed in code; runs where draw() does.
    std::function<void(cairo_t*, const Rect&)> drawHook;

    // --- Touches ---
    // The deepest visible, enabled view under `point` (in this view's coordinates), or none.
    // Subviews collapsed by a singular transform are skipped, with their subtrees.
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const;
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // Whether `recognizer` (of this view or an ancestor) may begin when the touch started on this
    // view. Controls refuse single taps of their ancestors, so a button inside a tappable area
    // keeps its own action.
    virtual bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
        (void)recognizer;
        return true;
    }

    // --- Animations (Animation.cpp) ---
    // The changes apply at once; the views they touch are animating until the clock passes
    // delay + duration, when the completion runs with true. A newer animation of a property of a
    // view (its geometry, transform, alpha, background or a transition) takes that property from
    // an older animation; animations of the view's other properties run on. An older animation
    // left with nothing is interrupted: its completion runs on the next turn of the loop with
    // false. One that keeps some properties ends on time, its completion given false.
    using AnimationBlock = std::function<void()>;
    using AnimationCompletion = std::function<void(bool finished)>;
    static void animate(double duration, AnimationBlock changes, AnimationCompletion completion = {});
    static void animate(double duration, double delay, AnimationCurve curve, AnimationBlock changes,
                        AnimationCompletion completion = {});
    // A transition of `view` whose changes (subviews added, removed, hidden) happen at once.
    static void transition(View& view, double duration, ViewTransition style, AnimationBlock changes,
                           AnimationCompletion completion = {});
    // Replaces `from` by `to` in from's superview (at from's index) with a transition.
    static void transition(View& from, const ViewRef& to, double duration, ViewTransition style,
                           AnimationCompletion completion = {});

    // Resigns the first responder within this subtree. Returns whether it did (or there was none).
    bool endEditing(bool force = true);

    // Whether a screen presented later in the window still goes under this view, as the phone's
    // alerts and sheets stay above every screen (they have a window of their own there).
    virtual bool staysAboveScreens() const { return false; }

    // The controller whose root view this is (set by the controller), for the responder chain.
    // (A template so that the controller, a Responder, converts where its class is complete.)
    ViewController* owningController() const { return owningController_; }
    template <typename Controller>
    void setOwningController(Controller* controller) {
        owningController_ = controller;
        owningResponder_ = controller;
    }
    void setOwningController(std::nullptr_t) {
        owningController_ = nullptr;
        owningResponder_ = nullptr;
    }

    Responder* nextResponder() const override;

    // Called by the owning layer when the superview's bounds change size (autoresizing).
    void resizeWithOldSuperviewSize(Size oldSize);

    // Maps this view's bounds coordinates to its superview's: around the anchor point, by the
    // transform, to the centre. The renderer draws with it.
    AffineTransform transformToSuperview() const;

private:
    AffineTransform transformToRoot() const;
    AffineTransform transformFromRoot() const;  // identity when collapsed
    std::size_t indexOf(const View* subview) const;  // subviews().size() when absent
    std::size_t indexNextTo(const View* view, const View* sibling, bool above) const;
    void visitSubtree(const std::function<void(View&)>& visit);
    void boundsSizeChanged(Size oldSize);
    void notifyWindowChange(Window* oldWindow, Window* newWindow);
    void detachFrom(View* parent);

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    Point anchorPoint_{0.5, 0.5};
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;

    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    ImageRef backgroundPattern_;
    Color shadowColor_ = Color::black();
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    double shadowOpacity_ = 0;
    int tag_ = 0;
    std::string accessibilityLabel_;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;

    View* superview_ = nullptr;  // the superview owns this view; cleared when it lets go
    std::vector<ViewRef> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    ViewController* owningController_ = nullptr;
    Responder* owningResponder_ = nullptr;  // the same controller, as a responder

    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    static inline std::uint64_t displayChanges_ = 0;

protected:
    // Set by Window on itself.
    Window* selfWindow_ = nullptr;
};

}  // namespace platform
