#pragma once
// The page of one person, opened from a row of the home list (and from the list of friend
// requests). For now an empty screen that keeps whom it shows; the page's content comes later.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class UserViewController : public BaseViewController {
public:
    std::string className() const override { return "UserViewController"; }

    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }
    void setIsFriendApplicationView(bool on) { isFriendApplicationView_ = on; }
    bool isFriendApplicationView() const { return isFriendApplicationView_; }

private:
    std::string userId_;
    bool isFriendApplicationView_ = false;
};

}  // namespace muyou
