#pragma once
// The app's own toast: a dark rounded box of white bold 14-pt text, wrapped at 280 points, that
// fades in over the key window, stays `duration` seconds and fades out.
//
// Timing, on the main loop's clock: the box fades in over fadeDuration; `duration` seconds after
// it was shown it fades out over fadeDuration and leaves the window. A touch on the box, or any
// change of the device's orientation, starts the fade-out at once; the scheduled one still runs
// later and finds the box gone.
//
// Toasts neither replace nor wait for one another: each is a box of its own on the key window,
// so two toasts at the centre overlap, the later on top, and each goes on its own schedule. The
// toast object is held by its scheduled fade-out and its animations; callers need not hold it.
// Without a key window nothing is shown, and neither is an empty text: a reply without a message
// must not leave a bare box on the screen, whoever passes it on.

#include <memory>
#include <string>

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"

namespace muyou {

class JRToast : public std::enable_shared_from_this<JRToast> {
public:
    static constexpr double defaultDuration = 2.0;
    static constexpr double fadeDuration = 0.3;
    static constexpr double wrapWidth = 280;
    static constexpr double margin = 6;  // around the text, on each side

    // At the centre of the key window, for 2 seconds.
    static std::shared_ptr<JRToast> showWithText(const std::string& text);
    // At the centre of the key window, for `duration` seconds.
    static std::shared_ptr<JRToast> showWithText(const std::string& text, double duration);
    // Horizontally centred, the top edge `topOffset` below the key window's top.
    static std::shared_ptr<JRToast> showWithTextTopOffset(const std::string& text, double topOffset,
                                                          double duration = defaultDuration);
    // Horizontally centred, the bottom edge `bottomOffset` above the key window's bottom.
    static std::shared_ptr<JRToast> showWithTextBottomOffset(const std::string& text, double bottomOffset,
                                                             double duration = defaultDuration);
    // A 1 x 1 image of the colour.
    static platform::ImageRef createImageWithColor(const platform::Color& color);

    // Makes the box for the text (not shown): the label is the text's size wrapped at 280 plus
    // the margins; an empty text gives a 12 x 12 box, which is never shown.
    explicit JRToast(std::string text);
    ~JRToast();
    JRToast(const JRToast&) = delete;
    JRToast& operator=(const JRToast&) = delete;

    const std::string& text() const { return text_; }
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    // The box: a custom button holding the label.
    platform::Button& contentView() const { return *contentView_; }

    void show();
    void showFromTopOffset(double topOffset);
    void showFromBottomOffset(double bottomOffset);

    void showAnimation();
    void hideAnimation();
    void dismissToast();

    void toastTaped();
    void deviceOrientationDidChanged();

private:
    // Adds the box to the key window centred at `center` and schedules its fade-out.
    void present(platform::Point center);

    std::string text_;
    std::shared_ptr<platform::Button> contentView_;
    double duration_ = defaultDuration;
};

}  // namespace muyou
