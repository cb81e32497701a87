#pragma once
// The two order lists: the orders the user made ("我的约单", MyCovenantViewController) and the
// orders others made with the user ("我的租单", MyReceiptsViewController). Both sort a reply into
// the tabs "已同意", "待确认" and "已拒绝", reload every time they are about to appear (a reply
// with orders always ends on "已同意"), ask before deleting a finished order and open the detail
// of any other. The appointment side pages its request ("from" 0, "pageSize" 10) and calls the
// booked user of an agreed order; the rent side agrees to or refuses a pending order from its
// row, then reloads at once.
//
// A delete removes the order by its id from whatever tab still lists it, and only once the
// service has done it ("errorCode" 0); a refusal keeps the row and shows the service's words.
// One "啥都木有~" label stands over the list while a reply has brought no orders. A call opens
// "tel:" only for a phone made of digits, spaces, "+", "-", "*" and "#".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orders/AboutTheListModel.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class Label;
class View;
}  // namespace platform

namespace muyou {

class OrderListViewController : public BaseViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    explicit OrderListViewController(OrderSide side);
    ~OrderListViewController() override;

    bool isPop = false;  // presented for a notification: a "fanhui" button dismisses the stack

    OrderSide side() const { return side_; }
    // The records of each tab, in reply order.
    const OrderTabs& orders() const { return orders_; }
    // The selected tab's title; none before the first selection.
    const std::optional<std::string>& selectedTabTitle() const { return selectedTitle_; }
    OrderTab selectedTab() const { return orderTabOfTitle(selectedTitle_); }
    // The records the table shows now.
    const std::vector<AboutTheListModel>& shownOrders() const { return orders_[selectedTab()]; }
    platform::TableView* tableView() const { return tableView_.get(); }
    // The "啥都木有~" label, once a reply without orders made it.
    platform::Label* emptyLabel() const { return emptyLabel_.get(); }

    // Loads the list and rebuilds the three tabs (requestQueryYueOrder).
    void requestQueryYueOrder();
    // Selects a tab: its title, the section reloaded, the underline and the title colours.
    void selectTab(OrderTab tab);
    void confirmButton() { selectTab(OrderTab::Agreed); }
    void ongoingButton() { selectTab(OrderTab::Pending); }
    void completedButton() { selectTab(OrderTab::Refused); }

    // Table.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildTabHeader();
    void showOrders(OrderTabs tabs);
    void showNoOrders();
    void askToDelete(const AboutTheListModel& record);
    void deleteOrder(const std::string& orderid);
    void removeOrder(const std::string& orderid);
    void phoneAction(int row);
    void agreeOrRefuse(int row, const std::string& status);
    void openDetail(const AboutTheListModel& record);

    OrderSide side_;
    OrderTabs orders_;
    std::optional<std::string> selectedTitle_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> tabHeader_;
    std::shared_ptr<platform::Button> tabButtons_[3];
    std::shared_ptr<platform::View> tabLines_[3];
    std::shared_ptr<platform::Label> emptyLabel_;
};

// "我的约单": the orders the user made.
class MyCovenantViewController : public OrderListViewController {
public:
    MyCovenantViewController() : OrderListViewController(OrderSide::Appointment) {}
    std::string className() const override { return "MyCovenantViewController"; }
};

// "我的租单": the orders others made with the user.
class MyReceiptsViewController : public OrderListViewController {
public:
    MyReceiptsViewController() : OrderListViewController(OrderSide::Rent) {}
    std::string className() const override { return "MyReceiptsViewController"; }
};

// Whether "tel:" may be opened with the phone: trimmed, it is not empty and holds nothing but
// digits, spaces, "+", "-", "*" and "#".
bool isDiallablePhone(const std::string& phone);

}  // namespace muyou
