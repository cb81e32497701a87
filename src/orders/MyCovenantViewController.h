#pragma once
// The appointment orders the user placed, "我的约单". For now an empty screen with its title.
// With isPop (set before it loads) its left bar item is the "fanhui" button that dismisses the
// stack it was presented in.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class MyCovenantViewController : public BaseViewController {
public:
    std::string className() const override { return "MyCovenantViewController"; }

    bool isPop = false;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
