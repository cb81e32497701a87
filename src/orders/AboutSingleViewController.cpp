#include "orders/AboutSingleViewController.h"

#include "ui/base/DismissBarButton.h"

namespace muyou {

void AboutSingleViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString(isJudge ? "约单详情" : "租单详情");
    if (isPop) navigationItem().setLeftBarButtonItem(dismissBarButton(*this));
}

}  // namespace muyou
