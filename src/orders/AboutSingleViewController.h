#pragma once
// The detail of one order: the rent order placed with the user ("租单详情") or, with isJudge, the
// appointment the user placed ("约单详情"). For now an empty screen with its title that keeps
// the order it is for. With isPop its left bar item is the "fanhui" button that dismisses the
// stack it was presented in. The properties are read when the view loads.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class AboutSingleViewController : public BaseViewController {
public:
    std::string className() const override { return "AboutSingleViewController"; }

    bool isPop = false;
    std::string orderid;   // the order whose detail it shows
    bool isJudge = false;  // the appointment I placed, rather than a rent order placed with me

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
