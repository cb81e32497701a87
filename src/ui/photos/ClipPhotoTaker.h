#pragma once
// The photo taker for one photo, from the camera or the saved-photos album, through the
// platform picker's square crop unless forbidEdited. The action sheet acts once it has gone:
// "拍摄" opens the camera, "从相册中选择" the album; the result's way is then 2 (camera) or 1
// (album), and 0 when the taker was started straight on one of them. Only a photo gives a
// result (the cropped one when cropping, else the original, scaled when asked); the picker is
// dismissed either way.

#include "ui/photos/BasePhotoTaker.h"

namespace muyou {

class ClipPhotoTaker : public BasePhotoTaker {
public:
    // The way the user chose in the sheet: 1 album, 2 camera; 0 until then.
    int takerWayType = 0;

    void didDismissWithButtonIndex(platform::ActionSheet& sheet, int index) override;
    void beginTake() override;
    void beginPick() override;
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
};

}  // namespace muyou
