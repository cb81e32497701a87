/*
 * Carries a request for photos from the taker's settings to a presented picker, and holds the
 * steps that derived takers share. showWithBlock() stores the result block and branches on
 * takeWayType; the answers come later through delegate calls, and report() passes them to the
 * stored block. The taker gives itself to the sheet and the picker through weak_from_this(), so it
 * must already be owned by a shared_ptr.
 */
#include "ui/photos/BasePhotoTaker.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/core/Window.h"
#include "ui/base/CommonUtil.h"
#include "ui/photos/GraphicUtil.h"

namespace muyou {

using namespace platform;

namespace {
std::weak_ptr<ViewController>& presentingSlot() {
    // One slot serves all takers. It is weak, so a screen that has been destroyed counts as not
    // set and navController() falls back to the key window.
    static std::weak_ptr<ViewController> slot;
    return slot;
}
}  // namespace

void BasePhotoTaker::setNavController(std::weak_ptr<ViewController> controller) {
    presentingSlot() = std::move(controller);
}

ViewControllerRef BasePhotoTaker::navController() {
    if (auto set = presentingSlot().lock()) return set;
    Window* window = Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void BasePhotoTaker::showWithBlock(PhotoTakerBlock resultBlock) {
    // Stored before anything is shown; a second call replaces the block of the first.
    block = std::move(resultBlock);
    switch (takeWayType) {
        case 0: {
            auto sheet = View::make<ActionSheet>("", weak_from_this(), "取消", "",
                                                 std::vector<std::string>{"拍摄", "从相册中选择"});
            // Kept weakly, so actionSheet() gives null once the sheet is gone.
            sheet_ = sheet;
            sheet->showInView(Application::shared().keyWindow());
            break;
        }
        case 1: beginPick(); break;
        case 2: beginTake(); break;
        default: break;
    }
}

bool BasePhotoTaker::isCameraAvailable() {
    if (ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) return true;
    CommonUtil::showMessage("你的摄像头不能使用哦～");
    return false;
}

void BasePhotoTaker::showCameraAccessMsg() {
    if (CommonUtil::hasCameraAccess()) return;
    CommonUtil::showAlert(
        fmt::format("请在iPhone的“设置-隐私-相机”选项中，允许{}访问你的相机", Bundle::main().displayName()));
}

void BasePhotoTaker::beginTake() {
    if (!isCameraAvailable()) return;
    showCameraAccessMsg();  // the camera still opens: the alert stays above it
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(weak_from_this());
    picker->setSourceType(ImagePickerSourceType::Camera);
    picker->setAllowsEditing(!forbidEdited);
    picker->setMediaTypes({mediaTypeImage});
    if (filterType == 2) {
        picker->setVideoQuality(VideoQuality::Medium);
        // Replaces the image type set above: filterType 2 records movies only, while other values
        // take photos.
        picker->setMediaTypes({mediaTypeMovie});
    }
    // Runs once the camera is known to exist but before presentPicker() looks up the screen, so a
    // controller set in this block is still used.
    if (blockBeforeTakePhoto) blockBeforeTakePhoto();
    presentPicker(picker);
}

void BasePhotoTaker::didCancel(ImagePickerController& picker) {
    // The block may release the last outside reference to this taker; `keep` holds it until the
    // method returns.
    const auto keep = shared_from_this();
    if (blockCancel) blockCancel();
    picker.dismissViewController(true);
}

std::string BasePhotoTaker::descriptionForNumberOfPhotos(std::size_t photos) {
    return fmt::format("{}张照片", photos);
}

std::string BasePhotoTaker::descriptionForNumberOfVideos(std::size_t videos) {
    return fmt::format("{}段视频", videos);
}

std::string BasePhotoTaker::descriptionForNumberOfPhotosAndVideos(std::size_t photos, std::size_t videos) {
    return fmt::format("{}张照片 {}段视频", photos, videos);
}

ImageRef BasePhotoTaker::adjusted(ImageRef image) const {
    if (!bShouldAdjustResult || !image) return image;
    return GraphicUtil::restrictImage(image, fAdjustPhotoSize, fAdjustPhotoQuality);
}

void BasePhotoTaker::report(const std::vector<PhotoTakerItem>& items, int way) const {
    if (block) block(items, way);
}

void BasePhotoTaker::presentPicker(const std::shared_ptr<ImagePickerController>& picker) {
    const ViewControllerRef presenting = navController();
    // Without a key window or root screen the request ends with this log line, and neither the
    // result block nor blockCancel is called.
    if (!presenting) {
        logf("BasePhotoTaker: no screen to present the picker on");
        return;
    }
    presenting->presentViewController(picker, true);
}

}  // namespace muyou
