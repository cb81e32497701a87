/*
 * Builds form rows whose subviews are created and placed once, in the constructor, from the main
 * screen's width and not the cell's own; later views take their x from the right edge of the one
 * before. The time row alone needs a second step: its input bar is made when the row reaches a
 * window, and the bar's buttons then call back into the row to read the shared wheel and end
 * editing.
 */
#include "profile/PersonalFormRows.h"

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/Screen.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/Toolbar.h"
#include "ui/forms/SectionView.h"
#include "ui/pickers/DatePickerKeyBoard.h"
#include "ui/pickers/PickerRules.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

constexpr double kRowTop = 16;
constexpr double kFieldHeight = 15;

double formRowWidth() { return Screen::main().bounds().width(); }
Font formRowFont() { return Font::system(14); }

// The text may be left out, as the phone row does for its title, and the label then starts empty.
std::shared_ptr<Label> formRowLabel(const Rect& frame, TextAlignment alignment, std::string text = {}) {
    auto label = View::make<Label>(frame);
    label->setFont(formRowFont());
    label->setTextAlignment(alignment);
    label->setText(std::move(text));
    return label;
}

std::shared_ptr<TextField> formRowField(const Rect& frame, TextAlignment alignment) {
    auto field = View::make<TextField>(frame);
    field->setFont(formRowFont());
    field->setTextAlignment(alignment);
    return field;
}

}  // namespace

PersonalTimeCell::PersonalTimeCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = formRowWidth();
    const Size title = sizeWithFont("空闲时间:", formRowFont(), {0, 0});
    label = formRowLabel(Rect(10, kRowTop, title.width, title.height), TextAlignment::Center, "空闲时间:");
    contentView().addSubview(label);

    const double beginX = label->frame().maxX() + 10;
    beginTextField = formRowField(Rect(beginX, kRowTop, (W - 30 - title.width - 20) / 2, kFieldHeight), TextAlignment::Center);
    beginTextField->setPlaceholder("请输入开始时间");
    contentView().addSubview(beginTextField);
    auto dash = formRowLabel(Rect(beginTextField->frame().maxX(), kRowTop, 20, kFieldHeight), TextAlignment::Center, "-");
    contentView().addSubview(dash);
    endTextField = formRowField(Rect(dash->frame().maxX(), kRowTop, (W - 70) / 2, kFieldHeight), TextAlignment::Center);
    endTextField->setPlaceholder("请输入结束时间");
    contentView().addSubview(endTextField);

    datePicker = View::make<DatePicker>();
    datePicker->setDatePickerMode(DatePickerMode::Time);
    datePicker->setLocale("zh-CN");
    // One wheel serves both fields, so it can't tell which of them is being edited;
    // confirmButtonAction has to find that out. It isn't reset between fields and keeps the last
    // time chosen.
    for (const auto& field : {beginTextField, endTextField}) field->setInputView(datePicker);
}

PersonalTimeCell::~PersonalTimeCell() = default;

void PersonalTimeCell::didMoveToWindow() {
    TableViewCell::didMoveToWindow();
    // This runs on every window change, including leaving one, when window() is null. The test of
    // bar_ keeps the first bar when a reused row comes back.
    if (bar_ || !window()) return;
    // Made when the row first reaches a window (no field is edited before): the row is shared
    // then, so the bar's actions can hold it weakly. The fields hold the bar, and whoever holds a
    // field can keep the bar past the row.
    const std::weak_ptr<PersonalTimeCell> weak = std::static_pointer_cast<PersonalTimeCell>(sharedFromThis());
    bar_ = makeCancelConfirmBar(
        [weak](Button& sender) {
            // If the row is gone, the lock fails and the button does nothing; the confirm action
            // works the same way.
            if (auto self = weak.lock()) self->cancelButtonAction(sender);
        },
        [weak](Button& sender) {
            if (auto self = weak.lock()) self->confirmButtonAction(sender);
        });
    for (const auto& field : {beginTextField, endTextField}) field->setInputAccessoryView(bar_);
}

void PersonalTimeCell::cancelButtonAction(Button&) { endEditing(true); }

// The text must be written before editing ends, because afterwards neither field is first
// responder and the time would be lost. With the wheel at five past nine and the start field
// active, that field gets "09:05" and the end field keeps its text.
void PersonalTimeCell::confirmButtonAction(Button&) {
    const std::string time = clockTextOf(datePicker->date());
    for (const auto& field : {beginTextField, endTextField}) {
        if (field->isFirstResponder()) field->setText(time);
    }
    endEditing(true);
}

PersonalPhoneCell::PersonalPhoneCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = formRowWidth();
    // Only the width of this text is used: it reserves room for a title the form sets later, and a
    // longer title doesn't widen the label.
    const Size title = sizeWithFont("手机:", formRowFont(), {0, 0});
    label = formRowLabel(Rect(10, kRowTop, title.width, kFieldHeight), TextAlignment::Left);
    contentView().addSubview(label);
    textField = formRowField(Rect(label->frame().maxX() + 10, kRowTop, W / 2 - 40, kFieldHeight), TextAlignment::Left);
    textField->setClearButtonMode(TextFieldViewMode::Always);
    contentView().addSubview(textField);
    agreeLabel = formRowLabel(Rect(textField->frame().maxX(), kRowTop, W / 2, kFieldHeight), TextAlignment::Center,
                              "同意约见后方可显示");
    agreeLabel->setTextColor(Color::gray());
    contentView().addSubview(agreeLabel);
}

PersonalRentRangeCell::PersonalRentRangeCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // Leaves 10 points on each side: in a width of 320 the field is 300 wide.
    textField = formRowField(Rect(10, 0, formRowWidth() - 20, 48), TextAlignment::Left);
    textField->setClearButtonMode(TextFieldViewMode::Always);
    contentView().addSubview(textField);
}

MyInfoTableViewCell::MyInfoTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // Title and value start empty; the form reaches the section through sectionView to fill it.
    sectionView = SectionView::viewWithTitle("", "", Rect(0, 0, formRowWidth(), 48));
    contentView().addSubview(sectionView);
}

const KeyTable& MyInfoModel::keyTable() const {
    // Built on the first call and shared by all instances, since it holds member pointers and not
    // values. The key strings are what incoming data is matched against, so renaming a member must
    // leave them alone.
    static const KeyTable table =
        KeyTable::of<MyInfoModel>({{"nameStr", &MyInfoModel::nameStr}, {"textFieldStr", &MyInfoModel::textFieldStr}});
    return table;
}

}  // namespace muyou
