#pragma once
// "租友验证": the form with which the user asks another user to become friends, with an optional
// message. The opener sets the asked user's id (sent as "friendid") and, when it has it, the
// person's IM id.
//
// "发送" posts "addfriendlist/addfriendlistsave": the session's token, "friendid" and, unless the
// message box is empty, "friendname" with the message as typed (not trimmed, not cut). Success
// shows "申请发送成功" for a second, pops the form and lifts the IM block on the person's IM id
// (none without one); a failure shows the service's words (or the network text) for a second at
// the form's centre and keeps the text. A tap while a request is under way does nothing, so two
// quick taps send one request.

#include <memory>
#include <string>

#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class Label;
class PlaceholderTextView;
class View;
}  // namespace platform

namespace muyou {

class friendVerifyViewController : public BaseViewController {
public:
    friendVerifyViewController();
    ~friendVerifyViewController() override;
    std::string className() const override { return "friendVerifyViewController"; }

    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }
    // Empty: the opener has no IM id for the person.
    void setPersonChatId(std::string id) { personChatId_ = std::move(id); }
    const std::string& personChatId() const { return personChatId_; }

    platform::PlaceholderTextView* messageView() const { return messageView_.get(); }
    platform::Button* sendBtn() const { return sendBtn_.get(); }
    bool isSending() const { return sending_; }

    // "发送".
    void addFriend();

protected:
    void viewDidLoad() override;

private:
    std::string userId_, personChatId_;
    bool sending_ = false;
    std::shared_ptr<platform::View> backgroundView_, line_;
    std::shared_ptr<platform::Label> titlelabel_;
    std::shared_ptr<platform::PlaceholderTextView> messageView_;
    std::shared_ptr<platform::Button> sendBtn_;
};

}  // namespace muyou
