/*
 * Turns a tap on the action sheet into a picker, and the picker's answer into a report of
 * PhotoTakerItems. beginPick chooses the picker by album access and makes this object its
 * delegate, so the answer comes back through one of the callbacks below. The album picker's
 * callbacks close the screen through navigationController, which beginPick fills only on that
 * path.
 */
#include "ui/photos/NormalPhotoTaker.h"

#include "ui/base/CommonUtil.h"

namespace muyou {

using namespace platform;

void NormalPhotoTaker::clickedButtonAtIndex(ActionSheet&, int index) {
    if (index == 1) {
        beginPick();
    } else if (index == 0) {
        beginTake();
    }
}

void NormalPhotoTaker::beginPick() {
    // Both pickers get this object as a weak delegate, so neither keeps it alive. The call needs a
    // shared_ptr owner already in place.
    const auto self = std::static_pointer_cast<NormalPhotoTaker>(shared_from_this());
    if (CommonUtil::hasAlbumAccess()) {
        auto list = std::make_shared<PeloImagePickerController>();
        list->setDelegate(std::weak_ptr<PeloImagePickerControllerDelegate>(self));
        list->setAllowsMultipleSelection(true);
        list->limitsMinimumNumberOfSelection = true;
        list->limitsMaximumNumberOfSelection = true;
        list->setShowsCancelButton(true);
        list->minimumNumberOfSelection = 1;
        // A negative count becomes 0 before the unsigned conversion; otherwise -1 would turn into
        // 2^64 - 1, in effect no limit.
        list->maximumNumberOfSelection = std::uint64_t(std::max<std::int64_t>(nMaxPhotoCount, 0));
        list->filterType = filterType;
        if (filterType == 2) list->setTitle("视频");
        navigationController = std::make_shared<PresentedNavigationController>(list);
        navigationController->present();
        return;
    }
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(ImagePickerSourceType::PhotoLibrary);
    picker->setMediaTypes({mediaTypeImage});
    picker->setDelegate(std::weak_ptr<ImagePickerControllerDelegate>(self));
    presentPicker(picker);
}

void NormalPhotoTaker::didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media) {
    // Closing the picker or reporting may drop the last outside reference, so this local one keeps
    // the object alive until the method returns.
    const auto keep = shared_from_this();
    if (const auto presenting = navController()) {
        presenting->dismissViewController(true);
    } else {
        picker.dismissViewController(true);
    }
    // Checked after the dismissal, so the picker closes even when nobody waits for a result.
    if (!block) return;
    if (media.originalImage) {
        report({PhotoTakerItem(adjusted(media.originalImage))}, 2);
    } else {
        report({PhotoTakerItem(media.mediaURL)}, 2);
    }
}

void NormalPhotoTaker::PeloIimagePickerController(PeloImagePickerController&, const PeloMediaResult& info) {
    const auto keep = shared_from_this();
    if (navigationController) navigationController->dismiss();
    std::vector<PhotoTakerItem> urls;
    // The variant holds a vector for several assets and a single PeloMediaInfo otherwise. An empty
    // vector yields an empty list.
    if (const auto* many = std::get_if<std::vector<PeloMediaInfo>>(&info)) {
        for (const auto& media : *many) urls.emplace_back(AssetReferenceURL{media.referenceURL});
    } else {
        urls.emplace_back(AssetReferenceURL{std::get<PeloMediaInfo>(info).referenceURL});
    }
    report(urls, 1);
}

void NormalPhotoTaker::PeloImagePickerControllerDidCancel(PeloImagePickerController&) {
    const auto keep = shared_from_this();
    // Runs before the dismissal and may release the owner's reference; keep makes the member
    // access after it valid.
    if (blockCancel) blockCancel();
    if (navigationController) navigationController->dismiss();
}

std::optional<std::string> NormalPhotoTaker::descriptionForNumberOfPhotos(PeloImagePickerController&, std::size_t photos) {
    // The two-argument overload here hides the base's one-argument version, so the call has to
    // name the base class.
    return BasePhotoTaker::descriptionForNumberOfPhotos(photos);
}

std::optional<std::string> NormalPhotoTaker::descriptionForNumberOfVideos(PeloImagePickerController&, std::size_t videos) {
    return BasePhotoTaker::descriptionForNumberOfVideos(videos);
}

std::optional<std::string> NormalPhotoTaker::descriptionForNumberOfPhotosAndVideos(PeloImagePickerController&,
                                                                                  std::size_t photos,
                                                                                  std::size_t videos) {
    return BasePhotoTaker::descriptionForNumberOfPhotosAndVideos(photos, videos);
}

}  // namespace muyou
