#include "settings/SuggestViewController.h"

namespace muyou {

void SuggestViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("意见反馈");
}

void SuggestViewController::submitAction() {}

}  // namespace muyou
