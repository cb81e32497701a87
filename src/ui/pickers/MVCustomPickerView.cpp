/*
 * Shows lists of texts as wheels and turns the rows they stand on into one result text. The wheels
 * ask the card for counts, sizes and row labels through the wiring object, and each choice comes
 * back the same way and is kept in string1_ or string2_. A confirm tap in the footer joins those
 * two by the number of wheels, stores the result in string_ and hands it to the delegate. The
 * number of lists settles everything that varies: the starting rows, the unit wheels and the form
 * of the result.
 */
#include "ui/pickers/MVCustomPickerView.h"

#include "platform/core/RunLoop.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/pickers/PickerView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/PickerCardWiring.h"
#include "ui/pickers/PickerRules.h"

namespace muyou {

using namespace platform;

// The header only declares this name, which keeps the wiring template and its includes out of it.
class MVCustomPickerView::Wiring : public PickerCardWiring<MVCustomPickerView> {
public:
    using PickerCardWiring::PickerCardWiring;
};

MVCustomPickerView::MVCustomPickerView(const Rect& frame, NameArray nameArray)
    : View(frame), nameArray_(std::move(nameArray)), wiring_(std::make_shared<Wiring>(*this)) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Color::whiteColor());

    const int wheels = numberOfComponents();
    // At 09:12 the moved clock reads "09:42", so the hour wheel looks for "09" and the minute
    // wheel for "42".
    const std::vector<int> rows = timeCardStartRows(nameArray_, clockTextOf(bookingMoment(RunLoop::main().clock().now())));
    selectHour_ = rows.size() > 0 ? rows[0] : 0;
    selectMin_ = rows.size() > 2 ? rows[2] : 0;

    // The pointer is set before the data source and delegate, because rowHeightForComponent reads
    // the picker's bounds through it.
    mainPickerView_ = View::make<PickerView>(Rect(0, 40, w, h - 70));
    mainPickerView_->setDataSource(wiring_);
    mainPickerView_->setDelegate(wiring_);
    addSubview(mainPickerView_);
    // Every wheel starts as if chosen on its starting row, so an untouched card reports it.
    for (int wheel = 0; wheel < wheels; ++wheel) {
        const int row = std::size_t(wheel) < rows.size() ? rows[wheel] : 0;
        mainPickerView_->selectRow(row, wheel, false);
        didSelectRow(row, wheel);
    }

    // The bar overlaps the wheels' frame by 10 points: at a height of 300 the wheels span 40 to
    // 270 and the bar 260 to 300.
    footer_ = View::make<MVCustomPickerFooterView>(Rect(0, h - 40, w, 40));
    footer_->setDelegate(wiring_);
    addSubview(footer_);
    setCornerRadius(4);
    setClipsToBounds(true);

    titleLabel_ = View::make<Label>(Rect(0, 10, w, 30));
    titleLabel_->setText("预约时间");
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setTextColor(Color::rgb(100, 100, 100));
    titleLabel_->setCornerRadius(4);
    titleLabel_->setClipsToBounds(true);
    addSubview(titleLabel_);
}

MVCustomPickerView::~MVCustomPickerView() = default;

int MVCustomPickerView::numberOfRowsInComponent(int component) const {
    return component >= 0 && component < numberOfComponents() ? int(nameArray_[component].size()) : 0;
}

std::string MVCustomPickerView::titleForRow(int row, int component) const {
    // An unknown component has 0 rows, so this one test also keeps a bad component from indexing
    // nameArray_.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return {};
    return nameArray_[component][row];
}

double MVCustomPickerView::widthForComponent(int component) const {
    if (TimeWheels::isUnitWheel(numberOfComponents(), component)) return 20;
    // This follows the screen, not the card: on a screen 375 wide a value wheel takes 77.5 points,
    // and a four-wheel card 2 × 77.5 + 2 × 20 = 195.
    return Screen::main().bounds().width() / 2 - 110;
}

double MVCustomPickerView::rowHeightForComponent(int) const {
    return mainPickerView_->bounds().height() / 3;
}

ViewRef pickerRowLabel(ViewRef reusing, const std::string& text) {
    // A null view or one of another class makes the cast null, and a new label is made. The
    // styling is set only then; a reused label just gets new text.
    auto label = std::dynamic_pointer_cast<Label>(reusing);
    if (!label) {
        label = View::make<Label>();
        label->setAdjustsFontSizeToFitWidth(true);
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(Font::boldSystem(15));
    }
    label->setText(text);
    return label;
}

ViewRef MVCustomPickerView::viewForRow(int row, int component, ViewRef reusing) const {
    return pickerRowLabel(std::move(reusing), titleForRow(row, component));
}

void MVCustomPickerView::didSelectRow(int row, int component) {
    const int wheels = numberOfComponents();
    // A unit wheel matches neither branch, so turning it leaves both result texts alone.
    if (component == TimeWheels::firstValueWheel(wheels)) {
        string1_ = titleForRow(row, component);
    } else if (component == TimeWheels::secondValueWheel(wheels)) {
        string2_ = titleForRow(row, component);
    }
}

void MVCustomPickerView::transformCancelBtnAction() {
    if (auto d = delegate()) d->transformCancelAction();
}

void MVCustomPickerView::transformConfirmBtnAction() {
    if (auto result = timeCardResult(numberOfComponents(), string1_, string2_, joiningText_)) string_ = *result;
    // The delegate gets a local copy, so a handler that calls setString or lets go of the card
    // does not change the text it is reading.
    const std::string text = string_;
    if (auto d = delegate()) d->transformConfirmAction(text);
}

}  // namespace muyou
