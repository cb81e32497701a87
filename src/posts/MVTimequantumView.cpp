/*
 * Lets the user pick a start and an end time in a two-row card and hands both to a delegate as one
 * text. `labelArray_` is the shared state: the table shows it, the wheels' answer overwrites one
 * entry, and the confirm button joins both entries. Wiring passes table and footer events to the
 * card, while WheelAnswers receives what the wheels report. A row tap records its index in
 * `tableViewIndex_`, which is how a later answer finds its row. The wheels and their cover are
 * added to the window, so the card has to remove them itself.
 */
#include "posts/MVTimequantumView.h"

#include <fmt/format.h>

#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/TableView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"

namespace muyou {

using namespace platform;

namespace {

// Zero-padded so that wheel texts join into "HH:mm": a count of 24 gives "00" to "23".
std::vector<std::string> twoDigitNumbers(int count) {
    std::vector<std::string> out;
    for (int n = 0; n < count; ++n) out.push_back(fmt::format("{:02}", n));
    return out;
}

}  // namespace

// Serves the table and the footer for the card. It keeps no state of its own, so each answer
// reflects the card's current `labelArray_`.
class MVTimequantumView::Wiring : public TableViewDataSource,
                                  public TableViewDelegate,
                                  public MVCustomPickerFooterViewDelegate {
public:
    explicit Wiring(MVTimequantumView& card) : card_(card) {}

    int numberOfRows(TableView&, int) override { return int(card_.labelArray_.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = table.dequeueReusableCell("UITableViewCell", indexPath);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->textLabel().setText(card_.labelArray_.at(std::size_t(indexPath.row)));
        cell->textLabel().setTextAlignment(TextAlignment::Center);
        return cell;
    }
    double heightForRow(TableView&, IndexPath) override { return 50; }
    void didSelectRow(TableView&, IndexPath indexPath) override { card_.didSelectRow(indexPath.row); }

    void transformCancelBtnAction() override { card_.transformCancelBtnAction(); }
    void transformConfirmBtnAction() override { card_.transformConfirmBtnAction(); }

private:
    MVTimequantumView& card_;  // the card owns the wiring
};

// The answers of the hour and minute wheels.
class MVTimequantumView::WheelAnswers : public MVCustomPickerViewDelegate {
public:
    explicit WheelAnswers(MVTimequantumView& card) : card_(card) {}

    // Writes the text before reloading, because the reloaded cell reads `labelArray_` again. The
    // wheels close even if the row index is out of range.
    void transformConfirmAction(const std::string& text) override {
        const auto row = std::size_t(card_.tableViewIndex_);
        if (row < card_.labelArray_.size()) {
            card_.labelArray_[row] = text;
            card_.mainTableView_->reloadRows({IndexPath{0, int(row)}}, TableViewRowAnimation::None);
        }
        card_.removeSubviews();
    }
    void transformCancelAction() override { card_.removeSubviews(); }

private:
    MVTimequantumView& card_;  // the card owns the answers
};

MVTimequantumView::MVTimequantumView(const Rect& frame)
    : View(frame), wiring_(std::make_shared<Wiring>(*this)), wheelAnswers_(std::make_shared<WheelAnswers>(*this)) {
    // The key window is looked up once, here, and held weakly. If there is none now, or it is gone
    // later, row taps open nothing.
    if (Window* window = Application::shared().keyWindow()) {
        window_ = std::static_pointer_cast<Window>(window->shared_from_this());
    }
    const double w = frame.width(), h = frame.height();
    // The bottom 30 belong to the footer. A card 130 high leaves 100, just enough for two rows of
    // 50; one lower than 30 gets an empty table instead of a negative height.
    mainTableView_ = View::make<TableView>(Rect(0, 0, w, std::max(0.0, h - 30)), TableViewStyle::Plain);
    mainTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView_->registerClass<TableViewCell>("UITableViewCell");
    mainTableView_->setDataSource(wiring_);
    mainTableView_->setDelegate(wiring_);
    addSubview(mainTableView_);
    setCornerRadius(4);
    setClipsToBounds(true);
    footer_ = View::make<MVCustomPickerFooterView>(Rect(0, h - 30, w, 30));
    footer_->setDelegate(wiring_);
    addSubview(footer_);
}

MVTimequantumView::~MVTimequantumView() {
    // The wheels and their cover live on the window, not in the card.
    if (pickerView_) pickerView_->removeFromSuperview();
    if (menuView_) menuView_->removeFromSuperview();
}

void MVTimequantumView::didSelectRow(int row) {
    // Clears an earlier set first, since the members below are overwritten and the old views would
    // otherwise stay on the window.
    removeSubviews();
    const auto window = window_.lock();
    if (!window) return;
    const Rect screen = Screen::main().bounds();
    menuView_ = View::make<View>(screen);
    menuView_->setBackgroundColor(Color::clear());
    // The card must be owned by a shared_ptr for this. The tap handler takes a weak reference
    // because the card holds the cover, and a strong one would keep the card alive through its own
    // cover.
    const std::weak_ptr<MVTimequantumView> weak = std::static_pointer_cast<MVTimequantumView>(shared_from_this());
    menuView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (recognizer.state() != GestureState::Ended) return;
        if (auto self = weak.lock()) self->removeSubviews();
    }));
    // The cover goes in before the wheels so that they lie above it: taps beside them reach the
    // cover and close both.
    window->addSubview(menuView_);
    // Centred on the screen: at 400 × 800 the wheels take x 50 to 350 and y 310 to 490.
    pickerView_ = View::make<MVCustomPickerView>(Rect(50, screen.height() / 2 - 90, screen.width() - 100, 180),
                                                 MVCustomPickerView::NameArray{twoDigitNumbers(24), twoDigitNumbers(60)});
    pickerView_->setDelegate(wheelAnswers_);
    window->addSubview(pickerView_);
    tableViewIndex_ = row;
}

void MVTimequantumView::removeSubviews() {
    // Each member is emptied before its view is removed, so a repeated call finds nothing left to
    // do.
    if (auto wheels = std::exchange(pickerView_, nullptr)) wheels->removeFromSuperview();
    if (auto cover = std::exchange(menuView_, nullptr)) cover->removeFromSuperview();
}

void MVTimequantumView::transformCancelBtnAction() {
    if (auto d = delegate()) d->cancelAction();
}

void MVTimequantumView::transformConfirmBtnAction() {
    // Picked times give, for example, "09:00~18:30", a form isOrderedTimeSpan() accepts; a row
    // still holding its title makes that check fail.
    const auto text = fmt::format("{}~{}", labelArray_.at(0), labelArray_.at(1));
    if (auto d = delegate()) d->confirmAction(text);
}

}  // namespace muyou
