#pragma once
// An earlier pair of order lists under a three-state tab bar, reached by no control of the app:
// "我的租单" (PersonalRentCovenantController) loads the first page of the orders others placed
// with the user and shows them by state under "已同意", "待确认" and "已拒绝"; "我的约单"
// (PersonalAppointmentController) shows the tab bar alone. The rows are the order lists' own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orders/AboutTheListModel.h"
#include "platform/views/controls/Button.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

// The tab bar: three tabs, two separators, a hairline and the chosen tab's underline.
class PersonalCovernantView : public platform::View {
public:
    explicit PersonalCovernantView(const platform::Rect& frame);
    std::string className() const override { return "PersonalCovernantView"; }

    std::shared_ptr<platform::Button> agreeBtn, confirmBtn, refuseBtn;
    std::shared_ptr<platform::View> line1, line2, line3, bottonLine;
    int style = 0;  // 0 "已同意", 1 "待确认", 2 "已拒绝"
    std::function<void(int style)> btnBlock;

    // What a tap on tab `index` does: the underline and colours move, the block hears it.
    void choose(int index);
};

class PersonalRentCovenantController : public BaseViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
public:
    std::string className() const override { return "PersonalRentCovenantController"; }

    std::shared_ptr<PersonalCovernantView> covernView;
    std::shared_ptr<platform::TableView> mainTableView;
    OrderTabs orders;                          // agreeArray, confirmArray, refuseArray
    OrderTab shown = OrderTab::Agreed;         // which of them is the data source
    long from = 0, pageSize = 10;

    const std::vector<AboutTheListModel>& dataSource() const { return orders[shown]; }

    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
};

class PersonalAppointmentController : public BaseViewController {
public:
    std::string className() const override { return "PersonalAppointmentController"; }
    std::shared_ptr<PersonalCovernantView> covernView;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
