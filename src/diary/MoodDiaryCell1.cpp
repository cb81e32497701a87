/*
 * Shows one diary post in a reusable table row and passes its taps on to a delegate. The
 * constructor makes the views; setDiaryModel wires the buttons on its first call, computes the
 * layout for the post and applies it. setUserID then settles whether the delete button stays and
 * places the counts again. Both share userID_, through own(), and bottomRowY_, which the like
 * button's block also reads when a like or unlike has to show.
 */
#include "diary/MoodDiaryCell1.h"

#include <fmt/format.h>

#include "diary/DiaryPhotoButtons.h"
#include "diary/PostLikeRule.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/PostTimeText.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

const Color kDiaryGrey = Color::rgb(100, 100, 100);
constexpr const char* kDiaryPlaceholder = "预览信息--图片1";

// The row's layout and the static height functions all take W from here, so the text wraps at the
// same width in both.
double diaryScreenWidth() { return platform::Screen::main().points.width; }

std::shared_ptr<platform::Label> diaryLabel(double size, platform::TextAlignment alignment) {
    auto label = View::make<platform::Label>(Rect());
    label->setFont(Font::system(size));
    label->setTextColor(kDiaryGrey);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace

MoodDiaryCell1::MoodDiaryCell1(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    View& content = contentView();
    desLabel_ = diaryLabel(14, platform::TextAlignment::Left);
    desLabel_->setNumberOfLines(0);
    content.addSubview(desLabel_);
    bottom_ = DiaryBottomRowViews::make(content);

    // The buttons are only created here; they are handed the content view when a post is shown.
    btnArray_ = makeDiaryPhotoButtons();
}

MoodDiaryCell1::~MoodDiaryCell1() = default;

void MoodDiaryCell1::setDiaryModel(std::shared_ptr<HomeMoodDiaryModel> model) {
    diaryModel_ = std::move(model);
    // The targets need the cell's shared owner, which exists only once it is made.
    const std::weak_ptr<MoodDiaryCell1> weakSelf = std::static_pointer_cast<MoodDiaryCell1>(shared_from_this());
    // A reused row comes through here for every post, and the flag keeps the targets from being
    // added again.
    if (!targetsWired_) {
        targetsWired_ = true;
        bottom_.delButton->addTarget(weakSelf, &MoodDiaryCell1::deleteTapped, platform::ControlEventTouchUpInside);
        bottom_.supportBtn->addTarget(weakSelf, &MoodDiaryCell1::likeTapped, platform::ControlEventTouchUpInside);
        for (const auto& button : btnArray_) {
            button->addTarget(weakSelf, &MoodDiaryCell1::imageTapped, platform::ControlEventTouchUpInside);
        }
    }
    // Comes before the null check, so the photo buttons are cleared when there is no post as well.
    clearDiaryPhotoButtons(btnArray_);
    if (!diaryModel_) return;
    const HomeMoodDiaryModel& post = *diaryModel_;
    const double W = diaryScreenWidth();
    const auto views = fmt::format("{}", post.praiseCount);
    const auto likes = fmt::format("{}", post.readCount);
    // On a new row userID_ is still empty, so the counts are first laid out as for an own post;
    // setUserID places them again once the user is known.
    const DiaryCellLayout layout = layoutDiaryCell(post.dyname, post.images, views, likes, own(), W);

    desLabel_->setText(post.dyname);
    desLabel_->setFrame(layout.text);
    imagesArray_ = splitDiaryImages(post.images);
    showDiaryPhotoButtons(btnArray_, contentView(), layout.photos, imagesArray_, platform::Image::named(kDiaryPlaceholder));
    // Rows of photos, rounded up: 4 photos give 6 / 3 = 2, none give 0. It counts the frames laid
    // out, not imagesArray_, which may end with an empty text.
    n_ = static_cast<int>((layout.photos.size() + 2) / 3);
    // Kept because setUserID and the like block place the counts later, when `layout` is gone.
    bottomRowY_ = layout.bottomRowY;
    bottom_.delButton->setFrame(layout.deleteButton);
    // A post without a time shows none: a reused row never keeps the time of the post before.
    bottom_.timeLabel->setText(post.createTime ? created_at(*post.createTime) : std::string());
    bottom_.timeLabel->setFrame(layout.time);
    bottom_.show(views, likes, post.isPraise, bottomRowY_, own());
    // The cell owns the button and the button owns this block, so a strong pointer here would keep
    // the cell alive for ever. The position and own() are read when the block runs, not when it is
    // set.
    bottom_.supportBtn->myButtonBlock = [weakSelf](int step) {
        if (auto self = weakSelf.lock()) self->bottom_.stepLike(step, self->bottomRowY_, self->own());
    };
    bottom_.band->setFrame(layout.band);
}

void MoodDiaryCell1::setUserID(std::string userID) {
    userID_ = std::move(userID);
    // Tests the id just stored, so the assignment has to come first. Nothing here adds the button
    // back for a later empty id.
    if (!own()) bottom_.delButton->removeFromSuperview();
    bottom_.layoutCounts(bottomRowY_, own());
}

// Without a living delegate the tap is dropped. The index path is the one the owner set last, so
// the owner must keep it up to date when rows move.
void MoodDiaryCell1::deleteTapped(platform::Button& sender) {
    if (auto target = delegate.lock()) target->deleteBtnSuccessAction(sender, indexPath);
}

void MoodDiaryCell1::likeTapped(platform::Button& sender) {
    // The cast holds because this handler is added to supportBtn alone; it must not be wired to a
    // plain Button.
    if (auto target = delegate.lock()) target->clickSuuprtBtnAction(static_cast<MyButton&>(sender), indexPath);
}

void MoodDiaryCell1::imageTapped(platform::Button& sender) {
    // All photo buttons end here, so `sender` is what tells the delegate which one was tapped.
    if (auto target = delegate.lock()) target->clickImageBtnAction(sender, indexPath, imagesArray_);
}

// Static, so a list can ask for a height before it has a cell. The counts and the time play no
// part in it.
double MoodDiaryCell1::heightForCell(const HomeMoodDiaryModel& model) {
    return diaryRowHeight(model.dyname, model.images, diaryScreenWidth());
}

double MoodDiaryCell1::heightForString(std::string_view text) { return diaryTextHeight(text, diaryScreenWidth()); }

double MoodDiaryCell1::widthForString(std::string_view text) { return diaryCountWidth(text); }

std::string MoodDiaryCell1::created_at(double milliseconds) { return relativePostTimeText(milliseconds); }

}  // namespace muyou
