#include "diary/DiaryPhotoBrowserRoute.h"

#include "platform/core/Log.h"

namespace muyou {

namespace {

DiaryPhotoBrowserOpener& diaryPhotoBrowserOpener() {
    static DiaryPhotoBrowserOpener opener;
    return opener;
}

}  // namespace

void openDiaryPhotoBrowser(platform::NavigationController& stack, const DiaryPhotos& photos) {
    if (const auto& opener = diaryPhotoBrowserOpener()) {
        opener(stack, photos);
    } else {
        platform::logf("no photo browser to open photo {} of {}", photos.index + 1, photos.allIndex);
    }
}

void setDiaryPhotoBrowserOpener(DiaryPhotoBrowserOpener opener) { diaryPhotoBrowserOpener() = std::move(opener); }

}  // namespace muyou
