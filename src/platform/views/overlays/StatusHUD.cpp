#include "platform/views/overlays/StatusHUD.h"

#include <cairo.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/core/Application.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Window.h"

namespace platform {

namespace {
constexpr double minBoxSide = 100, maxTextWidth = 200, padding = 16, markSide = 28;
}

StatusHUD& StatusHUD::shared() {
    static const std::shared_ptr<StatusHUD> hud = View::make<StatusHUD>();
    return *hud;
}

StatusHUD::StatusHUD()
    : box_(View::make<View>()), spinner_(View::make<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge)),
      label_(View::make<Label>()) {
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setOpaque(false);
    label_->setFont(Font::system(16));
    label_->setTextColor(Color::whiteColor());
    label_->setTextAlignment(TextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(LineBreakMode::WordWrap);
    box_->setBackgroundColor(Color::black().withAlpha(0.8));
    box_->setCornerRadius(14);
    box_->drawHook = [this](cairo_t* cr, const Rect&) { drawMark(cr); };
    addSubview(box_);
    addSubview(spinner_);
    addSubview(label_);
}

void StatusHUD::showWait(const std::string& text) {
    shared().present(Kind::Wait, text, 0);
}

void StatusHUD::showSuccess(const std::string& text, double duration) {
    shared().present(Kind::Success, text, duration);
}

void StatusHUD::showError(const std::string& text, double duration) {
    shared().present(Kind::Error, text, duration);
}

void StatusHUD::setStatus(const std::string& text) {
    shared().label_->setText(text);
    shared().setNeedsLayout();
    shared().layoutIfNeeded();
}

void StatusHUD::dismiss() {
    StatusHUD& hud = shared();
    if (hud.timer_) hud.timer_->invalidate();
    hud.removeFromSuperview();
}

StatusHUD* StatusHUD::visible() {
    StatusHUD& hud = shared();
    Window* key = Application::shared().keyWindow();
    return key && hud.window() == key ? &hud : nullptr;
}

std::string StatusHUD::text() const {
    return label_->text();
}

void StatusHUD::present(Kind kind, const std::string& text, double duration) {
    Window* window = Application::shared().keyWindow();
    if (!window) {
        logWarning("StatusHUD: no key window to show \"{}\" on", text);
        return;
    }
    if (timer_) timer_->invalidate();
    kind_ = kind;
    label_->setText(text);
    // A wait masks the screen and takes its touches; a mark lets them through.
    const bool wait = kind == Kind::Wait;
    setUserInteractionEnabled(wait);
    setBackgroundColor(wait ? std::optional(Color::black().withAlpha(0.5)) : std::nullopt);
    if (wait) spinner_->startAnimating();
    else spinner_->stopAnimating();
    setFrame(window->bounds());
    window->addSubview(sharedFromThis());  // on top, also when it shows already
    setNeedsLayout();
    layoutIfNeeded();
    if (!wait) timer_ = RunLoop::main().postAfter(Duration(duration), [] { dismiss(); });
}

void StatusHUD::layoutSubviews() {
    const Size icon = kind_ == Kind::Wait ? spinner_->sizeThatFits({}) : Size{markSide, markSide};
    const Size text = label_->text().empty() ? Size{} : label_->sizeThatFits({maxTextWidth, 0});
    const double width = std::max(minBoxSide, std::max(icon.width, text.width) + 2 * padding);
    const double height = std::max(minBoxSide, icon.height + text.height + (text.height > 0 ? 8 : 0) + 2 * padding);
    const Rect b = bounds();
    const Rect box(b.midX() - width / 2, b.midY() - height / 2, width, height);
    box_->setFrame(box);
    const double top = box.y() + (height - icon.height - text.height - (text.height > 0 ? 8 : 0)) / 2;
    const Rect iconRect(box.midX() - icon.width / 2, top, icon.width, icon.height);
    spinner_->setFrame(iconRect);
    mark_ = iconRect.offsetBy(-box.x(), -box.y());
    label_->setFrame(Rect(box.midX() - text.width / 2, iconRect.maxY() + 8, text.width, text.height));
}

void StatusHUD::drawMark(cairo_t* cr) const {
    if (kind_ == Kind::Wait) return;

    // The mark: a tick for success, a cross for an error.
    const Rect& m = mark_;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (kind_ == Kind::Success) {
        cairo_move_to(cr, m.minX() + 2, m.midY());
        cairo_line_to(cr, m.minX() + m.width() * 0.4, m.maxY() - 4);
        cairo_line_to(cr, m.maxX() - 2, m.minY() + 4);
    } else {
        cairo_move_to(cr, m.minX() + 4, m.minY() + 4);
        cairo_line_to(cr, m.maxX() - 4, m.maxY() - 4);
        cairo_move_to(cr, m.maxX() - 4, m.minY() + 4);
        cairo_line_to(cr, m.minX() + 4, m.maxY() - 4);
    }
    cairo_stroke(cr);
}

}  // namespace platform
