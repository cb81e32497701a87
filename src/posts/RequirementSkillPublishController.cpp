/*
 * Builds the post form's table, gathers its answers and sends them as one request. Texts on show
 * live in `placeholder` and `phoAndWechartArr`, the values to send in `saveDataDic`, so handlers
 * that take an answer for both must update both. A tap on a row opens a card or pushes a screen,
 * whose callback stores the answer and reloads the row, while typed text is stored when editing
 * ends. Building a cell can also write session or saved defaults into `saveDataDic`. `postInfo`
 * ends editing, checks the dictionary and sends it, with `posting_` blocking a second send until
 * the reply.
 */
#include "posts/RequirementSkillPublishController.h"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "account/NewChangePasswordViewController1.h"
#include "home/FilterSelectView.h"
#include "net/CommonRequestService.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/TabBarController.h"
#include "rentout/RentoutRules.h"
#include "rentout/RequirementRentCells.h"
#include "rentout/RequirementSkillController.h"
#include "ui/base/EndEditingTap.h"
#include "ui/overlays/CardPresenter.h"
#include "ui/overlays/ProgressHUDAdd.h"
#include "posts/PostDates.h"
#include "posts/PostFormRules.h"
#include "posts/RequirementMapViewController.h"

namespace muyou {

using namespace platform;

namespace {

// The text fields must carry these tags: `textFieldDidEndEditing` picks the key to store under by
// tag and drops the text of a field with another one.
constexpr int kPriceTag = 100;
constexpr int kPhoneTag = 1000;
constexpr int kWeChatTag = 1100;
// Only rows that have the same index in both kinds of post get a name; the later rows differ by
// kind and are tested together with `isPublish`.
constexpr int kPostTagsRow = 0, kPostPriceRow = 1, kPostAddressRow = 2;
constexpr double kPostCheckToastSeconds = 1.0;
constexpr double kToastSeconds = 0.5;
constexpr double kPostSuccessSeconds = 0.5;
constexpr double kScrollSeconds = 0.25;

Size postScreen() { return Screen::main().bounds().size; }

// The rows of each kind (titles of sections 0, 1 and 2, then the first value of each row).
struct FormRows {
    // The two are parallel: `cellForRow` reads both with the same section and row, so each title
    // needs a value at the same position.
    std::vector<std::vector<std::string>> titles, values;
};

// The order is fixed by the row numbers in `cellForRow`, `didSelectRow` and the card handlers.
// Inserting a row here shifts the ones below it, and those numbers must move too.
FormRows skillRows() {
    return {{{"技能内容", "均价", "地址", "性别", "年龄", "技能日期", "时间段"}, {"手机", "微信"}, {""}},
            {{"请选择技能", "请输入价格(如60元/小时)", "请输入地址", "请前往个人中心设置性别", "请前往个人中心设置年龄",
              "请输入技能日期", "请输入时间段"},
             {"请输入手机,同意订单后方可显示", "请输入微信,同意订单后方可显示"},
             {"说说您能为对方做的内容吧!"}}};
}

// Two rows more than the skill form, so the time span sits at row 7 here and at row 6 there. The
// weekday (6) and the validity (8) are filled in by the date handler.
FormRows demandRows() {
    return {{{"需求内容", "均价", "地址", "性别", "年龄", "需求日期", "档期", "时间段", "有效期"}, {"手机", "微信"}, {""}},
            {{"请选择需求", "请输入价格(如60元/小时)", "请输入地址", "请输入性别", "请输入年龄", "请输入日期", "请输入档期",
              "请输入时间段", "7天"},
             {"请输入手机,同意订单后方可显示", "请输入微信,同意订单后方可显示"},
             {"这里输入具体要对方做的内容吧!"}}};
}

}  // namespace

RequirementSkillPublishController::RequirementSkillPublishController() = default;

RequirementSkillPublishController::~RequirementSkillPublishController() {
    // `presenter_` is created in `viewDidLoad`, so it is still null if the view never loaded. The
    // card is not part of this screen's own view and has to be taken down explicitly.
    if (presenter_) presenter_->dismiss(false);
    // The observer was registered under the raw `this` pointer, so the entry must go before the
    // address becomes invalid.
    NotificationCenter::defaultCenter().removeObserver(this);
}

ViewRef RequirementSkillPublishController::openCard() const {
    return presenter_ && presenter_->isPresented() ? presenter_->card() : nullptr;
}

void RequirementSkillPublishController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto session = UserPersonalInfo::instance();
    const bool hasPhone = session->phone.has_value();
    // Keeps exactly two entries, with an empty string for a missing one, because `cellForRow` and
    // `textFieldDidEndEditing` index it by 0 and 1 without a size check.
    phoAndWechartArr = {hasPhone ? sessionPhoneText() : "", session->wechartAccount.value_or("")};
    // Contacts enter the request only when the session has them; otherwise the key stays absent
    // until the user has edited the field.
    if (hasPhone) saveDataDic["phone"] = sessionPhoneText();
    if (session->wechartAccount) saveDataDic["wechat"] = *session->wechartAccount;

    setTitleLabelString(isPublish ? "技能详情" : "需求详情");
    // The kind is read here to pick the rows and again in each row handler, so changing
    // `isPublish` after this point would make the row numbers disagree with the table.
    const FormRows rows = isPublish ? skillRows() : demandRows();
    dataArray = rows.titles;
    placeholder = rows.values;
    if (!isShowBack) navigationItem().setLeftBarButtonItem(BarButtonItem::withTitle(""));

    if (const auto token = CommonRequestService::sessionToken(); !token.empty()) saveDataDic["token"] = token;
    saveDataDic["struts"] = isPublish ? 1 : 0;

    // The notification block and the delegates get weak references, so none of them keeps the
    // screen alive after it is popped.
    std::weak_ptr<RequirementSkillPublishController> weak =
        std::static_pointer_cast<RequirementSkillPublishController>(shared_from_this());
    presenter_ = CardPresenter::create(true);
    const Size screen = postScreen();
    mainTableView = View::make<TableView>(Rect(0, 0, screen.width, screen.height - 64), TableViewStyle::Plain);
    mainTableView->setBackgroundColor(Color::rgb(245, 245, 245));
    mainTableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    // Each identifier that `cellForRow` dequeues has to be registered first, with the class it
    // casts the cell to.
    mainTableView->registerClass<RequirementSkillPublishCell>(RequirementSkillPublishCell::reuseIdentifier);
    mainTableView->registerClass<RequirementSkillPublishTextfieldCell>(RequirementSkillPublishTextfieldCell::reuseIdentifier);
    mainTableView->registerClass<RequirementSkillPublishTextviewCell>(RequirementSkillPublishTextviewCell::reuseIdentifier);
    auto self = weak.lock();
    mainTableView->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    auto footer = View::make<FilterSelectFootView>(Rect(0, 0, screen.width, 200));
    footer->confirmBtn().setTitle("保存");
    footer->confirmBtn().addTarget(weak_from_this(), &RequirementSkillPublishController::saveBtnAction,
                                   ControlEventTouchUpInside);
    mainTableView->setTableFooterView(footer);
    view()->addSubview(mainTableView);

    Keyboard::install();
    NotificationCenter::defaultCenter().addObserver(this, KeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto me = weak.lock()) me->keyboardWillShow(n);
    });
}

// --- The table ---

int RequirementSkillPublishController::numberOfSections(TableView&) { return int(dataArray.size()); }

// A negative section is rejected before the cast, which would turn it into a huge index. A skill
// post gives 7, 2 and 1 rows, a demand post 9, 2 and 1.
int RequirementSkillPublishController::numberOfRows(TableView&, int section) {
    if (section < 0 || std::size_t(section) >= dataArray.size()) return 0;
    return int(dataArray[std::size_t(section)].size());
}

// Picks one of three cell types by position and refills it completely, since a dequeued cell may
// still show another row. For choice rows it first replaces the prompt with a session or saved
// default and stores that default for the request.
std::shared_ptr<TableViewCell> RequirementSkillPublishController::cellForRow(TableView& tableView, IndexPath indexPath) {
    const auto section = std::size_t(indexPath.section), row = std::size_t(indexPath.row);
    auto self = std::static_pointer_cast<RequirementSkillPublishController>(shared_from_this());
    std::shared_ptr<TableViewCell> cell;
    // The price is the one typed row of section 0; the contact rows of section 1 use the same cell
    // type.
    if ((section == 0 && indexPath.row == kPostPriceRow) || section == 1) {
        auto field = std::static_pointer_cast<RequirementSkillPublishTextfieldCell>(
            tableView.dequeueReusableCell(RequirementSkillPublishTextfieldCell::reuseIdentifier, indexPath));
        using Field = RequirementSkillPublishTextfieldCell::Field;
        if (section == 0) {
            // The typed price is kept only in `saveDataDic`; `placeholder` goes on holding the
            // prompt. `get<std::string>()` relies on `textFieldDidEndEditing` storing the price as
            // text.
            field->fill(Field::Price, dataArray[section][row], placeholder[section][row],
                        saveDataDic.contains("price") ? saveDataDic["price"].get<std::string>() : "",
                        std::weak_ptr<TextFieldDelegate>(self), indexPath);
        } else {
            field->fill(indexPath.row == 0 ? Field::Phone : Field::WeChat, dataArray[section][row],
                        placeholder[section][row], phoAndWechartArr.at(row), std::weak_ptr<TextFieldDelegate>(self),
                        indexPath);
        }
        // The field ends before the unit; the contact fields, which show none, reach 25 further.
        auto& textField = *field->textField;
        Rect frame = textField.frame();
        // With the label ending at 100 and the unit starting at 300, the price field is 300 - 100
        // - 20 = 180 wide and a contact field 205.
        frame.size.width = field->unitLabel->frame().x() - field->label->frame().maxX() - 20 + (section == 1 ? 25 : 0);
        textField.setFrame(frame);
        cell = field;
    } else if (section == 2) {
        auto text = std::static_pointer_cast<RequirementSkillPublishTextviewCell>(
            tableView.dequeueReusableCell(RequirementSkillPublishTextviewCell::reuseIdentifier, indexPath));
        text->textView->setPlaceholder(placeholder[section][row]);
        text->textView->setText(saveDataDic.contains("ask") ? saveDataDic["ask"].get<std::string>() : "");
        text->textView->setDelegate(std::weak_ptr<TextViewDelegate>(self));
        cell = text;
    } else {
        auto choice = std::static_pointer_cast<RequirementSkillPublishCell>(
            tableView.dequeueReusableCell(RequirementSkillPublishCell::reuseIdentifier, indexPath));
        const int r = indexPath.row;
        auto session = UserPersonalInfo::instance();
        // The sex is the profile's, however the user signed in.
        if (isPublish && r == 3) {
            // Without a text for the session's gender, the row keeps its prompt and no gender is
            // stored here.
            if (const auto sex = postform::sessionSexText(session->gender)) {
                placeholder[0][3] = *sex;
                saveDataDic["gender"] = session->gender;
            }
        }
        // An age of 0 counts as not set. A skill post stores the age as a number, while a demand
        // post stores the text of the chosen band.
        if (isPublish && r == 4 && session->age != 0) {
            placeholder[0][4] = std::to_string(session->age);
            saveDataDic["age"] = session->age;
        }
        // The saved address is a default only: once the key exists it is not read again, so
        // reloading the row can't overwrite an address picked on the map.
        if (r == kPostAddressRow && !saveDataDic.contains("address")) {
            if (const auto address = UserDefaults::standard().stringForKey("myCurrentAddress")) {
                placeholder[0][kPostAddressRow] = *address;
                saveDataDic["address"] = *address;
            }
        }
        choice->label->setText(dataArray[section][row]);
        choice->firstLabel->setText(placeholder[section][row]);
        // These rows show no arrow because `didSelectRow` opens nothing for them: sex and age in a
        // skill post, weekday and validity in a demand post.
        const bool plain = isPublish ? (r == 3 || r == 4) : (r == 6 || r == 8);
        choice->setAccessoryType(plain ? TableViewCellAccessory::None : TableViewCellAccessory::DisclosureIndicator);
        cell = choice;
    }
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

double RequirementSkillPublishController::heightForRow(TableView&, IndexPath indexPath) {
    return indexPath.section == 2 ? 168 : 48;
}

double RequirementSkillPublishController::heightForFooter(TableView&, int) { return 10; }

// Closes an open card first, then pushes a screen for the tags or the address, or builds the card
// that fits the row and the kind of post. Each card becomes a member before it is shown, so
// `doTapAction` can release it.
void RequirementSkillPublishController::didSelectRow(TableView&, IndexPath indexPath) {
    presenter_->dismiss(false);
    if (indexPath.section != 0) return;
    const int row = indexPath.row;
    const Size screen = postScreen();
    const double W = screen.width, H = screen.height;
    auto self = std::static_pointer_cast<RequirementSkillPublishController>(shared_from_this());
    // Returns without touching `tableViewRowIndex`: the chooser answers through `tagChosen`, which
    // knows its own row. The address row works the same way through `addressChosen`.
    if (row == kPostTagsRow) {
        auto chooser = std::make_shared<RequirementSkillController>();
        chooser->isPublish = true;
        chooser->setHidesBottomBarWhenPushed(true);
        std::weak_ptr<RequirementSkillPublishController> weak = self;
        chooser->successItemBlock = [weak](const std::optional<std::string>& names, const std::string& obtype) {
            if (auto me = weak.lock()) me->tagChosen(names, obtype);
        };
        navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("返回"));
        if (auto* navigation = navigationController()) navigation->pushViewController(chooser, true);
        return;
    }
    if (row == kPostAddressRow) {
        auto map = std::make_shared<RequirementMapViewController>();
        std::weak_ptr<RequirementSkillPublishController> weak = self;
        map->mapBlock = [weak](const std::string& address) {
            if (auto me = weak.lock()) me->addressChosen(address);
        };
        if (auto* navigation = navigationController()) navigation->pushViewController(map, true);
        return;
    }
    ViewRef card;
    if (isPublish && row == 5) {
        // Each card is centred by starting half its height above the middle: on a screen 600 high
        // this one starts at 300 - 131 = 169 and ends at 432.
        skillWeekPickView = View::make<SkillWeekPickView>(Rect(50, H / 2 - 131, W - 100, 263), postform::weekdays());
        skillWeekPickView->setDelegate(std::weak_ptr<SkillWeekPickViewDelegate>(self));
        card = skillWeekPickView;
    } else if ((isPublish && row == 6) || (!isPublish && row == 7)) {
        // The time span and the age band of a demand post share `pickerView` and its delegate
        // method, so `transformConfirmAction` has to tell them apart by row.
        pickerView = View::make<MVCustomPickerView>(Rect(50, H / 2 - 134, W - 100, 268),
                                                    MVCustomPickerView::NameArray{rentout::halfHours(), rentout::halfHours()});
        pickerView->setJoiningText("~");
        pickerView->setDelegate(std::weak_ptr<MVCustomPickerViewDelegate>(self));
        card = pickerView;
    } else if (!isPublish && row == 3) {
        chooseView = View::make<YCJPickerView>(Rect(50, H / 2 - 66, W - 100, 132), postform::sexChoices());
        chooseView->setDelegate(std::weak_ptr<YCJPickerViewDelegate>(self));
        card = chooseView;
    } else if (!isPublish && row == 4) {
        pickerView = View::make<MVCustomPickerView>(Rect(50, H / 2 - 90, W - 100, 180),
                                                    MVCustomPickerView::NameArray{postform::ageBands()});
        pickerView->setDelegate(std::weak_ptr<MVCustomPickerViewDelegate>(self));
        card = pickerView;
    } else if (!isPublish && row == 5) {
        datePickerView = View::make<YCJDatePickerView>(Rect(20, H / 2 - 120, W - 40, 240));
        datePickerView->setDelegate(std::weak_ptr<YCJDatePickerViewDelegate>(self));
        card = datePickerView;
    }
    // No card was built for the price, for sex and age in a skill post, or for weekday and
    // validity in a demand post.
    if (!card) return;
    // The cards report only a text or a list, so their handlers take the row from here. It must be
    // set before the card can answer.
    tableViewRowIndex = row;
    showCard(std::move(card));
}

void RequirementSkillPublishController::showCard(ViewRef card) {
    // Ending the edit first stores the typed text through the end-editing handlers and puts the
    // keyboard away before the card appears.
    view()->endEditing(true);
    presenter_->present(std::move(card));
}

// The shared way out for confirm and cancel. The confirm handlers call it last, once they have
// used their argument, because it gives up the references to the card that is reporting.
void RequirementSkillPublishController::doTapAction() {
    presenter_->dismiss(true);
    skillWeekPickView.reset();
    pickerView.reset();
    chooseView.reset();
    datePickerView.reset();
}

void RequirementSkillPublishController::setRowValue(int row, const std::string& text) {
    // A negative row becomes a huge number in the cast and is rejected here as well.
    // `placeholder[0]` exists only after `viewDidLoad`.
    if (std::size_t(row) >= placeholder[0].size()) return;
    placeholder[0][std::size_t(row)] = text;
    mainTableView->reloadRows({IndexPath{0, row}}, TableViewRowAnimation::None);
}

// --- What the chooser, the map and the cards report ---

void RequirementSkillPublishController::tagChosen(const std::optional<std::string>& text, const std::string& obtype) {
    // No text means nothing was chosen, so an earlier choice stays in both the row and the
    // request.
    if (!text) return;
    saveDataDic["rentalrange"] = *text;
    saveDataDic["obtype"] = obtype;
    setRowValue(kPostTagsRow, *text);
}

void RequirementSkillPublishController::addressChosen(const std::string& address) {
    // Stored before the reload: `cellForRow` then finds the key and leaves the new address alone
    // instead of filling in the saved one.
    saveDataDic["address"] = address;
    setRowValue(kPostAddressRow, address);
}

void RequirementSkillPublishController::transformWeekPickBtnConfirm(const std::vector<std::string>& days) {
    // Confirming with no day selected keeps the earlier days and just closes the card.
    if (!days.empty()) {
        std::string joined;
        // The space goes in front of each day but the first, so days A, B and C become "A B C".
        for (const auto& day : days) joined += (joined.empty() ? "" : " ") + day;
        saveDataDic["datetime"] = joined;
        setRowValue(tableViewRowIndex, joined);
    }
    doTapAction();
}

void RequirementSkillPublishController::transformWeekPickBtnCancel() { doTapAction(); }

// Receives the result of the wheels for both the time span and the demand post's age band;
// `tableViewRowIndex` decides which request key gets the text.
void RequirementSkillPublishController::transformConfirmAction(const std::string& text) {
    setRowValue(tableViewRowIndex, text);
    if (!isPublish && tableViewRowIndex == 4) saveDataDic["age"] = text;
    if ((isPublish && tableViewRowIndex == 6) || (!isPublish && tableViewRowIndex == 7)) saveDataDic["timequantum"] = text;
    doTapAction();
}

void RequirementSkillPublishController::transformCancelAction() { doTapAction(); }

void RequirementSkillPublishController::transformAction(const std::string& text) {
    setRowValue(tableViewRowIndex, text);
    if (!isPublish && tableViewRowIndex == 3) {
        // The row shows the chosen text, but the request carries the value `demandGender` derives
        // from it.
        if (const auto gender = postform::demandGender(text)) saveDataDic["gender"] = *gender;
    }
    doTapAction();
}

void RequirementSkillPublishController::transformDatePickerConfirmAction(const std::string& date) {
    // Both values are worked out before anything is stored, so a date that fails either one leaves
    // the rows and the request as they were.
    const auto validity = postdates::demandValidity(date);
    const auto weekday = postdates::weekdayName(date);
    if (!validity || !weekday) {
        toast("时间选择不正确", kToastSeconds);
        doTapAction();
        return;
    }
    saveDataDic["datetime"] = date;
    // One date fills three rows. With a validity of 3, the request gets "3" and row 8 shows "3天";
    // the weekday is only shown, not sent.
    saveDataDic["validity"] = std::to_string(*validity);
    placeholder[0][5] = date;
    placeholder[0][6] = *weekday;
    placeholder[0][8] = fmt::format("{}天", *validity);
    mainTableView->reloadRows({IndexPath{0, 5}, IndexPath{0, 6}, IndexPath{0, 8}}, TableViewRowAnimation::None);
    doTapAction();
}

void RequirementSkillPublishController::transformDatePickerCancelAction() { doTapAction(); }

void RequirementSkillPublishController::confirmAction(const std::string& text) {
    setRowValue(tableViewRowIndex, text);
    doTapAction();
}

void RequirementSkillPublishController::cancelAction() { doTapAction(); }

// --- Typing ---

void RequirementSkillPublishController::beganEditing() {
    // Removes a tap left from the previous field, so moving straight from one field to another
    // never leaves two recognizers on the view.
    endedEditing();
    std::weak_ptr<RequirementSkillPublishController> weak =
        std::static_pointer_cast<RequirementSkillPublishController>(shared_from_this());
    tap_ = addEndEditingTap(*view(), [weak] {
        if (auto me = weak.lock()) me->view()->endEditing(true);
    });
}

void RequirementSkillPublishController::endedEditing() {
    // `tap_` is emptied before the recognizer is removed, so a further call finds null and does
    // nothing.
    if (auto tap = std::exchange(tap_, nullptr)) view()->removeGestureRecognizer(tap.get());
}

void RequirementSkillPublishController::textFieldDidBeginEditing(TextField& field) {
    editingField_ = std::static_pointer_cast<TextField>(field.sharedFromThis());
    beganEditing();
}

// Typed text reaches the request only here, not on each keystroke. Contacts are also copied to
// `phoAndWechartArr`, from which a rebuilt cell takes its text.
void RequirementSkillPublishController::textFieldDidEndEditing(TextField& field) {
    endedEditing();
    switch (field.tag()) {
        case kPriceTag:
            saveDataDic["price"] = field.text();
            break;
        case kPhoneTag:
            saveDataDic["phone"] = field.text();
            phoAndWechartArr[0] = field.text();
            break;
        case kWeChatTag:
            saveDataDic["wechat"] = field.text();
            phoAndWechartArr[1] = field.text();
            break;
        default:
            break;
    }
}

bool RequirementSkillPublishController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    return true;
}

void RequirementSkillPublishController::textViewDidBeginEditing(TextView&) {
    // Forgetting the last field makes `keyboardWillShow` return early, so it doesn't compete with
    // the scroll started below.
    editingField_.reset();
    beganEditing();
    // By the heights set in this class, a skill post has 10 rows of 48 or 168 plus three section
    // footers, 630 in all, and 830 with the table footer. That gives a target of 430; a table
    // already scrolled further stays put.
    const double target = mainTableView->contentSize().height - 400;
    if (mainTableView->contentOffset().y < target) {
        auto table = mainTableView;
        View::animate(kScrollSeconds, [table, target] { table->setContentOffset(Point{0, target}); });
    }
}

void RequirementSkillPublishController::textViewDidEndEditing(TextView& textView) {
    endedEditing();
    saveDataDic["ask"] = textView.text();
}

void RequirementSkillPublishController::keyboardWillShow(const Notification& notification) {
    auto field = editingField_.lock();
    // The weak pointer may outlive the edit or the field itself, so the field must still exist and
    // hold the focus.
    if (!field || !field->isFirstResponder()) return;
    const double k = keyboardFrame(notification.userInfo, KeyboardFrameEndUserInfoKey).height();
    double y = 0;
    if (field->tag() == kPhoneTag) {
        // The scroll offset follows the keyboard's height: with a keyboard of 216 the phone field
        // scrolls to 216 and the WeChat field below it to 276. Other fields, such as the price,
        // cause no scroll.
        y = k;
    } else if (field->tag() == kWeChatTag) {
        y = k + 60;
    } else {
        return;
    }
    // Only moves the content up; a table already at or beyond the offset is left where the user
    // put it.
    if (y <= mainTableView->contentOffset().y) return;
    auto table = mainTableView;
    View::animate(kScrollSeconds, [table, y] { table->setContentOffset(Point{0, y}); });
}

// --- Publishing ---

void RequirementSkillPublishController::toast(const std::string& text, double seconds) {
    Toast::show(*view(), text, seconds);
}

void RequirementSkillPublishController::saveBtnAction() { postInfo(); }

void RequirementSkillPublishController::postInfo() {
    if (posting_) return;  // one post at a time: taps wait for the reply
    // Must come before the check: it makes the field or text view being edited hand its text to
    // `saveDataDic`, which would otherwise be checked and sent without it.
    view()->endEditing(true);
    if (CommonRequestService::sessionToken().empty()) {
        toast("请重新登录", kToastSeconds);
        return;
    }
    if (const auto problem = postform::publishProblem(saveDataDic, isPublish)) {
        toast(*problem, kPostCheckToastSeconds);
        return;
    }
    // Set only after the checks have passed, so a refused form can be corrected and saved again at
    // once.
    posting_ = true;
    std::weak_ptr<RequirementSkillPublishController> weak =
        std::static_pointer_cast<RequirementSkillPublishController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        saveDataDic, "updateRentInfo2.do", [weak](const std::optional<Json>&, const StatusManager& status) {
            auto self = weak.lock();
            if (!self) return;
            // Cleared ahead of the status check, so the button works again after a failure as well
            // as after a success.
            self->posting_ = false;
            if (status.networkStatus != 0) {
                const std::string text = status.errDesc.value_or("");
                // An expired or wrong token gets the same prompt as a missing one; any other error
                // shows the reply's own text, or an empty one if it has none.
                self->toast(text == "token错误" ? "请重新登录" : text, kToastSeconds);
                return;
            }
            if (auto hud = Add::showSuccess("发布成功,请等待审核", nullptr)) hud->hide(true, kPostSuccessSeconds);
            // Waits as long as the success message stays up, then leaves the form. The weak
            // pointer is checked again because the screen may be gone by then.
            RunLoop::main().postAfter(Duration(kPostSuccessSeconds), [weak] {
                auto me = weak.lock();
                if (!me) return;
                if (me->isShowBack) {
                    if (auto* navigation = me->navigationController()) navigation->popViewController(true);
                } else if (auto* tabs = me->tabBarController()) {
                    tabs->setSelectedIndex(0);
                }
            });
        });
}

}  // namespace muyou
