#pragma once
// The input bar's more panel: a row of 50-point buttons for the photo album, the location and
// the camera, spaced by equal gaps of (width - 200) / 5 (room for four). Type 0 (a one-to-one
// chat) adds the voice and video call buttons, hidden, and is 150 points high; type 1 is 80
// high; any other type keeps the height it was given.

#include <memory>

#include "platform/views/core/View.h"

namespace platform {
class Button;
}

namespace muyou {

class DXChatBarMoreView;

// What the panel's buttons ask of the chat screen. All optional.
class DXChatBarMoreViewDelegate {
public:
    virtual ~DXChatBarMoreViewDelegate() = default;
    virtual void moreViewPhotoAction(DXChatBarMoreView& moreView) { (void)moreView; }
    virtual void moreViewTakePicAction(DXChatBarMoreView& moreView) { (void)moreView; }
    virtual void moreViewLocationAction(DXChatBarMoreView& moreView) { (void)moreView; }
    virtual void moreViewAudioCallAction(DXChatBarMoreView& moreView) { (void)moreView; }
    virtual void moreViewVideoCallAction(DXChatBarMoreView& moreView) { (void)moreView; }
};

class DXChatBarMoreView : public platform::View {
public:
    DXChatBarMoreView(const platform::Rect& frame, int type);
    static std::shared_ptr<DXChatBarMoreView> initWithFrame(const platform::Rect& frame, int typw) {
        return std::make_shared<DXChatBarMoreView>(frame, typw);
    }
    std::string className() const override { return "DXChatBarMoreView"; }

    void setDelegate(std::weak_ptr<DXChatBarMoreViewDelegate> delegate) { delegate_ = std::move(delegate); }

    platform::Button& photoButton() const { return *photoButton_; }
    platform::Button& locationButton() const { return *locationButton_; }
    platform::Button& takePicButton() const { return *takePicButton_; }
    // None unless the type is 0.
    platform::Button* audioCallButton() const { return audioCallButton_.get(); }
    platform::Button* videoCallButton() const { return videoCallButton_.get(); }

private:
    void setupSubviewsForType(int type);
    // A 50-point button with its image and highlighted image that tells the delegate `action`.
    std::shared_ptr<platform::Button> moreKeyButton(const platform::Rect& frame, const char* image, const char* highlighted,
                                                  void (DXChatBarMoreViewDelegate::*action)(DXChatBarMoreView&));

    std::weak_ptr<DXChatBarMoreViewDelegate> delegate_;
    std::shared_ptr<platform::Button> photoButton_, locationButton_, takePicButton_, audioCallButton_,
        videoCallButton_;
};

}  // namespace muyou
