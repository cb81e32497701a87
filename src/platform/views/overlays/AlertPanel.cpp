#include "platform/views/overlays/AlertPanel.h"

#include <cairo.h>

#include <algorithm>

#include "platform/views/core/Application.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/Transition.h"
#include "platform/views/core/Window.h"

namespace platform {

namespace {
const Color destructiveRed = Color::rgb(255, 59, 48);
const Color sheetTextGrey = Color::rgb(143, 143, 143);
constexpr double alertWidth = 270, alertPadding = 16, alertButtonHeight = 44;
constexpr double sheetMargin = 8, sheetButtonHeight = 57;

ViewRef makeBox() {
    auto box = View::make<View>();
    box->setBackgroundColor(Color::white(0.97));
    box->setCornerRadius(12);
    box->setClipsToBounds(true);
    return box;
}

std::shared_ptr<Label> makePanelLabel(Font font, Color color) {
    auto label = View::make<Label>();
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    return label;
}
}  // namespace

AlertPanel::AlertPanel(Style style, std::string title, std::string message)
    : style_(style), box_(makeBox()),
      titleLabel_(makePanelLabel(style == Style::Alert ? Font::boldSystem(17) : Font::boldSystem(13),
                            style == Style::Alert ? Color::black() : sheetTextGrey)),
      messageLabel_(makePanelLabel(Font::system(13), style == Style::Alert ? Color::black() : sheetTextGrey)) {
    setBackgroundColor(Color::black().withAlpha(0.4));
    addSubview(box_);
    box_->drawHook = [this](cairo_t* cr, const Rect&) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
        for (const Rect& r : lines_) cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_fill(cr);
    };
    box_->addSubview(titleLabel_);
    box_->addSubview(messageLabel_);
    setTitle(std::move(title));
    setMessage(std::move(message));
}

AlertPanel::~AlertPanel() = default;

void AlertPanel::setTitle(std::string title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
    setNeedsLayout();
}

void AlertPanel::setMessage(std::string message) {
    message_ = std::move(message);
    messageLabel_->setText(message_);
    setNeedsLayout();
}

std::size_t AlertPanel::addButton(std::string title, ButtonKind kind) {
    const std::size_t index = entries_.size();
    auto button = View::make<Button>();
    button->setTitle(title);
    button->setTitleColor(kind == ButtonKind::Destructive ? destructiveRed : systemBlue);
    const double size = style_ == Style::Alert ? 17 : 20;
    button->titleLabel().setFont(kind == ButtonKind::Cancel ? Font::boldSystem(size) : Font::system(size));
    button->addTarget(ControlEventTouchUpInside, [this, index](Control&) {
        if (onButton) onButton(index);
    });
    entries_.push_back({std::move(title), kind, button});
    if (style_ == Style::Sheet && kind == ButtonKind::Cancel) {
        if (!cancelBox_) {
            cancelBox_ = makeBox();
            addSubview(cancelBox_);
        }
        cancelBox_->addSubview(button);
    } else {
        box_->addSubview(button);
    }
    setNeedsLayout();
    return index;
}

Button* AlertPanel::buttonWithTitle(const std::string& title) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.title == title; });
    return it == entries_.end() ? nullptr : it->button.get();
}

bool AlertPanel::showOn(View* window) {
    if (!window) window = Application::shared().keyWindow();
    if (!window) return false;
    setFrame(window->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    window->addSubview(sharedFromThis());
    layoutIfNeeded();
    return true;
}

void AlertPanel::fadeAway(bool animated, std::function<void()> gone) {
    setUserInteractionEnabled(false);  // one answer per panel
    runTransition(animated, dismissDuration, [this] { setAlpha(0); },
                  [self = sharedFromThis(), gone = std::move(gone)] {
                      self->removeFromSuperview();
                      if (gone) gone();
                  });
}

std::vector<std::size_t> AlertPanel::drawnOrder() const {
    std::vector<std::size_t> order, cancels;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        (entries_[i].kind == ButtonKind::Cancel ? cancels : order).push_back(i);
    }
    // Two buttons of an alert sit side by side with the cancel one on the left.
    const bool sideBySide = style_ == Style::Alert && entries_.size() == 2;
    if (sideBySide) order.insert(order.begin(), cancels.begin(), cancels.end());
    else order.insert(order.end(), cancels.begin(), cancels.end());
    return order;
}

void AlertPanel::layoutSubviews() {
    lines_.clear();
    if (style_ == Style::Alert) layoutAlert(bounds());
    else layoutSheet(bounds());
}

// Places the title and message labels from `y` within `width`; returns the y below them.
static double placeTexts(Label& title, Label& message, double y, double x, double width, double gap) {
    for (Label* label : {&title, &message}) {
        label->setHidden(label->text().empty());
        if (label->isHidden()) continue;
        const double height = label->sizeThatFits({width, 0}).height;
        label->setFrame(Rect(x, y, width, height));
        y += height + gap;
    }
    return y;
}

void AlertPanel::layoutAlert(const Rect& bounds) {
    const bool hasText = !title_.empty() || !message_.empty();
    double y = hasText ? placeTexts(*titleLabel_, *messageLabel_, 20, alertPadding, alertWidth - 2 * alertPadding, 4) + 16 : 0;
    const auto order = drawnOrder();
    if (order.size() == 2) {
        const double half = alertWidth / 2;
        entries_[order[0]].button->setFrame(Rect(0, y, half, alertButtonHeight));
        entries_[order[1]].button->setFrame(Rect(half, y, half, alertButtonHeight));
        lines_.push_back(Rect(0, y, alertWidth, 0.5));
        lines_.push_back(Rect(half, y, 0.5, alertButtonHeight));
        y += alertButtonHeight;
    } else {
        for (std::size_t index : order) {
            if (y > 0) lines_.push_back(Rect(0, y, alertWidth, 0.5));
            entries_[index].button->setFrame(Rect(0, y, alertWidth, alertButtonHeight));
            y += alertButtonHeight;
        }
    }
    box_->setFrame(Rect((bounds.width() - alertWidth) / 2, (bounds.height() - y) / 2, alertWidth, y));
}

void AlertPanel::layoutSheet(const Rect& bounds) {
    const double width = bounds.width() - 2 * sheetMargin;
    const bool hasText = !title_.empty() || !message_.empty();
    double y = hasText ? placeTexts(*titleLabel_, *messageLabel_, 14, alertPadding, width - 2 * alertPadding, 4) + 10 : 0;
    double bottom = bounds.height() - sheetMargin;
    for (std::size_t index : drawnOrder()) {
        Button& button = *entries_[index].button;
        if (entries_[index].kind == ButtonKind::Cancel) {
            button.setFrame(Rect(0, 0, width, sheetButtonHeight));
            cancelBox_->setFrame(Rect(sheetMargin, bottom - sheetButtonHeight, width, sheetButtonHeight));
            bottom -= sheetButtonHeight + sheetMargin;
            continue;
        }
        if (y > 0) lines_.push_back(Rect(0, y, width, 0.5));
        button.setFrame(Rect(0, y, width, sheetButtonHeight));
        y += sheetButtonHeight;
    }
    box_->setHidden(y == 0);
    box_->setFrame(Rect(sheetMargin, bottom - y, width, y));
}

}  // namespace platform
