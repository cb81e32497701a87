#pragma once
// The recording indicator shown in the middle of the chat while the talk button is held: a
// grey rounded box with the level image and a hint under it. While the finger is down a 0.05 s
// timer reads the recording level (0 to 1) and shows one of 20 level images,
// "VoiceSearchFeedback001" (silence) to "VoiceSearchFeedback020" (above 0.9); the hint reads
// the strings table's "message.toolBar.record.upCancel", or "message.toolBar.record.loosenCancel"
// on red while the finger is outside the button.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/views/core/View.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class DXRecordView : public platform::View {
public:
    explicit DXRecordView(const platform::Rect& frame);
    ~DXRecordView() override;
    std::string className() const override { return "DXRecordView"; }

    // The name of the level image for the level `meter`.
    static std::string voiceImageName(double meter);

    // The level read on each tick: the audio device's peak meter. Reads 0 until one is set.
    void setVoiceMeter(std::function<double()> meter) { voiceMeter_ = std::move(meter); }

    void recordButtonTouchDown();
    void recordButtonTouchUpInside();
    void recordButtonTouchUpOutside();
    void recordButtonDragInside();
    void recordButtonDragOutside();
    // Shows the level image of the present level.
    void setVoiceImage();

    platform::ImageView& recordAnimationView() const { return *recordAnimationView_; }
    platform::Label& textLabel() const { return *textLabel_; }
    bool isTimerRunning() const { return timer_ && timer_->isValid(); }

private:
    void stopTimer();

    platform::TimerRef timer_;
    std::shared_ptr<platform::ImageView> recordAnimationView_;
    std::shared_ptr<platform::Label> textLabel_;
    std::function<double()> voiceMeter_;
};

}  // namespace muyou
