#pragma once
// "下单预约": the form with which a signed-in user books another user's rent-out offer. The user
// page hands it the booked user (userId), the offer (_id), its price in whole yuan and its tag
// names; the form starts with the date and time 30 minutes ahead, the session's phone and the
// price, and "确认预约" checks the phone and the fee (orders/BookingRules.h) before it sends
// "order/insertOrder". Success shows "预约成功" and returns to the root of the stack; a failure
// shows the service's words and keeps everything entered. A press while a booking is under way
// does nothing.
//
// The date and time rows open the date and time cards over a dimmed layer; the place, phone
// and fee are text fields (the phone and fee on the number pad), the description a text view.
// While the fee typed is above 4999 yuan every keystroke shows "费用不能超过4999元" (it is still
// taken). The form moves up out of the keyboard's way and back.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/base/BaseViewController.h"
#include "ui/pickers/MVCustomPickerView.h"
#include "ui/pickers/YCJDatePickerView.h"

namespace platform {
class Button;
class GestureRecognizer;
class Label;
class PlaceholderTextView;
struct Notification;
}  // namespace platform

namespace muyou {

class MVSaveButtonView;
class RequirementSkillPublishTextviewCell;

// The tag row: one toggle button per offered tag, in one row; the names chosen, in the order
// they were chosen.
class HomeSelectOrderLabelCell : public platform::TableViewCell {
public:
    HomeSelectOrderLabelCell();
    std::string className() const override { return "HomeSelectOrderLabelCell"; }

    void setLabelArray(const std::vector<std::string>& names);
    const std::vector<std::string>& labelArray() const { return labelArray_; }
    const std::vector<std::string>& selectArray() const { return selectArray_; }
    const std::vector<std::shared_ptr<platform::Button>>& selectBtnArr() const { return selectBtnArr_; }
    void doBtnAction(platform::Button& button);
    // The separator that closes the row, along its bottom edge.
    platform::View& bottomLine() const { return *bottomLine_; }
    // The row's height: 96 + (screen width - 60) / 9, less one line of the 14-point font.
    static double rowHeight();

private:
    std::vector<std::string> labelArray_, selectArray_;
    std::vector<std::shared_ptr<platform::Button>> selectBtnArr_;
    std::shared_ptr<platform::View> bottomLine_;
};

class HomeAppointmentViewController : public BaseViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public platform::TextFieldDelegate,
                                      public platform::TextViewDelegate,
                                      public YCJDatePickerViewDelegate,
                                      public MVCustomPickerViewDelegate {
public:
    HomeAppointmentViewController();
    ~HomeAppointmentViewController() override;
    std::string className() const override { return "HomeAppointmentViewController"; }

    // What the person's page hands over before the push: the booked user ("jid"), the offer
    // ("lenId"), the offer's tag names, its tag ids (kept) and its price in whole yuan (empty:
    // none, and the fee starts empty).
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }
    void set_id(std::string id) { _id_ = std::move(id); }
    const std::string& _id() const { return _id_; }
    void setSelectLabelArray(std::vector<std::string> tags) { selectLabelArray_ = std::move(tags); }
    const std::vector<std::string>& selectLabelArray() const { return selectLabelArray_; }
    void setRentalrange(std::string rentalrange) { rentalrange_ = std::move(rentalrange); }
    const std::string& rentalrange() const { return rentalrange_; }
    void setPrice(std::string price) { price_ = std::move(price); }
    const std::string& price() const { return price_; }

    // The values to send, by the request's names; a key is present once it has a value.
    const platform::Json& saveDic() const { return saveDic_; }
    platform::TextField* placeField() const { return placeField_.get(); }
    platform::TextField* phoneField() const { return phoneField_.get(); }
    platform::TextField* feeField() const { return feeField_.get(); }
    platform::TextView* askView() const;
    HomeSelectOrderLabelCell* tagCell() const { return tagCell_.get(); }
    platform::TableView* tableView() const { return tableView_.get(); }
    // "确认预约".
    void doConfirmBtnAction();

    // Table.
    int numberOfSections(platform::TableView&) override { return 3; }
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // Text entry.
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;
    void textViewDidBeginEditing(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;

    // The cards.
    void transformDatePickerCancelAction() override;
    void transformDatePickerConfirmAction(const std::string& date) override;
    void transformCancelAction() override;
    void transformConfirmAction(const std::string& text) override;

protected:
    void viewDidLoad() override;

private:
    void buildRows();
    void showCard(int row);
    void dismissCards();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide();
    void setEditingTapEnabled(bool on);

    std::string userId_, _id_, rentalrange_, price_;
    std::vector<std::string> selectLabelArray_;
    platform::Json saveDic_ = platform::Json::object();
    std::shared_ptr<platform::TableView> tableView_;
    std::vector<std::shared_ptr<platform::TableViewCell>> formRows_;  // section 0
    std::shared_ptr<platform::Label> dateLabel_, timeLabel_;
    std::shared_ptr<platform::TextField> placeField_, phoneField_, feeField_;
    std::shared_ptr<RequirementSkillPublishTextviewCell> askRow_;
    std::shared_ptr<HomeSelectOrderLabelCell> tagCell_;
    std::shared_ptr<MVSaveButtonView> footer_;
    std::shared_ptr<YCJDatePickerView> datePickerView_;
    std::shared_ptr<MVCustomPickerView> pickerView_;
    std::shared_ptr<platform::View> menuView_;
    std::shared_ptr<platform::GestureRecognizer> tap_;
    int selectedRow_ = -1;
    platform::Point lastPoint_;
    bool booking_ = false;  // a booking is under way
    std::optional<std::string> typedFee_;  // the fee as last typed, in whole yuan
};

}  // namespace muyou
