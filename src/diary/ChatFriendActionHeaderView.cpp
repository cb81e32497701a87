/*
 * Shows the poster and text of one post. The text height passed to the poster views and the one
 * inside heightForView both come from heightForString, so a change to the measuring reaches both.
 */
#include "diary/ChatFriendActionHeaderView.h"

#include "diary/MomentsCellLayout.h"
#include "platform/views/core/Screen.h"

namespace muyou {

ChatFriendActionHeaderView::ChatFriendActionHeaderView() {
    poster_ = MomentsPosterViews::make(*this, false);
    imageView = poster_.headImg;
    nameLabel = poster_.nameLabel;
    sexImg = poster_.sexImg;
    ageLabel = poster_.ageLabel;
    address = poster_.address;
    adressLabel = poster_.adressLabel;
    contentLabel = poster_.contentLabel;
}

void ChatFriendActionHeaderView::setUserModel(std::shared_ptr<ChatFriendActionUserModel> model) {
    userModel_ = std::move(model);
    if (userModel_) poster_.show(*userModel_, heightForString(userModel_->dyname));
}

double ChatFriendActionHeaderView::heightForString(std::string_view text) {
    return momentsTextHeight(text, platform::Screen::main().points.width);
}

// A text measured at 46 points gives a header of 46 + 105 = 151.
double ChatFriendActionHeaderView::heightForView(const ChatFriendActionUserModel& model) {
    return heightForString(model.dyname) + 105;
}

}  // namespace muyou
