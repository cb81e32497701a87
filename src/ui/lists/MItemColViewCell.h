#pragma once
// A collection cell of an image over a caption on a square selection background: for a cell w
// wide and h high the background is (h + 10) square, centred across and 2 from the top; the
// image fills the cell less 5 all round; the caption, centred in (51, 51, 51), lies along the
// bottom (10-point font on screens narrower than 360 points, else 14). setModel() paints the
// background (245, 245, 245) for a selected model and white otherwise; the user of the cell
// fills the image and the caption.

#include <memory>
#include <string>

#include "platform/views/lists/CollectionView.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class BaseModel;

class MItemColViewCell : public platform::CollectionViewCell {
public:
    explicit MItemColViewCell(const platform::Rect& frame = {});
    ~MItemColViewCell() override;
    std::string className() const override { return "MItemColViewCell"; }

    const std::shared_ptr<platform::ImageView>& imgView() const { return imgView_; }
    const std::shared_ptr<platform::Label>& text() const { return text_; }
    const platform::ViewRef& myBackgroundView() const { return myBackgroundView_; }

    const std::shared_ptr<BaseModel>& model() const { return model_; }
    void setModel(std::shared_ptr<BaseModel> model);

private:
    std::shared_ptr<platform::ImageView> imgView_;
    std::shared_ptr<platform::Label> text_;
    platform::ViewRef myBackgroundView_;
    std::shared_ptr<BaseModel> model_;
};

}  // namespace muyou
