#pragma once
// "地址选取": the user picks the place of a post on a map. The opener creates the screen, sets
// `mapBlock` and pushes it; the screen hands exactly one address text to `mapBlock` and pops
// itself: the text typed in the search bar on "确定" (as typed, when it is not blank), or the
// title of a pin whose callout bubble was tapped (never "我的位置"). No coordinate goes back, and
// the back button returns nothing.

#include <functional>
#include <memory>
#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class RequirementMapViewController : public BaseViewController {
public:
    RequirementMapViewController();
    ~RequirementMapViewController() override;
    std::string className() const override { return "RequirementMapViewController"; }

    // The opener's result handler: called once with the chosen address text.
    std::function<void(const std::string&)> mapBlock;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
