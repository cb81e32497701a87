/*
 * Builds and lays out one row of the conversation list. The constructor creates the labels and the
 * separator once, with empty frames; layoutSubviews() then places them and copies the public
 * fields into them, so a changed field shows only after the next layout pass. The head image takes
 * a separate path through refresh(), and the selection and highlight overrides restore the badge's
 * colour after the base class has run.
 */
#include "chat/ChatListCell.h"

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/HeadImage.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

// Used for both the requested image size and the laid-out frame, so the two stay equal.
constexpr double kChatListHeadSide = 50;

// The grey is the fallback should the hex text not parse.
Color chatListGrey() { return colorWithHexString("#646464").value_or(Color::gray()); }

std::shared_ptr<platform::Label> chatListLabel(double size) {
    auto label = View::make<platform::Label>(Rect());
    label->setFont(Font::system(size));
    label->setTextColor(chatListGrey());
    return label;
}

}  // namespace

ChatListCell::ChatListCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    View& content = contentView();
    nameLabel_ = chatListLabel(18);
    content.addSubview(nameLabel_);
    timeLabel_ = chatListLabel(14);
    timeLabel_->setBackgroundColor(Color::clear());
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    content.addSubview(timeLabel_);
    lastConveration_ = chatListLabel(15);
    lastConveration_->setBackgroundColor(Color::clear());
    content.addSubview(lastConveration_);
    unreadLabel_ = View::make<platform::Label>(Rect());
    unreadLabel_->setFont(Font::system(13));
    // Half of the 20-point side set in layoutSubviews(), which makes the badge a circle; clipping
    // cuts the background to it.
    unreadLabel_->setCornerRadius(10);
    unreadLabel_->setClipsToBounds(true);
    unreadLabel_->setBackgroundColor(Color::red());
    unreadLabel_->setTextColor(Color::whiteColor());
    unreadLabel_->setTextAlignment(platform::TextAlignment::Center);
    content.addSubview(unreadLabel_);
    line_ = View::make(Rect());
    line_->setBackgroundColor(colorWithHexString("#D2D2D2").value_or(Color::gray()));
    content.addSubview(line_);
}

ChatListCell::~ChatListCell() = default;

void ChatListCell::refresh(const std::optional<std::string>& url) {
    showHeadImage(imageView(), url, "约单头像加载", {kChatListHeadSide, kChatListHeadSide});
}

// Layout uses the result both to choose the font and to decide whether the badge shows, so the two
// cannot disagree: 0 gives none, 10 gives 14 and 99 gives 12.
std::optional<double> ChatListCell::badgeFontSize(long count) {
    if (count < 1) return std::nullopt;
    if (count <= 9) return 15;   // 9 goes with the single digits it looks like
    if (count <= 98) return 14;
    return 12;
}

void ChatListCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    auto& image = imageView();
    image.setFrame(Rect(10, 10, kChatListHeadSide, kChatListHeadSide));
    image.setCornerRadius(4);
    image.setBorderWidth(0.5);
    image.setBorderColor(Color::lightGray());
    image.setClipsToBounds(true);
    image.setContentMode(platform::ContentMode::ScaleAspectFill);

    const double contentWidth = contentView().bounds().width();
    // The image ends at 60, so the name starts at 70; the later frames are derived from this one
    // and must be set after it.
    nameLabel_->setFrame(Rect(image.frame().maxX() + 10, 13, 200, 20));
    nameLabel_->setText(name);
    timeLabel_->setFrame(Rect(contentView().frame().maxX() - 150, nameLabel_->frame().y(), 140, 20));
    timeLabel_->setText(time);
    // Starts at 13 + 20 + 5 = 38. A content width of 320 leaves 320 - 80 - 50 = 190, so the text
    // ends at 260, 60 short of the edge.
    lastConveration_->setFrame(
        Rect(nameLabel_->frame().x(), nameLabel_->frame().maxY() + 5, contentWidth - 80 - image.frame().width(), 20));
    lastConveration_->setText(detailMsg);
    // Centred on x 60, the head image's right edge.
    unreadLabel_->setFrame(Rect(50, 5, 20, 20));
    unreadLabel_->setText(std::to_string(unreadCount));
    if (const auto size = badgeFontSize(unreadCount)) {
        unreadLabel_->setHidden(false);
        contentView().bringSubviewToFront(unreadLabel_.get());
        unreadLabel_->setFont(Font::system(*size));
    } else {
        unreadLabel_->setHidden(true);
    }
    // Half a point high at 69.5, so it ends exactly at the row height of 70.
    line_->setFrame(Rect(0, 69.5, platform::Screen::main().points.width, 0.5));
}

void ChatListCell::keepBadgeRed() {
    if (!unreadLabel_->isHidden()) unreadLabel_->setBackgroundColor(Color::red());
}

void ChatListCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    // Has to follow the base call, so that red is the last colour set.
    keepBadgeRed();
}

void ChatListCell::setHighlighted(bool highlighted, bool animated) {
    TableViewCell::setHighlighted(highlighted, animated);
    keepBadgeRed();
}

}  // namespace muyou
