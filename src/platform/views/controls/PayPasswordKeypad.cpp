#include "platform/views/controls/PayPasswordKeypad.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/core/Log.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/AlertPanel.h"
#include "platform/views/render/Render.h"

namespace platform {

namespace {

constexpr double titleHeight = 50;
constexpr double boxesHeight = 70;
constexpr double boxSide = 44;
constexpr double keyHeight = 54;
const char* const captions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "删除", "0", "确定"};

Color lineColor() { return Color::rgb(210, 210, 210); }

}  // namespace

PayPasswordKeypad::PayPasswordKeypad()
    : panel_(View::make()), boxes_(View::make()), title_(View::make<Label>()) {
    setBackgroundColor(Color::black().withAlpha(0.4));
    panel_->setBackgroundColor(Color::whiteColor());
    addSubview(panel_);

    title_->setText("请输入支付密码");
    title_->setFont(Font::system(17));
    title_->setTextAlignment(TextAlignment::Center);
    panel_->addSubview(title_);

    // Six boxes side by side, a dot in each box that has a digit.
    boxes_->drawHook = [this](cairo_t* cr, const Rect& b) {
        const double left = b.midX() - boxSide * length / 2, top = b.midY() - boxSide / 2;
        setSourceColor(cr, lineColor());
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, left + 0.5, top + 0.5, boxSide * length - 1, boxSide - 1);
        for (std::size_t i = 1; i < length; ++i) {
            cairo_move_to(cr, left + boxSide * double(i), top);
            cairo_line_to(cr, left + boxSide * double(i), top + boxSide);
        }
        cairo_stroke(cr);
        setSourceColor(cr, Color::black());
        for (std::size_t i = 0; i < digits_.size(); ++i) {
            cairo_arc(cr, left + boxSide * (double(i) + 0.5), top + boxSide / 2, 6, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    };
    panel_->addSubview(boxes_);

    for (const char* caption : captions) {
        auto button = View::make<Button>();
        button->setTitle(std::string(caption));
        button->setTitleColor(Color::black());
        button->setTitleColor(Color::white(0.75), ControlStateDisabled);
        button->titleLabel().setFont(Font::system(22));
        button->setBackgroundColor(Color::whiteColor());
        button->addTarget(ControlEventTouchUpInside, [this, key = std::string(caption)](Control&) { press(key); }, this);
        panel_->addSubview(button);
        keys_.push_back(std::move(button));
    }
    auto cancel = View::make<Button>();
    cancel->setTitle(std::string("取消"));
    cancel->setTitleColor(Color::black());
    cancel->titleLabel().setFont(Font::system(16));
    cancel->addTarget(ControlEventTouchUpInside, [this](Control&) { askToCancel(); }, this);
    panel_->addSubview(cancel);
    keys_.push_back(std::move(cancel));
    key("确定")->setEnabled(false);
}

PayPasswordKeypad::~PayPasswordKeypad() = default;

std::string PayPasswordKeypad::title() const {
    return title_->text();
}

void PayPasswordKeypad::setTitle(std::string title) {
    title_->setText(std::move(title));
}

Button* PayPasswordKeypad::key(const std::string& caption) const {
    for (auto& k : keys_) {
        if (k->currentTitle() == caption) return k.get();
    }
    return nullptr;
}

bool PayPasswordKeypad::show() {
    Window* window = Application::shared().keyWindow();
    if (!window) {
        logWarning("PayPasswordKeypad: no key window to show on");
        return false;
    }
    digits_.clear();
    key("确定")->setEnabled(false);
    boxes_->setNeedsDisplay();
    setFrame(window->bounds());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    window->addSubview(sharedFromThis());
    layoutIfNeeded();
    return true;
}

void PayPasswordKeypad::press(const std::string& caption) {
    if (caption == "确定") {
        finish();
        return;
    }
    if (caption == "删除") {
        if (!digits_.empty()) digits_.pop_back();
    } else if (digits_.size() < length) {
        digits_ += caption;
    }
    key("确定")->setEnabled(digits_.size() == length);
    boxes_->setNeedsDisplay();
}

void PayPasswordKeypad::finish() {
    if (digits_.size() != length) return;
    const auto keep = sharedFromThis();
    const std::string typed = digits_;
    close();
    if (completion) completion(typed);
    if (auto d = delegate()) d->payPasswordKeypadDidFinish(*this, typed);
}

void PayPasswordKeypad::askToCancel() {
    auto ask = View::make<AlertPanel>(AlertPanel::Style::Alert, "是否放弃操作?", "");
    ask->addButton("否", AlertPanel::ButtonKind::Cancel);
    ask->addButton("是");
    ask->onButton = [weak = std::weak_ptr<View>(weakView()), panel = ask.get()](std::size_t index) {
        panel->fadeAway(true, {});
        auto self = std::static_pointer_cast<PayPasswordKeypad>(weak.lock());
        if (index != 1 || !self || !self->isVisible()) return;
        self->close();
        if (auto d = self->delegate()) d->payPasswordKeypadDidCancel(*self);
    };
    ask->showOn(window());
}

void PayPasswordKeypad::close() {
    removeFromSuperview();
}

void PayPasswordKeypad::layoutSubviews() {
    const Rect b = bounds();
    const double w = b.width();
    panel_->setFrame(Rect(b.minX(), b.maxY() - panelHeight, w, panelHeight));
    title_->setFrame(Rect(60, 0, w - 120, titleHeight));
    keys_.back()->setFrame(Rect(0, 0, 60, titleHeight));
    boxes_->setFrame(Rect(0, titleHeight, w, boxesHeight));
    // Keys a hairline apart on the line colour, which the panel shows between them.
    const double top = titleHeight + boxesHeight, keyWidth = (w - 1) / 3;
    for (std::size_t i = 0; i < 12; ++i) {
        const double x = double(i % 3) * (keyWidth + 0.5), y = top + 0.5 + double(i / 3) * (keyHeight + 0.5);
        keys_[i]->setFrame(Rect(x, y, keyWidth, keyHeight));
    }
    panel_->drawHook = [top](cairo_t* cr, const Rect& panel) {
        setSourceColor(cr, lineColor());
        cairo_rectangle(cr, panel.x(), titleHeight - 0.5, panel.width(), 0.5);
        cairo_rectangle(cr, panel.x(), top, panel.width(), panel.maxY() - top);
        cairo_fill(cr);
    };
}

}  // namespace platform
