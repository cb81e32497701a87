#pragma once
// The three photo slots at the top of the accreditation form: the identity card's front ("身份证
// 正面", tag 100), its back ("身份证反面", 200) and a clear head photo ("清晰头像", 300). With
// W the view's width and m = (W - 90) / 3, the slots are m-square buttons at (15, 30),
// (45 + m, 30) and (75 + 2m, 30), each over a 60-point caption.
//
// A tap asks for the source ("请选择图片来源": "取消", "拍照", "从手机相册选择"); a source the
// device lacks gives "错误信息!" / "当前设备不支持拍摄功能". The picked square goes at once to
// "realname/uploadRealname" (the image poster, part "photos" named "0.png", with the session
// token) without leaving a copy of it on the device. "errorCode" 0 makes the reply's "data"
// that slot's URL and shows the picture on the slot; a refusal shows its "errormsg" for one
// second and leaves the slot as it was; no reply leaves it to the poster's own toast. The slot
// an upload fills is the one tapped before it began.

#include <array>
#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/media/Image.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/View.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

class PresonAccreditationHeadView : public platform::View,
                                    public platform::AlertViewDelegate,
                                    public platform::ImagePickerControllerDelegate {
public:
    static constexpr double kTop = 30;
    static constexpr double kCaptionHeight = 60;
    // The height the form gives a view of width `width`: m + 90.
    static double heightForWidth(double width) { return (width - 90) / 3 + 90; }

    explicit PresonAccreditationHeadView(const platform::Rect& frame);
    std::string className() const override { return "PresonAccreditationHeadView"; }

    // Wires the slots' actions; call once the view is held by a shared pointer.
    void setUp();

    // The uploaded URLs of the three slots, in slot order; empty until an upload succeeded.
    std::array<std::string, 3> btnList;
    std::weak_ptr<platform::ViewController> viewController;  // presents the alert's pickers
    int currentBtnTag = 0;
    std::shared_ptr<platform::Button> tempButton;
    std::array<std::shared_ptr<platform::Button>, 3> buttons;
    std::array<std::shared_ptr<platform::Label>, 3> captions;

    void imageButtonAction(platform::Button& button);
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;

private:
    void getMediaFromSource(platform::ImagePickerSourceType source);
    void upload(const platform::ImageRef& image, std::shared_ptr<platform::Button> button, int tag);
    void uploadAnswered(const platform::Json& reply, platform::Button& button, int tag, const platform::ImageRef& image);

    std::shared_ptr<platform::AlertView> sourceAlert_;
};

}  // namespace muyou
