#include "profile/PreViewViewController.h"

namespace muyou {

void PreViewViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("预览信息");
}

}  // namespace muyou
