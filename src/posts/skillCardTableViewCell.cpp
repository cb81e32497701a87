/*
 * Builds the card's subviews once, in the constructor, and refills them all on each setSkillModel
 * call, so a reused cell keeps nothing of its last post. Frames are fixed and measured from the
 * main screen's width, not from the cell's own.
 */
#include "posts/skillCardTableViewCell.h"

#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "posts/SkillsDetailsModel.h"

namespace muyou {

using platform::Font;
using platform::Rect;

namespace {

std::shared_ptr<platform::Label> skillCardLabel(platform::View& parent, Rect frame, double fontSize, const char* colour) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(Font::system(fontSize));
    label->setTextColor(hexColor(colour));
    parent.addSubview(label);
    return label;
}

}  // namespace

skillCardTableViewCell::skillCardTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const double W = platform::Screen::main().bounds().size.width;
    auto& root = contentView();
    skillImgView = std::make_shared<platform::ImageView>(Rect(10, 10, 80, 80));
    skillImgView->setCornerRadius(4);
    skillImgView->setClipsToBounds(true);
    root.addSubview(skillImgView);
    // On a screen 375 wide the picture ends at 90, so the labels start at 100 and are 265 wide,
    // which leaves 10 at the right edge.
    const double x = skillImgView->frame().maxX() + 10, width = W - x - 10;
    contentLabel = skillCardLabel(root, Rect(x, 10, width, 22), 16, "111111");
    priceLabel = skillCardLabel(root, Rect(x, 34, width, 18), 14, "fc6c8c");
    datetimeLabel = skillCardLabel(root, Rect(x, 54, width, 18), 13, "646464");
    timequantumLabel = skillCardLabel(root, Rect(x, 72, width, 18), 13, "646464");
}

void skillCardTableViewCell::setSkillModel(std::shared_ptr<SkillsDetailsModel> model) {
    skillModel_ = std::move(model);
    // Stands in for a null model, so one path both fills and clears the card. A missing price
    // still shows its unit, "元/小时".
    const SkillsDetailsModel empty;
    const SkillsDetailsModel& post = skillModel_ ? *skillModel_ : empty;
    contentLabel->setText(post.rentalrange.value_or(""));
    priceLabel->setText(post.price.value_or("") + "元/小时");
    datetimeLabel->setText(post.datetime.value_or(""));
    timequantumLabel->setText(post.timequantum.value_or(""));
    if (post.imgurl && !post.imgurl->empty()) {
        platform::setImageWithURL(*skillImgView, *post.imgurl);
    } else {
        // A load begun for the cell's previous post could end later and put that picture on this
        // card, so it is cancelled before the image is cleared.
        platform::cancelImageLoads(*skillImgView);
        skillImgView->setImage(nullptr);
    }
}

}  // namespace muyou
