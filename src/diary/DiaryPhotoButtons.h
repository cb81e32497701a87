#pragma once
// The photo grid of a post's row, shared by the diary's rows and the moments feed's: up to nine
// buttons, each showing its photo aspect-filled and clipped, tagged by its place in the post.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"

namespace muyou {

using DiaryPhotoButtons = std::vector<std::shared_ptr<platform::Button>>;

// The buttons a row keeps for its life.
DiaryPhotoButtons makeDiaryPhotoButtons();
// Takes every button off the row, its photo's load cancelled (a reused row shows no old photo).
void clearDiaryPhotoButtons(const DiaryPhotoButtons& buttons);
// Puts the first frames.size() buttons on `content` at `frames`, each loading urls[i] over
// `placeholder`.
void showDiaryPhotoButtons(const DiaryPhotoButtons& buttons, platform::View& content,
                           const std::vector<platform::Rect>& frames, const std::vector<std::string>& urls,
                           const platform::ImageRef& placeholder);

}  // namespace muyou
