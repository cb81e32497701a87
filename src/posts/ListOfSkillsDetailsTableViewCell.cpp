/*
 * Lays out one order row once, in the constructor, and fills it from a record each time
 * cellSetModel() is called. The layout is a chain: each frame is computed from the edges of views
 * placed before it, so the order of the statements matters and moving one view shifts those after
 * it. Widths come from the main screen, not from the cell. The badge is the exception: it is
 * created without a frame and gets its place, like its title, in cellSetModel().
 */
#include "posts/ListOfSkillsDetailsTableViewCell.h"

#include "platform/media/Image.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "posts/OrderDetailsModel.h"

namespace muyou {

using platform::Font;
using platform::Rect;

namespace {

// The row is laid out against this width because the constructor is given no frame.
double orderRowScreenWidth() { return platform::Screen::main().bounds().size.width; }

// Adds the label to `parent` as well as returning it, so creation order is also stacking order.
std::shared_ptr<platform::Label> orderRowLabel(platform::View& parent, Rect frame, double fontSize,
                                               const std::string& text = {}) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(Font::system(fontSize));
    label->setText(text);
    parent.addSubview(label);
    return label;
}

std::shared_ptr<platform::ImageView> orderRowImage(platform::View& parent, Rect frame, const char* name) {
    auto image = std::make_shared<platform::ImageView>(frame);
    image->setImage(platform::Image::named(name));
    parent.addSubview(image);
    return image;
}

std::shared_ptr<platform::View> orderRowHairline(platform::View& parent, Rect frame) {
    auto hairline = std::make_shared<platform::View>(frame);
    hairline->setBackgroundColor(hexColor("d2d2d2"));
    parent.addSubview(hairline);
    return hairline;
}

}  // namespace

ListOfSkillsDetailsTableViewCell::ListOfSkillsDetailsTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const double W = orderRowScreenWidth();
    auto& root = contentView();

    myImageView = orderRowImage(root, Rect(10, 10, 66, 66), "b501a18b87d6277f45be0ff02a381f30e824fc4e");
    myImageView->setCornerRadius(9);
    myImageView->setClipsToBounds(true);
    // A head photo of any shape shows its middle, filled and cropped to the square, not stretched.
    myImageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    myImageView->setBackgroundColor(platform::Color::green());
    // The texts start at 10 + 66 + 10 = 86, right of the head image.
    const double textX = myImageView->frame().maxX() + 10;

    nameLable = orderRowLabel(root, Rect(textX, 13, W / 2, 16), 18);
    // Top edge 13 + 16 + 5 = 34. The icon here lasts until cellSetModel() picks one by gender.
    sexImg = orderRowImage(root, Rect(textX, nameLable->frame().maxY() + 5, 40, 20), "icon_women");
    // Covers the right half of the 40-wide sex badge and is added after it, so the age is drawn on
    // top; hence the white text on a clear background.
    ageLable = orderRowLabel(root, Rect(textX + 20, sexImg->frame().minY(), 20, 20), 15);
    ageLable->setTextColor(platform::Color::whiteColor());
    ageLable->setBackgroundColor(platform::Color::clear());
    numberLable = orderRowLabel(root, Rect(textX, ageLable->frame().maxY() + 5, W / 3, 12), 15);
    line = orderRowHairline(root, Rect(10, myImageView->frame().maxY() + 10, W - 5, 0.5));

    // The second line: every item as tall as the text in a 16-point font.
    const Font font = Font::system(16);
    // Measured rather than fixed, so icons and labels of this line share one height and the square
    // icons match the text.
    const double h = platform::textSize("身份未认证", font).height;
    const double y = line->frame().maxY() + 10;
    statusImg = orderRowImage(root, Rect(10, y, h, h), "身份未认证");
    statusLabel = orderRowLabel(root, Rect(statusImg->frame().maxX() + 10, y, platform::textSize("身份未认证", font).width, h),
                                16, "身份未认证");
    friendImg = orderRowImage(root, Rect(statusLabel->frame().maxX() + 10, y, h, h), "haoyou");
    // The width is reserved for a five-digit count, since the real number arrives later and the
    // frame is not recomputed.
    friendLabel = orderRowLabel(root, Rect(friendImg->frame().maxX() + 4, y, platform::textSize("好友:99999", font).width, h), 16);
    const double placeWidth = platform::textSize("啊啊啊啊啊", font).width;
    // The place is laid out from the right edge: the label ends 10 short of it, and the icon is
    // then put directly against the label's left side.
    addressLable = orderRowLabel(root, Rect(W - 10 - placeWidth, y, placeWidth, h), 16, "上海");
    addressImg = orderRowImage(root, Rect(addressLable->frame().minX() - h, y, h, h), "地址");
    orderRowHairline(root, Rect(0, addressImg->frame().maxY() + 10, W, 0.5));

    statusBtn = std::make_shared<platform::Button>();
    statusBtn->setCornerRadius(3);
    statusBtn->setClipsToBounds(true);
    statusBtn->setBackgroundColor(hexColor("#6CC3F0"));
    statusBtn->setTitleColor(platform::Color::whiteColor());
    statusBtn->titleLabel().setFont(Font::system(14));
    // The badge only shows the state: a tap goes to the row.
    statusBtn->setUserInteractionEnabled(false);
    root.addSubview(statusBtn);
}

void ListOfSkillsDetailsTableViewCell::cellSetModel(const std::shared_ptr<OrderDetailsModel>& order) {
    model = order;
    // Stands in for a null order, so a row without one shows the fallbacks below instead of
    // another order's texts. It must live as long as `record`, which may refer to it.
    const OrderDetailsModel empty;
    const OrderDetailsModel& record = order ? *order : empty;
    platform::setImageWithURL(*myImageView, record.headPhotoUrl.value_or(""), platform::Image::named("约单头像加载"), {},
                              platform::ImageDecoding::ShownSize);
    nameLable->setText(record.nickname.value_or(""));
    // Just "0" gives the women's icon; a missing gender compares unequal and gets the men's.
    sexImg->setImage(platform::Image::named(record.gender == "0" ? "icon_women" : "icon_men"));
    ageLable->setText(record.age.value_or(""));
    numberLable->setText("沐柚号:" + record._id.value_or(""));
    friendLabel->setText("好友:" + record.friendCount.value_or("0"));
    statusBtn->setFrame(Rect(0, 0, 50, 20));
    // Centred on the head image, at 10 + 33 = 43 from the top. With a width of 50 the badge spans
    // from 75 to 25 short of the screen's right edge.
    statusBtn->setCenter({orderRowScreenWidth() - 50, myImageView->frame().midY()});
    if (auto title = record.badgeTitle(isSkill)) statusBtn->setTitle(*title);
}

}  // namespace muyou
