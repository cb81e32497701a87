/*
 * Builds the recording indicator and drives its level image. The constructor stacks a background,
 * the image and the hint; touching down then starts a repeating timer on the main run loop, and
 * each tick goes through setVoiceImage, which turns the meter's reading into an image name. Drags
 * change only the hint, while either kind of lift stops the timer. The timer's callback holds a
 * bare pointer to the view, so the timer has to be stopped before the view goes, which the
 * destructor does.
 */
#include "chat/DXRecordView.h"

#include <cstdio>

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/text/Font.h"

namespace muyou {

using platform::Rect;

namespace {

constexpr const char* kUpCancelKey = "message.toolBar.record.upCancel";
constexpr const char* kLoosenCancelKey = "message.toolBar.record.loosenCancel";

std::string localized(const char* key) { return platform::Bundle::main().localizedString(key); }

}  // namespace

DXRecordView::DXRecordView(const Rect& frame) : View(frame) {
    const double w = frame.width(), h = frame.height();
    auto background = View::make(bounds());
    background->setBackgroundColor(platform::Color::gray());
    background->setCornerRadius(5);
    background->setClipsToBounds(true);
    // The alpha is set on this sibling view, not on the indicator itself, so the image and the
    // hint are not dimmed with it.
    background->setAlpha(0.6);
    addSubview(background);

    recordAnimationView_ = View::make<platform::ImageView>(Rect(10, 0, w - 20, h - 10));
    recordAnimationView_->setImage(platform::Image::named("VoiceSearchFeedback001"));
    addSubview(recordAnimationView_);

    textLabel_ = View::make<platform::Label>(Rect(5, h - 30, w - 10, 25));
    textLabel_->setTextAlignment(platform::TextAlignment::Center);
    textLabel_->setBackgroundColor(platform::Color::clear());
    textLabel_->setFont(platform::Font::system(13));
    textLabel_->setTextColor(platform::Color::whiteColor());
    textLabel_->setCornerRadius(5);
    textLabel_->setClipsToBounds(true);
    textLabel_->setText(localized(kUpCancelKey));
    addSubview(textLabel_);
}

DXRecordView::~DXRecordView() { stopTimer(); }

std::string DXRecordView::voiceImageName(double meter) {
    int number = 20;
    if (meter <= 0) {
        number = 1;
    } else {
        // The first bound that holds decides: 0.05 gives 002, 0.52 stops at n = 11 (0.55) and
        // gives 012, 0.9 gives 019. Above that no bound holds and number keeps its 20.
        for (int n = 1; n <= 18; ++n) {
            // The bounds are n × 0.05, compared with a little room so 0.9 itself is on its step.
            if (meter <= n * 0.05 + 1e-9) {
                number = n + 1;
                break;
            }
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, "VoiceSearchFeedback%03d", number);
    return name;
}

void DXRecordView::recordButtonTouchDown() {
    textLabel_->setText(localized(kUpCancelKey));
    textLabel_->setBackgroundColor(platform::Color::clear());
    // A second touch down without a lift replaces the running timer instead of adding another one.
    stopTimer();
    timer_ = platform::RunLoop::main().scheduleTimer(platform::Duration(0.05), true,
                                                     [this](platform::Timer&) { setVoiceImage(); });
}

void DXRecordView::recordButtonTouchUpInside() { stopTimer(); }

void DXRecordView::recordButtonTouchUpOutside() { stopTimer(); }

void DXRecordView::recordButtonDragInside() {
    textLabel_->setText(localized(kUpCancelKey));
    textLabel_->setBackgroundColor(platform::Color::clear());
}

void DXRecordView::recordButtonDragOutside() {
    textLabel_->setText(localized(kLoosenCancelKey));
    textLabel_->setBackgroundColor(platform::Color::red());
}

void DXRecordView::setVoiceImage() {
    const double meter = voiceMeter_ ? voiceMeter_() : 0;
    recordAnimationView_->setImage(platform::Image::named(voiceImageName(meter)));
}

// May be called at any time and repeatedly: without a timer it does nothing.
void DXRecordView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

}  // namespace muyou
