#pragma once
// The friend requests received, opened by a friend-request notification. For now an empty
// screen with its title. With isPop (set before it loads) its left bar item is the "fanhui"
// button that dismisses the stack it was presented in.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class friendApplicationViewController : public BaseViewController {
public:
    std::string className() const override { return "friendApplicationViewController"; }

    bool isPop = false;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
