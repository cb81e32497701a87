#pragma once
// What a screen shows in the bars: its navigation item (title, title view, bar button items,
// back item) and its tab bar item (title, images, badge), and the text attributes of bar texts.
//
// A bar that shows an item listens for the item's changes and lays itself out again; an item
// has one listener at a time (the bar that shows it last).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/media/Image.h"
#include "platform/views/core/View.h"
#include "platform/views/text/Font.h"

namespace platform {

class BarButtonItem;
using BarButtonItemRef = std::shared_ptr<BarButtonItem>;

// Base of the bar items: tells the bar that shows it when it changes.
class BarItemBase {
public:
    BarItemBase() = default;
    // A copy has no listener of its own.
    BarItemBase(const BarItemBase&) {}
    BarItemBase& operator=(const BarItemBase&) { return *this; }

    // `listener` (the bar) is told of changes through `onChange` until it stops listening or
    // another listener takes over.
    void listen(const void* listener, std::function<void()> onChange) {
        listener_ = listener;
        onChange_ = std::move(onChange);
    }
    // Only when `listener` is the one listening.
    void stopListening(const void* listener) {
        if (listener_ != listener) return;
        listener_ = nullptr;
        onChange_ = nullptr;
    }

protected:
    void changed() const {
        // A copy: the listener may stop listening (or listen anew) while it is told.
        if (auto onChange = onChange_) onChange();
    }

private:
    const void* listener_ = nullptr;
    std::function<void()> onChange_;
};

// What a screen shows in the navigation bar while it is on top of its stack.
class NavigationItem : public BarItemBase {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); changed(); }
    // Shown in place of the title when set.
    const ViewRef& titleView() const { return titleView_; }
    void setTitleView(ViewRef view) { titleView_ = std::move(view); changed(); }

    BarButtonItemRef leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(BarButtonItemRef item) { setLeftBarButtonItems(listOf(std::move(item))); }
    const std::vector<BarButtonItemRef>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<BarButtonItemRef> items) { left_ = std::move(items); changed(); }
    BarButtonItemRef rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(BarButtonItemRef item) { setRightBarButtonItems(listOf(std::move(item))); }
    // The first item sits at the right edge, the next ones to its left.
    const std::vector<BarButtonItemRef>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<BarButtonItemRef> items) { right_ = std::move(items); changed(); }

    // The item that the screens pushed above this one show to go back here (its title is used).
    const BarButtonItemRef& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItemRef item) { back_ = std::move(item); changed(); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides) { hidesBackButton_ = hides; changed(); }

private:
    static std::vector<BarButtonItemRef> listOf(BarButtonItemRef item) {
        return item ? std::vector<BarButtonItemRef>{std::move(item)} : std::vector<BarButtonItemRef>{};
    }
    std::string title_;
    ViewRef titleView_;
    std::vector<BarButtonItemRef> left_, right_;
    BarButtonItemRef back_;
    bool hidesBackButton_ = false;
};

// Colour and font of a bar's texts; what is not set keeps the bar's default.
struct TextAttributes {
    std::optional<Color> color;
    std::optional<Font> font;
};

// What a screen shows in the tab bar. Template images are drawn in the bar's colours, images
// with AlwaysOriginal rendering in their own.
class TabBarItem : public BarItemBase {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); changed(); }
    const ImageRef& image() const { return image_; }
    void setImage(ImageRef image) { image_ = std::move(image); changed(); }
    // Shown while the tab is selected; none: the image.
    const ImageRef& selectedImage() const { return selectedImage_; }
    void setSelectedImage(ImageRef image) { selectedImage_ = std::move(image); changed(); }
    // A short text in a red bubble; none removes the bubble.
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> badge) { badge_ = std::move(badge); changed(); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    const TextAttributes& titleTextAttributes(bool selected) const { return attributes_[selected]; }
    void setTitleTextAttributes(TextAttributes attributes, bool selected) {
        attributes_[selected] = attributes;
        changed();
    }

private:
    std::string title_;
    ImageRef image_, selectedImage_;
    std::optional<std::string> badge_;
    int tag_ = 0;
    TextAttributes attributes_[2];
};

}  // namespace platform
