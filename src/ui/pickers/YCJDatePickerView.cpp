/*
 * Keeps a chosen day as three texts and holds the year, month and day wheels in step with it. A
 * turned wheel reaches didSelectRow through the wiring; it stores the row and its text, and
 * reloadWheels then fits the day to the month and refreshes the wheels. If the variant keeps past
 * days out, the result is compared with today, and an earlier day goes through standOn, which sets
 * all three wheels. Confirm joins the current texts without looking at the wheels again.
 */
#include "ui/pickers/YCJDatePickerView.h"

#include "platform/core/RunLoop.h"
#include "platform/views/controls/Label.h"
#include "platform/views/pickers/PickerView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/PickerCardWiring.h"

namespace muyou {

using namespace platform;

class YCJDatePickerView::Wiring : public PickerCardWiring<YCJDatePickerView> {
public:
    using PickerCardWiring::PickerCardWiring;
};

YCJDatePickerView::YCJDatePickerView(const Rect& frame) : YCJDatePickerView(frame, Variant{}) {}

// The wiring only stores the reference it is given, so it can be made before the rest of the card
// is set up.
YCJDatePickerView::YCJDatePickerView(const Rect& frame, Variant variant)
    : View(frame), variant_(std::move(variant)), wiring_(std::make_shared<Wiring>(*this)) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Color::whiteColor());
    setCornerRadius(4);
    setClipsToBounds(true);

    titleLabel_ = View::make<Label>(Rect(0, 10, w, 30));
    titleLabel_->setText(variant_.title);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setTextColor(Color::rgb(100, 100, 100));
    titleLabel_->setCornerRadius(4);
    titleLabel_->setClipsToBounds(true);
    addSubview(titleLabel_);

    const DayTexts now = today();
    // With no years given and today in 2016, the list is "2016" and "2017".
    yearArray_ = variant_.years.empty()
                     ? std::vector<std::string>{now.year, std::to_string(leadingNumber(now.year) + 1)}
                     : variant_.years;
    for (int month = 1; month <= 12; ++month) monthArray_.push_back(twoDigits(month));
    for (int day = 1; day <= 31; ++day) dayArray_.push_back(twoDigits(day));

    datePicker_ = View::make<PickerView>(Rect(0, 40, w, h - 70));
    datePicker_->setDataSource(wiring_);
    datePicker_->setDelegate(wiring_);
    addSubview(datePicker_);
    // This needs the three lists and the picker in place, since it looks rows up in the lists and
    // then reloads and turns the wheels.
    standOn(now, false);

    footer_ = View::make<MVCustomPickerFooterView>(Rect(0, h - 40, w, 40));
    footer_->setDelegate(wiring_);
    addSubview(footer_);

    formatter_ = makeDateFormatter("yyyy-MM-dd");
}

YCJDatePickerView::~YCJDatePickerView() = default;

DayTexts YCJDatePickerView::today() {
    return dayTextsOf(bookingMoment(RunLoop::main().clock().now()));
}

void YCJDatePickerView::standOn(const DayTexts& day, bool animated) {
    // A year the list lacks (the card has outlived its years, or the list is a fixed range)
    // leaves the wheel on its first or last row, and that row's year is the chosen one.
    const int unlistedYear = variant_.unlistedYearOnFirstRow ? 0 : int(yearArray_.size()) - 1;
    selectedYearRow_ = rowOf(yearArray_, day.year).value_or(unlistedYear);
    selectedMonthRow_ = rowOf(monthArray_, day.month).value_or(0);
    selectedDayRow_ = rowOf(dayArray_, day.day).value_or(0);
    // The texts are read back from the rows rather than copied from `day`, so they match what the
    // wheels show even when the year was not in the list.
    current_ = DayTexts{titleForRow(int(selectedYearRow_), 0), titleForRow(int(selectedMonthRow_), 1),
                        titleForRow(int(selectedDayRow_), 2)};
    // The reload comes before the turns because the day wheel's row count depends on the new
    // month: going from February to 31 May, row 30 exists only after it.
    reloadWheels();
    datePicker_->selectRow(int(selectedYearRow_), 0, animated);
    datePicker_->selectRow(int(selectedMonthRow_), 1, animated);
    datePicker_->selectRow(int(selectedDayRow_), 2, animated);
}

void YCJDatePickerView::reloadWheels() {
    // With "31" chosen, turning to "02" of "2015" makes the day "28" and its row 27. Turning on to
    // "03" leaves it at "28", as the earlier choice is not remembered.
    current_.day = dayWithinMonth(current_.year, current_.month, current_.day);
    selectedDayRow_ = rowOf(dayArray_, current_.day).value_or(0);
    datePicker_->reloadAllComponents();
}

int YCJDatePickerView::numberOfRowsInComponent(int component) const {
    switch (component) {
    case 0: return int(yearArray_.size());
    case 1: return int(monthArray_.size());
    // Before standOn first fills the texts, the empty month reads as 0 and gives 31 rows.
    case 2: return monthLength(current_.year, current_.month);
    default: return 0;
    }
}

std::string YCJDatePickerView::titleForRow(int row, int component) const {
    const std::vector<std::string>* list = component == 0   ? &yearArray_
                                           : component == 1 ? &monthArray_
                                           : component == 2 ? &dayArray_
                                                            : nullptr;
    // A row or component out of range gives an empty text instead of indexing past a list.
    return list && row >= 0 && std::size_t(row) < list->size() ? (*list)[row] : std::string();
}

double YCJDatePickerView::rowHeightForComponent(int) const {
    return datePicker_->bounds().height() / 3;
}

ViewRef YCJDatePickerView::viewForRow(int row, int component, ViewRef reusing) const {
    // Works as pickerRowLabel does, except that the font size comes from the variant.
    auto label = std::dynamic_pointer_cast<Label>(reusing);
    if (!label) {
        label = View::make<Label>();
        label->setAdjustsFontSizeToFitWidth(true);
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(Font::boldSystem(variant_.rowFontSize));
    }
    label->setText(titleForRow(row, component));
    return label;
}

void YCJDatePickerView::didSelectRow(int row, int component) {
    const std::string text = titleForRow(row, component);
    switch (component) {
    case 0: selectedYearRow_ = row, current_.year = text; break;
    case 1: selectedMonthRow_ = row, current_.month = text; break;
    case 2: selectedDayRow_ = row, current_.day = text; break;
    default: return;
    }
    // The cut-back must come before the comparison with today, so that the day compared is one the
    // month really has.
    reloadWheels();
    if (!variant_.keepsPastDaysOut) return;
    // Only a strictly earlier day is turned back: with today 20160507, choosing "03" gives
    // 20160503 and the wheels return, while "07" stands.
    if (const DayTexts now = today(); current_.number() < now.number()) standOn(now, true);
}

void YCJDatePickerView::transformCancelBtnAction() {
    if (auto d = delegate()) d->transformDatePickerCancelAction();
}

void YCJDatePickerView::transformConfirmBtnAction() {
    // The joined text is a new string that lasts through the call, whatever the handler does to
    // the card.
    if (auto d = delegate()) d->transformDatePickerConfirmAction(current_.joined());
}

}  // namespace muyou
