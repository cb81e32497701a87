#pragma once
// A toast: a dark rounded box of white text on a view, at its centre, top, bottom or a given
// point. It takes no touches and goes by itself: after `duration` seconds of the main loop's
// clock it fades out (fadeDuration) and leaves the view. Toasts do not wait for each other.
// An empty text shows nothing.

#include <memory>
#include <string>

#include "platform/views/core/View.h"

namespace platform {

class Label;

enum class ToastPosition { Center, Top, Bottom };

class Toast : public View {
public:
    static constexpr double fadeDuration = 0.2;
    static constexpr double padding = 10;  // around the text, and from the view's edge at top or bottom

    static std::shared_ptr<Toast> show(View& view, const std::string& text, double duration,
                                       ToastPosition position = ToastPosition::Center);
    // Centred on `center`, in the view's coordinates.
    static std::shared_ptr<Toast> show(View& view, const std::string& text, double duration, Point center);

    // The size a toast of `text` takes on `view`, before it is shown (callers that time a toast
    // by its size).
    static Size fittedSize(const View& view, const std::string& text);

    explicit Toast(const std::string& text);
    std::string className() const override { return "Toast"; }
    std::string text() const;

private:
    // Sized for `view`: the text wraps at 80% of its width.
    void fit(const View& view);
    void present(View& view, Point center, double duration);

    std::shared_ptr<Label> label_;
};

}  // namespace platform
