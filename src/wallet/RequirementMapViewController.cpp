/*
 * Lets the base controller load first, then gives the screen its title.
 */
#include "wallet/RequirementMapViewController.h"

namespace muyou {

RequirementMapViewController::RequirementMapViewController() = default;
RequirementMapViewController::~RequirementMapViewController() = default;

void RequirementMapViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("地址选取");
}

}  // namespace muyou
