#include "profile/PersonalCenterViewController1.h"

namespace muyou {

void PersonalCenterViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我的");
}

}  // namespace muyou
