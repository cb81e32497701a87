#pragma once
// The content of a list's load-more row: an arrow, a busy indicator and one line of text that
// follow the row's three states.
//
//   Normal  (0)  the arrow turned half a turn (pointing up), the text `text`
//   Ready   (1)  the arrow turned back, the text `textReady`: letting go loads the next page
//   Loading (2)  the busy indicator spins instead of the arrow, the text `textLoading`
//
// The arrow turns over 0.2 s. The view lays itself out at once after every change of frame,
// text, state or alignment: the indicator (20 x 20) and the arrow (9 x 13) sit before the text,
// which is centred (alignment 1, the default), at the left (0) or at the right (2). A frame
// smaller than 50 x 20 is raised to that. It takes no touches.

#include <memory>
#include <string>

#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/core/View.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class LoadingView : public platform::View {
public:
    enum State : int { Normal = 0, Ready = 1, Loading = 2 };
    enum Alignment : long { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

    static constexpr double minimumWidth = 50, minimumHeight = 20;
    static constexpr double arrowDuration = 0.2;

    explicit LoadingView(const platform::Rect& frame = {});
    ~LoadingView() override;
    std::string className() const override { return "LoadingView"; }

    platform::Label& label() const { return *label_; }
    platform::ActivityIndicatorView& activityIndicatorView() const { return *indicator_; }
    platform::ImageView& iconImage() const { return *arrow_; }

    int state() const { return state_; }
    void setState(int state);

    const std::string& text() const { return text_; }
    // Shown at once, whatever the state; the same text again changes nothing.
    void setText(const std::string& text);
    const std::string& textReady() const { return textReady_; }
    void setTextReady(const std::string& text) { textReady_ = text; }  // shown from the next change to Ready
    const std::string& textLoading() const { return textLoading_; }
    void setTextLoading(const std::string& text) { textLoading_ = text; }  // shown from the next change to Loading

    platform::ActivityIndicatorStyle activityIndicatorViewStyle() const { return indicatorStyle_; }
    void setActivityIndicatorViewStyle(platform::ActivityIndicatorStyle style);

    long alignment() const { return alignment_; }
    void setAlignment(long alignment);

    void setFrame(const platform::Rect& frame) override;

private:
    void layoutViews();

    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<platform::ActivityIndicatorView> indicator_;
    std::shared_ptr<platform::ImageView> arrow_;
    int state_ = Normal;
    std::string text_, textReady_, textLoading_;
    platform::ActivityIndicatorStyle indicatorStyle_ = platform::ActivityIndicatorStyle::Gray;
    long alignment_ = AlignCenter;
};

}  // namespace muyou
