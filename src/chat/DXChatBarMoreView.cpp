/*
 * Builds the panel's buttons during construction and turns each tap into a call on the delegate.
 * One helper makes every button from a frame, two image names and a pointer to a delegate method,
 * so a new button needs no handler of its own. The delegate is looked up at tap time, so it can be
 * set after the buttons exist.
 */
#include "chat/DXChatBarMoreView.h"

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"

namespace muyou {

using platform::Rect;

DXChatBarMoreView::DXChatBarMoreView(const Rect& frame, int type) : View(frame) { setupSubviewsForType(type); }

std::shared_ptr<platform::Button> DXChatBarMoreView::moreKeyButton(
    const Rect& frame, const char* image, const char* highlighted,
    void (DXChatBarMoreViewDelegate::*action)(DXChatBarMoreView&)) {
    auto button = View::make<platform::Button>(frame);
    button->setImage(platform::Image::named(image));
    button->setImage(platform::Image::named(highlighted), platform::ControlStateHighlighted);
    // The closure holds a plain pointer because the panel owns the button, and a shared one would
    // form a cycle.
    button->addTarget(platform::ControlEventTouchUpInside, [this, action](platform::Control&) {
        if (auto delegate = delegate_.lock()) ((*delegate).*action)(*this);
    });
    addSubview(button);
    return button;
}

void DXChatBarMoreView::setupSubviewsForType(int type) {
    setBackgroundColor(platform::Color::clear());
    // With a width of 320 the gap is 24, so the four places start at 24, 98, 172 and 246.
    const double g = (frame().width() - 200) / 5;
    using D = DXChatBarMoreViewDelegate;
    photoButton_ = moreKeyButton(Rect(g, 10, 50, 50), "chatBar_colorMore_photo", "chatBar_colorMore_photoSelected",
                               &D::moreViewPhotoAction);
    locationButton_ = moreKeyButton(Rect(2 * g + 50, 10, 50, 50), "chatBar_colorMore_location",
                                  "chatBar_colorMore_locationSelected", &D::moreViewLocationAction);
    takePicButton_ = moreKeyButton(Rect(3 * g + 100, 10, 50, 50), "chatBar_colorMore_camera",
                                 "chatBar_colorMore_cameraSelected", &D::moreViewTakePicAction);
    if (type == 0) {
        audioCallButton_ = moreKeyButton(Rect(4 * g + 150, 10, 50, 50), "chatBar_colorMore_audioCall",
                                       "chatBar_colorMore_audioCallSelected", &D::moreViewAudioCallAction);
        audioCallButton_->setHidden(true);
        videoCallButton_ = moreKeyButton(Rect(g, 80, 50, 50), "chatBar_colorMore_videoCall",
                                       "chatBar_colorMore_videoCallSelected", &D::moreViewVideoCallAction);
        videoCallButton_->setHidden(true);
    }
    // Only the height changes; the second row of type 0 ends at 130, inside its 150 points.
    Rect frame = this->frame();
    if (type == 0) frame.size.height = 150;
    if (type == 1) frame.size.height = 80;
    setFrame(frame);
}

}  // namespace muyou
