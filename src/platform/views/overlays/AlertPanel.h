#pragma once
// The look that alerts and action sheets share: a dimming cover over the whole window (it takes
// every touch outside the buttons) holding a box in the middle (alert) or a sheet at the bottom
// with a title, a message and buttons. A tap on a button calls onButton with the button's index
// in the order the buttons were added.
//
// Alerts put two buttons side by side with the cancel one on the left, and stack more with the
// cancel one last; sheets stack their buttons and set the cancel one apart below them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {

class Button;
class Label;

class AlertPanel : public View {
public:
    enum class Style { Alert, Sheet };
    enum class ButtonKind { Default, Cancel, Destructive };

    AlertPanel(Style style, std::string title, std::string message);
    ~AlertPanel() override;
    std::string className() const override { return "AlertPanel"; }
    bool staysAboveScreens() const override { return true; }

    Style style() const { return style_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& message() const { return message_; }
    void setMessage(std::string message);

    // Returns the new button's index.
    std::size_t addButton(std::string title, ButtonKind kind = ButtonKind::Default);
    std::size_t buttonCount() const { return entries_.size(); }
    const std::string& buttonTitle(std::size_t index) const { return entries_.at(index).title; }
    // The button view of that title, or none.
    Button* buttonWithTitle(const std::string& title) const;

    std::function<void(std::size_t index)> onButton;

    // Covers `window` (or the key window) above everything. False when there is no window.
    bool showOn(View* window);
    // Stops taking touches, fades out (dismissDuration on the clock when animated), leaves the
    // window, then runs `gone`.
    void fadeAway(bool animated, std::function<void()> gone);
    static constexpr double dismissDuration = 0.2;

    void layoutSubviews() override;

private:
    struct Entry {
        std::string title;
        ButtonKind kind;
        std::shared_ptr<Button> button;
    };
    void layoutAlert(const Rect& bounds);
    void layoutSheet(const Rect& bounds);
    // The entries in the order they are drawn, cancel ones where the style puts them.
    std::vector<std::size_t> drawnOrder() const;

    Style style_;
    std::string title_, message_;
    std::vector<Entry> entries_;
    ViewRef box_, cancelBox_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<Rect> lines_;  // separators in the box, drawn by it
};

}  // namespace platform
