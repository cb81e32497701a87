#pragma once
// The friends' moments feed, opened from the chat tab's "好友动态" row. For now an empty screen
// with its title.

#include "ui/base/BaseViewController.h"

namespace muyou {

class ChatFriendActionController1 : public BaseViewController {
public:
    std::string className() const override { return "ChatFriendActionController1"; }

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
