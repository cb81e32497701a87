/*
 * Builds a grouped table of four one-line fields and a longer text, checks what was entered and
 * posts it. Each field carries its row number as its tag, and when editing ends its text is stored
 * in valueArray at that index. The longer text is not stored there: it is read from its text view,
 * reached through a weak reference to the cell. Sending therefore ends editing first, then checks,
 * then posts, and the reply either closes the screen or leaves it open.
 */
#include "wallet/SubscribeViewController.h"

#include "account/AccountForms.h"
#include "net/CommonRequestService.h"
#include "platform/core/Json.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/pickers/PickerRules.h"

namespace muyou {

using platform::Font;
using platform::Rect;

namespace {

const Font kFormFont = Font::system(14);

// The size of the widest title, "预约日期", at 14 points.
platform::Size titleSize() {
    // Each title in the form has four characters, so this one measure serves all rows; a longer
    // title would need to be measured here instead.
    platform::Label measure;
    measure.setFont(kFormFont);
    measure.setText("预约日期");
    return measure.intrinsicContentSize();
}

}  // namespace

// ---------------------------------------------------------------- rows

HomeSubscribeCell::HomeSubscribeCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const double W = platform::Screen::main().bounds().size.width;
    const auto size = titleSize();
    // Centres the title in the 50-high row that heightForRow gives: a title 17 high starts at (50
    // - 17) / 2 = 16.5. The two heights must change together.
    const Rect titleFrame(10, (50 - size.height) / 2, size.width, size.height);
    label = std::make_shared<platform::Label>(titleFrame);
    label->setFont(kFormFont);
    contentView().addSubview(label);
    // Leaves 10 after the title and 10 at the right edge. On a screen 320 wide with a title 56
    // wide, the title ends at 66 and the field runs from 76 to 310.
    const Rect fieldFrame(titleFrame.maxX() + 10, titleFrame.minY(), W - titleFrame.maxX() - 20, size.height);
    textField = std::make_shared<platform::TextField>(fieldFrame);
    textField->setFont(kFormFont);
    contentView().addSubview(textField);
    // Lies exactly over textField; cellForRow hides one of the two.
    datePickerTextField = std::make_shared<DatePickerKeyBoard>(fieldFrame);
    datePickerTextField->setFont(kFormFont);
    contentView().addSubview(datePickerTextField);
}

HomeSubscribeRequireCell::HomeSubscribeRequireCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const double W = platform::Screen::main().bounds().size.width;
    const double line = kFormFont.lineHeight();
    label = std::make_shared<platform::Label>(Rect(10, 10, W - 20, line));
    label->setFont(kFormFont);
    label->setText("我的需求");
    contentView().addSubview(label);
    auto rule = std::make_shared<platform::View>(Rect(10, label->frame().maxY() + 10, W - 20, 0.5));
    rule->setBackgroundColor(platform::Color::rgb(220, 220, 220));
    contentView().addSubview(rule);
    // Room for five lines. With a line height of 17 the view ends at 10 + 17 + 11 + 85 = 123,
    // inside the row's fixed height of 130; a larger font needs a taller row.
    textView = std::make_shared<platform::TextView>(Rect(10, label->frame().maxY() + 11, W - 20, 5 * line));
    textView->setFont(kFormFont);
    contentView().addSubview(textView);
    placeholderLabel = std::make_shared<platform::Label>(Rect(3, 7, W - 26, line));
    placeholderLabel->setFont(kFormFont);
    placeholderLabel->setTextColor(hexColor("#646464"));
    placeholderLabel->setText("嗨,约我做什么呢");
    // Being a subview of the text view, the placeholder is placed in its coordinates: 3 in from
    // each side of a view W - 20 wide leaves W - 26.
    textView->addSubview(placeholderLabel);
}

// The text view's delegate is the controller, not this cell, so the controller's textViewDidChange
// passes each change on to here.
void HomeSubscribeRequireCell::childDidChange(platform::TextView& view) { placeholderLabel->setHidden(!view.text().empty()); }

bool HomeSubscribeRequireCell::shouldChangeTextInRange(platform::TextView&, platform::TextRange range,
                                                       const std::string& text) {
    if (!text.empty()) placeholderLabel->setHidden(true);
    else if (range.location == 0 && range.length == 1) placeholderLabel->setHidden(false);
    return true;
}

// ---------------------------------------------------------------- the form

void SubscribeViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("联系见面");
    const auto screen = platform::Screen::main().bounds().size;
    auto self = std::static_pointer_cast<SubscribeViewController>(shared_from_this());

    tableView = std::make_shared<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64),
                                                      platform::TableViewStyle::Grouped);
    // Both classes must be registered before the table asks for rows, because cellForRow dequeues
    // by these identifiers and casts the result without a check.
    tableView->registerClass<HomeSubscribeCell>(HomeSubscribeCell::reuseIdentifier);
    tableView->registerClass<HomeSubscribeRequireCell>(HomeSubscribeRequireCell::reuseIdentifier);
    // The controller owns the table, so the table gets weak references back; strong ones would
    // keep both alive for good.
    tableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));

    // On a screen 320 wide the button is (320 - 40) / 7 = 40 high and the footer 110, which leaves
    // 30 above the button and 40 below it.
    const double buttonHeight = (screen.width - 40) / 7;
    auto footer = std::make_shared<platform::View>(Rect(0, 0, screen.width, buttonHeight + 70));
    auto send = std::make_shared<platform::Button>(Rect(20, 30, screen.width - 40, buttonHeight));
    send->setTitle(std::string("确定发送"));
    send->setTitleColor(platform::Color::whiteColor());
    send->setBackgroundColor(hexColor("#54c4f1"));
    send->setCornerRadius(6);
    send->addTarget(std::weak_ptr<SubscribeViewController>(self), &SubscribeViewController::confirmButtonAction,
                    platform::ControlEventTouchUpInside);
    footer->addSubview(send);
    tableView->setTableFooterView(footer);

    std::weak_ptr<SubscribeViewController> weak = self;
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& recognizer) {
        auto form = weak.lock();
        // The touch may land on a view inside a field, so the loop climbs through the superviews
        // until it meets a field or runs out.
        if (!form) return;
        // A tap on a field is for that field: it takes the keyboard and keeps it.
        for (auto* hit = form->tableView->hitTest(recognizer.locationInView(form->tableView.get())); hit;
             hit = hit->superview()) {
            if (dynamic_cast<platform::TextField*>(hit) || dynamic_cast<platform::TextView*>(hit)) return;
        }
        form->view()->endEditing(true);
        form->tableView->setContentOffset(form->point, true);
    });
    // The recogniser covers the whole table, so touches must still go on to the views under it,
    // such as the send button in the footer.
    tap->setCancelsTouchesInView(false);
    tableView->addGestureRecognizer(tap);
    view()->addSubview(tableView);
}

int SubscribeViewController::numberOfSections(platform::TableView&) { return 2; }

int SubscribeViewController::numberOfRows(platform::TableView&, int section) {
    return section == 0 ? static_cast<int>(array.size()) : 1;
}

double SubscribeViewController::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    return indexPath.section == 0 ? 50 : HomeSubscribeRequireCell::heightForSubscribeRequireCell();
}

double SubscribeViewController::heightForHeader(platform::TableView&, int) { return 10; }

std::shared_ptr<platform::TableViewCell> SubscribeViewController::cellForRow(platform::TableView& table,
                                                                           platform::IndexPath indexPath) {
    auto self = std::static_pointer_cast<SubscribeViewController>(shared_from_this());
    if (indexPath.section == 1) {
        auto cell = std::static_pointer_cast<HomeSubscribeRequireCell>(
            table.dequeueReusableCell(HomeSubscribeRequireCell::reuseIdentifier, indexPath));
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->textView->setDelegate(std::weak_ptr<platform::TextViewDelegate>(self));
        // Kept weakly, as the table owns the cell; requirementView and textViewDidChange must cope
        // with it being gone.
        requireCell_ = cell;
        return cell;
    }
    auto cell = std::static_pointer_cast<HomeSubscribeCell>(
        table.dequeueReusableCell(HomeSubscribeCell::reuseIdentifier, indexPath));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const int row = indexPath.row;
    cell->label->setText(array[static_cast<std::size_t>(row)]);
    // Rows 0 and 1, date and time, use the picker field; rows 2 and 3, place and phone, are typed.
    const bool picked = row < 2;
    // Cells are reused, so both flags are set on every pass; otherwise a cell that last served a
    // picker row could show the wrong field in a typed one.
    cell->textField->setHidden(picked);
    cell->datePickerTextField->setHidden(!picked);
    // Seen through their common base, either field gets its placeholder, tag and delegate from the
    // same lines.
    platform::TextField& field = picked ? static_cast<platform::TextField&>(*cell->datePickerTextField) : *cell->textField;
    field.setPlaceholder(textHolederArray[static_cast<std::size_t>(row)]);
    // textFieldDidEndEditing uses this tag as the index into valueArray, so it must stay equal to
    // the row.
    field.setTag(row);
    field.setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    if (picked) {
        auto& picker = cell->datePickerTextField->datePicker();
        picker.setLocale("zh-CN");
        picker.setDatePickerMode(row == 0 ? platform::DatePickerMode::Date : platform::DatePickerMode::Time);
        // The formatter matches the picker's mode: in the time row, five past nine in the evening
        // reads 21:05.
        cell->datePickerTextField->setFormatter(makeDateFormatter(row == 0 ? "yy年MM月dd日" : "HH:mm"));
    }
    return cell;
}

void SubscribeViewController::textFieldDidBeginEditing(platform::TextField& field) {
    field.setReturnKeyType(platform::ReturnKeyType::Done);
}

void SubscribeViewController::textFieldDidEndEditing(platform::TextField& field) {
    const int tag = field.tag();
    // A tag outside the array is ignored rather than written out of bounds.
    if (tag >= 0 && tag < static_cast<int>(valueArray.size())) valueArray[static_cast<std::size_t>(tag)] = field.text();
}

bool SubscribeViewController::textFieldShouldReturn(platform::TextField&) {
    // Ending editing also triggers textFieldDidEndEditing, which is where the text is saved.
    view()->endEditing(true);
    return true;
}

void SubscribeViewController::textViewDidBeginEditing(platform::TextView&) {
    // The table's frame starts at (0, 0), so point becomes the offset of the unscrolled table, to
    // which the end of editing returns.
    point = tableView->frame().origin;
    // Scrolls by the height of the four 50-high field rows, which brings the requirement near the
    // top.
    tableView->setContentOffset(platform::Point{0, 200}, true);
}

void SubscribeViewController::textViewDidChange(platform::TextView& textView) {
    if (auto cell = requireCell_.lock()) cell->childDidChange(textView);
}

void SubscribeViewController::textViewDidEndEditing(platform::TextView&) {
    // Its editing has ended; a field the user moved to keeps the keyboard.
    tableView->setContentOffset(point, true);
}

platform::TextView* SubscribeViewController::requirementView() const {
    const auto cell = requireCell_.lock();
    return cell ? cell->textView.get() : nullptr;
}

void SubscribeViewController::confirmButtonAction() {
    // The field in hand hands over its text before the checks.
    view()->endEditing(true);
    // Without the cell the requirement is empty and fails the last check. The local copy must
    // outlive the checks, which point to it.
    const std::string requirement = requirementView() ? requirementView()->text() : std::string();
    const std::pair<const std::string*, const char*> checks[] = {
        {&valueArray[0], "请输入约见日期"}, {&valueArray[1], "请输入约见时间"}, {&valueArray[2], "请输入约见地点"},
        {&valueArray[3], "请输入联系手机"}, {&requirement, "请输入您的需求"},
    };
    // Stops at the first empty value, so one toast shows at a time: with date and time filled but
    // place and phone empty, only the place is asked for.
    for (const auto& [value, toast] : checks) {
        if (value->empty()) {
            account_forms::toast(*this, toast, 0.5);
            return;
        }
    }
    // Shown only once the checks have passed, since an early return would leave it up; the reply
    // takes it down on success and on failure.
    showWaitingIcon();
    const Json parameters = {{"yid", userId},          {"reservationdate", valueArray[0]}, {"reservationtime", valueArray[1]},
                             {"reservation", valueArray[2]}, {"iphone", valueArray[3]},   {"willing", "未填写"},
                             {"ask", requirement}};
    // A form closed while the request runs is neither kept alive nor touched by the reply.
    std::weak_ptr<SubscribeViewController> weak = std::static_pointer_cast<SubscribeViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        parameters, "queryPlaceInsert.do", [weak](const std::optional<Json>&, const StatusManager& status) {
            auto form = weak.lock();
            if (!form) return;
            form->dismissWaitingIcon();
            // Any status but 0 is a failure: the form stays open with its values, ready to be sent
            // again.
            if (status.networkStatus != 0) {
                account_forms::toast(*form, status.errDesc.value_or(""), 0.5);
                return;
            }
            auto* navigation = form->navigationController();
            // The form's own view leaves with the pop, so the toast goes on the navigation
            // controller's view when there is one.
            platform::Toast::show(navigation ? *navigation->view() : *form->view(), "预约请求已经发送", 0.5);
            if (navigation) navigation->popViewController(true);
        });
}

}  // namespace muyou
