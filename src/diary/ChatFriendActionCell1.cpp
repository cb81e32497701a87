/*
 * Builds one row of a moments feed and fills it again for each record it is given. The views are
 * made once in the constructor and shared with the two view groups that lay them out. Setting a
 * model computes the layout from the post and the screen width, then places poster, photos, time
 * and counts by it. Like steps and photo taps come later and work from the layout value and image
 * list kept then.
 */
#include "diary/ChatFriendActionCell1.h"

#include <fmt/format.h>

#include "diary/DiaryPhotoButtons.h"
#include "diary/HomeMoodDiaryModel.h"
#include "diary/MomentsCellLayout.h"
#include "diary/MomentsRowViews.h"
#include "diary/PostLikeRule.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/texts/PostTimeText.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

double momentsScreenWidth() { return platform::Screen::main().points.width; }

}  // namespace

ChatFriendActionCell1::ChatFriendActionCell1(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    View& content = contentView();

    poster_ = MomentsPosterViews::make(content);
    // The public members point at the same view objects as poster_ and counts_, so a change
    // through either shows in the row.
    headImg = poster_.headImg;
    nameLabel = poster_.nameLabel;
    sexImg = poster_.sexImg;
    ageLabel = poster_.ageLabel;
    address = poster_.address;
    adressLabel = poster_.adressLabel;
    contentLabel = poster_.contentLabel;
    counts_ = MomentsCountsViews::make(content);
    timeLabel = counts_.timeLabel;
    supportBtn = counts_.supportBtn;
    supportLabel = counts_.supportLabel;
    attentionBtn = counts_.attentionBtn;
    attentionLabel = counts_.attentionLabel;
    bottom = counts_.bottom;

    btnArray_ = makeDiaryPhotoButtons();
}

ChatFriendActionCell1::~ChatFriendActionCell1() = default;

void ChatFriendActionCell1::setModel(std::shared_ptr<ChatFriendActionUserModel> model) {
    model_ = std::move(model);
    // The targets need the cell's shared owner, which exists only once it is made.
    const std::weak_ptr<ChatFriendActionCell1> weakSelf =
        std::static_pointer_cast<ChatFriendActionCell1>(shared_from_this());
    // setModel runs again whenever the row is reused, so the flag keeps each button to one
    // registration.
    if (!targetsWired_) {
        targetsWired_ = true;
        for (const auto& button : btnArray_) {
            button->addTarget(weakSelf, &ChatFriendActionCell1::imageTapped, platform::ControlEventTouchUpInside);
        }
    }
    // Comes before the null check so that a null model clears the photo buttons too; the other
    // views are then left as they were.
    clearDiaryPhotoButtons(btnArray_);
    if (!model_) return;
    const ChatFriendActionUserModel& post = *model_;
    const double W = momentsScreenWidth();

    // The count a like changes is readCount, so it goes beside the like button, and praiseCount
    // goes to the views.
    const auto views = fmt::format("{}", post.praiseCount);
    const auto likes = fmt::format("{}", post.readCount);
    const MomentsCellLayout layout = layoutMomentsCell(post.dyname, post.images, views, likes, W);
    poster_.show(post, layout.H);

    imagesArray_ = splitDiaryImages(post.images);
    showDiaryPhotoButtons(btnArray_, contentView(), layout.photos, imagesArray_, platform::Image::named("预览信息--图片1"));

    // Kept because the like block below lays the counts out again after this layout is gone.
    B_ = layout.B;
    timeLabel->setText(post.createTime ? created_at(*post.createTime) : std::string());
    timeLabel->setFrame(layout.time);
    counts_.show(views, likes, post.isPraise, B_);
    bottom->setFrame(layout.band);

    // The cell owns the button and the button owns this block, so a strong pointer here would keep
    // the cell alive for good.
    supportBtn->myButtonBlock = [weakSelf](int step) {
        if (auto self = weakSelf.lock()) self->counts_.stepLike(step, self->B_);
    };
}

void ChatFriendActionCell1::imageTapped(platform::Button& sender) {
    if (auto target = delegate.lock()) target->clickBtnAction(sender, imagesArray_, indexPath);
}

double ChatFriendActionCell1::heightForCell(const ChatFriendActionUserModel& model) {
    return momentsRowHeight(model.dyname, model.images, momentsScreenWidth());
}

double ChatFriendActionCell1::heightForString(std::string_view text) {
    return momentsTextHeight(text, momentsScreenWidth());
}

double ChatFriendActionCell1::widthForString(std::string_view text) { return momentsCountWidth(text); }

std::string ChatFriendActionCell1::created_at(double milliseconds) { return relativePostTimeText(milliseconds); }

}  // namespace muyou
