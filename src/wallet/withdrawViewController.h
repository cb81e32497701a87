#pragma once
// Withdrawing the wallet's money to the user's WeChat. For now an empty screen of its class with
// its title, which the wallet opens.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class withdrawViewController : public BaseViewController {
public:
    std::string className() const override { return "withdrawViewController"; }

protected:
    void viewDidLoad() override {
        BaseViewController::viewDidLoad();
        setTitle("提现");
    }
};

}  // namespace muyou
