/*
 * Fills the shared bottom row from a post and keeps it in step with whose diary is shown. The
 * counts' layout depends on ownership, so both setters lay them out, and the like button's block
 * does so again after a change.
 */
#include "diary/HomeMoodDiaryFooterView.h"

#include <fmt/format.h>

#include "diary/MoodDiaryCellLayout.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "ui/texts/PostTimeText.h"

namespace muyou {

HomeMoodDiaryFooterView::HomeMoodDiaryFooterView() { row_ = DiaryBottomRowViews::make(*this); }

void HomeMoodDiaryFooterView::setDiaryModel(std::shared_ptr<HomeMoodDiaryModel> model) {
    diaryModel_ = std::move(model);
    // Cleared before the null check, so a footer left without a post cannot go on moving the
    // previous post's like count.
    row_.supportBtn->myButtonBlock = nullptr;
    if (!diaryModel_) return;
    const HomeMoodDiaryModel& post = *diaryModel_;
    const auto views = fmt::format("{}", post.praiseCount);
    const auto likes = fmt::format("{}", post.readCount);
    const auto layout = layoutDiaryBottomRow(0, views, likes, own(), platform::Screen::main().points.width);
    row_.delButton->setFrame(layout.deleteButton);
    row_.timeLabel->setText(post.createTime ? created_at(*post.createTime) : std::string());
    row_.timeLabel->setFrame(layout.time);
    row_.show(views, likes, post.isPraise, 0, own());
    row_.band->setFrame(layout.band);
    // The footer owns the button that owns this block; a strong reference here would keep the
    // footer alive for ever.
    const std::weak_ptr<HomeMoodDiaryFooterView> weakSelf =
        std::static_pointer_cast<HomeMoodDiaryFooterView>(shared_from_this());
    row_.supportBtn->myButtonBlock = [weakSelf](int step) {
        if (auto self = weakSelf.lock()) self->row_.stepLike(step, 0, self->own());
    };
}

void HomeMoodDiaryFooterView::setUserId(std::optional<std::string> userId) {
    userId_ = std::move(userId);
    if (own()) {
        // Added only when it is off the footer, so repeated calls for the own diary leave the view
        // order alone.
        if (!row_.delButton->superview()) addSubview(row_.delButton);
    } else {
        row_.delButton->removeFromSuperview();
    }
    row_.layoutCounts(0, own());
}

std::string HomeMoodDiaryFooterView::created_at(double milliseconds) { return relativePostTimeText(milliseconds); }

}  // namespace muyou
