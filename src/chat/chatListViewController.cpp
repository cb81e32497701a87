#include "chat/chatListViewController.h"

namespace muyou {

void chatListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("消息");
}

}  // namespace muyou
