#pragma once
// One photo of a post in a collection list: an image view filling the item (aspect fill,
// clipped) that loads the photo's 640-wide thumbnail ("@!p640x" after the URL) over the
// placeholder "预览信息--图片1". The collection diary's items are (W - 60) / 3 square.

#include <memory>
#include <string>

#include "platform/views/lists/CollectionView.h"

namespace platform {
class ImageView;
}

namespace muyou {

class HomeMoodDiaryCell : public platform::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "HomeMoodDiaryCell";
    // The side of an item: (W - 60) / 3.
    static double itemSide();

    HomeMoodDiaryCell();
    std::string className() const override { return "HomeMoodDiaryCell"; }

    // The photo's URL; loads its thumbnail.
    void setImage(std::string url);
    const std::string& image() const { return image_; }

    std::shared_ptr<platform::ImageView> imageView;

protected:
    // An item of `side` x `side`.
    explicit HomeMoodDiaryCell(double side);

private:
    std::string image_;
};

}  // namespace muyou
