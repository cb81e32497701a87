#pragma once
// The bar at the top of a navigation stack: the top screen's title (or title view) in the middle,
// its left items or a back button on the left, its right items on the right.
//
// Its first subview is the background (an image view reaching up under the status bar) whose
// own subview is the hairline under the bar; the item views come after it and are rebuilt
// whenever the shown items change, the bar button items among them (a renamed item is laid
// out again at its new size).

#include <functional>
#include <memory>
#include <optional>

#include "platform/media/Image.h"
#include "platform/views/core/View.h"
#include "platform/views/screens/BarAppearance.h"
#include "platform/views/screens/BarItems.h"

namespace platform {

class BarButtonItem;
class Button;
class ImageView;

class NavigationBar : public View {
public:
    static constexpr double height = 44;

    // Defaults every new bar starts from (set at launch for the whole app).
    using Appearance = BarAppearance;
    static Appearance& appearance();

    NavigationBar();
    ~NavigationBar() override;
    std::string className() const override { return "NavigationBar"; }

    // The bar's colour behind everything; none: the platform's light grey, see-through when
    // translucent.
    std::optional<Color> barTintColor() const { return look_.barTintColor; }
    void setBarTintColor(std::optional<Color> color);
    bool isTranslucent() const { return look_.translucent; }
    void setTranslucent(bool translucent);
    // Drawn over the bar colour, stretched to the bar (and the status bar above it).
    const ImageRef& backgroundImage() const { return look_.backgroundImage; }
    void setBackgroundImage(ImageRef image);
    // The hairline under the bar; none: a thin grey line.
    void setShadowImage(ImageRef image);
    // The view of the hairline, while it is in the bar.
    ImageView* hairline() const;
    const TextAttributes& titleTextAttributes() const { return look_.titleTextAttributes; }
    void setTitleTextAttributes(TextAttributes attributes);
    // The colour of the back button and the items (none: the platform's blue).
    void setTintColor(std::optional<Color> color);
    // The back button's chevron, a template image drawn in the tint of whatever shows it (a
    // screen's own back button uses it too).
    static ImageRef backIndicatorImage();

    // Shows `top` with a back button to `previous` (none at the root). Called by the
    // navigation controller; the items tell the bar of their changes while shown.
    void setItems(NavigationItem* top, NavigationItem* previous);
    // Called when the back button is tapped.
    std::function<void()> onBack;

    // The back button while shown, the title view or label.
    Button* backButton() const { return backButton_.get(); }
    View* titleView() const { return title_.get(); }

    void layoutSubviews() override;

private:
    void rebuild();
    void updateBackground();
    void backTapped();
    // Listens to the shown items (or stops listening to all it listened to).
    void listen(bool on);

    BarAppearance look_;
    std::shared_ptr<ImageView> background_;
    std::shared_ptr<ImageView> hairline_;
    NavigationItem* top_ = nullptr;
    NavigationItem* previous_ = nullptr;
    std::shared_ptr<Button> backButton_;
    ViewRef title_;
    // The size a screen's own title view came with: layout may cut the view short on a narrow
    // bar, and must not take that cut for the view's size on the next pass.
    Size titleViewSize_;
    std::vector<ViewRef> left_, right_;
    std::vector<std::weak_ptr<BarButtonItem>> listenedTo_;
};

}  // namespace platform
