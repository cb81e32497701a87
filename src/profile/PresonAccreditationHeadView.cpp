#include "profile/PresonAccreditationHeadView.h"

#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/KeyValue.h"
#include "platform/views/text/Font.h"
#include "profile/AccreditationRules.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::Color;
using platform::ImagePickerController;
using platform::ImagePickerSourceType;
using platform::Rect;

namespace {

constexpr double kRefusalSeconds = 1.0;
constexpr std::array<const char*, 3> kSlotCaptions{"身份证正面", "身份证反面", "清晰头像"};
// The alert's buttons after "取消" (index 0).
constexpr int kCameraIndex = 1;
constexpr int kAlbumIndex = 2;

}  // namespace

PresonAccreditationHeadView::PresonAccreditationHeadView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
    const double side = (frame.width() - 90) / 3;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const double x = 15 + static_cast<double>(i) * (30 + side);
        auto button = View::make<platform::Button>(Rect(x, kTop, side, side));
        button->setTag(accreditation::kSlotTags[i]);
        button->setBackgroundImage(platform::Image::named("tianjiazhaopian"));
        button->setBackgroundImage(platform::Image::named("tianjiazhaopian1"), platform::ControlStateHighlighted);
        button->setClipsToBounds(true);
        addSubview(button);
        buttons[i] = button;

        auto caption = View::make<platform::Label>(Rect(x, button->frame().maxY(), side, kCaptionHeight));
        caption->setText(kSlotCaptions[i]);
        caption->setFont(platform::Font::system(15));
        caption->setTextAlignment(platform::TextAlignment::Center);
        caption->setTextColor(Color::lightGray());
        addSubview(caption);
        captions[i] = caption;
    }
}

void PresonAccreditationHeadView::setUp() {
    const std::weak_ptr<PresonAccreditationHeadView> weak =
        std::static_pointer_cast<PresonAccreditationHeadView>(shared_from_this());
    for (const auto& button : buttons) {
        button->addTarget(weak, &PresonAccreditationHeadView::imageButtonAction, platform::ControlEventTouchUpInside);
    }
}

void PresonAccreditationHeadView::imageButtonAction(platform::Button& button) {
    tempButton = std::static_pointer_cast<platform::Button>(button.shared_from_this());
    currentBtnTag = button.tag();
    sourceAlert_ = std::make_shared<platform::AlertView>(
        "请选择图片来源", "",
        std::weak_ptr<platform::AlertViewDelegate>(std::static_pointer_cast<PresonAccreditationHeadView>(shared_from_this())),
        "取消", std::vector<std::string>{"拍照", "从手机相册选择"});
    sourceAlert_->show();
}

void PresonAccreditationHeadView::clickedButtonAtIndex(platform::AlertView& alert, int index) {
    if (&alert != sourceAlert_.get()) return;
    if (index == kCameraIndex) getMediaFromSource(ImagePickerSourceType::Camera);
    else if (index == kAlbumIndex) getMediaFromSource(ImagePickerSourceType::PhotoLibrary);
}

void PresonAccreditationHeadView::getMediaFromSource(ImagePickerSourceType source) {
    auto screen = viewController.lock();
    if (!screen) return;
    if (!ImagePickerController::isSourceTypeAvailable(source) || ImagePickerController::availableMediaTypes(source).empty()) {
        auto notice = std::make_shared<platform::AlertView>("错误信息!", "当前设备不支持拍摄功能",
                                                            std::weak_ptr<platform::AlertViewDelegate>(), "确认");
        notice->show();
        return;
    }
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(source);
    picker->setMediaTypes({platform::mediaTypeImage});
    picker->setAllowsEditing(true);
    picker->navigationBar().setTintColor(Color::whiteColor());
    picker->setDelegate(std::weak_ptr<platform::ImagePickerControllerDelegate>(
        std::static_pointer_cast<PresonAccreditationHeadView>(shared_from_this())));
    screen->presentViewController(picker, true);
}

void PresonAccreditationHeadView::didFinishPickingMedia(ImagePickerController& picker, const platform::PickedMedia& media) {
    const platform::ImageRef image = media.editedImage ? media.editedImage : media.originalImage;
    if (image && tempButton) upload(image, tempButton, currentBtnTag);
    picker.dismissViewController(true);
}

void PresonAccreditationHeadView::didCancel(ImagePickerController& picker) { picker.dismissViewController(true); }

void PresonAccreditationHeadView::upload(const platform::ImageRef& image, std::shared_ptr<platform::Button> button, int tag) {
    const std::weak_ptr<PresonAccreditationHeadView> weak =
        std::static_pointer_cast<PresonAccreditationHeadView>(shared_from_this());
    auto poster = HTTPManager::create();
    poster->keepsImageCopy = false;  // an identity card stays off the device's disk
    poster->postImagesDataFromNetworkWithUrl(
        APIBaseURL() + accreditation::kUploadPath, platform::Json{{"token", CommonRequestService::sessionToken()}}, {image},
        [weak, button, tag, image](const std::optional<platform::Json>& reply, const std::optional<HTTPManagerError>&) {
            auto self = weak.lock();
            if (self && reply) self->uploadAnswered(*reply, *button, tag, image);
        });
}

void PresonAccreditationHeadView::uploadAnswered(const platform::Json& reply, platform::Button& button, int tag,
                                                 const platform::ImageRef& image) {
    if (kv::integerAt(reply, "errorCode").value_or(0) != 0) {
        JRToast::showWithText(kv::textAt(reply, "errormsg").value_or(""), kRefusalSeconds);
        return;
    }
    const auto url = kv::textAt(reply, "data");
    const auto slot = accreditation::slotOfTag(tag);
    if (!url || url->empty() || !slot) return;  // an answer without the photo's address fills nothing
    btnList[*slot] = *url;
    // The picture at the slot's size, so the square shows whole on the button.
    const auto shown = HTTPManager::imageCompressForWidth(image, button.frame().width());
    button.setImage(shown ? shown : image);
}

}  // namespace muyou
