#pragma once
// The one road from a post row's photo to the diary photo browser: the rows hand over what the
// browser shows (the photo tapped, every URL of the post, its text and id), and this opens it on
// the navigation stack: the diary photo browser (MoodDiaryImageViewController), pushed, unless
// another opener is set.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class NavigationController;
}

namespace muyou {

struct DiaryPhotos {
    int index = 0;                       // the photo tapped, 0 to 8
    int allIndex = 0;                    // how many URLs the post has
    std::string desString;               // the post's text
    std::vector<std::string> imageArray;  // every URL, in order
    std::optional<std::string> photoId;  // the post's id, when it has one

    friend bool operator==(const DiaryPhotos&, const DiaryPhotos&) = default;
};

// The photos of a post opened on photo `index`: its text, the URLs of its "images" (less a last
// empty element) and its id.
DiaryPhotos diaryPhotosOfPost(const std::string& dyname, const std::string& images,
                              const std::optional<std::string>& id, int index);

using DiaryPhotoBrowserOpener = std::function<void(platform::NavigationController& stack, const DiaryPhotos& photos)>;

// Opens the browser on `stack`, or hands the photos to the opener set.
void openDiaryPhotoBrowser(platform::NavigationController& stack, const DiaryPhotos& photos);
// Sets what opens the browser (none: the diary photo browser).
void setDiaryPhotoBrowserOpener(DiaryPhotoBrowserOpener opener);

}  // namespace muyou
