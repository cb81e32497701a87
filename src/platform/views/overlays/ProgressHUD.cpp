#include "platform/views/overlays/ProgressHUD.h"

#include <algorithm>

#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/Transition.h"

namespace platform {

namespace {
constexpr double gap = 4;

std::shared_ptr<Label> makeHUDLabel(Font font, int lines) {
    auto label = View::make<Label>();
    label->setFont(font);
    label->setTextColor(Color::whiteColor());
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(lines == 1 ? LineBreakMode::TruncateTail : LineBreakMode::WordWrap);
    return label;
}
}  // namespace

ProgressHUD::ProgressHUD(const View& view)
    : View(view.bounds()), box_(View::make<View>()), indicator_(View::make<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge)),
      label_(makeHUDLabel(Font::boldSystem(16), 1)), details_(makeHUDLabel(Font::boldSystem(12), 0)) {
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setOpaque(false);
    setAlpha(0);
    box_->setBackgroundColor(Color::black().withAlpha(0.8));
    box_->setCornerRadius(10);
    addSubview(box_);
    indicator_->startAnimating();
    addSubview(indicator_);
    addSubview(label_);
    addSubview(details_);
}

ProgressHUD::~ProgressHUD() {
    if (hideTimer_) hideTimer_->invalidate();
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& view, bool animated) {
    auto hud = View::make<ProgressHUD>(view);
    view.addSubview(hud);
    hud->show(animated);
    return hud;
}

ProgressHUD* ProgressHUD::HUDForView(const View& view) {
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto* hud = dynamic_cast<ProgressHUD*>(it->get())) return hud;
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(const View& view, bool animated) {
    ProgressHUD* hud = HUDForView(view);
    if (!hud) return false;
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

void ProgressHUD::setMode(ProgressHUDMode mode) {
    mode_ = mode;
    setNeedsLayout();
}

void ProgressHUD::setLabelText(std::string text) {
    labelText_ = std::move(text);
    label_->setText(labelText_);
    setNeedsLayout();
}

void ProgressHUD::setDetailsLabelText(std::string text) {
    detailsText_ = std::move(text);
    details_->setText(detailsText_);
    setNeedsLayout();
}

void ProgressHUD::setCustomView(ViewRef view) {
    if (customView_) customView_->removeFromSuperview();
    customView_ = std::move(view);
    if (customView_) addSubview(customView_);
    setNeedsLayout();
}

void ProgressHUD::show(bool animated) {
    if (hideTimer_) hideTimer_->invalidate();
    showing_ = true;
    layoutIfNeeded();
    runTransition(animated, animationDuration, [this] { setAlpha(1); }, {});
}

void ProgressHUD::hide(bool animated) {
    if (hideTimer_) hideTimer_->invalidate();
    if (!showing_) return;
    showing_ = false;
    runTransition(animated, animationDuration, [this] { setAlpha(0); },
                  [self = std::static_pointer_cast<ProgressHUD>(sharedFromThis())] { self->hidden(); });
}

void ProgressHUD::hide(bool animated, double delay) {
    if (hideTimer_) hideTimer_->invalidate();
    hideTimer_ = RunLoop::main().postAfter(Duration(delay), [this, animated] { hide(animated); });
}

void ProgressHUD::hidden() {
    if (showing_) return;  // shown again while fading out
    if (removeOnHide_) removeFromSuperview();
    if (auto d = delegate()) d->hudWasHidden(*this);
    if (completionBlock) completionBlock();
}

View* ProgressHUD::contentView() const {
    switch (mode_) {
        case ProgressHUDMode::Indeterminate: return indicator_.get();
        case ProgressHUDMode::CustomView: return customView_.get();
        case ProgressHUDMode::Text: break;
    }
    return nullptr;
}

void ProgressHUD::layoutSubviews() {
    View* content = contentView();
    indicator_->setHidden(content != indicator_.get());
    if (customView_) customView_->setHidden(content != customView_.get());
    label_->setHidden(labelText_.empty());
    details_->setHidden(detailsText_.empty());

    // The pieces shown, top to bottom, with their sizes.
    const double maxWidth = std::max(bounds().width() - 4 * margin_, 0.0);
    std::vector<std::pair<View*, Size>> pieces;
    if (content) pieces.push_back({content, content == indicator_.get() ? indicator_->sizeThatFits({}) : content->bounds().size});
    if (!labelText_.empty()) {
        Size size = label_->sizeThatFits({0, 0});
        pieces.push_back({label_.get(), {std::min(size.width, maxWidth), size.height}});
    }
    if (!detailsText_.empty()) pieces.push_back({details_.get(), details_->sizeThatFits({maxWidth, 0})});

    double width = 0, height = 0;
    for (auto& [view, size] : pieces) {
        width = std::max(width, size.width);
        height += size.height + (height > 0 ? gap : 0);
    }
    const Rect b = bounds();
    const Size size{width + 2 * margin_, height + 2 * margin_};
    const Rect box(b.midX() + xOffset_ - size.width / 2, b.midY() + yOffset_ - size.height / 2, size.width, size.height);
    box_->setFrame(box);
    double y = box.y() + margin_;
    for (auto& [view, size] : pieces) {
        view->setFrame(Rect(box.midX() - size.width / 2, y, size.width, size.height));
        y += size.height + gap;
    }
}

void ProgressHUD::setDimBackground(bool dim) {
    dimBackground_ = dim;
    setBackgroundColor(dim ? std::optional(Color::black().withAlpha(0.5)) : std::nullopt);
}

}  // namespace platform
