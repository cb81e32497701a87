/*
 * Packs a post's fields into one value and opens a photo browser on a navigation stack from it. An
 * opener set beforehand takes the request over completely; without one, the values are copied into
 * a new browser that is pushed.
 */
#include "diary/DiaryPhotoBrowserRoute.h"

#include "diary/HomeMoodDiaryModel.h"
#include "diary/MoodDiaryImageViewController.h"
#include "platform/views/screens/NavigationController.h"

namespace muyou {

namespace {

// Built on the first call, so an opener can be set before anything has been opened.
DiaryPhotoBrowserOpener& diaryPhotoBrowserOpener() {
    static DiaryPhotoBrowserOpener opener;
    return opener;
}

}  // namespace

DiaryPhotos diaryPhotosOfPost(const std::string& dyname, const std::string& images,
                              const std::optional<std::string>& id, int index) {
    DiaryPhotos photos;
    photos.imageArray = diaryImageUrls(images);
    photos.index = index;
    // Counted after the split: "a,b," gives 2. The index is passed on without a check against it.
    photos.allIndex = static_cast<int>(photos.imageArray.size());
    photos.desString = dyname;
    photos.photoId = id;
    return photos;
}

void openDiaryPhotoBrowser(platform::NavigationController& stack, const DiaryPhotos& photos) {
    if (const auto& opener = diaryPhotoBrowserOpener()) {
        opener(stack, photos);
        return;
    }
    auto browser = std::make_shared<MoodDiaryImageViewController>();
    browser->index = photos.index;
    browser->allIndex = photos.allIndex;
    browser->desString = photos.desString;
    browser->imageArray = photos.imageArray;
    if (photos.photoId) browser->photoId = *photos.photoId;
    stack.pushViewController(browser, true);
}

void setDiaryPhotoBrowserOpener(DiaryPhotoBrowserOpener opener) { diaryPhotoBrowserOpener() = std::move(opener); }

}  // namespace muyou
