#pragma once
// "详情": one published rent-out offer, read only: its personal image, then its tags (as the
// records row showed them), price, daily window, phone, WeChat ("未填" when the record has none)
// and description ("未填" likewise), with a delete button under them.
//
// The button asks "您确认要删除这条记录吗"; "取消" keeps everything, "确定" pops the detail first
// and then runs `delegateBlock`, which the records screen gives to delete the offer. The screen
// itself sends nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/lists/TableView.h"
#include "platform/views/overlays/AlertView.h"
#include "rentout/RequirementRentRecodeModel.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class MVSaveButtonView;

class RequirementRentDetailController : public BaseViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public platform::AlertViewDelegate {
public:
    RequirementRentDetailController();
    ~RequirementRentDetailController() override;
    std::string className() const override { return "RequirementRentDetailController"; }

    // Set by the presenter before the push.
    std::shared_ptr<RequirementRentRecodeModel> model;
    std::optional<std::string> rentalrangeStr;  // the tag text of the records row
    std::function<void()> delegateBlock;        // what "确定" runs, after the pop

    // The six titles and their values, made when the view loads.
    const std::vector<std::string>& labelArray() const { return labelArray_; }
    const std::vector<std::string>& placeholderArray() const { return placeholderArray_; }
    platform::TableView* mainTableView() const { return mainTableView_.get(); }

    // The delete button: the confirmation.
    void delBtnAction();

    // Table answers.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;

    // The confirmation's answer.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

protected:
    void viewDidLoad() override;

private:
    void setDataArray();
    void creatTableView();

    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<MVSaveButtonView> footer_;
    std::vector<std::string> labelArray_, placeholderArray_;
};

}  // namespace muyou
