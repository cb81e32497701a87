/*
 * Builds the stretchable profile header and runs the change of head image from tap to stored
 * address. Construction only lays out the views; setUp then connects the head button and fills
 * everything from the shared session. A tap leads through the source sheet and the picker to an
 * upload, whose reply writes the new address back to the session and posts a notification. The
 * callbacks hold the header weakly, so a sheet or a running upload doesn't keep it alive. Frames
 * below the disc are derived from the disc's own, both at creation and during a pull.
 */
#include "profile/PersonalCenterHeaderView.h"
#include "ui/photos/ImageSourcePicker.h"

#include <fmt/format.h>

#include "net/AliImageFile.h"
#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/overlays/AlertController.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "profile/PersonalCenterViewController1.h"
#include "profile/TemporaryImageFile.h"
#include "rentout/RentoutRules.h"
#include "rentout/RequirementMyRentViewController.h"

namespace muyou {

using platform::Color;
using platform::ImagePickerController;
using platform::ImagePickerSourceType;
using platform::Rect;

namespace {

constexpr double kCentreHeadTop = 54;         // 244 - 190
constexpr double kTextGap = 10;
constexpr double kTextHeight = 16;
const Color kHeaderAccent = Color::rgb(126, 206, 244);
constexpr double kUploadToastSeconds = 0.5;

}  // namespace

// No target is added here, because shared_from_this can't be used until a shared pointer owns the
// object; setUp does that part.
PersonalCenterHeaderView::PersonalCenterHeaderView(const Rect& frame) : View(frame) {
    const double width = frame.width();
    setBackgroundColor(kHeaderAccent);

    childView = View::make(Rect(0, 0, width, frame.height()));
    childView->setBackgroundColor(kHeaderAccent);
    addSubview(childView);

    // Half the size as corner radius makes the square a circle. For a width of 375 its left edge
    // is 375 / 2 - 50 = 137.5.
    headerBtn = View::make<platform::Button>(Rect(width / 2 - kHeadSize / 2, kCentreHeadTop, kHeadSize, kHeadSize));
    headerBtn->setBackgroundColor(Color::whiteColor());
    headerBtn->setCornerRadius(kHeadSize / 2);
    headerBtn->setClipsToBounds(true);
    // The picture fills the disc whatever its own size (the service's head image is 800 pixels
    // across, its thumbnail 160, a picked square larger still): the image view takes the
    // button's whole area, rather than the picture's size, and its content mode scales the
    // picture into it.
    headerBtn->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Fill);
    headerBtn->setContentVerticalAlignment(platform::ContentVerticalAlignment::Fill);
    headerBtn->imageView().setContentMode(platform::ContentMode::ScaleAspectFill);
    headerBtn->imageView().setClipsToBounds(true);
    childView->addSubview(headerBtn);

    personalBtn = View::make<platform::Button>(Rect(width - 72, 25, 57, 34));
    personalBtn->setBackgroundImage(platform::Image::named("个人资料-2"));
    personalBtn->setAccessibilityLabel("资料");  // the picture carries the word
    childView->addSubview(personalBtn);

    const auto font = platform::Font::system(16);
    nameLabel = View::make<platform::Label>(Rect(0, headerBtn->frame().maxY() + kTextGap, width, kTextHeight));
    mivuLabel = View::make<platform::Label>(Rect(0, nameLabel->frame().maxY() + kTextGap, width, kTextHeight));
    for (const auto& label : {nameLabel, mivuLabel}) {
        label->setFont(font);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(Color::whiteColor());
        childView->addSubview(label);
    }
}

void PersonalCenterHeaderView::setUp() {
    std::weak_ptr<PersonalCenterHeaderView> weak = std::static_pointer_cast<PersonalCenterHeaderView>(shared_from_this());
    headerBtn->addTarget(weak, &PersonalCenterHeaderView::doHeadBtnAction, platform::ControlEventTouchUpInside);

    const auto session = UserPersonalInfo::instance();
    const auto placeholder = platform::Image::named(kPlaceholderImage);
    // The blank check comes first because the other branch dereferences the address.
    if (rentout::isBlankString(session->headPhotoUrl)) {
        headerBtn->setImage(placeholder);
    } else {
        platform::setImageWithURL(*headerBtn, AliImageFile::getSmallThumbnail_160(*session->headPhotoUrl),
                                  platform::ControlStateNormal, placeholder);
    }
    showSessionTexts();
}

void PersonalCenterHeaderView::showSessionTexts() {
    const auto session = UserPersonalInfo::instance();
    nameLabel->setText(rentout::isBlankString(session->nickname) ? std::string() : *session->nickname);
    mivuLabel->setText(rentout::isBlankString(session->mivuid) ? std::string()
                                                               : fmt::format("沐柚号:{}", *session->mivuid));
}

// The block grows upwards by the pull while its bottom edge stays put. For y = -40 it starts at
// -40 and is 284 high, so it still ends at 244. The disc's top inside it becomes 54 + 20 = 74; as
// the block's top stays at the list's upper edge, the disc moves down 20 on screen, half the pull.
// The editor button isn't moved inside the block, so it keeps its place on screen.
void PersonalCenterHeaderView::layoutForPull(double y) {
    if (y >= 0) return;
    const double width = frame().width();
    childView->setFrame(Rect(0, y, width, kHeight - y));
    headerBtn->setFrame(Rect(width / 2 - kHeadSize / 2, kCentreHeadTop - y / 2, kHeadSize, kHeadSize));
    nameLabel->setFrame(Rect(0, headerBtn->frame().maxY() + kTextGap, width, kTextHeight));
    mivuLabel->setFrame(Rect(0, nameLabel->frame().maxY() + kTextGap, width, kTextHeight));
}

// --- The head image ---

void PersonalCenterHeaderView::doHeadBtnAction() {
    // The header can't present anything itself; once the owning screen is gone a tap does nothing.
    auto screen = personalVC.lock();
    if (!screen) return;
    std::weak_ptr<PersonalCenterHeaderView> weak = std::static_pointer_cast<PersonalCenterHeaderView>(shared_from_this());
    auto sheet = std::make_shared<platform::AlertController>("请选择图片来源", "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction({"从手机相册选择", platform::AlertActionStyle::Default, [weak](const platform::AlertAction&) {
                          if (auto self = weak.lock()) self->getMediaFromSource(ImagePickerSourceType::PhotoLibrary);
                      }});
    sheet->addAction({"拍照", platform::AlertActionStyle::Default, [weak](const platform::AlertAction&) {
                          if (auto self = weak.lock()) self->getMediaFromSource(ImagePickerSourceType::Camera);
                      }});
    sheet->addAction({"取消", platform::AlertActionStyle::Cancel, {}});
    screen->presentViewController(sheet, true);
}

void PersonalCenterHeaderView::getMediaFromSource(ImagePickerSourceType source) {
    auto screen = personalVC.lock();
    if (!screen) return;
    // The same words for the album as for the camera.
    presentImagePicker(*screen, source, std::static_pointer_cast<PersonalCenterHeaderView>(shared_from_this()));
}

void PersonalCenterHeaderView::didFinishPickingMedia(ImagePickerController& picker, const platform::PickedMedia& media) {
    // The edited crop wins, and the original stands in when the picker gives none.
    const platform::ImageRef image = media.editedImage ? media.editedImage : media.originalImage;
    if (image) {
        // A thumbnail still loading from setUp or an earlier upload could otherwise arrive late
        // and cover the picture just picked.
        platform::cancelImageLoads(*headerBtn);
        headerBtn->setImage(image);
        uploadHeadImage(image);
    }
    // Runs with or without an image, so the picker closes either way.
    picker.dismissViewController(true);
}

void PersonalCenterHeaderView::didCancel(ImagePickerController& picker) { picker.dismissViewController(true); }

void PersonalCenterHeaderView::uploadHeadImage(const platform::ImageRef& image) {
    std::weak_ptr<PersonalCenterHeaderView> weak = std::static_pointer_cast<PersonalCenterHeaderView>(shared_from_this());
    // A copy in the temporary folder, as every picked image gets; it goes when the upload has ended.
    auto copy = TemporaryImageFile::write(image);
    HTTPManager::create()->postImagesDataFromNetworkWithUrl(
        APIBaseURL() + kUploadPath, platform::Json{{"token", CommonRequestService::sessionToken()}}, {image},
        [weak, copy](const std::optional<platform::Json>& reply, const std::optional<HTTPManagerError>&) {
            // Removal comes before the weak check, so the file goes even when the header no longer
            // exists or no reply came. The copy may be null, hence the test.
            if (copy) copy->remove();
            auto self = weak.lock();
            if (self && reply) self->uploadAnswered(*reply);  // no reply: the poster has shown its toast
        });
}

void PersonalCenterHeaderView::uploadAnswered(const platform::Json& reply) {
    platform::Toast::show(*this, kv::textAt(reply, "errormsg").value_or(""), kUploadToastSeconds);
    // A reply without a readable "errorCode" counts as 0 and goes on to the address check.
    if (kv::integerAt(reply, "errorCode").value_or(0) != 0) return;
    const auto url = kv::textAt(reply, "data");
    if (rentout::isBlankString(url)) return;  // an answer without the image's address changes nothing
    platform::setImageWithURL(*headerBtn, AliImageFile::getSmallThumbnail_160(*url), platform::ControlStateNormal,
                              platform::Image::named(kPlaceholderImage));
    auto session = UserPersonalInfo::instance();
    // Both session fields take the same address, and they are set before the post: the
    // notification carries no data, so an observer has to find the new image in the session.
    session->headPhotoUrl = *url;
    session->personalimages = *url;
    platform::NotificationCenter::defaultCenter().post(kChangeRentHeaderImageNotification);
}

}  // namespace muyou
