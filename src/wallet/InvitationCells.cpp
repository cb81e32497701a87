/*
 * Builds the cells of invitations and fills the detail cells from a JSON record. Constructors
 * create the subviews once, and setDic or setStatusNumber later supplies texts, colours and the
 * frames that depend on them, so a cell can be filled again for another record. The flags isInvite
 * and statusNumber are plain fields read during that filling, and changing one afterwards has no
 * effect until the next fill. Record fields pass through memberText, which treats a missing field
 * and a null one alike. Answers leave the last cell through its weakly held delegate.
 */
#include "wallet/InvitationCells.h"

#include <cmath>

#include "net/AliImageFile.h"
#include "net/CommonRequestService.h"
#include "platform/core/Utf8.h"
#include "platform/media/Image.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/HeadImage.h"
#include "ui/texts/StringUtilities.h"

namespace muyou {

using platform::Font;
using platform::Json;
using platform::Rect;

namespace {

// The label gets no frame here; setDic of the meeting cell measures and places it once its text is
// known.
std::shared_ptr<platform::Label> invitationLabel(platform::View& parent, const std::string& text, const char* colour) {
    auto label = std::make_shared<platform::Label>();
    label->setFont(Font::system(16));
    label->setTextColor(hexColor(colour));
    label->setText(text);
    parent.addSubview(label);
    return label;
}

// A record that is not an object takes the same path as a missing key, so callers need no check of
// their own and pick a fallback with value_or.
std::optional<std::string> memberText(const Json& record, const char* key) {
    const auto it = record.is_object() ? record.find(key) : record.end();
    if (it == record.end() || it->is_null()) return std::nullopt;
    return CommonRequestService::fieldText(*it);
}

// Widths based on this follow the main screen, not the cell's own bounds.
double invitationScreenWidth() { return platform::Screen::main().bounds().size.width; }

}  // namespace

// The head image spans 10 to 60 and the texts start at 70. Name and time end at W - 90, ten points
// before the button, which runs from W - 80 to W - 10. The description starts at y 60, below the
// button's bottom at 50, and can therefore reach W - 10.
MyInviteTableViewCell::MyInviteTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const double W = invitationScreenWidth();
    imageHead = std::make_shared<platform::ImageView>(Rect(10, 10, 50, 50));
    labelName = std::make_shared<platform::Label>(Rect(70, 10, W - 160, 20));
    labelTime = std::make_shared<platform::Label>(Rect(70, 35, W - 160, 20));
    labelDesc = std::make_shared<platform::Label>(Rect(70, 60, W - 80, 20));
    buttonOperate = std::make_shared<platform::Button>(Rect(W - 80, 20, 70, 30));
    for (const platform::ViewRef& view : {platform::ViewRef(imageHead), platform::ViewRef(labelName),
                                         platform::ViewRef(labelTime), platform::ViewRef(labelDesc),
                                         platform::ViewRef(buttonOperate)}) {
        contentView().addSubview(view);
    }
}

// ---------------------------------------------------------------- the other person

inviteDetailFirstTableViewCell::inviteDetailFirstTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    headerImg = std::make_shared<platform::ImageView>(Rect(10, 20, 50, 50));
    headerImg->setCornerRadius(4);
    headerImg->setClipsToBounds(true);
    contentView().addSubview(headerImg);
    name = std::make_shared<platform::Label>(Rect(70, 23, invitationScreenWidth(), 15));
    name->setFont(Font::system(14));
    name->setTextColor(hexColor("#111111"));
    contentView().addSubview(name);
    // A button serves as the badge because it carries an icon and a title together; the left inset
    // of 6 sets the age apart from the icon, and touches are switched off as it is only for
    // display.
    age = std::make_shared<platform::Button>(Rect(70, 46, 33, 15));
    age->titleLabel().setFont(Font::system(12));
    age->setTitleColor(platform::Color::whiteColor());
    age->setCornerRadius(3);
    age->setTitleEdgeInsets({0, 6, 0, 0});
    age->setUserInteractionEnabled(false);
    contentView().addSubview(age);
    // No frame yet: its place depends on the cell's width, which setDic reads.
    status = std::make_shared<platform::Label>();
    status->setFont(Font::system(16));
    status->setTextColor(hexColor("#646464"));
    contentView().addSubview(status);
    line = std::make_shared<platform::View>(Rect(10, 89, invitationScreenWidth() - 20, 1));
    line->setBackgroundColor(hexColor("#dcdcdc"));
    contentView().addSubview(line);
}

// The state comes from statusNumber and not from the record, so a reused cell needs both renewed,
// the number first.
void inviteDetailFirstTableViewCell::setDic(const Json& record) {
    const auto url = memberText(record, "headPhotoUrl");
    // A missing or blank address is passed on as none, so no thumbnail address is ever derived
    // from a blank text.
    showHeadImage(*headerImg, url && !isBlankText(*url) ? std::optional(AliImageFile::getSmallThumbnail(*url)) : std::nullopt,
                  "预览信息加载中");
    name->setText(memberText(record, "nickname").value_or(""));
    // Only "0" selects the female colour and icon; a missing gender and every other value take the
    // second pair.
    const bool female = memberText(record, "gender").value_or("") == "0";
    age->setBackgroundColor(hexColor(female ? "#fda2ca" : "#7ecef4"));
    age->setImage(platform::Image::named(female ? "gender_0" : "gender_1"));
    age->setTitle(memberText(record, "age").value_or("未知"));
    // This uses the cell's own bounds, so the cell must have its width before it is filled. At a
    // width of 375 the label runs from 315 to 365, ten points from the edge.
    status->setFrame(Rect(bounds().size.width - 60, 30, 50, 30));
    // A number outside 0 to 2 leaves the label's text and colour as they were.
    switch (statusNumber) {
    case 0: status->setText("未处理"), status->setTextColor(hexColor("#646464")); break;
    case 1: status->setText("已同意"), status->setTextColor(hexColor("#fda2ca")); break;
    case 2: status->setText("已拒绝"), status->setTextColor(hexColor("#646464")); break;
    default: break;
    }
}

// ---------------------------------------------------------------- the meeting

inviteDetailSecondTableViewCell::inviteDetailSecondTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto& root = contentView();
    date = invitationLabel(root, "预约日期:", "#111111");
    time = invitationLabel(root, "预约时间:", "#111111");
    address = invitationLabel(root, "预约地点:", "#111111");
    phone = invitationLabel(root, "联系电话:", "#111111");
    ask = invitationLabel(root, "需求:", "#111111");
    // The value labels start empty and stay unplaced until setDic measures them.
    dateText = invitationLabel(root, "", "#111111");
    timeText = invitationLabel(root, "", "#111111");
    addressText = invitationLabel(root, "", "#111111");
    phoneText = invitationLabel(root, "", "#646464");
    askText = invitationLabel(root, "", "#111111");
    line = std::make_shared<platform::View>();
    line->setBackgroundColor(hexColor("#dcdcdc"));
    root.addSubview(line);
}

std::string inviteDetailSecondTableViewCell::handleStr(const std::optional<std::string>& text) {
    if (!text) return "";
    // Eleven characters, not bytes: a number typed in full-width digits groups too, and no
    // character is cut in two.
    const auto characters = platform::utf8Characters(*text);
    if (characters.size() != 11) return *text;
    std::string grouped;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // The dash goes in before the characters at index 3 and 7, so "12345678901" becomes
        // "123-4567-8901".
        if (i == 3 || i == 7) grouped += "-";
        grouped += characters[i];
    }
    return grouped;
}

// A throwaway label does the measuring, so no cell is needed. Zero lines means no line limit,
// which lets the text wrap. Each side is capped before it is rounded up, so a fractional maximum
// can be exceeded by less than a point.
platform::Size inviteDetailSecondTableViewCell::labelAutoCalculateRectWith(const std::string& text, double fontSize,
                                                                           platform::Size maxSize) {
    platform::Label measure;
    measure.setFont(Font::system(fontSize));
    measure.setNumberOfLines(0);
    measure.setText(text);
    const auto size = measure.sizeThatFits(maxSize);
    return {std::ceil(std::min(size.width, maxSize.width)), std::ceil(std::min(size.height, maxSize.height))};
}

// All texts are set before the layout below, because the frames are measured from what the labels
// hold at that moment.
void inviteDetailSecondTableViewCell::setDic(const Json& record) {
    dateText->setText(memberText(record, "reservationdate").value_or(""));
    timeText->setText(memberText(record, "reservationtime").value_or(""));
    addressText->setText(memberText(record, "reservation").value_or(""));
    askText->setText(memberText(record, "ask").value_or(""));
    const auto phoneNumber = memberText(record, "jphone");
    const auto state = memberText(record, "status").value_or("");
    const auto showPhone = [&] {
        phoneText->setText(handleStr(phoneNumber));
        phoneText->setTextColor(hexColor("#111111"));
    };
    // The sender sees the number in every state, the invited user only in state "1". A received
    // invitation whose state is missing or unknown matches no branch and leaves the phone label
    // unchanged.
    if (isInvite || state == "1") {
        showPhone();
    } else if (state == "0") {
        phoneText->setText("同意订单后方可显示");
        phoneText->setTextColor(hexColor("#646464"));
    } else if (state == "2") {
        phoneText->setText("你已拒绝约见,无法显示");
        phoneText->setTextColor(hexColor("#646464"));
    }

    // Titles down the left at 25 points apart; each value 15 points right of its title, the
    // requirement's under the phone's left edge.
    const platform::Size limit{320, 100};
    // The two arrays run in parallel, and the loop refers to the phone as index 3 and the
    // requirement as index 4. Reordering the rows means changing those tests as well.
    const std::shared_ptr<platform::Label> titles[] = {date, time, address, phone, ask};
    const std::shared_ptr<platform::Label> values[] = {dateText, timeText, addressText, phoneText, askText};
    double y = 15;
    double phoneValueX = 0;
    for (int i = 0; i < 5; ++i) {
        const auto titleSize = labelAutoCalculateRectWith(titles[i]->text(), 14, limit);
        titles[i]->setFrame(Rect(10, y, titleSize.width, titleSize.height));
        const auto valueSize = labelAutoCalculateRectWith(values[i]->text(), 14, limit);
        double x = titles[i]->frame().maxX() + 15;
        // The phone's row must come before the requirement's, as it records the x that the next
        // row reuses. A phone title 60 points wide ends at 70 and puts both values at 85.
        if (i == 3) phoneValueX = x;
        if (i == 4) x = phoneValueX;
        values[i]->setNumberOfLines(0);
        values[i]->setFrame(Rect(x, y, valueSize.width, valueSize.height));
        // The next row is spaced from the title's bottom: a title 17 points high at y 15 ends at
        // 32, so the next row starts at 57.
        y = titles[i]->frame().maxY() + 25;
    }
    // The line hangs from the requirement's value, so a longer requirement pushes it down.
    line->setFrame(Rect(0, askText->frame().maxY() + 14, invitationScreenWidth(), 1));
}

// ---------------------------------------------------------------- the answer

inviteDetailThirdTableViewCell::inviteDetailThirdTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setBackgroundColor(hexColor("#f5f5f5"));
    contentView().setBackgroundColor(hexColor("#f5f5f5"));
    // The title is both the button's caption and the answer the delegate receives, so rewording a
    // caption changes what the listener must compare with. The handler keeps the bare pointer,
    // which is sound for string literals as passed below; a temporary string's text would be gone
    // by the time of a tap.
    const auto button = [&](const char* title, const char* image, const char* pressedImage, const char* colour) {
        auto b = std::make_shared<platform::Button>();
        b->setTitle(std::string(title));
        b->setTitleColor(platform::Color::whiteColor());
        b->setImage(platform::Image::named(image));
        b->setImage(platform::Image::named(pressedImage), platform::ControlStateHighlighted);
        b->setBackgroundColor(hexColor(colour));
        b->setCornerRadius(5);
        b->addTarget(platform::ControlEventTouchUpInside, [this, title](platform::Control&) {
            // The delegate is locked at each tap, so a tap after its owner has gone does nothing.
            if (auto listener = delegate.lock()) listener->changeStatusWithAttitude(title);
        }, this);
        contentView().addSubview(b);
        return b;
    };
    rejectBtn = button("拒绝", "reject", "reject_clicked", "#c7c7cc");
    agreeBtn = button("同意", "agree", "agree_clicked", "#7ecef4");
}

// The buttons have no frame until this runs, so it must be called at least once even for state 0.
// Two buttons of 100 and a gap of 40 make 240 points, centred: on a screen 320 wide they start at
// 40 and 180.
void inviteDetailThirdTableViewCell::setStatusNumber(int status) {
    statusNumber_ = status;
    const double left = (invitationScreenWidth() - 240) / 2;
    rejectBtn->setFrame(Rect(left, 40, 100, 40));
    agreeBtn->setFrame(Rect(left + 140, 40, 100, 40));
    // isInvite is read only here; setting it later does not hide or show the buttons until this is
    // called again.
    const bool answerable = !isInvite && status == 0;
    rejectBtn->setHidden(!answerable);
    agreeBtn->setHidden(!answerable);
}

}  // namespace muyou
