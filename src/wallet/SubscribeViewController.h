#pragma once
// "联系见面": the signed-in user asks another user (userId) for a meeting: a date, a time, a
// place, a contact phone and what it is for, sent as one request ("queryPlaceInsert.do"). The
// checks run in the order of the rows; on success the screen says "预约请求已经发送" and closes.
// No control of the app opens it yet: a presenter sets userId and pushes it.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"
#include "ui/pickers/DatePickerKeyBoard.h"

namespace muyou {

// A row of the form: its title and either a plain field or a date-picker field.
class HomeSubscribeCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "HomeSubscribeCell";
    HomeSubscribeCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "HomeSubscribeCell"; }

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::TextField> textField;
    std::shared_ptr<DatePickerKeyBoard> datePickerTextField;
};

// The requirement: the title "我的需求" over a text view with its placeholder.
class HomeSubscribeRequireCell : public platform::TableViewCell, public platform::TextViewDelegate {
public:
    static constexpr const char* reuseIdentifier = "HomeSubscribeRequireCell";
    static double heightForSubscribeRequireCell() { return 130; }
    HomeSubscribeRequireCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "HomeSubscribeRequireCell"; }

    std::shared_ptr<platform::Label> label, placeholderLabel;
    std::shared_ptr<platform::TextView> textView;

    // The placeholder shows while the text is empty.
    void childDidChange(platform::TextView& view);
    bool shouldChangeTextInRange(platform::TextView& view, platform::TextRange range, const std::string& text) override;
};

class SubscribeViewController : public BaseViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public platform::TextFieldDelegate,
                                public platform::TextViewDelegate {
public:
    std::string className() const override { return "SubscribeViewController"; }

    std::string userId;  // the invited user, sent as "yid"
    std::shared_ptr<platform::TableView> tableView;
    const std::vector<std::string> array = {"预约日期", "预约时间", "预约地点", "联系手机"};
    const std::vector<std::string> textHolederArray = {"请输入预约日期", "请输入预约时间", "请输入预约地点",
                                                       "请输入联系手机"};
    std::vector<std::string> valueArray = std::vector<std::string>(5);  // date, time, place, phone
    platform::Point point;

    // "确定发送": ends editing first, so the field in hand counts, then checks and sends.
    void confirmButtonAction();
    // The requirement's text view, once its row is made.
    platform::TextView* requirementView() const;

    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textViewDidBeginEditing(platform::TextView& view) override;
    void textViewDidChange(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;

protected:
    void viewDidLoad() override;

private:
    std::weak_ptr<HomeSubscribeRequireCell> requireCell_;
};

}  // namespace muyou
