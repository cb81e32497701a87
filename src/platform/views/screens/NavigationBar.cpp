#include "platform/views/screens/NavigationBar.h"

#include <cairo.h>

#include <algorithm>

#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"

namespace platform {

namespace {
constexpr double edgeMargin = 8, itemSpacing = 8;
const char* const defaultBackTitle = "返回";

// The back arrow: a chevron drawn in the tint colour, with room before the title.
ImageRef chevron() {
    static const ImageRef image = [] {
        ImageContext context({19, 21}, false, 3);
        cairo_t* cr = context.context();
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 11, 1.5);
        cairo_line_to(cr, 2, 10.5);
        cairo_line_to(cr, 11, 19.5);
        cairo_stroke(cr);
        return context.image()->withRenderingMode(ImageRenderingMode::AlwaysTemplate);
    }();
    return image;
}

// The title shown on the back button to `previous`: its back item's title, else its title.
std::string backTitle(const NavigationItem& previous) {
    if (previous.backBarButtonItem() && !previous.backBarButtonItem()->title().empty()) {
        return previous.backBarButtonItem()->title();
    }
    return previous.title().empty() ? defaultBackTitle : previous.title();
}
}  // namespace

ImageRef NavigationBar::backIndicatorImage() {
    return chevron();
}

NavigationBar::Appearance& NavigationBar::appearance() {
    static Appearance defaults;
    return defaults;
}

NavigationBar::NavigationBar()
    : look_(appearance()), background_(View::make<ImageView>()), hairline_(View::make<ImageView>()) {
    View::setTintColor(look_.tintColor);
    background_->setContentMode(ContentMode::ScaleToFill);
    background_->addSubview(hairline_);
    addSubview(background_);
    updateBackground();
}

NavigationBar::~NavigationBar() {
    listen(false);
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    look_.barTintColor = color;
    updateBackground();
}

void NavigationBar::setTranslucent(bool translucent) {
    look_.translucent = translucent;
    updateBackground();
}

void NavigationBar::setBackgroundImage(ImageRef image) {
    look_.backgroundImage = std::move(image);
    updateBackground();
}

void NavigationBar::setShadowImage(ImageRef image) {
    look_.shadowImage = std::move(image);
    updateBackground();
}

ImageView* NavigationBar::hairline() const {
    return hairline_->superview() ? hairline_.get() : nullptr;
}

void NavigationBar::setTitleTextAttributes(TextAttributes attributes) {
    look_.titleTextAttributes = attributes;
    rebuild();
}

void NavigationBar::setTintColor(std::optional<Color> color) {
    View::setTintColor(color);
    rebuild();
}

void NavigationBar::updateBackground() {
    background_->setBackgroundColor(look_.barColor());
    background_->setImage(look_.backgroundImage);
    hairline_->setImage(look_.shadowImage);
    hairline_->setBackgroundColor(look_.shadowImage ? std::nullopt : std::optional(BarAppearance::hairlineColor()));
}

// --- Items ---

void NavigationBar::setItems(NavigationItem* top, NavigationItem* previous) {
    listen(false);
    top_ = top;
    previous_ = previous;
    listen(true);
    rebuild();
}

void NavigationBar::listen(bool on) {
    for (auto* item : {top_, previous_}) {
        if (item) on ? item->listen(this, [this] { listen(true), rebuild(); }) : item->stopListening(this);
    }
    for (auto& weak : listenedTo_) {
        if (auto item = weak.lock()) item->stopListening(this);
    }
    listenedTo_.clear();
    if (!on) return;
    // The bar button items shown: the top's, and the back item of the one below it.
    std::vector<BarButtonItemRef> shown;
    if (top_) {
        shown = top_->leftBarButtonItems();
        shown.insert(shown.end(), top_->rightBarButtonItems().begin(), top_->rightBarButtonItems().end());
    }
    if (previous_ && previous_->backBarButtonItem()) shown.push_back(previous_->backBarButtonItem());
    for (auto& item : shown) {
        item->listen(this, [this] { rebuild(); });
        listenedTo_.push_back(item);
    }
}

void NavigationBar::rebuild() {
    for (auto& view : left_) view->removeFromSuperview();
    for (auto& view : right_) view->removeFromSuperview();
    if (title_) title_->removeFromSuperview();
    if (backButton_) backButton_->removeFromSuperview();
    left_.clear();
    right_.clear();
    title_ = nullptr;
    backButton_ = nullptr;
    if (!top_) return;

    if (top_->titleView()) {
        title_ = top_->titleView();
        titleViewSize_ = title_->bounds().size;
    } else {
        auto label = View::make<Label>();
        label->setText(top_->title());
        label->setFont(look_.titleTextAttributes.font.value_or(Font::boldSystem(17)));
        label->setTextColor(look_.titleTextAttributes.color.value_or(Color::black()));
        label->setTextAlignment(TextAlignment::Center);
        title_ = label;
    }
    addSubview(title_);

    if (previous_ && top_->leftBarButtonItems().empty() && !top_->hidesBackButton()) {
        backButton_ = View::make<Button>(ButtonType::System);
        backButton_->setTitle(backTitle(*previous_));
        backButton_->setImage(backIndicatorImage());
        backButton_->titleLabel().setFont(Font::system(17));
        backButton_->setAccessibilityLabel("back");
        backButton_->addTarget(weakView(), &NavigationBar::backTapped, ControlEventTouchUpInside);
        addSubview(backButton_);
    }
    for (auto& item : top_->leftBarButtonItems()) {
        if (auto view = item->view()) addSubview(left_.emplace_back(view));
    }
    for (auto& item : top_->rightBarButtonItems()) {
        if (auto view = item->view()) addSubview(right_.emplace_back(view));
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void NavigationBar::backTapped() {
    if (onBack) onBack();
}

// --- Layout ---

namespace {
// The size an item's view takes in the bar: a custom view keeps its own (a custom button too,
// once it has a size), a button fits its content and takes the bar's height.
Size itemSize(const View& view, double barHeight, bool custom) {
    if (custom && !view.bounds().isEmpty()) return view.bounds().size;
    if (dynamic_cast<const Button*>(&view)) {
        const Size fits = view.sizeThatFits({0, 0});
        return {std::max(fits.width, 30.0), barHeight};
    }
    return view.bounds().size;
}
}  // namespace

void NavigationBar::layoutSubviews() {
    const Rect b = bounds();
    const double top = frame().y();  // the background reaches up under the status bar
    background_->setFrame(Rect(0, -top, b.width(), b.height() + top));
    hairline_->setFrame(Rect(0, b.height() + top, b.width(), 0.5));

    auto isCustom = [&](const View& view) {
        for (auto* items : {&top_->leftBarButtonItems(), &top_->rightBarButtonItems()}) {
            for (auto& item : *items) {
                if (item->customView().get() == &view) return true;
            }
        }
        return false;
    };
    auto itemSize = [&](const View& view, double barHeight) {
        return platform::itemSize(view, barHeight, top_ && isCustom(view));
    };
    auto place = [&](View& view, double x) {
        const Size size = itemSize(view, b.height());
        view.setFrame(Rect(x, (b.height() - size.height) / 2, size.width, size.height));
        return size.width;
    };
    double left = edgeMargin;
    if (backButton_) left += place(*backButton_, left) + itemSpacing;
    for (auto& view : left_) left += place(*view, left) + itemSpacing;
    double right = b.width() - edgeMargin;
    for (auto& view : right_) {
        right -= itemSize(*view, b.height()).width;
        place(*view, right);
        right -= itemSpacing;
    }
    // A bar without a size yet (a stack made before the window lays it out) places no title, so
    // a screen's own title view is never cut to nothing.
    if (!title_ || b.isEmpty()) return;

    // The title is centred on the bar, moved aside (and cut short) to stay clear of the items.
    Size size = top_->titleView() ? titleViewSize_ : title_->sizeThatFits({0, 0});
    size.width = std::min(size.width, std::max(right - left, 0.0));
    size.height = std::min(size.height, b.height());
    const double x = std::clamp((b.width() - size.width) / 2, left, std::max(left, right - size.width));
    title_->setFrame(Rect(x, (b.height() - size.height) / 2, size.width, size.height));
}

}  // namespace platform
