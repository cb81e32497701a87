#pragma once
// The section header of the collection moments feed: the poster part of a moments post
// (diary/MomentsRowViews.h), the head image scaled to its circle. It is the post's text height
// + 105 high (heightForView): the poster's 80 points, then the text, then 25.

#include <memory>
#include <string>
#include <string_view>

#include "diary/ChatFriendActionUserModel.h"
#include "diary/MomentsRowViews.h"
#include "platform/views/lists/CollectionView.h"

namespace muyou {

class ChatFriendActionHeaderView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "ChatFriendActionHeaderView";

    ChatFriendActionHeaderView();
    std::string className() const override { return "ChatFriendActionHeaderView"; }

    void setUserModel(std::shared_ptr<ChatFriendActionUserModel> model);
    const std::shared_ptr<ChatFriendActionUserModel>& userModel() const { return userModel_; }

    // The text's height, as the moments rows measure it (19 pt at W - 80).
    static double heightForString(std::string_view text);
    static double heightForView(const ChatFriendActionUserModel& model);

    std::shared_ptr<platform::ImageView> imageView, sexImg, address;
    std::shared_ptr<platform::Label> nameLabel, ageLabel, adressLabel, contentLabel;

private:
    std::shared_ptr<ChatFriendActionUserModel> userModel_;
    MomentsPosterViews poster_;
};

}  // namespace muyou
