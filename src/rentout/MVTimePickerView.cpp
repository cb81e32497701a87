/*
 * Builds a card of picker wheels with a cancel/confirm bar and reports the chosen text to its
 * delegate. The constructor lays out the subviews and stores the starting texts; each later wheel
 * selection overwrites the text of its list. Both the wheels and the bar talk to one shared wiring
 * object made for this view. Confirming joins the two texts when there are exactly two lists and
 * passes the result on.
 */
#include "rentout/MVTimePickerView.h"

#include "platform/views/controls/Label.h"
#include "platform/views/pickers/PickerView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/MVCustomPickerView.h"
#include "ui/pickers/PickerCardWiring.h"

namespace muyou {

using namespace platform;

namespace {
// Rows count half hours from midnight, so 20 × 30 = 600 minutes is 10:00 and 44 × 30 = 1320 is
// 22:00.
constexpr int kWindowStartRow = 20;  // "10:00" of the half hours
constexpr int kWindowEndRow = 44;    // "22:00"
}  // namespace

class MVTimePickerView::Wiring : public PickerCardWiring<MVTimePickerView> {
public:
    using PickerCardWiring::PickerCardWiring;
};

MVTimePickerView::MVTimePickerView(const Rect& frame, NameArray nameArray)
    : View(frame), nameArray_(std::move(nameArray)), wiring_(std::make_shared<Wiring>(*this)) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Color::whiteColor());
    setCornerRadius(4);
    setClipsToBounds(true);

    const bool twoLists = nameArray_.size() == 2;
    // The picker must exist before it gets its data source, because rowHeightForComponent
    // dereferences it. With two lists it starts at 40, where the titles (10 + 30) end.
    mainPickerView_ = View::make<PickerView>(twoLists ? Rect(0, 40, w, h - 70) : Rect(0, 0, w, h - 40));
    mainPickerView_->setDataSource(wiring_);
    mainPickerView_->setDelegate(wiring_);
    addSubview(mainPickerView_);

    if (nameArray_.size() < 2) {
        string_ = titleForRow(0, 0);
    } else {
        // Stored up front so that confirming without turning a wheel still has texts to send. For
        // a list too short for the row the text is empty, and the checks below leave the wheel
        // unmoved.
        string1_ = titleForRow(kWindowStartRow, 0);
        string2_ = titleForRow(kWindowEndRow, 1);
        if (kWindowStartRow < numberOfRowsInComponent(0)) mainPickerView_->selectRow(kWindowStartRow, 0, false);
        if (kWindowEndRow < numberOfRowsInComponent(1)) mainPickerView_->selectRow(kWindowEndRow, 1, false);
    }

    footer_ = View::make<MVCustomPickerFooterView>(Rect(0, h - 40, w, 40));
    footer_->setDelegate(wiring_);
    addSubview(footer_);

    if (twoLists) {
        auto title = [&](const char* text, double x) {
            auto label = View::make<Label>(Rect(x, 10, w / 2, 30));
            label->setText(text);
            label->setTextAlignment(TextAlignment::Center);
            label->setTextColor(Color::rgb(100, 100, 100));
            label->setCornerRadius(4);
            label->setClipsToBounds(true);
            addSubview(label);
            return label;
        };
        startTitle_ = title("开始时间", 0);
        endTitle_ = title("结束时间", w / 2);
    }
}

MVTimePickerView::~MVTimePickerView() = default;

int MVTimePickerView::numberOfRowsInComponent(int component) const {
    return component >= 0 && component < numberOfComponents() ? int(nameArray_[std::size_t(component)].size()) : 0;
}

std::string MVTimePickerView::titleForRow(int row, int component) const {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return {};
    return nameArray_[std::size_t(component)][std::size_t(row)];
}

// A third of the wheel's height, so three rows fill it.
double MVTimePickerView::rowHeightForComponent(int) const { return mainPickerView_->bounds().height() / 3; }

ViewRef MVTimePickerView::viewForRow(int row, int component, ViewRef reusing) const {
    return pickerRowLabel(std::move(reusing), titleForRow(row, component));
}

// Selections in a third or later list are not stored.
void MVTimePickerView::didSelectRow(int row, int component) {
    const std::string text = titleForRow(row, component);
    if (nameArray_.size() < 2) {
        string_ = text;
    } else if (component == 0) {
        string1_ = text;
    } else if (component == 1) {
        string2_ = text;
    }
}

void MVTimePickerView::transformCancelBtnAction() {
    if (auto d = delegate()) d->transformCancelAction();
}

void MVTimePickerView::transformConfirmBtnAction() {
    if (nameArray_.size() == 2) string_ = string1_ + "-" + string2_;
    // A local copy, since the delegate may remove this card during the call and string_ would go
    // with it.
    const std::string text = string_;
    if (auto d = delegate()) d->transformConfirmAction(text);
}

}  // namespace muyou
