#pragma once
// The root of the "我要出租" tab: the rent-out form. For now an empty screen with its title.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class RequirementMyRentViewController : public BaseViewController {
public:
    std::string className() const override { return "RequirementMyRentViewController"; }

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
