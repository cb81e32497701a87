#pragma once
// The "租友验证" friend-request form, pushed by a person's page. For now an empty screen with its
// title that keeps the person asked (user id) and the person's IM id.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class friendVerifyViewController : public BaseViewController {
public:
    std::string className() const override { return "friendVerifyViewController"; }

    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }
    void setPersonChatId(std::string id) { personChatId_ = std::move(id); }
    const std::string& personChatId() const { return personChatId_; }

protected:
    void viewDidLoad() override;

private:
    std::string userId_, personChatId_;
};

}  // namespace muyou
