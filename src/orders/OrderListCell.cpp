/*
 * Lays out an order row once, in the constructor, and refills it through cellSetModel(). The
 * constructor puts the views at fixed places and builds only the buttons of the side it is given,
 * so the other side's button pointers stay null. A fill sets the record's texts and images, then
 * asks orderRow() what the order's state calls for and takes the icons and hidden flags from that
 * one answer. The buttons get no action here; the list controller reaches them through the
 * accessors and wires them.
 */
#include "orders/OrderListCell.h"

#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/HeadImage.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Image;
using platform::Rect;
using platform::View;

namespace {

std::shared_ptr<platform::Label> orderLabel(const Rect& frame, double size, const char* colour) {
    auto label = View::make<platform::Label>(frame);
    label->setFont(Font::system(size));
    label->setTextColor(hexColor(colour));
    return label;
}

std::shared_ptr<platform::ImageView> imageAt(const Rect& frame, const char* name = nullptr) {
    auto image = View::make<platform::ImageView>(frame);
    if (name) image->setImage(Image::named(name));
    return image;
}

// The button has an image and no title, so the accessibility label is the only text that says what
// it does.
std::shared_ptr<platform::Button> imageButton(const Rect& frame, const char* image, const char* label) {
    auto button = View::make<platform::Button>(frame);
    button->setImage(Image::named(image));
    button->setAccessibilityLabel(label);
    return button;
}

}  // namespace

OrderListCell::OrderListCell(platform::TableViewCellStyle style, std::string reuseIdentifier, OrderSide side)
    : TableViewCell(style, std::move(reuseIdentifier)), side_(side) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const double W = platform::Screen::main().points.width;
    View& content = contentView();

    // This grey strip sets one row apart from the next, as the list turns the table's own
    // separators off.
    auto band = View::make(Rect(0, 0, W, 10));
    band->setBackgroundColor(hexColor("#f5f5f5"));
    content.addSubview(band);

    myImageView_ = imageAt(Rect(10, 20, 66, 66), "预览信息加载中");
    myImageView_->setCornerRadius(9);
    // Clipping makes the image follow the rounded corners.
    myImageView_->setClipsToBounds(true);
    content.addSubview(myImageView_);

    nameLable_ = orderLabel(Rect(86, 25, W / 2, 16), 18, "#111111");
    content.addSubview(nameLable_);
    sexImg_ = imageAt(Rect(86, 59, 40, 20));
    content.addSubview(sexImg_);
    // The badge spans x = 86 to 126 and the age covers its right half, 106 to 126. The label is
    // added after the badge so that it draws on top, and its clear background lets the badge show
    // through.
    ageLable_ = orderLabel(Rect(106, 59, 20, 20), 15, "#ffffff");
    ageLable_->setBackgroundColor(Color::clear());
    content.addSubview(ageLable_);

    auto rule = View::make(Rect(10, 101, W - 10, 0.5));
    rule->setBackgroundColor(hexColor("#d2d2d2"));
    content.addSubview(rule);

    // Both stamps take the same place. The row's mark is a single value, so cellSetModel() leaves
    // at most one of them visible.
    deleteImage_ = imageAt(Rect(W - 100, 116, 90, 80), "已取消");
    failureImage_ = imageAt(Rect(W - 100, 116, 90, 80), "已失效");
    content.addSubview(deleteImage_);
    content.addSubview(failureImage_);

    iconImageView_ = imageAt(Rect(10, 116.5, 20, 20));
    roundImageView_ = imageAt(Rect(15, 151.5, 10, 10));
    twoRoundImageView_ = imageAt(Rect(15, 176.5, 10, 10));
    content.addSubview(iconImageView_);
    content.addSubview(roundImageView_);
    content.addSubview(twoRoundImageView_);

    iconLabel_ = orderLabel(Rect(40, 116.5, 270, 20), 16, "#111111");
    addressLabel_ = orderLabel(Rect(40, 146.5, 200, 20), 16, "#646464");
    timelabel_ = orderLabel(Rect(40, 172.5, 200, 20), side == OrderSide::Appointment ? 14 : 16, "#646464");
    timelabel_->setText("2015.11.28  18:00");
    content.addSubview(iconLabel_);
    content.addSubview(addressLabel_);
    content.addSubview(timelabel_);

    if (side == OrderSide::Appointment) {
        tepButton_ = imageButton(Rect(W - 100, 25, 90, 30), "联系方式--未选中", "拨打");
        content.addSubview(tepButton_);
    } else {
        // On a 375-point screen "拒绝" runs from 259 to 307 and "同意" from 317 to 365: a gap of 10
        // between them and a margin of 10 at the right.
        rejectedButton_ = imageButton(Rect(W - 116, 30, 48, 24), "拒绝--未选中1", "拒绝");
        agrdeButton_ = imageButton(Rect(W - 58, 30, 48, 24), "同意--未选中1", "同意");
        content.addSubview(rejectedButton_);
        content.addSubview(agrdeButton_);
    }
    // Added after the side's buttons, whose right end it overlaps, so it draws above them when
    // both are visible.
    deleteImg_ = imageAt(Rect(W - 26, 25, 16, 16), "删除--点击");
    content.addSubview(deleteImg_);
}

// Sets the same three icons as setCancelStatusImg(), so either call fully replaces what the other
// left on a reused row.
void OrderListCell::setASuccessStatus() {
    iconImageView_->setImage(Image::named("圆1"));
    roundImageView_->setImage(Image::named("椭圆-1-拷贝"));
    twoRoundImageView_->setImage(Image::named("椭圆-1-拷贝"));
}

void OrderListCell::setCancelStatusImg() {
    iconImageView_->setImage(Image::named("圆3"));
    roundImageView_->setImage(Image::named("椭圆-1-拷贝-2"));
    twoRoundImageView_->setImage(Image::named("椭圆-1-拷贝-2"));
}

void OrderListCell::cellSetModel(const AboutTheListModel& record) {
    showHeadImage(*myImageView_, textOf(record.headPhotoUrl), "预览信息加载中");
    nameLable_->setText(textOf(record.nickname));
    const auto badge = sexBadgeImage(record.gender);
    sexImg_->setImage(badge ? Image::named(*badge) : nullptr);  // a reused row shows no badge of the order before
    ageLable_->setText(textOf(record.age));
    iconLabel_->setText(tagsAndFeeText(record));
    addressLabel_->setText(textOf(record.reservation));
    timelabel_->setText(dateAndTimeText(record));

    // The state is judged once, for this cell's side, and every flag below is set from the result
    // in both directions. A Cancelled mark, for instance, shows deleteImage_ and hides
    // failureImage_ in the same pass.
    const OrderRow row = orderRow(record, side_);
    if (row.greyIcons) setCancelStatusImg();
    else setASuccessStatus();
    deleteImage_->setHidden(row.mark != OrderRow::Mark::Cancelled);
    failureImage_->setHidden(row.mark != OrderRow::Mark::Expired);
    deleteImg_->setHidden(!row.deleteIcon);
    // The null tests skip the buttons this side never built. "同意" and "拒绝" follow the same
    // condition, so they appear and vanish together.
    if (tepButton_) tepButton_->setHidden(row.control != OrderRow::Control::Call);
    if (agrdeButton_) agrdeButton_->setHidden(row.control != OrderRow::Control::AgreeAndRefuse);
    if (rejectedButton_) rejectedButton_->setHidden(row.control != OrderRow::Control::AgreeAndRefuse);
}

}  // namespace muyou
