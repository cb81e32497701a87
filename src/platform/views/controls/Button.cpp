#include "platform/views/controls/Button.h"

#include <algorithm>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"

namespace platform {

Button::Button(ButtonType type) : Button(Rect(), type) {}

Button::Button(const Rect& frame, ButtonType type)
    : Control(frame), type_(type), titleLabel_(View::make<Label>()), imageView_(View::make<ImageView>()) {
    titleLabel_->setFont(Font::system(15));
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    addSubview(imageView_);
    addSubview(titleLabel_);
    updateContent();
}

Button::~Button() = default;

template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
    auto it = values.find(state);
    if (it == values.end()) it = values.find(ControlStateNormal);
    return it == values.end() ? std::nullopt : std::optional<T>(it->second);
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    if (title) {
        titles_[state] = std::move(*title);
    } else {
        titles_.erase(state);
    }
    updateContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color) {
        titleColors_[state] = *color;
    } else {
        titleColors_.erase(state);
    }
    updateContent();
}

Color Button::titleColorForState(unsigned state) const {
    if (auto color = lookup(titleColors_, state)) return *color;
    if (type_ == ButtonType::Custom) return Color::whiteColor();
    if (state & ControlStateDisabled) return Color::white(0.56, 0.6);
    const Color tint = effectiveTintColor();
    return state & ControlStateHighlighted ? tint.withAlpha(tint.a * 0.2) : tint;
}

void Button::setImage(ImageRef image, unsigned state) {
    images_[state] = std::move(image);
    if (!images_[state]) images_.erase(state);
    updateContent();
}

ImageRef Button::imageForState(unsigned state) const {
    return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(ImageRef image, unsigned state) {
    backgroundImages_[state] = std::move(image);
    if (!backgroundImages_[state]) backgroundImages_.erase(state);
    setNeedsDisplay();
}

ImageRef Button::backgroundImageForState(unsigned state) const {
    return lookup(backgroundImages_, state).value_or(nullptr);
}

void Button::updateContent() {
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
    imageView_->setImage(currentImage());
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::stateDidChange() {
    updateContent();
}

Size Button::titleSize() const {
    return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
    const ImageRef image = currentImage();
    return image ? image->size() : Size{};
}

double Button::shownImageWidth(const Rect& pair, Size image, Size title) const {
    // Filling, the image takes the width the title leaves it (all of it without a title), so a
    // picture larger than the button is drawn into the button by its content mode.
    if (contentHorizontalAlignment() != ContentHorizontalAlignment::Fill || !currentImage()) return image.width;
    return std::max(0.0, pair.width() - title.width);
}

Rect Button::imageRectForContentRect(const Rect& content) const {
    const Size image = imageSize(), title = titleSize();
    const Rect area = content.inset(imageInsets_);
    const Rect pair = alignContent({image.width + title.width, std::max(image.height, title.height)}, area,
                                   contentHorizontalAlignment(), contentVerticalAlignment());
    const double width = shownImageWidth(pair, image, title);
    return alignContent({width, image.height}, Rect(pair.x(), area.y(), width, area.height()),
                        ContentHorizontalAlignment::Left, contentVerticalAlignment());
}

Rect Button::titleRectForContentRect(const Rect& content) const {
    const Size image = imageSize();
    const Rect area = content.inset(titleInsets_);
    Size title = titleSize();
    title.width = std::min(title.width, std::max(0.0, area.width() - image.width));
    const Rect pair = alignContent({image.width + title.width, std::max(image.height, title.height)}, area,
                                   contentHorizontalAlignment(), contentVerticalAlignment());
    const double imageWidth = shownImageWidth(pair, image, title);
    const Rect beside(pair.x() + imageWidth, area.y(), pair.width() - imageWidth, area.height());
    return alignContent(title, beside, contentHorizontalAlignment() == ContentHorizontalAlignment::Fill
                                           ? ContentHorizontalAlignment::Fill
                                           : ContentHorizontalAlignment::Left,
                        contentVerticalAlignment());
}

Size Button::sizeThatFits(Size) const {
    const Size image = imageSize(), title = titleSize();
    return {image.width + title.width + contentInsets_.left + contentInsets_.right,
            std::max(image.height, title.height) + contentInsets_.top + contentInsets_.bottom};
}

void Button::layoutSubviews() {
    const Rect content = contentRectForBounds(bounds());
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

void Button::draw(cairo_t* cr, const Rect&) {
    // The title colour of a system button follows the tint, which the tree may have changed.
    titleLabel_->setTextColor(currentTitleColor());
    if (const ImageRef background = currentBackgroundImage()) background->draw(cr, backgroundRectForBounds(bounds()));
}

}  // namespace platform
