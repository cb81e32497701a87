/*
 * Runs the count-down on a repeating run-loop timer and uses the label's text as the state: the
 * default text means idle, a number means counting. Each tick lowers the counter and redraws it.
 * The last tick ends the timer and puts the default text back, which lets the next start through.
 */
#include "account/GetPhoneCodeButton.h"

#include "ui/base/ColorUtil.h"

namespace muyou {

namespace {

// The fallback is the same colour: 8a, d3 and f4 are 138, 211 and 244.
platform::Color idleColor() { return colorWithHexString("8ad3f4").value_or(platform::Color::rgb(138, 211, 244)); }

}  // namespace

GetPhoneCodeButton::GetPhoneCodeButton(const platform::Rect& frame) : Button(frame) {
    setBackgroundColor(idleColor());
    textLabel_ = std::make_shared<platform::Label>();
    textLabel_->setFrame({0, 0, frame.size.width, frame.size.height});
    textLabel_->setTextColor(platform::Color::whiteColor());
    textLabel_->setTextAlignment(platform::TextAlignment::Center);
    addSubview(textLabel_);
    showDefault();
}

GetPhoneCodeButton::~GetPhoneCodeButton() = default;

bool GetPhoneCodeButton::isCanGetPhoneCode() const { return textLabel_->text() == defaultLabel; }

void GetPhoneCodeButton::doAfterClickGetPhoneCode() {
    if (!isCanGetPhoneCode()) return;
    secondsCountDown_ = countDownSeconds;
    textLabel_->setText(std::to_string(secondsCountDown_));
    textLabel_->setFont(platform::Font::system(16));
    setBackgroundColor(idleColor());
    auto self = std::static_pointer_cast<GetPhoneCodeButton>(shared_from_this());
    timer_ = platform::RunLoop::main().scheduleTimer(platform::Duration(1.0), true,
                                                     [self](platform::Timer&) { self->timerFireMethod(); });
}

void GetPhoneCodeButton::timerFireMethod() {
    // Holds the value before the decrement: the first tick reads 60 and shows 59, the 59th reads 2
    // and shows 1, and the 60th reads 1 and falls through to the reset.
    const int seconds = secondsCountDown_--;
    if (seconds > 1) {
        textLabel_->setText(std::to_string(seconds - 1));
        return;
    }
    if (auto timer = timer_.lock()) timer->invalidate();
    timer_.reset();
    setBackgroundColor(idleColor());
    showDefault();
}

void GetPhoneCodeButton::showDefault() {
    textLabel_->setText(defaultLabel);
    textLabel_->setFont(platform::Font::system(14));
}

}  // namespace muyou
