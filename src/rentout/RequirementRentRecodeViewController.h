#pragma once
// "出租记录": the rent-out offers the signed-in user has published, one row per offer in the
// order the service lists them ("letoneself/findletlist", loaded once per opening), with the
// offer's tags, age, price and daily window. No paging, no refresh, no hint for an empty list; a
// failed load shows its error text for 0.5 s at the centre and leaves the list empty.
//
// A row opens the offer's detail; a leftward swipe shows "删除", which deletes the offer at the
// service ("letoneself/letdel" with its "id"), as "确定" on the detail's delete button does. A
// deletion names its record, not a row: when its reply arrives it removes the row of the record
// whose `_id` it deleted, wherever that row is by then (another deletion may have moved it), and
// nothing when no row shows that record any more. A failed deletion shows nothing and keeps the
// row. The waiting indicator covers each deletion until a reply comes.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/lists/TableView.h"
#include "rentout/RequirementRentRecodeModel.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class RequirementRentRecodeViewController : public BaseViewController,
                                            public platform::TableViewDataSource,
                                            public platform::TableViewDelegate {
public:
    using Record = std::shared_ptr<RequirementRentRecodeModel>;

    RequirementRentRecodeViewController();
    ~RequirementRentRecodeViewController() override;
    std::string className() const override { return "RequirementRentRecodeViewController"; }

    // Requests the list and appends its offers, in reply order.
    void loadData();
    // Deletes the offer of row `indexPath` at the service.
    void delDataIndexpath(platform::IndexPath indexPath);
    // Deletes `record` at the service; its row goes when the reply says it is deleted.
    void deleteRecord(const Record& record);
    // Passes the editing state on to the table.
    void setEditing(bool editing, bool animated);

    const std::vector<Record>& dataSource() const { return dataSource_; }
    platform::TableView* mainTableView() const { return mainTableView_.get(); }

    // Table answers.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    bool canEditRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    std::weak_ptr<RequirementRentRecodeViewController> weakSelf();
    void removeDeleted(std::int64_t recordId);

    std::shared_ptr<platform::TableView> mainTableView_;
    std::vector<Record> dataSource_;
};

}  // namespace muyou
