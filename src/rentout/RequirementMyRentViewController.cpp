#include "rentout/RequirementMyRentViewController.h"

namespace muyou {

void RequirementMyRentViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我要出租");
}

}  // namespace muyou
