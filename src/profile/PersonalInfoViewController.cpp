#include "profile/PersonalInfoViewController.h"

namespace muyou {

void PersonalInfoViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我的信息");
}

}  // namespace muyou
