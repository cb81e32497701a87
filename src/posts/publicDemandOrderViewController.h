#pragma once
// "发布需求订单": the signed-in user answers one skill post (`skillsModel`, set before the screen
// loads) with a demand order. Section 0 shows the post's content, price, sex and age and the
// three choices: a date on one of the post's weekdays (the date card), a time span (two wheels of
// half hours joined by "~") and an address (the map place picker); section 1 takes a phone and an
// optional WeChat account; section 2 the text. "发布" checks the choices in the rows' order
// (DemandOrderRules.h) and sends them to "applyRequire.do"; success pops the screen. While a
// request runs further taps on "发布" are ignored.
//
// No control of the app opens it: a presenter sets `skillsModel` and pushes it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/screens/ViewController.h"
#include "ui/pickers/MVCustomPickerView.h"
#include "ui/pickers/YCJDatePickerView.h"

namespace platform {
class Button;
}  // namespace platform

namespace muyou {

class SkillsDetailsModel;

// Section 0: a title, the value and the disclosure arrow (shown on the three rows that open
// something).
class publicDemandTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "publicDemandTableViewCell";
    publicDemandTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "publicDemandTableViewCell"; }

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> contentLabel;
    std::shared_ptr<platform::ImageView> arrowImgView;
};

// Section 1: a title and a field.
class publicDemandSecondTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "publicDemandSecondTableViewCell";
    publicDemandSecondTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "publicDemandSecondTableViewCell"; }

    std::shared_ptr<platform::Label> cellTitleLLabel;
    std::shared_ptr<platform::TextField> contentTextField;
};

// Section 2: the text, with the placeholder "请输入具体内容".
class publicDemandThirdTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "publicDemandThirdTableViewCell";
    publicDemandThirdTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "publicDemandThirdTableViewCell"; }

    std::shared_ptr<platform::PlaceholderTextView> contentTextView;
};

class publicDemandOrderViewController : public platform::ViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public platform::TextFieldDelegate,
                                        public platform::TextViewDelegate,
                                        public MVCustomPickerViewDelegate,
                                        public YCJDatePickerViewDelegate {
public:
    publicDemandOrderViewController();
    ~publicDemandOrderViewController() override;
    std::string className() const override { return "publicDemandOrderViewController"; }

    // The skill post answered.
    std::shared_ptr<SkillsDetailsModel> skillsModel;

    // Made at the first call.
    platform::TableView& orderTableView();
    std::shared_ptr<platform::View> backCover;  // the dimming behind an open card
    std::weak_ptr<platform::Window> window;     // the key window at the last row tap
    std::shared_ptr<MVCustomPickerView> pickerView;
    std::shared_ptr<YCJDatePickerView> datePickerView;

    const std::vector<std::string> s1titleArray = {"需求内容", "定   价", "性  别", "年  龄",
                                                   "档期日期", "时间段", "地  址"};
    std::vector<std::string> s1ContentArray;  // the values of section 0 as they stand
    const std::vector<std::string> s2titleArray = {"手  机", "微  信"};
    const std::vector<std::string> s2ContentArray = {"请填入手机号", "请填入微信号"};
    int tableViewRowIndex = 0;
    bool canPublish = false;
    std::optional<std::string> datetime;  // the accepted date, "yyyy-MM-dd"
    int aaa = 0;                          // 1 while the table is raised for the keyboard

    // "发布".
    void publishDemand();
    // Runs the checks; the first failure's message, or none.
    std::optional<std::string> isCanPublish();
    // Closes the open card.
    void doTapAction();
    // Whether a publish request is running.
    bool isPublishing() const { return publishing_; }

    // The table.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // The cards.
    void transformCancelAction() override;
    void transformConfirmAction(const std::string& text) override;
    void transformDatePickerCancelAction() override;
    void transformDatePickerConfirmAction(const std::string& date) override;

    // The fields and the text view.
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    void textViewDidEndEditing(platform::TextView& view) override;

protected:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

private:
    void showMenuView(const std::shared_ptr<platform::View>& card);
    void setRowValue(int row, std::string value);
    void keyboardWillShow(double height, double duration);
    void keyboardWillHide();
    void toast(const std::string& text, double seconds);

    std::shared_ptr<platform::TableView> orderTableView_;
    std::string phone_, wechat_, ask_;
    bool publishing_ = false;
    bool askShown_ = false;  // the text view has shown the post's text once
};

}  // namespace muyou
