#pragma once
// The view tree: a rectangle in its superview's coordinates that draws itself and its subviews,
// takes touches through hit testing and passes events up the responder chain.
//
// Views are owned by std::shared_ptr: a superview owns its subviews, a subview knows its
// superview weakly. Geometry follows the usual rules: `frame` is in the superview's coordinates
// and is derived from `center`, `bounds.size` and `transform` (around the anchor point).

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

class View;
class Window;
class ViewController;
class GestureRecognizer;
class Application;
struct Touch;
struct TouchEvent;

using ViewRef = std::shared_ptr<View>;

// Anything that can be first responder or take part in the responder chain.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder() = default;

    // The next responder: a view's superview (or, for a controller's root view, the controller),
    // a controller's parent or presenting controller or window, the window's application.
    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // Touches that reach a responder and are not handled go to the next responder.
    virtual void touchesBegan(const TouchEvent& event);
    virtual void touchesMoved(const TouchEvent& event);
    virtual void touchesEnded(const TouchEvent& event);
    virtual void touchesCancelled(const TouchEvent& event);

protected:
    // Called when the responder gains or loses first-responder status.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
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
    void setTintColor(std::optional<Color> color) { tintColor_ = color; setNeedsDisplay(); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; setNeedsDisplay(); }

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
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    // Draws the view's own content in its bounds' coordinates, after its background and before
    // its subviews. `rect` is the part to draw. The default draws nothing.
    virtual void draw(cairo_t* cr, const Rect& rect);
    // An extra drawing hook for views composed in code; runs where draw() does.
    std::function<void(cairo_t*, const Rect&)> drawHook;

    // --- Touches ---
    // The deepest visible, enabled view under `point` (in this view's coordinates), or none.
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const;
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // Resigns the first responder within this subtree. Returns whether it did (or there was none).
    bool endEditing(bool force = true);

    // The controller whose root view this is (set by the controller), for the responder chain.
    ViewController* owningController() const { return owningController_; }
    void setOwningController(ViewController* controller) { owningController_ = controller; }

    Responder* nextResponder() const override;

    // Called by the owning layer when the superview's bounds change size (autoresizing).
    void resizeWithOldSuperviewSize(Size oldSize);

private:
    void updateSubviewsForBoundsChange(Size oldSize);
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
    int tag_ = 0;
    std::string accessibilityLabel_;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;

    View* superview_ = nullptr;  // the superview owns this view; cleared when it lets go
    std::vector<ViewRef> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    ViewController* owningController_ = nullptr;

    bool needsLayout_ = true;
    bool needsDisplay_ = true;

protected:
    // Set by Window on itself.
    Window* selfWindow_ = nullptr;
};

}  // namespace platform
