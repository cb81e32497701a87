/*
 * Lays out a grid cell with a picture, a caption and a backing square whose colour shows whether
 * the cell's model is selected.
 */
#include "ui/lists/MItemColViewCell.h"

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "ui/base/BaseModel.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

MItemColViewCell::MItemColViewCell(const Rect& frame) : CollectionViewCell(frame) {
    const double w = frame.width(), h = frame.height();
    // Added first so that it lies behind the picture and caption. An 80 by 80 cell gets a 90-point
    // square at x -5, reaching past both sides.
    myBackgroundView_ = View::make(Rect(w / 2 - (h + 10) / 2, 2, h + 10, h + 10));
    contentView().addSubview(myBackgroundView_);

    imgView_ = View::make<platform::ImageView>(Rect(5, 5, w - 10, h - 10));
    contentView().addSubview(imgView_);

    text_ = View::make<platform::Label>(Rect(5, h - 5, w - 10, 20));
    text_->setTextAlignment(platform::TextAlignment::Center);
    text_->setTextColor(Color::rgb(51, 51, 51));
    text_->setFont(platform::Font::system(platform::Screen::main().points.width < 360 ? 10 : 14));
    contentView().addSubview(text_);
}

MItemColViewCell::~MItemColViewCell() = default;

void MItemColViewCell::setModel(std::shared_ptr<BaseModel> model) {
    model_ = std::move(model);
    // A null model counts as unselected. The flag is read just here, so a later change of
    // isSelected needs another setModel() to show.
    const bool selected = model_ && model_->isSelected;
    myBackgroundView_->setBackgroundColor(selected ? Color::rgb(245, 245, 245) : Color::whiteColor());
}

}  // namespace muyou
