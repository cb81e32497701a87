#pragma once
// The application's one status HUD, over everything on the key window: a wait with a spinner and
// a text behind a black mask that takes every touch, or a success or error mark with a text that
// goes by itself after a duration (touches pass through it). Each call acts on the one HUD, so a
// mark replaces a wait on display and a wait replaces a mark.

#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/views/core/View.h"

namespace platform {

class ActivityIndicatorView;
class Label;

class StatusHUD : public View {
public:
    enum class Kind { Wait, Success, Error };

    static void showWait(const std::string& text);
    // Changes the text of what shows.
    static void setStatus(const std::string& text);
    static void showSuccess(const std::string& text, double duration = 1.0);
    static void showError(const std::string& text, double duration = 1.0);
    static void dismiss();
    // The HUD while it is on the key window, or none.
    static StatusHUD* visible();

    StatusHUD();
    std::string className() const override { return "StatusHUD"; }
    Kind kind() const { return kind_; }
    std::string text() const;

    void layoutSubviews() override;

private:
    static StatusHUD& shared();
    void present(Kind kind, const std::string& text, double duration);
    void drawMark(cairo_t* cr) const;  // in the box

    Kind kind_ = Kind::Wait;
    ViewRef box_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
    std::shared_ptr<Label> label_;
    TimerRef timer_;
    Rect mark_;  // in the box
};

}  // namespace platform
