#include "diary/ChatFriendActionCell1.h"

#include <fmt/format.h>

#include "diary/DiaryPhotoButtons.h"
#include "diary/HomeMoodDiaryModel.h"
#include "diary/MomentsCellLayout.h"
#include "diary/PostLikeRule.h"
#include "home/CityList.h"
#include "net/KeyValue.h"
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

const Color kMomentsGrey = Color::rgb(150, 150, 150);

double momentsScreenWidth() { return platform::Screen::main().points.width; }

std::shared_ptr<platform::Label> momentsLabel(const Rect& frame, double size, const Color& color,
                                              platform::TextAlignment alignment = platform::TextAlignment::Left) {
    auto label = View::make<platform::Label>(frame);
    label->setFont(Font::system(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// The city name of a record's "area" in "city.plist"; empty when it is not there.
std::string momentsCityName(const std::string& area) {
    const auto id = kv::integerValue(platform::Json(area));
    return id ? cityNameForId(*id).value_or(std::string()) : std::string();
}

}  // namespace

ChatFriendActionCell1::ChatFriendActionCell1(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = momentsScreenWidth();
    View& content = contentView();

    headImg = View::make<platform::ImageView>(Rect(10, 15, 50, 50));
    headImg->setCornerRadius(25);
    headImg->setClipsToBounds(true);
    headImg->setContentMode(platform::ContentMode::ScaleAspectFill);
    content.addSubview(headImg);
    nameLabel = momentsLabel(Rect(70, 15, W * 0.5, 20), 16, Color::black());
    content.addSubview(nameLabel);
    sexImg = View::make<platform::ImageView>(Rect(70, 45, 40, 20));
    content.addSubview(sexImg);
    ageLabel = momentsLabel(Rect(90, 45, 20, 20), 12, Color::whiteColor());
    ageLabel->setBackgroundColor(Color::clear());
    content.addSubview(ageLabel);
    address = View::make<platform::ImageView>(Rect(ageLabel->frame().maxX() + 8, 47.5, 15, 15));
    address->setImage(platform::Image::named("地址"));
    content.addSubview(address);
    adressLabel = momentsLabel(Rect(address->frame().maxX() + 3, 45, W * 0.5, 20), 14, kMomentsGrey);
    content.addSubview(adressLabel);

    contentLabel = momentsLabel(Rect(), 19, kMomentsGrey);
    contentLabel->setNumberOfLines(0);
    content.addSubview(contentLabel);
    timeLabel = momentsLabel(Rect(), 14, kMomentsGrey);
    content.addSubview(timeLabel);

    supportBtn = View::make<MyButton>(Rect());
    supportBtn->setImage(platform::Image::named("zan-weidianji"));
    content.addSubview(supportBtn);
    supportLabel = momentsLabel(Rect(), 14, kMomentsGrey, platform::TextAlignment::Center);
    supportLabel->setText("0");
    content.addSubview(supportLabel);
    attentionBtn = View::make<platform::ImageView>(Rect());
    attentionBtn->setImage(platform::Image::named("liulan"));
    content.addSubview(attentionBtn);
    attentionLabel = momentsLabel(Rect(), 14, kMomentsGrey, platform::TextAlignment::Center);
    attentionLabel->setText("0");
    content.addSubview(attentionLabel);

    bottom = View::make(Rect());
    bottom->setBackgroundColor(Color::rgb(220, 220, 220));
    content.addSubview(bottom);

    btnArray_ = makeDiaryPhotoButtons();
}

ChatFriendActionCell1::~ChatFriendActionCell1() = default;

void ChatFriendActionCell1::setModel(std::shared_ptr<ChatFriendActionUserModel> model) {
    model_ = std::move(model);
    // The targets need the cell's shared owner, which exists only once it is made.
    const std::weak_ptr<ChatFriendActionCell1> weakSelf =
        std::static_pointer_cast<ChatFriendActionCell1>(shared_from_this());
    if (!targetsWired_) {
        targetsWired_ = true;
        for (const auto& button : btnArray_) {
            button->addTarget(weakSelf, &ChatFriendActionCell1::imageTapped, platform::ControlEventTouchUpInside);
        }
    }
    clearDiaryPhotoButtons(btnArray_);
    if (!model_) return;
    const ChatFriendActionUserModel& post = *model_;
    const double W = momentsScreenWidth();

    platform::setImageWithURL(*headImg, post.headPhotoUrl, platform::Image::named("我的头像加载"));
    nameLabel->setText(post.nickname.value_or(std::string()));
    ageLabel->setText(post.age.value_or(std::string()));

    // The city: shown only for a record that has one, and put back for the next that does.
    const bool hasCity = post.area.has_value();
    address->setHidden(!hasCity);
    adressLabel->setHidden(!hasCity);
    adressLabel->setText(hasCity ? momentsCityName(*post.area) : std::string());

    sexImg->setImage(post.gender == 1   ? platform::Image::named("icon_women")
                     : post.gender == 2 ? platform::Image::named("icon_men")
                                        : nullptr);

    const auto views = fmt::format("{}", post.praiseCount);
    const auto likes = fmt::format("{}", post.readCount);
    const MomentsCellLayout layout = layoutMomentsCell(post.dyname, post.images, views, likes, W);
    contentLabel->setText(post.dyname);
    contentLabel->setFrame(layout.text);

    imagesArray_ = splitDiaryImages(post.images);
    showDiaryPhotoButtons(btnArray_, contentView(), layout.photos, imagesArray_, platform::Image::named("预览信息--图片1"));

    B_ = layout.B;
    timeLabel->setText(post.createTime ? created_at(*post.createTime) : std::string());
    timeLabel->setFrame(layout.time);
    attentionLabel->setText(views);
    attentionLabel->setFrame(layout.counts.viewsLabel);
    attentionBtn->setFrame(layout.counts.viewsIcon);
    supportLabel->setText(likes);
    supportLabel->setFrame(layout.counts.like.likeLabel);
    supportBtn->setFrame(layout.counts.like.likeButton);
    bottom->setFrame(layout.band);

    supportBtn->myButtonBlock = [weakSelf](int step) {
        if (auto self = weakSelf.lock()) self->likeStepped(step);
    };
    supportBtn->setImage(platform::Image::named(std::string(likeImageForPraise(post.isPraise))));
}

void ChatFriendActionCell1::likeStepped(int step) {
    supportLabel->setText(likeCountTextAfterStep(supportLabel->text(), step));
    const auto like = layoutMomentsLike(B_, supportLabel->text(), attentionBtn->frame());
    supportLabel->setFrame(like.likeLabel);
    supportBtn->setFrame(like.likeButton);
    supportBtn->setImage(platform::Image::named(std::string(likeImageAfterStep(step))));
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
