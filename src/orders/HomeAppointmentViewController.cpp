/*
 * Runs the booking form: a table of value and text rows, a row of tag buttons and a note row, with
 * the confirm button as its footer. Texts gather in saveDic_, first as defaults when the view
 * loads, then from the picker cards and from each field as its editing ends. Confirming ends
 * editing, takes the chosen tags from the tag cell, applies the booking rules and sends one
 * request at a time. The picker cards lie on the key window over a dimming view, and the table
 * scrolls to keep the edited field above the keyboard.
 */
#include "orders/HomeAppointmentViewController.h"

#include <algorithm>

#include <fmt/format.h>

#include "net/CommonRequestService.h"
#include "net/UserPersonalInfo.h"
#include "orders/BookingRules.h"
#include "orders/OrderRequests.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/TextLayout.h"
#include "rentout/RequirementRentCells.h"
#include "ui/base/ColorUtil.h"
#include "ui/forms/MVSaveButtonView.h"
#include "ui/overlays/JRToast.h"
#include "ui/pickers/PickerRules.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

// Set on the text fields so that textFieldDidEndEditing() can tell which value to store; the three
// must stay distinct.
constexpr int kPlaceTag = 200, kPhoneTag = 300, kFeeTag = 400;
constexpr double kBookingRowHeight = 48;
constexpr double kAskRowHeight = 188;

double formWidth() { return platform::Screen::main().points.width; }
double formHeight() { return platform::Screen::main().points.height; }
double line16() { return platform::textSize("", Font::system(16)).height; }

std::shared_ptr<View> bookingSeparator(double y, double x, double width) {
    auto line = View::make(Rect(x, y, width, 0.5));
    line->setBackgroundColor(hexColor("#d2d2d2"));
    return line;
}

}  // namespace

// --- The tag row ---

HomeSelectOrderLabelCell::HomeSelectOrderLabelCell() {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const double W = formWidth();
    auto title = View::make<platform::Label>(Rect(10, (kBookingRowHeight - line16()) / 2, W - 20, line16()));
    title->setFont(Font::system(16));
    title->setText("选择预约标签");
    contentView().addSubview(title);
    contentView().addSubview(bookingSeparator(47.5, 10, W - 20));
    // The separator that closes the row, along its bottom edge.
    bottomLine_ = bookingSeparator(rowHeight() - 0.5, 0, W);
    contentView().addSubview(bottomLine_);
}

double HomeSelectOrderLabelCell::rowHeight() {
    return tagRowHeight(formWidth(), platform::textSize("", Font::system(14)).height);
}

// Replaces the whole row: old buttons leave the view and earlier choices are forgotten, so
// selectArray_ cannot name a tag that is no longer shown.
void HomeSelectOrderLabelCell::setLabelArray(const std::vector<std::string>& names) {
    for (auto& button : selectBtnArr_) button->removeFromSuperview();
    selectBtnArr_.clear();
    selectArray_.clear();
    labelArray_ = names;
    // Three buttons share the width, with 20 points at each side and 10 between: at width 320 each
    // is about 86.7 wide, and the third ends at 300.
    const double W = formWidth(), d = (W - 60) / 3;
    const double top = 47.5 + 24 - line16() / 2;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto button = View::make<platform::Button>(Rect(20 + double(i) * (d + 10), top, d, d / 3));
        button->setTitle(names[i]);
        button->titleLabel().setFont(Font::system(16));
        button->setTitleColor(Color::rgb(100, 100, 100));
        button->setBackgroundImage(platform::Image::named("灰框"));
        button->setBackgroundImage(platform::Image::named("被选中"), platform::ControlStateSelected);
        button->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control& sender) {
            doBtnAction(static_cast<platform::Button&>(sender));
        }, this);
        contentView().addSubview(button);
        selectBtnArr_.push_back(button);
    }
}

// Choices are kept in the order of the taps, and a second tap takes the name out again. Tapping A,
// B, A leaves B; another tap on A gives B, A, which is the order bookingSkill() joins.
void HomeSelectOrderLabelCell::doBtnAction(platform::Button& button) {
    button.setSelected(!button.isSelected());
    const auto name = button.titleLabel().text();
    if (button.isSelected()) {
        selectArray_.push_back(name);
    } else if (const auto found = std::find(selectArray_.begin(), selectArray_.end(), name); found != selectArray_.end()) {
        selectArray_.erase(found);
    }
}

// --- The form ---

HomeAppointmentViewController::HomeAppointmentViewController() = default;

// The dimming view and the cards are subviews of the key window, not of this controller's view, so
// they would stay on screen after it is gone unless removed here.
HomeAppointmentViewController::~HomeAppointmentViewController() {
    if (menuView_) menuView_->removeFromSuperview();
    if (datePickerView_) datePickerView_->removeFromSuperview();
    if (pickerView_) pickerView_->removeFromSuperview();
}

// Null until buildRows() has made the note row; callers have to check.
platform::TextView* HomeAppointmentViewController::askView() const { return askRow_ ? askRow_->textView.get() : nullptr; }

void HomeAppointmentViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("下单预约");

    // The defaults go into saveDic_ before buildRows(), which reads the date, time and phone from
    // it for the rows' first texts.
    const auto moment = bookingMoment(platform::RunLoop::main().clock().now());
    saveDic_["reservationdate"] = dayTextsOf(moment).joined();
    saveDic_["reservationtime"] = clockTextOf(moment);
    const auto& session = *UserPersonalInfo::instance();
    // The cast to a whole number keeps a decimal point out of the phone text.
    if (session.phone) saveDic_["phone"] = std::to_string(static_cast<long long>(*session.phone));
    // Without a price "willing" stays absent, and doConfirmBtnAction() takes that as no fee given.
    if (!price_.empty()) saveDic_["willing"] = willingOfFee(price_);
    saveDic_["skill"] = kDefaultBookingSkill;

    tableView_ = View::make<platform::TableView>(Rect(0, 0, formWidth(), formHeight() - 64));
    tableView_->setBackgroundColor(Color::rgb(245, 245, 245));
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    // shared_from_this() needs the controller to be owned by a shared_ptr already, so this setup
    // cannot move into the constructor.
    auto self = std::dynamic_pointer_cast<HomeAppointmentViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    // The rows must exist before the table asks for cells, because cellForRow() makes none itself.
    buildRows();
    footer_ = View::make<MVSaveButtonView>(Rect(0, 0, formWidth(), 350));
    footer_->button->setTitle(std::string("确认预约"));
    // The controller holds the footer and the footer's button holds this closure; a strong pointer
    // here would make a cycle and keep the form alive for good.
    const std::weak_ptr<HomeAppointmentViewController> weakSelf = self;
    footer_->button->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control&) {
        if (auto form = weakSelf.lock()) form->doConfirmBtnAction();
    });
    tableView_->setTableFooterView(footer_);
    view()->addSubview(tableView_);

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(notificationOwner(), platform::KeyboardWillShowNotification,
                       [weakSelf](const platform::Notification& notification) {
                           if (auto form = weakSelf.lock()) form->keyboardWillShow(notification);
                       });
    center.addObserver(notificationOwner(), platform::KeyboardWillHideNotification,
                       [weakSelf](const platform::Notification&) {
                           if (auto form = weakSelf.lock()) form->keyboardWillHide();
                       });
}

// Makes each cell once and keeps it, so typed text stays in its field however the table scrolls.
// The order of the calls below is the row order of section 0: date, time, place, phone, fee.
// didSelectRow() and showCard() rely on date being 0 and time 1.
void HomeAppointmentViewController::buildRows() {
    const double W = formWidth();
    auto self = std::dynamic_pointer_cast<HomeAppointmentViewController>(shared_from_this());
    // `out` keeps a second handle on the value label, through which the picker callbacks later
    // change the shown text.
    const auto valueRow = [&](const std::string& title, const std::string& value, std::shared_ptr<platform::Label>& out) {
        auto row = std::make_shared<RequirementSkillPublishCell>(platform::TableViewCellStyle::Default,
                                                                 RequirementSkillPublishCell::reuseIdentifier);
        row->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        row->setAccessoryType(platform::TableViewCellAccessory::DisclosureIndicator);
        row->label->setText(title);
        row->firstLabel->setText(value);
        out = row->firstLabel;
        formRows_.push_back(row);
    };
    const auto fieldRow = [&](const std::string& title, int tag, const std::string& placeholder, const std::string& text,
                              std::shared_ptr<platform::TextField>& out) {
        auto row = std::make_shared<RequirementSkillPublishTextfieldCell>(platform::TableViewCellStyle::Default,
                                                                          RequirementSkillPublishTextfieldCell::reuseIdentifier);
        row->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        row->label->setText(title);
        out = row->textField;
        out->setTag(tag);
        out->setPlaceholder(placeholder);
        out->setText(text);
        out->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
        formRows_.push_back(row);
        return row;
    };
    valueRow("预约日期", saveDic_["reservationdate"].get<std::string>(), dateLabel_);
    valueRow("预约时间", saveDic_["reservationtime"].get<std::string>(), timeLabel_);
    fieldRow("预约地点", kPlaceTag, "请输入预约地点(选填)", "", placeField_);
    // Falls back to an empty field when the session had no phone.
    fieldRow("联系手机", kPhoneTag, "请填写预约手机", saveDic_.value("phone", ""), phoneField_);
    phoneField_->setTextColor(Color::rgb(126, 206, 244));
    phoneField_->setKeyboardType(platform::KeyboardType::NumberPad);
    // Showing the price here does not set typedFee_; that stays none until the fee field ends an
    // edit, which is how confirming tells a typed fee from the offer's price.
    auto fee = fieldRow("愿付费用", kFeeTag, "请填写整数金额(4999元以下)", price_, feeField_);
    feeField_->setKeyboardType(platform::KeyboardType::NumberPad);
    // The unit in 14 points, 10 points in from the right edge; the separator across the row.
    auto& unit = *fee->unitLabel;
    unit.setFont(Font::system(14));
    const auto unitSize = platform::textSize("元/小时", Font::system(14));
    unit.setFrame(Rect(W - 10 - unitSize.width, (kBookingRowHeight - unitSize.height) / 2, unitSize.width, unitSize.height));
    fee->contentView().addSubview(fee->unitLabel);
    fee->line->setFrame(Rect(0, 47.5, W, 0.5));

    tagCell_ = std::make_shared<HomeSelectOrderLabelCell>();
    // The tag names are read once, here, so selectLabelArray_ has to be filled before the view
    // loads; a later change would not reach the buttons.
    tagCell_->setLabelArray(selectLabelArray_);

    askRow_ = std::make_shared<RequirementSkillPublishTextviewCell>(platform::TableViewCellStyle::Default,
                                                                    RequirementSkillPublishTextviewCell::reuseIdentifier);
    askRow_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    askRow_->label->setText("预约说明");
    askRow_->textView->setPlaceholder("嗨,需要对方做什么呢!");
    askRow_->textView->setDelegate(std::weak_ptr<platform::TextViewDelegate>(self));
}

// The 5 must match the number of rows buildRows() adds to formRows_: with more, at() in
// cellForRow() throws; with fewer, the last rows are not shown.
int HomeAppointmentViewController::numberOfRows(platform::TableView&, int section) { return section == 0 ? 5 : 1; }

std::shared_ptr<platform::TableViewCell> HomeAppointmentViewController::cellForRow(platform::TableView&,
                                                                                 platform::IndexPath indexPath) {
    if (indexPath.section == 0) return formRows_.at(indexPath.row);
    if (indexPath.section == 1) return tagCell_;
    return askRow_;
}

double HomeAppointmentViewController::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section == 0) return kBookingRowHeight;
    if (indexPath.section == 1) return HomeSelectOrderLabelCell::rowHeight();
    return kAskRowHeight;
}

double HomeAppointmentViewController::heightForHeader(platform::TableView&, int) { return 10; }

platform::ViewRef HomeAppointmentViewController::viewForHeader(platform::TableView&, int) {
    auto gap = View::make(Rect(0, 0, formWidth(), 10));
    gap->setBackgroundColor(Color::rgb(245, 245, 245));
    return gap;
}

void HomeAppointmentViewController::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
    // The place, phone and fee rows are edited in their own text fields, so a tap on them opens no
    // card.
    if (indexPath.section == 0 && (indexPath.row == 0 || indexPath.row == 1)) showCard(indexPath.row);
}

// --- The cards ---

void HomeAppointmentViewController::showCard(int row) {
    // Puts the keyboard away and lets the field being edited store its text before a card covers
    // the form.
    view()->endEditing(true);
    // Remembered for the end of the fade below, which compares it with the row it was started for.
    selectedRow_ = row;
    const double W = formWidth(), H = formHeight();
    // Centred on the screen: at 320 by 568 the card is 220 wide and runs from y 150 to 418,
    // leaving 150 above and below.
    const Rect frame(50, H / 2 - 134, W - 100, 268);
    auto self = std::dynamic_pointer_cast<HomeAppointmentViewController>(shared_from_this());
    // Each card is made at its first opening and used again afterwards; dismissCards() takes it
    // off the window but does not destroy it.
    if (row == 0 && !datePickerView_) {
        datePickerView_ = View::make<YCJDatePickerView>(frame);
        datePickerView_->setDelegate(std::weak_ptr<YCJDatePickerViewDelegate>(self));
    }
    if (row == 1 && !pickerView_) {
        std::vector<std::string> hours, minutes;
        for (int i = 0; i < 24; ++i) hours.push_back(fmt::format("{:02}", i));
        for (int i = 0; i < 60; ++i) minutes.push_back(fmt::format("{:02}", i));
        // Columns of values alternate with one-entry columns for the units. The hours run from
        // "00" to "23" and the minutes from "00" to "59".
        pickerView_ = View::make<MVCustomPickerView>(frame, MVCustomPickerView::NameArray{hours, {"时"}, minutes, {"分"}});
        pickerView_->setDelegate(std::weak_ptr<MVCustomPickerViewDelegate>(self));
    }
    auto* window = platform::Application::shared().keyWindow();
    if (!window) return;
    if (!menuView_) {
        menuView_ = View::make(Rect(0, 0, W, H));
        menuView_->setBackgroundColor(Color::black());
        const std::weak_ptr<HomeAppointmentViewController> weakSelf = self;
        auto dismiss = std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto form = weakSelf.lock()) form->dismissCards();
        });
        menuView_->addGestureRecognizer(dismiss);
    }
    // The view is reused and was left at 0.7 by the last opening, so it is made clear again before
    // it fades in.
    menuView_->setAlpha(0);
    window->addSubview(menuView_);
    const std::weak_ptr<HomeAppointmentViewController> weakSelf = self;
    View::animate(0.3, [menu = menuView_] { menu->setAlpha(0.7); },
                  [weakSelf, row](bool) {
                      auto form = weakSelf.lock();
                      auto* keyWindow = platform::Application::shared().keyWindow();
                      // The form may have changed during the 0.3 seconds. If it is gone, if a tap
                      // has already taken the dimming view away, or if another row was chosen
                      // meanwhile, adding the card now would leave it on screen with nothing
                      // behind it or show the wrong one.
                      if (!form || !keyWindow || !form->menuView_->superview() || form->selectedRow_ != row) return;
                      if (row == 0) keyWindow->addSubview(form->datePickerView_);
                      else keyWindow->addSubview(form->pickerView_);
                  });
}

// Serves the cancel and confirm callbacks of both cards and a tap on the dimming view. It removes
// whatever exists, so it does not matter which card is up or whether its fade has finished.
void HomeAppointmentViewController::dismissCards() {
    if (menuView_) menuView_->removeFromSuperview();
    if (datePickerView_) datePickerView_->removeFromSuperview();
    if (pickerView_) pickerView_->removeFromSuperview();
}

void HomeAppointmentViewController::transformDatePickerCancelAction() { dismissCards(); }

void HomeAppointmentViewController::transformDatePickerConfirmAction(const std::string& date) {
    dismissCards();
    // The picker's text is stored and shown as it came; the stored text is the one sent, so the
    // label and the request agree.
    saveDic_["reservationdate"] = date;
    dateLabel_->setText(date);
}

void HomeAppointmentViewController::transformCancelAction() { dismissCards(); }

void HomeAppointmentViewController::transformConfirmAction(const std::string& text) {
    dismissCards();
    saveDic_["reservationtime"] = text;
    timeLabel_->setText(text);
}

// --- Text entry ---

void HomeAppointmentViewController::setEditingTapEnabled(bool on) {
    // tap_ doubles as the on/off state: a second "on" adds no second recognizer and a second "off"
    // does nothing.
    if (on && !tap_) {
        const std::weak_ptr<HomeAppointmentViewController> weakSelf =
            std::dynamic_pointer_cast<HomeAppointmentViewController>(shared_from_this());
        auto tap = std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto form = weakSelf.lock()) form->view()->endEditing(true);
        });
        // Lets the touch go on to the view under it, so a tap on a button or row during editing
        // still reaches it as well as ending the edit.
        tap->setCancelsTouchesInView(false);
        tap_ = tap;
        view()->addGestureRecognizer(tap_);
    } else if (!on && tap_) {
        view()->removeGestureRecognizer(tap_.get());
        tap_.reset();
    }
}

void HomeAppointmentViewController::textFieldDidBeginEditing(platform::TextField&) { setEditingTapEnabled(true); }

// A field's text enters saveDic_ here and not while typing, so code that reads the values has to
// end editing first. Once edited, a field has an entry even if it was left empty, and an empty
// place is then sent as an empty text.
void HomeAppointmentViewController::textFieldDidEndEditing(platform::TextField& field) {
    setEditingTapEnabled(false);
    const auto text = field.text();
    switch (field.tag()) {
        case kPlaceTag: saveDic_["reservation"] = text; break;
        case kPhoneTag: saveDic_["phone"] = text; break;
        case kFeeTag:
            // The raw text is kept beside the converted one because willingOfFee() turns an
            // excessive fee into "0": after typing 6000, "willing" holds "0", and typedFee_ alone
            // still shows bookingCheck() that the limit was passed.
            typedFee_ = text;
            saveDic_["willing"] = willingOfFee(text);
            break;
        default: break;
    }
}

bool HomeAppointmentViewController::shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange,
                                                                  const std::string&) {
    // Looks at the text the field holds now, not at the replacement, and the change is accepted in
    // either case. The toast is a hint; the refusal comes from bookingCheck() when the booking is
    // confirmed.
    if (field.tag() == kFeeTag && wholeYuan(field.text()) > kMaxBookingFeeYuan) {
        JRToast::showWithText("费用不能超过4999元", 1.0);
    }
    return true;
}

void HomeAppointmentViewController::textViewDidBeginEditing(platform::TextView&) { setEditingTapEnabled(true); }

void HomeAppointmentViewController::textViewDidEndEditing(platform::TextView& textView) {
    setEditingTapEnabled(false);
    // Until the note has been edited there is no "ask" entry, and the request goes out without
    // that field.
    saveDic_["ask"] = textView.text();
}

// --- The keyboard ---

void HomeAppointmentViewController::keyboardWillShow(const platform::Notification& notification) {
    // Keeps the scroll position for keyboardWillHide() to restore, so it must be read before the
    // scrolling below.
    lastPoint_ = tableView_->contentOffset();
    platform::View* focused = nullptr;
    for (auto* candidate : std::initializer_list<platform::View*>{placeField_.get(), phoneField_.get(), feeField_.get(),
                                                                  askView()}) {
        if (candidate && candidate->isFirstResponder()) focused = candidate;
    }
    const double keyboardHeight = platform::keyboardFrame(notification.userInfo, platform::KeyboardFrameEndUserInfoKey).height();
    // While the keyboard is up the whole form, "确认预约" included, can still be scrolled into view.
    auto inset = tableView_->contentInset();
    inset.bottom = keyboardHeight;
    tableView_->setContentInset(inset);
    // With none of the four inputs focused the table gets the extra inset but is not scrolled.
    if (!focused) return;
    // The bottom edge of the field plus 10 points of air, in the table's coordinates; taking off
    // the scroll offset next gives its place in the visible part.
    const double below = focused->convertRectTo(focused->bounds(), tableView_.get()).maxY() + 10;
    const double pointY = below - tableView_->contentOffset().y;  // in the table's frame
    // The room between that edge and the bottom of the table; the keyboard covers the field when
    // it is taller than this.
    const double gap = tableView_->frame().height() - pointY;
    const bool isTextView = focused == askView();
    const double screenH = formHeight();
    if (!isTextView && keyboardHeight > gap) {
        // Scrolls by just the covered part. With a screen of 568, a table 504 high, a keyboard of
        // 216, no offset and pointY 400, the gap is 104 and y becomes 400 + 216 - 504 = 112, which
        // puts the edge at 288, the top of the keyboard.
        const double y = lastPoint_.y + pointY + keyboardHeight - (screenH - 64);
        tableView_->setContentOffset(platform::Point{0, std::max(0.0, y)}, true);
    } else if (isTextView && gap < keyboardHeight + 110) {
        // The note view is lifted 110 points further, and its condition asks for the same 110, so
        // it scrolls whenever that much room is lacking. With the numbers above y would be 222.
        const double y = lastPoint_.y + pointY + keyboardHeight - (screenH - 64) + 110;
        tableView_->setContentOffset(platform::Point{0, std::max(0.0, y)}, true);
    }
}

void HomeAppointmentViewController::keyboardWillHide() {
    auto inset = tableView_->contentInset();
    inset.bottom = 0;
    tableView_->setContentInset(inset);
    tableView_->setContentOffset(lastPoint_, true);
}

// --- Confirming ---

void HomeAppointmentViewController::doConfirmBtnAction() {
    view()->endEditing(true);  // the field being edited stores its text first
    // One request at a time: further presses are ignored until the reply clears booking_.
    if (booking_) return;
    // Gives a stored value if it is present and a text, else none, so a field that was never
    // filled reaches the checks and the request as none.
    const auto text = [this](const char* key) -> std::optional<std::string> {
        if (!saveDic_.contains(key) || !saveDic_[key].is_string()) return std::nullopt;
        return saveDic_[key].get<std::string>();
    };
    saveDic_["token"] = CommonRequestService::sessionToken();
    saveDic_["lenId"] = _id_;
    saveDic_["jid"] = userId_;
    // Replaces the default stored at load; with no tag chosen bookingSkill() gives the same
    // default again.
    saveDic_["skill"] = bookingSkill(tagCell_->selectArray());

    // The fee as typed, or the offer's price while the fee field is untouched.
    std::optional<std::string> fee = typedFee_;
    // "willing" serves here as the sign that a price was set at load. A fee field that was emptied
    // by hand leaves typedFee_ as an empty text, not none, so the price does not come back and the
    // check asks for a fee.
    if (!fee && text("willing")) fee = price_;
    // A failed check returns before booking_ is set, so the user can correct the value and press
    // again.
    if (const auto failed = bookingCheck({.phone = text("phone"), .fee = fee})) {
        JRToast::showWithText(*failed, 0.5);
        return;
    }
    // Converted again from the fee that was just checked, so what is sent matches it: "300" goes
    // out as "30000".
    saveDic_["willing"] = willingOfFee(*fee);

    // The dereference of "skill" relies on the assignment above having stored a text; the other
    // values may be missing and fall back to an empty text or stay none.
    const auto fields = insertOrderFields({.token = text("token").value_or(""),
                                           .lenId = _id_,
                                           .jid = userId_,
                                           .skill = *text("skill"),
                                           .reservationdate = text("reservationdate").value_or(""),
                                           .reservationtime = text("reservationtime").value_or(""),
                                           .reservation = text("reservation"),
                                           .phone = text("phone"),
                                           .willing = text("willing"),
                                           .ask = text("ask")});
    platform::Json params = platform::Json::object();
    for (const auto& [name, value] : fields) {
        if (name != "token") params[name] = value;  // the service sends the session's token first
    }
    booking_ = true;
    // The form may be closed before the reply comes; holding it weakly, the callback then shows no
    // message and leaves the navigation alone.
    const std::weak_ptr<HomeAppointmentViewController> weakSelf =
        std::dynamic_pointer_cast<HomeAppointmentViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        params, kInsertOrderPath, [weakSelf](const std::optional<platform::Json>&, const StatusManager& status) {
            auto form = weakSelf.lock();
            if (!form) return;
            // Cleared before the status is looked at, so a failed booking can be tried again.
            form->booking_ = false;
            if (status.networkStatus != 0) {
                JRToast::showWithText(status.errDesc.value_or("预约失败"), 0.5);
                return;
            }
            platform::StatusHUD::showSuccess("预约成功", 1.0);
            if (auto* navigation = form->navigationController()) navigation->popToRootViewController(true);
        });
}

}  // namespace muyou
