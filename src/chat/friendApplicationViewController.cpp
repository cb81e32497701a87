#include "chat/friendApplicationViewController.h"

#include "ui/base/DismissBarButton.h"

namespace muyou {

void friendApplicationViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("好友申请");
    if (isPop) navigationItem().setLeftBarButtonItem(dismissBarButton(*this));
}

}  // namespace muyou
