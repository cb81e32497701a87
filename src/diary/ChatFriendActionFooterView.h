#pragma once
// The section footer of the collection moments feed: the counts line of a moments post
// (diary/MomentsRowViews.h) 10 points from the footer's top. The time label keeps one place,
// (70, 10), as wide as the longest time text; the band lies 10 under it. The like button's block
// moves the like count after a like (1) or an unlike (-1).

#include <memory>
#include <string>

#include "diary/ChatFriendActionUserModel.h"
#include "diary/MomentsRowViews.h"
#include "platform/views/lists/CollectionView.h"

namespace muyou {

class ChatFriendActionFooterView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "ChatFriendActionFooterView";
    static constexpr double height = 60;
    static constexpr double countsY = 10;  // the counts line's top

    ChatFriendActionFooterView();
    std::string className() const override { return "ChatFriendActionFooterView"; }

    void setUserModel(std::shared_ptr<ChatFriendActionUserModel> model);
    const std::shared_ptr<ChatFriendActionUserModel>& userModel() const { return userModel_; }

    std::shared_ptr<platform::Label> timeLabel, attentionLabel, supportLabel;
    std::shared_ptr<platform::ImageView> attentionBtn;
    std::shared_ptr<MyButton> supportBtn;
    bool isClick = false;

private:
    std::shared_ptr<ChatFriendActionUserModel> userModel_;
    MomentsCountsViews counts_;
};

}  // namespace muyou
