#pragma once
// "出租记录": the rent-out offers the signed-in user has published, one row per offer in the
// order the service lists them, with the offer's tags, age, price and daily window. A row opens
// the offer's detail; a swipe on a row (or "确定" on the detail's delete button) deletes the
// offer at the service. The rent-out form opens this screen from its navigation bar.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class RequirementRentRecodeViewController : public BaseViewController {
public:
    std::string className() const override { return "RequirementRentRecodeViewController"; }

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
