/*
 * Runs the base setup first, then titles the screen and, when isPop is set, adds the left dismiss
 * button.
 */
#include "orders/MyCovenantViewController.h"

#include "ui/base/DismissBarButton.h"

namespace muyou {

void MyCovenantViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我的约单");
    if (isPop) navigationItem().setLeftBarButtonItem(dismissBarButton(*this));
}

}  // namespace muyou
