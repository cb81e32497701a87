#pragma once
// The bar at the bottom of a tab bar controller: one button per tab, each with its image above
// its title and an optional badge. The selected tab shows its selected image in the bar's tint
// colour, the others are grey: template images and titles take these colours (titles unless
// their item's text attributes give one), AlwaysOriginal images keep their own.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/media/Image.h"
#include "platform/views/core/View.h"
#include "platform/views/screens/BarAppearance.h"
#include "platform/views/screens/BarItems.h"

namespace platform {

class ImageView;
class Label;

// One tab: taps on it (down and up inside) call onTap.
class TabBarButton : public View {
public:
    TabBarButton();
    std::string className() const override { return "TabBarButton"; }

    std::string title() const;
    ImageView& imageView() { return *image_; }

    // Shows `item` in the bar's colours for the selected or normal state.
    void show(const TabBarItem& item, bool selected, Color selectedColor, Color normalColor);
    std::function<void()> onTap;

    void layoutSubviews() override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    void touchesCancelled(const TouchEvent& event) override;

private:
    std::shared_ptr<ImageView> image_;
    std::shared_ptr<Label> title_;
    ViewRef badge_;
    std::shared_ptr<Label> badgeLabel_;
    bool pressed_ = false;
};

class TabBar : public View {
public:
    static constexpr double height = 49;

    // Defaults every new bar starts from (set at launch for the whole app).
    static BarAppearance& appearance();

    TabBar();
    ~TabBar() override;
    std::string className() const override { return "TabBar"; }

    // none: the platform's light grey, see-through when translucent.
    std::optional<Color> barTintColor() const { return look_.barTintColor; }
    void setBarTintColor(std::optional<Color> color);
    bool isTranslucent() const { return look_.translucent; }
    void setTranslucent(bool translucent);
    const ImageRef& backgroundImage() const { return look_.backgroundImage; }
    void setBackgroundImage(ImageRef image);
    // The hairline along the top; none: a thin grey line.
    void setShadowImage(ImageRef image);
    // The colour of the selected tab is the view's tint colour (setTintColor); none: the
    // platform's blue. Unselected tabs are grey unless set.
    Color selectedColor() const;
    void setTintColor(std::optional<Color> color);
    std::optional<Color> unselectedItemTintColor() const { return unselectedColor_; }
    void setUnselectedItemTintColor(std::optional<Color> color);

    // Shows the items (the controllers' tab bar items) with `selected` chosen. Called by the
    // tab bar controller; the items tell the bar of their changes while shown.
    void setItems(std::vector<TabBarItem*> items, std::size_t selected);
    const std::vector<TabBarItem*>& items() const { return items_; }
    std::size_t selectedIndex() const { return selected_; }
    const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }
    // Called with the index of a tapped tab.
    std::function<void(std::size_t)> onSelect;

    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    void refresh();

    BarAppearance look_;
    std::optional<Color> unselectedColor_;
    std::vector<TabBarItem*> items_;
    std::size_t selected_ = 0;
    std::vector<std::shared_ptr<TabBarButton>> buttons_;
};

}  // namespace platform
