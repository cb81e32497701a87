#include "platform/views/screens/TabBar.h"

#include <cairo.h>

#include <cmath>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Touch.h"

namespace platform {

namespace {
const Color unselectedGrey = Color::white(0.57);
const Color badgeRed = Color::rgb(255, 59, 48);
const Font titleFont = Font::system(10);
constexpr double badgeHeight = 18;
}  // namespace

// --- TabBarButton ---

TabBarButton::TabBarButton()
    : image_(View::make<ImageView>()), title_(View::make<Label>()), badge_(View::make<View>()),
      badgeLabel_(View::make<Label>()) {
    image_->setContentMode(ContentMode::Center);
    title_->setTextAlignment(TextAlignment::Center);
    badge_->setBackgroundColor(badgeRed);
    badge_->setCornerRadius(badgeHeight / 2);
    badge_->setHidden(true);
    badgeLabel_->setFont(Font::system(13));
    badgeLabel_->setTextColor(Color::whiteColor());
    badgeLabel_->setTextAlignment(TextAlignment::Center);
    badge_->addSubview(badgeLabel_);
    addSubview(image_);
    addSubview(title_);
    addSubview(badge_);
}

std::string TabBarButton::title() const {
    return title_->text();
}

void TabBarButton::show(const TabBarItem& item, bool selected, Color selectedColor, Color normalColor) {
    const TextAttributes& attributes = item.titleTextAttributes(selected);
    const Color color = selected ? selectedColor : normalColor;
    title_->setText(item.title());
    title_->setFont(attributes.font.value_or(titleFont));
    title_->setTextColor(attributes.color.value_or(color));

    ImageRef image = selected && item.selectedImage() ? item.selectedImage() : item.image();
    // Tab images are templates unless made to keep their own colours.
    if (image && image->renderingMode() == ImageRenderingMode::Automatic) {
        image = image->withRenderingMode(ImageRenderingMode::AlwaysTemplate);
    }
    image_->setImage(image);
    image_->setTintColor(color);

    badge_->setHidden(!item.badgeValue());
    badgeLabel_->setText(item.badgeValue().value_or(""));
    setAccessibilityLabel(item.title());
    setNeedsLayout();
}

void TabBarButton::layoutSubviews() {
    const Rect b = bounds();
    const double titleHeight = title_->text().empty() ? 0 : std::ceil(title_->font().lineHeight());
    title_->setFrame(Rect(0, b.height() - 2 - titleHeight, b.width(), titleHeight));
    const Size imageSize = image_->image() ? image_->image()->size() : Size{};
    const double imageAreaHeight = b.height() - titleHeight - 2;
    image_->setFrame(Rect((b.width() - imageSize.width) / 2, (imageAreaHeight - imageSize.height) / 2,
                          imageSize.width, imageSize.height));
    const double badgeWidth = std::max(badgeHeight, badgeLabel_->sizeThatFits({0, 0}).width + 10);
    badge_->setFrame(Rect(b.width() / 2 + 6, 2, badgeWidth, badgeHeight));
    badgeLabel_->setFrame(badge_->bounds());
}

void TabBarButton::touchesBegan(const TouchEvent&) {
    pressed_ = true;
}

void TabBarButton::touchesEnded(const TouchEvent& event) {
    const bool inside = pointInside(event.touch.locationIn(this));
    if (std::exchange(pressed_, false) && inside && onTap) onTap();
}

void TabBarButton::touchesCancelled(const TouchEvent&) {
    pressed_ = false;
}

// --- TabBar ---

BarAppearance& TabBar::appearance() {
    static BarAppearance defaults;
    return defaults;
}

TabBar::TabBar() : look_(appearance()) {
    View::setTintColor(look_.tintColor);
}

TabBar::~TabBar() {
    for (auto* item : items_) item->stopListening(this);
}

void TabBar::setBarTintColor(std::optional<Color> color) {
    look_.barTintColor = color;
    setNeedsDisplay();
}

void TabBar::setTranslucent(bool translucent) {
    look_.translucent = translucent;
    setNeedsDisplay();
}

void TabBar::setBackgroundImage(ImageRef image) {
    look_.backgroundImage = std::move(image);
    setNeedsDisplay();
}

void TabBar::setShadowImage(ImageRef image) {
    look_.shadowImage = std::move(image);
    setNeedsDisplay();
}

void TabBar::setTintColor(std::optional<Color> color) {
    View::setTintColor(color);
    refresh();
}

Color TabBar::selectedColor() const {
    return tintColor().value_or(systemBlue);
}

void TabBar::setUnselectedItemTintColor(std::optional<Color> color) {
    unselectedColor_ = color;
    refresh();
}

void TabBar::setItems(std::vector<TabBarItem*> items, std::size_t selected) {
    for (auto* item : items_) item->stopListening(this);
    items_ = std::move(items);
    selected_ = selected;
    for (auto* item : items_) item->listen(this, [this] { refresh(); });
    while (buttons_.size() > items_.size()) {
        buttons_.back()->removeFromSuperview();
        buttons_.pop_back();
    }
    while (buttons_.size() < items_.size()) {
        auto button = View::make<TabBarButton>();
        button->onTap = [this, index = buttons_.size()] {
            if (onSelect) onSelect(index);
        };
        addSubview(button);
        buttons_.push_back(button);
    }
    refresh();
    setNeedsLayout();
    layoutIfNeeded();
}

void TabBar::refresh() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->show(*items_[i], i == selected_, selectedColor(), unselectedColor_.value_or(unselectedGrey));
    }
}

void TabBar::layoutSubviews() {
    const Rect b = bounds();
    const double width = buttons_.empty() ? 0 : b.width() / double(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame(Rect(width * double(i), 0, width, b.height()));
        buttons_[i]->layoutIfNeeded();
    }
}

void TabBar::draw(cairo_t* cr, const Rect&) {
    // A background colour of the view's own shows through where no bar colour is set.
    BarAppearance look = look_;
    if (!look.barTintColor && backgroundColor()) look.barTintColor = Color::clear();
    look.draw(cr, bounds(), true);
}

}  // namespace platform
