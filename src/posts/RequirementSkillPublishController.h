#pragma once
// The post form: one skill post ("技能详情", what I offer: weekdays, a half-hour span, a price,
// a place) or one demand post ("需求详情", what I want: for whom, on which date, in which span,
// at which price, where), sent as one form post to "updateRentInfo2.do". The opener sets
// `isPublish` (YES skill, NO demand) and `isShowBack` before the view loads, then pushes it.
//
// Rows (section 0, then the phone and WeChat in section 1 and the free text in section 2):
//   skill   0 tags, 1 price, 2 address, 3 sex (from the session), 4 age (from the session),
//           5 weekdays (SkillWeekPickView), 6 time span (two half-hour wheels)
//   demand  0 tags, 1 price, 2 address, 3 sex (list), 4 age band (one wheel), 5 date (date card),
//           6 weekday of the date, 7 time span, 8 days of validity
// Each row's value text lives in `placeholder`, so a rebuilt row shows the current value; the
// post being composed lives in `saveDataDic`, keyed by the request's field names, and goes out
// as it stands. The checks of "保存" are presence checks in a fixed order per kind (postRules).
//
// A row's card (weekdays, wheels, sex list, date card) shows over a dimming layer on the key
// window; a tap on the layer, a cancel or a confirm closes it. While a post is on its way, further
// taps on "保存" are ignored until the reply. Success shows "发布成功,请等待审核", then pops
// (`isShowBack`) or selects the first tab.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"
#include "ui/pickers/MVCustomPickerView.h"
#include "ui/pickers/YCJDatePickerView.h"
#include "ui/pickers/YCJPickerView.h"
#include "posts/MVTimequantumView.h"
#include "posts/SkillWeekPickView.h"

namespace muyou {

class CardPresenter;
class FilterSelectFootView;

class RequirementSkillPublishController : public BaseViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate,
                                          public platform::TextFieldDelegate,
                                          public platform::TextViewDelegate,
                                          public MVCustomPickerViewDelegate,
                                          public YCJPickerViewDelegate,
                                          public YCJDatePickerViewDelegate,
                                          public MVTimequantumViewDelegate,
                                          public SkillWeekPickViewDelegate {
public:
    RequirementSkillPublishController();
    ~RequirementSkillPublishController() override;
    std::string className() const override { return "RequirementSkillPublishController"; }

    bool isPublish = false;   // YES a skill post, NO a demand post
    bool isShowBack = false;  // NO: no back item, success selects tab 0; YES: success pops

    std::shared_ptr<platform::TableView> mainTableView;
    std::vector<std::vector<std::string>> dataArray;    // row titles by section
    std::vector<std::vector<std::string>> placeholder;  // row values (placeholder until chosen)
    platform::Json saveDataDic = platform::Json::object();
    std::vector<std::string> phoAndWechartArr;  // the phone and WeChat shown

    std::shared_ptr<YCJPickerView> chooseView;
    std::shared_ptr<MVCustomPickerView> pickerView;
    std::shared_ptr<YCJDatePickerView> datePickerView;
    std::shared_ptr<MVTimequantumView> timequantumView;  // never created here
    std::shared_ptr<SkillWeekPickView> skillWeekPickView;
    int tableViewRowIndex = 0;

    // True between sending a post and its reply.
    bool isPosting() const { return posting_; }
    // The open card, if any.
    platform::ViewRef openCard() const;

    void saveBtnAction();
    void postInfo();
    void doTapAction();  // closes the open card

    // The blocks of the tag chooser and the map picker.
    void tagChosen(const std::optional<std::string>& text, const std::string& obtype);
    void addressChosen(const std::string& address);

    // Card results.
    void transformWeekPickBtnConfirm(const std::vector<std::string>& days) override;
    void transformWeekPickBtnCancel() override;
    void transformConfirmAction(const std::string& text) override;
    void transformCancelAction() override;
    void transformAction(const std::string& text) override;
    void transformDatePickerConfirmAction(const std::string& date) override;
    void transformDatePickerCancelAction() override;
    void confirmAction(const std::string& text) override;
    void cancelAction() override;

    // The table.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForFooter(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // Typing.
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textViewDidBeginEditing(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;

protected:
    void viewDidLoad() override;

private:
    void setRowValue(int row, const std::string& text);
    // The tap that ends editing, on the screen's view while a field or the text view is edited.
    void beganEditing();
    void endedEditing();
    void showCard(platform::ViewRef card);
    void toast(const std::string& text, double seconds);
    void keyboardWillShow(const platform::Notification& notification);

    std::shared_ptr<CardPresenter> presenter_;
    std::shared_ptr<platform::TapGestureRecognizer> tap_;
    std::weak_ptr<platform::TextField> editingField_;
    bool posting_ = false;
};

}  // namespace muyou
