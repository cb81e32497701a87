#include "orders/HomeAppointmentViewController.h"

namespace muyou {

void HomeAppointmentViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("下单预约");
}

}  // namespace muyou
