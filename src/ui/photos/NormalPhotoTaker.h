#pragma once
// The photo taker for several photos from the multi-image album picker, or one from the camera.
// The action sheet acts on the tap: "拍摄" opens the camera, "从相册中选择" the album picker
// (multiple selection, at least 1 and at most nMaxPhotoCount, this taker's filter; titled "视频"
// for videos), shown in a PresentedNavigationController that slides over the window. Its result
// is the selected assets' reference URLs in the order of selection, way 1. Where the photo
// library is refused the platform's library picker comes instead; it, like the camera, gives
// one photo (scaled when asked) or a movie's file, way 2.

#include <memory>

#include "ui/photos/BasePhotoTaker.h"
#include "ui/photos/PeloImagePickerController.h"
#include "ui/base/PresentedNavigationController.h"

namespace muyou {

class NormalPhotoTaker : public BasePhotoTaker, public PeloImagePickerControllerDelegate {
public:
    // The stack of the album picker while it is shown.
    std::shared_ptr<PresentedNavigationController> navigationController;

    void clickedButtonAtIndex(platform::ActionSheet& sheet, int index) override;
    void beginPick() override;
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;

    // --- The album picker ---
    void PeloIimagePickerController(PeloImagePickerController& picker, const PeloMediaResult& info) override;
    void PeloImagePickerControllerDidCancel(PeloImagePickerController& picker) override;
    std::optional<std::string> descriptionForNumberOfPhotos(PeloImagePickerController& picker, std::size_t photos) override;
    std::optional<std::string> descriptionForNumberOfVideos(PeloImagePickerController& picker, std::size_t videos) override;
    std::optional<std::string> descriptionForNumberOfPhotosAndVideos(PeloImagePickerController& picker,
                                                                     std::size_t photos, std::size_t videos) override;
};

}  // namespace muyou
