/*
 * Shows one photo of a post in a square collection item, keeping the full URL while loading only a
 * thumbnail of it.
 */
#include "diary/HomeMoodDiaryCell.h"

#include "net/AliImageFile.h"
#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"

namespace muyou {

// On a screen 375 wide this is (375 - 60) / 3 = 105.
double HomeMoodDiaryCell::itemSide() { return (platform::Screen::main().points.width - 60) / 3; }

HomeMoodDiaryCell::HomeMoodDiaryCell() : HomeMoodDiaryCell(itemSide()) {}

HomeMoodDiaryCell::HomeMoodDiaryCell(double side) : platform::CollectionViewCell(platform::Rect(0, 0, side, side)) {
    imageView = make<platform::ImageView>(platform::Rect(0, 0, side, side));
    imageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    contentView().addSubview(imageView);
}

void HomeMoodDiaryCell::setImage(std::string url) {
    image_ = std::move(url);
    // Built from the stored URL, so image() still answers the address as it was set, without the
    // thumbnail suffix.
    platform::setImageWithURL(*imageView, AliImageFile::getSmallThumbnail_640(image_),
                              platform::Image::named("预览信息--图片1"), {}, platform::ImageDecoding::ShownSize);
}

}  // namespace muyou
