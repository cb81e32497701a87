/*
 * Lays out and fills the line under one post. The constructor builds the views once and fixes the
 * time label and the band; setUserModel then fills them for each post and renews the button's
 * block, through which a like moves the shown count without setting the model again.
 */
#include "diary/ChatFriendActionFooterView.h"

#include <fmt/format.h>

#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"
#include "ui/texts/PostTimeText.h"

namespace muyou {

using platform::Font;
using platform::Rect;

ChatFriendActionFooterView::ChatFriendActionFooterView() {
    const double W = platform::Screen::main().points.width;
    counts_ = MomentsCountsViews::make(*this);
    timeLabel = counts_.timeLabel;
    attentionLabel = counts_.attentionLabel;
    attentionBtn = counts_.attentionBtn;
    supportLabel = counts_.supportLabel;
    supportBtn = counts_.supportBtn;
    const double T = platform::textSize("00月00日 00:00", Font::system(14)).height;
    const double longest = platform::textSize("1970年 00月00日 00:00", Font::system(14)).width;
    timeLabel->setFrame(Rect(70, countsY, longest + 3, T));
    // With a text height of 17 the label ends at 10 + 17 = 27, so the band runs from 37 to 47,
    // inside the footer's 60.
    counts_.bottom->setFrame(Rect(0, timeLabel->frame().maxY() + 10, W, 10));
}

void ChatFriendActionFooterView::setUserModel(std::shared_ptr<ChatFriendActionUserModel> model) {
    userModel_ = std::move(model);
    // Cleared before the null check, so a reused footer left without a model keeps no block from
    // its former post.
    supportBtn->myButtonBlock = nullptr;
    if (!userModel_) return;
    const ChatFriendActionUserModel& post = *userModel_;
    timeLabel->setText(post.createTime ? relativePostTimeText(*post.createTime) : std::string());
    counts_.show(fmt::format("{}", post.praiseCount), fmt::format("{}", post.readCount), post.isPraise, countsY);
    const std::weak_ptr<ChatFriendActionFooterView> weakSelf =
        std::static_pointer_cast<ChatFriendActionFooterView>(shared_from_this());
    // The button belongs to this view and stores the block, so a strong capture would form a
    // cycle.
    supportBtn->myButtonBlock = [weakSelf](int step) {
        if (auto self = weakSelf.lock()) self->counts_.stepLike(step, countsY);
    };
}

}  // namespace muyou
