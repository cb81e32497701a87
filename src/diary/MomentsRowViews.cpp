/*
 * Builds the views of a moments post once and refills them for each record. make() creates the
 * views, adds them to the parent and returns the pointers; show() then writes a record's texts,
 * images and frames into them. Neither struct keeps the post: the height of the text and the
 * line's position B come from the caller, and stepLike() reads the present count back from its
 * label. So show() has to run before stepLike(), which places the like pair against the views
 * icon's frame.
 */
#include "diary/MomentsRowViews.h"

#include <string>

#include "diary/ChatFriendActionUserModel.h"
#include "diary/MomentsCellLayout.h"
#include "diary/PostLikeRule.h"
#include "net/ReferenceLists.h"
#include "net/KeyValue.h"
#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

const Color kPosterGrey = Color::rgb(150, 150, 150);

// The label comes back without text and outside any parent; the caller adds it, which also settles
// what it is drawn over.
std::shared_ptr<platform::Label> posterLabel(const Rect& frame, double size, const Color& color,
                                             platform::TextAlignment alignment = platform::TextAlignment::Left) {
    auto label = View::make<platform::Label>(frame);
    label->setFont(Font::system(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// The city name of a record's "area" in "city.plist"; empty when it is not there. The list is
// read from disk once, not for every row.
std::string posterCityName(const std::string& area) {
    // An area that does not read as an integer gives no id, and the name is then empty, just as
    // for an id the list lacks. An id of 0 is still looked up, since the test is for a value being
    // there.
    const auto id = kv::integerValue(platform::Json(area));
    return id ? ReferenceLists::listedName(ReferenceLists::kCityFile, double(*id)).value_or(std::string()) : std::string();
}

}  // namespace

// Widths come from the main screen, not from `parent`, so the parent may still be without a size
// when this runs.
MomentsPosterViews MomentsPosterViews::make(View& parent, bool fillHead) {
    const double W = platform::Screen::main().points.width;
    MomentsPosterViews poster;
    poster.headImg = View::make<platform::ImageView>(Rect(10, 15, 50, 50));
    // Half of the 50-point side, which with the clipping below turns the square into a circle.
    poster.headImg->setCornerRadius(25);
    poster.headImg->setClipsToBounds(true);
    if (fillHead) poster.headImg->setContentMode(platform::ContentMode::ScaleAspectFill);
    parent.addSubview(poster.headImg);
    poster.nameLabel = posterLabel(Rect(70, 15, W * 0.5, 20), 16, Color::black());
    parent.addSubview(poster.nameLabel);
    poster.sexImg = View::make<platform::ImageView>(Rect(70, 45, 40, 20));
    parent.addSubview(poster.sexImg);
    // Covers x = 90 to 110, the right half of the sex icon. It must be added after the icon, or
    // the icon would hide the age.
    poster.ageLabel = posterLabel(Rect(90, 45, 20, 20), 12, Color::whiteColor());
    poster.ageLabel->setBackgroundColor(Color::clear());
    parent.addSubview(poster.ageLabel);
    // The age ends at 110, so the city icon starts at 118 and the city name at 118 + 15 + 3 = 136.
    // The 47.5 centres the 15-point icon on the 20-point line that starts at 45.
    poster.address = View::make<platform::ImageView>(Rect(poster.ageLabel->frame().maxX() + 8, 47.5, 15, 15));
    poster.address->setImage(platform::Image::named("地址"));
    parent.addSubview(poster.address);
    poster.adressLabel = posterLabel(Rect(poster.address->frame().maxX() + 3, 45, W * 0.5, 20), 14, kPosterGrey);
    parent.addSubview(poster.adressLabel);
    poster.contentLabel = posterLabel(Rect(70, 80, W - 80, 25), 19, kPosterGrey);
    // Zero lifts the limit on lines; with the default of one, the height set in show() would be of
    // no use to a longer text.
    poster.contentLabel->setNumberOfLines(0);
    parent.addSubview(poster.contentLabel);
    return poster;
}

// `textHeight` has to be measured in the 19-pt font at a width of W - 80, as momentsTextHeight
// does, or the text will not fit the frame set at the end.
void MomentsPosterViews::show(const ChatFriendActionUserModel& record, double textHeight) const {
    const double W = platform::Screen::main().points.width;
    platform::setImageWithURL(*headImg, record.headPhotoUrl, platform::Image::named("我的头像加载"));
    nameLabel->setText(record.nickname.value_or(std::string()));
    ageLabel->setText(record.age.value_or(std::string()));

    // The city: shown only for a record that has one, and put back for the next that does.
    const bool hasCity = record.area.has_value();
    address->setHidden(!hasCity);
    adressLabel->setHidden(!hasCity);
    adressLabel->setText(hasCity ? posterCityName(*record.area) : std::string());

    // Any gender other than 1 or 2 sets a null image, which takes away the icon a reused view had
    // from the record before.
    sexImg->setImage(record.gender == 1   ? platform::Image::named("icon_women")
                     : record.gender == 2 ? platform::Image::named("icon_men")
                                          : nullptr);

    contentLabel->setText(record.dyname);
    contentLabel->setFrame(Rect(70, 80, W - 80, textHeight));
}

// All frames start empty. show() places the counts, the views icon and the like button, but
// touches neither timeLabel nor the band: the owner sets the time's text and both frames.
MomentsCountsViews MomentsCountsViews::make(View& parent) {
    MomentsCountsViews counts;
    counts.timeLabel = posterLabel(Rect(), 14, kPosterGrey);
    parent.addSubview(counts.timeLabel);
    counts.supportBtn = View::make<MyButton>(Rect());
    counts.supportBtn->setImage(platform::Image::named("zan-weidianji"));
    parent.addSubview(counts.supportBtn);
    counts.supportLabel = posterLabel(Rect(), 14, kPosterGrey, platform::TextAlignment::Center);
    counts.supportLabel->setText("0");
    parent.addSubview(counts.supportLabel);
    counts.attentionBtn = View::make<platform::ImageView>(Rect());
    counts.attentionBtn->setImage(platform::Image::named("liulan"));
    parent.addSubview(counts.attentionBtn);
    counts.attentionLabel = posterLabel(Rect(), 14, kPosterGrey, platform::TextAlignment::Center);
    counts.attentionLabel->setText("0");
    parent.addSubview(counts.attentionLabel);
    counts.bottom = View::make(Rect());
    counts.bottom->setBackgroundColor(Color::rgb(220, 220, 220));
    parent.addSubview(counts.bottom);
    return counts;
}

void MomentsCountsViews::show(std::string_view views, std::string_view likes, int isPraise, double B) const {
    // The frames are computed from the same two texts that are shown below, because the width of
    // each count decides where everything to its left goes.
    const auto layout = layoutMomentsCounts(B, views, likes, platform::Screen::main().points.width);
    attentionLabel->setText(std::string(views));
    attentionLabel->setFrame(layout.viewsLabel);
    attentionBtn->setFrame(layout.viewsIcon);
    supportLabel->setText(std::string(likes));
    supportLabel->setFrame(layout.like.likeLabel);
    supportBtn->setFrame(layout.like.likeButton);
    supportBtn->setImage(platform::Image::named(std::string(likeImageForPraise(isPraise))));
}

// `B` must be the value last given to show(), or the like pair leaves the line of the other
// counts.
void MomentsCountsViews::stepLike(int step, double B) const {
    // The new text goes in first because the layout measures it. When 9 becomes 10 the label gets
    // wider, its right edge stays 20 before the views icon, and its left edge and the button move
    // left.
    supportLabel->setText(likeCountTextAfterStep(supportLabel->text(), step));
    const auto like = layoutMomentsLike(B, supportLabel->text(), attentionBtn->frame());
    supportLabel->setFrame(like.likeLabel);
    supportBtn->setFrame(like.likeButton);
    // The picture follows the step alone; no record is read or changed here, so the caller has to
    // update its own like state.
    supportBtn->setImage(platform::Image::named(std::string(likeImageAfterStep(step))));
}

}  // namespace muyou
