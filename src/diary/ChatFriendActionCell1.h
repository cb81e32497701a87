#pragma once
// A row of the friends' moments feed: the poster's round head image, nickname, sex icon with the
// age on it and city, the post's text, up to nine photos, the relative post time, the like button
// with the like count and the views icon with the view count, over a grey band that parts it from
// the next row. Where everything goes is MomentsCellLayout's.
//
// Every view is set again for each record shown, so a reused row never keeps the previous
// record's nickname, age, sex icon, time, counts or city; the city shows only for a record with
// an "area". The like button's block, called by the feed after a like (1) or an unlike (-1)
// succeeded, moves the like count by the step, lays the count and button out again and switches
// the button's image. A tap on a photo goes to the delegate with the row's image URLs.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diary/ChatFriendActionUserModel.h"
#include "diary/MomentsRowViews.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/forms/MyButton.h"

namespace platform {
class Button;
class ImageView;
class Label;
class View;
}  // namespace platform

namespace muyou {

class ChatFriendActionCell1Delegate {
public:
    virtual ~ChatFriendActionCell1Delegate() = default;
    // A photo was tapped: its button (tag 0 to 8), the record's "images" split at "," and the row.
    virtual void clickBtnAction(platform::Button& sender, const std::vector<std::string>& images,
                                platform::IndexPath indexPath) {
        (void)sender, (void)images, (void)indexPath;
    }
};

class ChatFriendActionCell1 : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "ChatFriendActionCell1";

    ChatFriendActionCell1(platform::TableViewCellStyle style, std::string reuseIdentifier);
    ~ChatFriendActionCell1() override;
    std::string className() const override { return "ChatFriendActionCell1"; }

    void setModel(std::shared_ptr<ChatFriendActionUserModel> model);
    const std::shared_ptr<ChatFriendActionUserModel>& model() const { return model_; }

    std::weak_ptr<ChatFriendActionCell1Delegate> delegate;
    platform::IndexPath indexPath;

    static double heightForCell(const ChatFriendActionUserModel& model);
    static double heightForString(std::string_view text);
    static double widthForString(std::string_view text);
    static std::string created_at(double milliseconds);

    std::shared_ptr<platform::ImageView> headImg, sexImg, address, attentionBtn;
    std::shared_ptr<platform::Label> nameLabel, ageLabel, adressLabel, contentLabel, timeLabel, supportLabel,
        attentionLabel;
    std::shared_ptr<MyButton> supportBtn;
    std::shared_ptr<platform::View> bottom;
    const std::vector<std::shared_ptr<platform::Button>>& btnArray() const { return btnArray_; }
    const std::vector<std::string>& imagesArray() const { return imagesArray_; }

private:
    void imageTapped(platform::Button& sender);

    std::shared_ptr<ChatFriendActionUserModel> model_;
    MomentsPosterViews poster_;
    MomentsCountsViews counts_;
    std::vector<std::shared_ptr<platform::Button>> btnArray_;
    std::vector<std::string> imagesArray_;
    double B_ = 0;
    bool targetsWired_ = false;
};

}  // namespace muyou
