#pragma once
// An item of a navigation bar or a toolbar: a title or an image that runs an action when tapped,
// a custom view, or a space between items. Bars show view(): the custom view, or a system button
// made once for the item (its image drawn in the tint colour unless it is AlwaysOriginal).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/Image.h"
#include "platform/views/core/View.h"
#include "platform/views/screens/BarItems.h"

namespace platform {

class Button;

enum class BarButtonItemStyle { Plain, Bordered, Done };

class BarButtonItem : public BarItemBase, public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;
    enum class Kind { Button, CustomView, FlexibleSpace, FixedSpace };

    BarButtonItem() = default;
    static BarButtonItemRef withTitle(std::string title, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                      Action action = {});
    static BarButtonItemRef withImage(ImageRef image, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                      Action action = {});
    static BarButtonItemRef withCustomView(ViewRef view);
    static BarButtonItemRef flexibleSpace();
    static BarButtonItemRef fixedSpace(double width);

    Kind kind() const { return kind_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const ImageRef& image() const { return image_; }
    void setImage(ImageRef image);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style);
    const ViewRef& customView() const { return customView_; }
    void setCustomView(ViewRef view);
    std::optional<Color> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Of a fixed space (or a wish for a button's width; 0: its own).
    double width() const { return width_; }
    void setWidth(double width);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setAction(Action action) { action_ = std::move(action); }
    // Runs the action, as a tap on the item's button does.
    void perform();

    // The view a bar places for the item; none for spaces.
    ViewRef view();

private:
    void buttonTapped() { perform(); }
    void update();  // carries the item's title, image, font, colour and state to its button, if made

    Kind kind_ = Kind::Button;
    std::string title_;
    ImageRef image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    ViewRef customView_;
    std::shared_ptr<Button> button_;
    std::optional<Color> tintColor_;
    bool enabled_ = true;
    double width_ = 0;
    int tag_ = 0;
    Action action_;
};

}  // namespace platform
