#pragma once
// The chat's input bar. Its row, 46 points high, holds the voice/keyboard toggle, the text area
// (in voice mode the hold-to-talk button in its place), the emoji button and the more button;
// under the row shows at most one bottom area: the system keyboard, the emoji panel (200 high)
// or the more panel. The bar grows upward from a fixed bottom edge as the text area grows (36
// points up to maxTextInputViewHeight, 200 at most) and as a bottom area opens, and tells its
// delegate each new height.
//
// Modes, read from the three buttons' selected flags (at most one is selected):
//   text   none selected         the text area; the keyboard while it edits
//   voice  styleChangeButton     the hold-to-talk button "按住说话", nothing below
//   emoji  faceButton            the text area over the emoji panel
//   more   moreButton            the text area over the more panel
// The return key and the emoji panel's send button send the text (a line break is never
// typed; a pasted one stays); the emoji keys append to the text and the delete key removes
// the last emoji whole. Holding the talk button drives the recording indicator and tells the
// delegate when the recording starts, is finished (lifted inside) or cancelled (lifted outside).

#include <memory>
#include <optional>
#include <string>

#include "chat/DXFaceView.h"
#include "platform/core/Geometry.h"
#include "platform/core/JsonFwd.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/core/View.h"

namespace platform {
class Button;
class ImageView;
class PlaceholderTextView;
}  // namespace platform

namespace muyou {

// The chat screen's side of the bar. Only didChangeFrameToHeight is required; the others do
// nothing unless overridden.
class DXMessageToolBarDelegate {
public:
    virtual ~DXMessageToolBarDelegate() = default;
    // After every change of the bar's height.
    virtual void didChangeFrameToHeight(double toHeight) = 0;
    virtual void inputTextViewWillBeginEditing(platform::TextView& inputTextView) { (void)inputTextView; }
    virtual void inputTextViewDidBeginEditing(platform::TextView& inputTextView) { (void)inputTextView; }
    // The return key, or the emoji panel's send button with text. Returns whether the delegate
    // took the text; the bar clears its text only then (the default does not take it).
    virtual bool didSendText(const std::string& text) {
        (void)text;
        return false;
    }
    // After every tap on the voice/keyboard toggle: true on entering voice mode.
    virtual void didStyleChangeToRecord(bool changedToRecord) { (void)changedToRecord; }
    // The hold-to-talk button: touched, lifted outside, lifted inside, dragged out, back in.
    virtual void didStartRecordingVoiceAction(platform::View& recordView) { (void)recordView; }
    virtual void didCancelRecordingVoiceAction(platform::View& recordView) { (void)recordView; }
    virtual void didFinishRecoingVoiceAction(platform::View& recordView) { (void)recordView; }
    virtual void didDragOutsideAction(platform::View& recordView) { (void)recordView; }
    virtual void didDragInsideAction(platform::View& recordView) { (void)recordView; }
    // Declared for the emoji panel; the bar never sends it.
    virtual void didSendFace(const std::string& faceLocalPath) { (void)faceLocalPath; }
};

class DXMessageToolBar : public platform::View, public platform::TextViewDelegate, public DXFaceDelegate {
public:
    static constexpr double defaultHeightValue = 46;
    // The row's height and the bar's smallest height.
    static double defaultHeight() { return defaultHeightValue; }

    // The bar, observing the keyboard until it is released. A height below 46 becomes 46.
    static std::shared_ptr<DXMessageToolBar> initWithFrame(const platform::Rect& frame);
    explicit DXMessageToolBar(const platform::Rect& frame);
    ~DXMessageToolBar() override;
    std::string className() const override { return "DXMessageToolBar"; }

    void setFrame(const platform::Rect& frame) override;

    std::shared_ptr<DXMessageToolBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DXMessageToolBarDelegate> delegate) { delegate_ = std::move(delegate); }

    double maxTextInputViewHeight() const { return maxTextInputViewHeight_; }
    // Keeps the smaller of `height` and 200.
    void setMaxTextInputViewHeight(double height);

    // The panels and the indicator: set before the bar is placed to replace the defaults.
    platform::View* moreView() const { return moreView_.get(); }
    void setMoreView(std::shared_ptr<platform::View> view) { moreView_ = std::move(view); }
    platform::View* faceView() const { return faceView_.get(); }
    void setFaceView(std::shared_ptr<platform::View> view) { faceView_ = std::move(view); }
    platform::View* recordView() const { return recordView_.get(); }
    void setRecordView(std::shared_ptr<platform::View> view) { recordView_ = std::move(view); }
    // The bottom panel shown now (emoji or more); none with the keyboard or nothing below.
    platform::View* activityButtomView() const { return activityButtomView_.get(); }

    void setBackgroundImage(platform::ImageRef image);
    void setToolbarBackgroundImage(platform::ImageRef image);

    platform::View& toolbarView() const { return *toolbarView_; }
    platform::ImageView& backgroundImageView() const { return *backgroundImageView_; }
    // The row's views, made when the bar is first placed in a superview.
    platform::Button& styleChangeButton() const { return *styleChangeButton_; }
    platform::Button& faceButton() const { return *faceButton_; }
    platform::Button& moreButton() const { return *moreButton_; }
    platform::PlaceholderTextView& inputTextView() const { return *inputTextView_; }
    platform::Button& recordButton() const { return *recordButton_; }

    // Ends editing (the keyboard goes), deselects the emoji and more buttons and closes the
    // bottom panel; voice mode stays.
    bool endEditing(bool force);
    // Stops the indicator as a lift inside would and takes it away, telling no one.
    void cancelTouchRecord();

    // Layout steps.
    void willShowBottomView(std::shared_ptr<platform::View> bottomView);
    void willShowBottomHeight(double bottomHeight);
    void willShowKeyboardFromFrame(const platform::Rect& beginFrame, const platform::Rect& toFrame);
    void willShowInputTextViewToHeight(double toHeight);
    // The height that fits the text view's frame, rounded up to a whole point.
    double getTextViewContentH(const platform::TextView& textView) const;

    // The three buttons' target.
    void buttonAction(platform::Button& button);

    // The text area.
    bool textViewShouldBeginEditing(platform::TextView& view) override;
    void textViewDidBeginEditing(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;
    bool shouldChangeTextInRange(platform::TextView& view, platform::TextRange range, const std::string& text) override;
    void textViewDidChange(platform::TextView& view) override;

    // The emoji panel.
    void selectedFacialViewIsDelete(const std::optional<std::string>& face, bool isDelete) override;
    void sendFace() override;

protected:
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    void setupSubviews();
    void keyboardWillChangeFrame(const platform::Json& userInfo);
    // Sends the text when the delegate takes it, then clears it.
    void sendText();
    void recordButtonTouchDown();
    void recordButtonTouchUpOutside();
    void recordButtonTouchUpInside();
    void recordDragOutside();
    void recordDragInside();
    // The indicator when it is a DXRecordView.
    class DXRecordView* indicator() const;

    std::weak_ptr<DXMessageToolBarDelegate> delegate_;
    double maxTextInputViewHeight_ = 200;
    double previousTextViewContentHeight_ = 0;
    std::shared_ptr<platform::View> toolbarView_;
    std::shared_ptr<platform::ImageView> backgroundImageView_, toolbarBackgroundImageView_;
    std::shared_ptr<platform::Button> styleChangeButton_, faceButton_, moreButton_, recordButton_;
    std::shared_ptr<platform::PlaceholderTextView> inputTextView_;
    std::shared_ptr<platform::View> moreView_, faceView_, recordView_, activityButtomView_;
};

}  // namespace muyou
