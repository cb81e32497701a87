/*
 * Opens the camera or the album and turns the picked photo into a report of one item. The sheet's
 * answer sets takerWayType, which is read only when the photo arrives, so it must outlast the
 * picker.
 */
#include "ui/photos/ClipPhotoTaker.h"

#include "platform/views/core/Application.h"

namespace muyou {

using namespace platform;

void ClipPhotoTaker::didDismissWithButtonIndex(ActionSheet&, int index) {
    // The indices follow the order of the titles in showWithBlock(); other indices open nothing.
    if (index == 0) {
        beginTake();
        takerWayType = 2;
    } else if (index == 1) {
        beginPick();
        takerWayType = 1;
    }
}

void ClipPhotoTaker::beginTake() {
    BasePhotoTaker::beginTake();
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
}

void ClipPhotoTaker::beginPick() {
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(ImagePickerSourceType::SavedPhotosAlbum);
    picker->setAllowsEditing(!forbidEdited);
    picker->setMediaTypes({mediaTypeImage});
    picker->setDelegate(weak_from_this());
    presentPicker(picker);
    // The picker's screens show over a dark bar.
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
}

void ClipPhotoTaker::didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media) {
    // The result block may drop the last outside reference to this taker, so it is held until the
    // picker is dismissed.
    const auto keep = shared_from_this();
    if (media.mediaType == mediaTypeImage) {
        ImageRef image = media.editedImage ? media.editedImage : media.originalImage;
        if (image) report({PhotoTakerItem(adjusted(image))}, takerWayType);
    }
    picker.dismissViewController(true);
}

}  // namespace muyou
