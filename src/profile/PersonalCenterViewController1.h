#pragma once
// The root of the "我的" tab: the personal centre. For now an empty screen with its title.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class PersonalCenterViewController1 : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterViewController1"; }

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
