#pragma once
// The header of the "我的" list: the accent-coloured block with the round head image, the
// nickname, the public number and the button to the profile editor.
//
// Laid out for the frame (0, 0, W, 244): every view lies on `childView`, which the personal
// centre stretches while the list is pulled down (layoutForPull). At creation it shows the
// session's head image as its 160-pixel thumbnail, the nickname and "沐柚号:<mivuid>" (an empty
// line for a blank value).
//
// A tap on the head image asks for a source ("请选择图片来源": the album, the camera, cancel);
// a source the device lacks gives the alert "错误信息!" / "当前设备不支持拍摄功能". The picked
// square shows at once and goes to "user/updatePersonHeardPhoto" through the form and image
// poster with the session token. Any reply shows its "errormsg" for half a second at the middle
// of the header; "errorCode" 0 makes its "data" the session's head image and personal image,
// shows that image's thumbnail and posts "ChangeMyRentViewControllerHeaderImage" (no object),
// on which the rent-out form takes it. A refusal leaves the session alone; no reply leaves it
// to the poster's own toast.

#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/media/Image.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/View.h"

namespace muyou {

class PersonalCenterViewController1;

class PersonalCenterHeaderView : public platform::View, public platform::ImagePickerControllerDelegate {
public:
    static constexpr double kHeight = 244;
    static constexpr double kHeadSize = 100;
    static constexpr const char* kUploadPath = "user/updatePersonHeardPhoto";
    static constexpr const char* kPlaceholderImage = "mine_logo_big";

    explicit PersonalCenterHeaderView(const platform::Rect& frame);
    std::string className() const override { return "PersonalCenterHeaderView"; }

    std::shared_ptr<platform::View> childView;
    std::shared_ptr<platform::Button> headerBtn;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> mivuLabel;
    std::shared_ptr<platform::Button> personalBtn;  // its action is the personal centre's
    std::weak_ptr<PersonalCenterViewController1> personalVC;

    // Fills the head image and the texts from the session; call once the header is held by a
    // shared pointer (the head button's action needs it).
    void setUp();
    // Shows the session's nickname and "沐柚号:<mivuid>"; a blank value shows as an empty line,
    // so nothing of an account signed in before stays.
    void showSessionTexts();
    // Lays the views out for the list's content offset y: below 0 the block covers the pull and
    // the head image and texts move down by half of it; from 0 on nothing changes.
    void layoutForPull(double y);

    // The head button's action: the source sheet.
    void doHeadBtnAction();
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;
    // Sends the image as the new head image.
    void uploadHeadImage(const platform::ImageRef& image);

private:
    void getMediaFromSource(platform::ImagePickerSourceType source);
    void uploadAnswered(const platform::Json& reply);
};

}  // namespace muyou
