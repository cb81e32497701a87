/*
 * Builds and updates the bottom line of a diary row: time, delete button, view and like counts,
 * and a band. A caller runs make once, then show for each post, and stepLike after a like or
 * unlike. The labels' own texts are the state between these calls, since the layout and the next
 * like count are both worked out from them.
 */
#include "diary/DiaryBottomRowViews.h"

#include <string>

#include "diary/MoodDiaryCellLayout.h"
#include "diary/PostLikeRule.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

std::shared_ptr<platform::Label> bottomRowLabel(platform::TextAlignment alignment) {
    auto label = View::make<platform::Label>(Rect());
    label->setFont(Font::system(12));
    label->setTextColor(Color::rgb(100, 100, 100));
    label->setTextAlignment(alignment);
    return label;
}

double bottomRowScreenWidth() { return platform::Screen::main().points.width; }

}  // namespace

// The views start with empty frames. The methods here place only the two counts and their icons;
// the time label, delete button and band are left for the caller to place.
DiaryBottomRowViews DiaryBottomRowViews::make(View& parent) {
    DiaryBottomRowViews row;
    row.timeLabel = bottomRowLabel(platform::TextAlignment::Left);
    parent.addSubview(row.timeLabel);

    row.delButton = View::make<platform::Button>(Rect());
    row.delButton->setBackgroundImage(platform::Image::named("删除--未点击"));
    parent.addSubview(row.delButton);

    row.browseLabel = bottomRowLabel(platform::TextAlignment::Center);
    row.browseLabel->setText("0");
    parent.addSubview(row.browseLabel);
    row.browseImageView = View::make<platform::ImageView>(Rect());
    row.browseImageView->setImage(platform::Image::named("liulan"));
    parent.addSubview(row.browseImageView);

    row.supportLabel = bottomRowLabel(platform::TextAlignment::Center);
    row.supportLabel->setText("0");
    parent.addSubview(row.supportLabel);
    row.supportBtn = View::make<MyButton>(Rect());
    row.supportBtn->setImage(platform::Image::named("zan-weidianji"));
    parent.addSubview(row.supportBtn);

    row.band = View::make(Rect());
    // If the hex text does not parse, the fallback gives the same grey, as f5 is 15 * 16 + 5 =
    // 245.
    row.band->setBackgroundColor(colorWithHexString("#f5f5f5").value_or(Color::rgb(245, 245, 245)));
    parent.addSubview(row.band);
    return row;
}

void DiaryBottomRowViews::show(std::string_view views, std::string_view likes, int isPraise, double y,
                               bool own) const {
    browseLabel->setText(std::string(views));
    supportLabel->setText(std::string(likes));
    // Must follow the two setText calls, because layoutCounts reads the texts back from the
    // labels.
    layoutCounts(y, own);
    supportBtn->setImage(platform::Image::named(std::string(likeImageForPraise(isPraise))));
}

void DiaryBottomRowViews::layoutCounts(double y, bool own) const {
    const auto counts = layoutDiaryCounts(y, browseLabel->text(), supportLabel->text(), own, bottomRowScreenWidth());
    browseLabel->setFrame(counts.viewsLabel);
    browseImageView->setFrame(counts.viewsIcon);
    supportLabel->setFrame(counts.likeLabel);
    supportBtn->setFrame(counts.likeButton);
}

// The new count is worked out from the text on show, not from a record, so the caller has to
// update its record separately. The layout runs again because the text may change width, as when 9
// becomes 10. Here y and own should be those last given to show, or the line would jump.
void DiaryBottomRowViews::stepLike(int step, double y, bool own) const {
    supportLabel->setText(likeCountTextAfterStep(supportLabel->text(), step));
    layoutCounts(y, own);
    supportBtn->setImage(platform::Image::named(std::string(likeImageAfterStep(step))));
}

}  // namespace muyou
