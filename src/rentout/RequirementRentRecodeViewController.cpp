/*
 * Once the base class has loaded, sets the screen's title.
 */
#include "rentout/RequirementRentRecodeViewController.h"

namespace muyou {

void RequirementRentRecodeViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("出租记录");
}

}  // namespace muyou
