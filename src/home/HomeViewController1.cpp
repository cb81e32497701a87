#include "home/HomeViewController1.h"

#include "net/CommonRequestService.h"
#include "platform/views/controls/Button.h"
#include "platform/views/lists/TableView.h"

namespace muyou {

struct HomeViewController1::Impl {};

HomeViewController1::HomeViewController1() : impl_(std::make_unique<Impl>()) {}
HomeViewController1::~HomeViewController1() = default;

void HomeViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("发现");
}

void HomeViewController1::viewWillDisappear(bool animated) { BaseViewController::viewWillDisappear(animated); }
void HomeViewController1::dataLoad() {}
void HomeViewController1::CitySelect(const std::string&, std::optional<std::int64_t>) {}
void HomeViewController1::transformAction() {}
void HomeViewController1::clickHomeHeadViewCellAction(std::size_t) {}
void HomeViewController1::deClickHomeHeadViewCellAction(std::size_t) {}
void HomeViewController1::locationFound(double, double) {}
void HomeViewController1::remindLoadDataAction() {}
void HomeViewController1::pullHeader() {}
void HomeViewController1::pullFooter() {}

}  // namespace muyou
