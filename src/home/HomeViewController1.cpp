#include "home/HomeViewController1.h"

namespace muyou {

void HomeViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("发现");
}

}  // namespace muyou
