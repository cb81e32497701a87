#include "platform/views/screens/BarButtonItem.h"

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"

namespace platform {

BarButtonItemRef BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

BarButtonItemRef BarButtonItem::withImage(ImageRef image, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

BarButtonItemRef BarButtonItem::withCustomView(ViewRef view) {
    auto item = std::make_shared<BarButtonItem>();
    item->kind_ = Kind::CustomView;
    item->customView_ = std::move(view);
    return item;
}

BarButtonItemRef BarButtonItem::flexibleSpace() {
    auto item = std::make_shared<BarButtonItem>();
    item->kind_ = Kind::FlexibleSpace;
    return item;
}

BarButtonItemRef BarButtonItem::fixedSpace(double width) {
    auto item = std::make_shared<BarButtonItem>();
    item->kind_ = Kind::FixedSpace;
    item->width_ = width;
    return item;
}

void BarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    update();
    changed();
}

void BarButtonItem::setImage(ImageRef image) {
    image_ = std::move(image);
    update();
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    style_ = style;
    update();
    changed();
}

void BarButtonItem::setCustomView(ViewRef view) {
    customView_ = std::move(view);
    kind_ = customView_ ? Kind::CustomView : Kind::Button;
    changed();
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    update();
    changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    update();
    changed();
}

void BarButtonItem::setWidth(double width) {
    width_ = width;
    update();
    changed();
}

void BarButtonItem::perform() {
    const auto keep = weak_from_this().lock();
    if (enabled_ && action_) action_(*this);
}

ViewRef BarButtonItem::view() {
    switch (kind_) {
        case Kind::CustomView: return customView_;
        case Kind::FlexibleSpace:
        case Kind::FixedSpace: return nullptr;
        case Kind::Button: break;
    }
    if (!button_) {
        button_ = View::make<Button>(ButtonType::System);
        button_->addTarget(weak_from_this(), &BarButtonItem::buttonTapped, ControlEventTouchUpInside);
        update();
    }
    return button_;
}

void BarButtonItem::update() {
    if (!button_) return;
    button_->setTitle(title_.empty() ? std::nullopt : std::optional(title_));
    button_->titleLabel().setFont(style_ == BarButtonItemStyle::Done ? Font::boldSystem(17) : Font::system(17));
    const bool tinted = image_ && image_->renderingMode() == ImageRenderingMode::Automatic;
    button_->setImage(tinted ? image_->withRenderingMode(ImageRenderingMode::AlwaysTemplate) : image_);
    button_->setTintColor(tintColor_);
    button_->setEnabled(enabled_);
    const Size fits = button_->sizeThatFits({0, 0});
    button_->setFrame(Rect(button_->frame().origin, {std::max(fits.width, width_), std::max(fits.height, 30.0)}));
}

}  // namespace platform
