#pragma once
// The "获取验证码" button of the sign-up and forgotten-password forms, with its 60-second
// count-down on the run loop's clock.
//
// Idle, the label covering the button reads "获取验证码" (white, 14 pt, centred) on "8ad3f4".
// doAfterClickGetPhoneCode() shows "60" in 16 pt and ticks once a second: 59, 58, ... 1, and
// after the 60th tick the default text in 14 pt again. The button is never disabled and never
// changes colour; the screens ignore taps while isCanGetPhoneCode() is false. The running timer
// keeps the button alive until its last tick, also when the screen has gone.

#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"

namespace muyou {

class GetPhoneCodeButton : public platform::Button {
public:
    static constexpr const char* defaultLabel = "获取验证码";
    static constexpr int countDownSeconds = 60;

    explicit GetPhoneCodeButton(const platform::Rect& frame);
    ~GetPhoneCodeButton() override;
    std::string className() const override { return "GetPhoneCodeButton"; }

    // True while the label shows the default text: no count-down runs.
    bool isCanGetPhoneCode() const;
    // Starts the count-down; nothing while one runs.
    void doAfterClickGetPhoneCode();
    // One tick of the timer.
    void timerFireMethod();

    platform::Label& textLabel() const { return *textLabel_; }
    int secondsCountDown() const { return secondsCountDown_; }

private:
    void showDefault();

    std::shared_ptr<platform::Label> textLabel_;
    int secondsCountDown_ = 0;
    std::weak_ptr<platform::Timer> timer_;  // the loop holds the timer, the timer holds the button
};

}  // namespace muyou
