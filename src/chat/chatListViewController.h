#pragma once
// The root of the "租友" tab: the conversation list. For now an empty screen with its title.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class chatListViewController : public BaseViewController {
public:
    std::string className() const override { return "chatListViewController"; }

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
