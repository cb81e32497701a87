#include "platform/views/pickers/DatePicker.h"

#include "platform/core/RunLoop.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"

namespace platform {

namespace {
WallTime clockNow() {
    return RunLoop::main().clock().now();
}
}  // namespace

// The picker view's data source and delegate: the rows come from the wheels' rules, and a
// person's choice goes back to them.
class DatePicker::Wiring : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Wiring(DatePicker& owner) : owner_(owner) {}

    int numberOfComponents(PickerView&) override { return int(owner_.wheels_.fields().size()); }
    int numberOfRowsInComponent(PickerView&, int component) override { return owner_.wheels_.rowCount(component); }

    ViewRef viewForRow(PickerView& picker, int row, int component, ViewRef reusing) override {
        auto label = std::dynamic_pointer_cast<Label>(reusing);
        if (!label) label = View::make<Label>();
        label->setFont(picker.font());
        label->setTextAlignment(TextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.5);
        label->setText(owner_.wheels_.title(component, row));
        label->setTextColor(owner_.wheels_.isWithinRange(component, row) ? Color::black() : Color::white(0.7));
        return label;
    }

    void didSelectRow(PickerView&, int row, int component) override { owner_.didSelectRow(row, component); }

private:
    DatePicker& owner_;
};

DatePicker::DatePicker() : DatePicker(Rect(0, 0, Screen::main().bounds().width(), PickerView::defaultHeight)) {}

DatePicker::DatePicker(const Rect& frame)
    : Control(frame),
      wheels_(options_, clockNow(), clockNow()),
      picker_(View::make<PickerView>(Rect({0, 0}, frame.size))),
      wiring_(std::make_shared<Wiring>(*this)) {
    picker_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    picker_->setDataSource(wiring_);
    picker_->setDelegate(wiring_);
    addSubview(picker_);
    showRows(false);
}

DatePicker::~DatePicker() = default;

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    options_.mode = mode;
    rebuild();
}

void DatePicker::setLocale(std::string locale) {
    options_.locale = std::move(locale);
    rebuild();
}

void DatePicker::setTimeZone(std::string timeZone) {
    options_.timeZone = std::move(timeZone);
    rebuild();
}

void DatePicker::setMinimumDate(std::optional<WallTime> date) {
    options_.minimumDate = date;
    rebuild();
}

void DatePicker::setMaximumDate(std::optional<WallTime> date) {
    options_.maximumDate = date;
    rebuild();
}

void DatePicker::setMinuteInterval(int minutes) {
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0) return;
    options_.minuteInterval = minutes;
    rebuild();
}

void DatePicker::setDate(WallTime date, bool animated) {
    wheels_.setDate(date);
    picker_->reloadAllComponents();
    showRows(animated);
}

void DatePicker::rebuild() {
    wheels_ = DateWheels(options_, wheels_.date(), clockNow());
    picker_->reloadAllComponents();
    showRows(false);
}

void DatePicker::showRows(bool animated) {
    const int count = int(wheels_.fields().size());
    for (int wheel = 0; wheel < count; ++wheel) picker_->selectRow(wheels_.selectedRow(wheel), wheel, animated);
}

void DatePicker::didSelectRow(int row, int component) {
    const auto keep = weakView().lock();
    const WallTime before = wheels_.date();
    wheels_.choose(component, row);
    // The days of the month and the grey rows follow the new date; a wheel whose row the rules
    // changed (a day cut back, a limit) turns to it.
    picker_->reloadAllComponents();
    showRows(true);
    if (wheels_.date() != before) sendActionsForControlEvents(ControlEventValueChanged);
}

void DatePicker::layoutSubviews() {
    picker_->setFrame(bounds());
}

}  // namespace platform
