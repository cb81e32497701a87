#pragma once
// The pay-password keypad: shown over the key window, a dimming cover (it takes every touch
// outside the panel) with a panel at the bottom: a title, six boxes that fill with a dot per
// digit typed, and keys for the digits, delete and OK. It takes up to six digits. OK, enabled
// once six are typed, closes it and hands the digits to the completion and the delegate.
// "取消" asks "是否放弃操作?" with "否" and "是"; "是" closes it and tells the delegate.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {

class Button;
class Label;
class PayPasswordKeypad;

class PayPasswordKeypadDelegate {
public:
    virtual ~PayPasswordKeypadDelegate() = default;
    virtual void payPasswordKeypadDidFinish(PayPasswordKeypad& keypad, const std::string& digits) {
        (void)keypad, (void)digits;
    }
    virtual void payPasswordKeypadDidCancel(PayPasswordKeypad& keypad) { (void)keypad; }
};

class PayPasswordKeypad : public View {
public:
    static constexpr std::size_t length = 6;
    static constexpr double panelHeight = 338;
    // Whether the keypad can enter `password`: exactly `length` digits (what a pay password must be).
    static bool canEnter(std::string_view password) {
        return password.size() == length && password.find_first_not_of("0123456789") == std::string_view::npos;
    }
    using Completion = std::function<void(const std::string& digits)>;

    PayPasswordKeypad();
    ~PayPasswordKeypad() override;
    std::string className() const override { return "PayPasswordKeypad"; }

    std::string title() const;
    void setTitle(std::string title);

    std::shared_ptr<PayPasswordKeypadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PayPasswordKeypadDelegate> delegate) { delegate_ = std::move(delegate); }
    // Called with the six digits when OK is pressed.
    Completion completion;

    // Shows it, empty, over the key window; false when there is none.
    bool show();
    bool isVisible() const { return window() != nullptr; }
    const std::string& digits() const { return digits_; }

    // A key by its caption: "0" to "9", "删除", "确定"; and the title bar's "取消".
    Button* key(const std::string& caption) const;

    void layoutSubviews() override;

private:
    void press(const std::string& caption);
    void finish();
    void askToCancel();
    void close();

    std::string digits_;
    std::weak_ptr<PayPasswordKeypadDelegate> delegate_;
    ViewRef panel_, boxes_;
    std::shared_ptr<Label> title_;
    std::vector<std::shared_ptr<Button>> keys_;  // the twelve keys, then "取消"
};

}  // namespace platform
