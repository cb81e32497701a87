#include "profile/AccreditationViewController.h"

namespace muyou {

void AccreditationViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("实名认证");
}

}  // namespace muyou
