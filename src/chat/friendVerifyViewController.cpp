#include "chat/friendVerifyViewController.h"

namespace muyou {

void friendVerifyViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("租友验证");
}

}  // namespace muyou
