#pragma once
// The root of the "发现" tab: the list of people offering their time. For now an empty screen with its title.

#include <string>

#include "ui/BaseViewController.h"

namespace muyou {

class HomeViewController1 : public BaseViewController {
public:
    std::string className() const override { return "HomeViewController1"; }

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
