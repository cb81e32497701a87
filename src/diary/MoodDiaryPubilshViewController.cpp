/*
 * Keeps a grid of photo buttons in step with a list of images, then sends the post in one or two
 * requests. In the editing view a tap records which button was pressed and whether it was the add
 * button, and the picker's result or the delete action later works on that record. Photo i is
 * imagesArray_[i] and btnArray_[i], with the add button one place after the last photo, so both
 * lists have to change together. On the screen, photos are uploaded first and the post is saved
 * from that reply; a post without photos is saved directly.
 */
#include "diary/MoodDiaryPubilshViewController.h"
#include "ui/photos/ImageSourcePicker.h"

#include <algorithm>

#include "diary/HomeMoodDiaryModel.h"
#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/KeyValue.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/AlertController.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "rentout/RentoutRules.h"
#include "ui/base/ColorUtil.h"
#include "ui/base/EndEditingTap.h"
#include "platform/views/overlays/Toast.h"

namespace muyou {

using platform::Button;
using platform::Color;
using platform::ImagePickerController;
using platform::ImagePickerSourceType;
using platform::Rect;
using platform::View;

namespace {

// Used for refusals and failed uploads, which the user has to read; the notice for an empty post
// is shown for half as long.
constexpr double kComposeToastSeconds = 1.0;
constexpr double kEmptyPostToastSeconds = 0.5;
constexpr const char* kUploadFailedText = "上传失败";
// The limit is kept by hiding the add button, as new photos enter the grid only through it; the
// picker callback does not count them.
constexpr std::size_t kComposeMostPhotos = 9;

}  // namespace

// --- The editing view ---

MoodDiaryPublishView::MoodDiaryPublishView(const Rect& frame) : View(frame) {}

MoodDiaryPublishView::~MoodDiaryPublishView() = default;

// Kept apart from the constructor because makeAddButton() calls shared_from_this(), which works
// only once a shared pointer owns the view.
void MoodDiaryPublishView::build() {
    const double W = frame().width();
    isLast_ = true;
    textView_ = View::make<platform::PlaceholderTextView>(Rect(10, 20, W - 20, 90));
    // The fallback is the same grey: hexadecimal 64 is 100.
    textView_->setTextColor(colorWithHexString("#646464").value_or(Color::rgb(100, 100, 100)));
    textView_->setFont(platform::Font::system(14));
    textView_->setPlaceholder("说点什么吧...");
    addSubview(textView_);
    // The 60 is a margin of 10 on each side and two gaps of 20, so a width of 360 gives squares of
    // 100. It must be set before slotFrame() is used.
    btnWidth_ = (W - 60) / 3;
    auto add = makeAddButton();
    add->setFrame(slotFrame(0));
    btnArray_.push_back(add);
    addSubview(add);
}

// With squares of 100, index 4 is column 1 of row 1: x = 10 + 120 = 130, y = 130 + 120 = 250.
Rect MoodDiaryPublishView::slotFrame(std::size_t index) const {
    return Rect(10 + static_cast<double>(index % 3) * (btnWidth_ + 20), 130 + static_cast<double>(index / 3) * (btnWidth_ + 20),
                btnWidth_, btnWidth_);
}

// The button comes back with an empty frame and outside the view; the caller adds it to the view
// and to btnArray_ and gives it a slot.
std::shared_ptr<Button> MoodDiaryPublishView::makeAddButton() {
    auto add = View::make<Button>(Rect());
    add->setBackgroundImage(platform::Image::named("添加图片"));
    add->addTarget(std::weak_ptr<View>(std::static_pointer_cast<View>(shared_from_this())),
                   &MoodDiaryPublishView::clickAddBtnAction, platform::ControlEventTouchUpInside);
    return add;
}

// Each photo button sits in the slot of its place; the add button after the last photo, while
// there is room for another.
void MoodDiaryPublishView::placeButtons() {
    // With eight photos the add button has index 8 and takes the last slot; with nine it has index
    // 9 and is hidden with an empty frame. Deleting a photo brings it back through the same test.
    for (std::size_t i = 0; i < btnArray_.size(); ++i) {
        const bool add = i + 1 == btnArray_.size();
        btnArray_[i]->setHidden(add && i >= kComposeMostPhotos);
        btnArray_[i]->setFrame(add && i >= kComposeMostPhotos ? Rect() : slotFrame(i));
    }
}

// isLast_ and selectBtn_ are the only link between this tap and the picker's later result: true
// means the image is added, false that it replaces one.
void MoodDiaryPublishView::clickAddBtnAction(Button& sender) {
    isLast_ = true;
    selectBtn_ = std::static_pointer_cast<Button>(sender.shared_from_this());
    showSourceSheet(false);
}

void MoodDiaryPublishView::clickHasOwnImageBtnAction(Button& sender) {
    isLast_ = false;
    selectBtn_ = std::static_pointer_cast<Button>(sender.shared_from_this());
    showSourceSheet(true);
}

void MoodDiaryPublishView::showSourceSheet(bool withDelete) {
    // Without a screen to present on, the tap has no effect.
    auto screen = viewController.lock();
    if (!screen) return;
    // The keyboard goes down first: the sheet rises from the bottom, where it would sit under it.
    endEditing(true);
    // The actions run after this method has returned, so they hold the view weakly and do nothing
    // once it is gone.
    const std::weak_ptr<MoodDiaryPublishView> weak = std::static_pointer_cast<MoodDiaryPublishView>(shared_from_this());
    auto sheet = std::make_shared<platform::AlertController>("请选择图片来源", "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction({"从相册中选取", platform::AlertActionStyle::Default, [weak](const platform::AlertAction&) {
                          if (auto self = weak.lock()) self->getMediaFromSource(ImagePickerSourceType::PhotoLibrary);
                      }});
    sheet->addAction({"拍照", platform::AlertActionStyle::Default, [weak](const platform::AlertAction&) {
                          if (auto self = weak.lock()) self->getMediaFromSource(ImagePickerSourceType::Camera);
                      }});
    if (withDelete) {
        sheet->addAction({"删除", platform::AlertActionStyle::Default, [weak](const platform::AlertAction&) {
                              if (auto self = weak.lock()) self->deleteSelected();
                          }});
    }
    sheet->addAction({"取消", platform::AlertActionStyle::Cancel, {}});
    screen->presentViewController(sheet, true);
}

// The view passes itself as the delegate, so the answer comes back through didFinishPickingMedia()
// or didCancel().
void MoodDiaryPublishView::getMediaFromSource(ImagePickerSourceType source) {
    auto screen = viewController.lock();
    if (!screen) return;
    presentImagePicker(*screen, source, std::static_pointer_cast<MoodDiaryPublishView>(shared_from_this()), "错误信息");
}

void MoodDiaryPublishView::didFinishPickingMedia(ImagePickerController& picker, const platform::PickedMedia& media) {
    // The user's edited version is preferred; the original is used when there is none.
    const platform::ImageRef image = media.editedImage ? media.editedImage : media.originalImage;
    auto selected = selectBtn_.lock();
    // The button may have left the grid since the tap. It is looked up again, and the image is
    // dropped if the button is not found.
    const auto at = std::find(btnArray_.begin(), btnArray_.end(), selected);
    if (image && selected && at != btnArray_.end()) {
        selected->setBackgroundImage(image);
        if (isLast_) {
            // The add button becomes the new photo's button; a new add button follows it.
            selected->removeTarget(this);
            // The add handler is taken off first; with both attached, one tap would open two
            // sheets.
            selected->addTarget(std::weak_ptr<View>(std::static_pointer_cast<View>(shared_from_this())),
                                &MoodDiaryPublishView::clickHasOwnImageBtnAction, platform::ControlEventTouchUpInside);
            // The pressed add button stood at the index equal to the number of images, so
            // appending puts the image at its button's index.
            imagesArray_.push_back(image);
            auto add = makeAddButton();
            addSubview(add);
            btnArray_.push_back(add);
            placeButtons();
        } else {
            // Only photo buttons clear isLast_, so this index is below the number of images.
            imagesArray_[static_cast<std::size_t>(at - btnArray_.begin())] = image;
        }
    }
    // The picker closes even when no image was taken from it.
    picker.dismissViewController(true);
}

void MoodDiaryPublishView::didCancel(ImagePickerController& picker) { picker.dismissViewController(true); }

void MoodDiaryPublishView::deleteSelected() {
    auto selected = selectBtn_.lock();
    const auto at = std::find(btnArray_.begin(), btnArray_.end(), selected);
    // Only a photo's button can be deleted, never the add button.
    if (!selected || at == btnArray_.end() || at + 1 == btnArray_.end()) return;
    // The image goes first because erasing from btnArray_ invalidates the iterator that gives the
    // index. Deleting photo 1 of three leaves two images and three buttons; photo 2 moves to slot
    // 1 and the add button to slot 2.
    imagesArray_.erase(imagesArray_.begin() + (at - btnArray_.begin()));
    btnArray_.erase(at);
    // The local shared pointer keeps the button alive after it has left btnArray_.
    selected->removeFromSuperview();
    placeButtons();
}

// --- The screen ---

MoodDiaryPubilshViewController::MoodDiaryPubilshViewController() = default;

MoodDiaryPubilshViewController::~MoodDiaryPubilshViewController() = default;

void MoodDiaryPubilshViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("心情日记");
    const std::weak_ptr<MoodDiaryPubilshViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryPubilshViewController>(shared_from_this());
    navigationItem().setRightBarButtonItem(platform::BarButtonItem::withTitle(
        "发布", platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            if (auto self = weakSelf.lock()) self->publishBarButtonItemAction();
        }));
    // An item with an empty title takes the place of the back button.
    if (isMiddle) navigationItem().setLeftBarButtonItem(platform::BarButtonItem::withTitle(""));
    const platform::Size screen = platform::Screen::main().points;
    publishView_ = View::make<MoodDiaryPublishView>(Rect(0, 0, screen.width, screen.height));
    publishView_->viewController = std::static_pointer_cast<platform::ViewController>(shared_from_this());
    // Has to follow make(), when the view has a shared owner, and come before the text view or the
    // buttons are used.
    publishView_->build();
    view()->addSubview(publishView_);
    addEndEditingTap(*view(), [weakSelf] {
        if (auto self = weakSelf.lock()) self->view()->endEditing(true);
    });
}

// Blank text is refused only when there is no photo either; a photo with blank text is sent.
void MoodDiaryPubilshViewController::publishBarButtonItemAction() {
    const auto& text = publishView_->textView().text();
    if (rentout::isBlankString(std::optional<std::string>(text)) && publishView_->imagesArray().empty()) {
        platform::Toast::show(*view(), "不能发送空消息", kEmptyPostToastSeconds);
        return;
    }
    if (!publishView_->imagesArray().empty()) {
        getImageUrl();
    } else {
        postData(std::nullopt);
    }
}

void MoodDiaryPubilshViewController::getImageUrl() {
    const std::weak_ptr<MoodDiaryPubilshViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryPubilshViewController>(shared_from_this());
    // The number of photos is captured at sending, so the reply is checked against what was
    // uploaded even if the grid has been changed since.
    HTTPManager::create()->postImagesDataFromNetworkWithUrl(
        APIBaseURL() + "photo/updateWasPhoto", platform::Json{{"token", CommonRequestService::sessionToken()}},
        publishView_->imagesArray(),
        [weakSelf, photos = publishView_->imagesArray().size()](const std::optional<platform::Json>& reply,
                                                                const std::optional<HTTPManagerError>&) {
            auto self = weakSelf.lock();
            if (!self || !reply) return;  // the poster has shown its time-out notice
            // A reply without an "errorCode" counts as accepted here; the check of the addresses
            // below still applies to it.
            if (kv::integerAt(*reply, "errorCode").value_or(0) != 0) {
                platform::Toast::show(*self->view(), kv::textAt(*reply, "errormsg").value_or(""), kComposeToastSeconds);
                return;
            }
            // Accepted, yet without an address for every photo: the post is not saved without them.
            const auto data = reply->find("data");
            const auto images = data == reply->end()
                                    ? std::nullopt
                                    : uploadedDiaryImages(*data, photos);
            if (!images) {
                platform::Toast::show(*self->view(), kUploadFailedText, kComposeToastSeconds);
                return;
            }
            self->postData(*images);
        });
}

// Called directly for a post without photos, otherwise from the upload's reply. The text is read
// at this point, and "images" is left out altogether when there are none.
void MoodDiaryPubilshViewController::postData(const std::optional<std::string>& images) {
    platform::Json parameters = {{"token", CommonRequestService::sessionToken()},
                                 {"dyname", publishView_->textView().text()}};
    if (images && !images->empty()) parameters["images"] = *images;
    const std::weak_ptr<MoodDiaryPubilshViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryPubilshViewController>(shared_from_this());
    HTTPManager::create()->postDataFromNetworkWithUrl(
        APIBaseURL() + "photo/photosave", parameters,
        [weakSelf](const std::optional<platform::Json>& reply, const std::optional<HTTPManagerError>&) {
            auto self = weakSelf.lock();
            if (!self || !reply) return;  // the poster has shown "请求失败"
            if (kv::integerAt(*reply, "errorCode").value_or(0) != 0) {
                platform::Toast::show(*self->view(), kv::textAt(*reply, "errormsg").value_or(""), kComposeToastSeconds);
                return;
            }
            // The block is optional, and calling an empty std::function would throw. The pop comes
            // last; self keeps the controller alive until the callback ends, even if the stack
            // lets go of it.
            if (self->successblock) self->successblock();
            platform::StatusHUD::showSuccess("发布成功", 1.0);
            if (auto* stack = self->navigationController()) stack->popViewController(true);
        });
}

}  // namespace muyou
