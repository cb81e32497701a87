/*
 * Shows a list of strings in a table and passes the text of a tapped row to the delegate. The view
 * keeps the strings in array_, and a private Wiring object answers the table's questions straight
 * from that vector, so nothing is copied between them and a changed array needs a reload. A tap
 * goes from the table to Wiring::didSelectRow, then to the view's didSelectRow, which looks up the
 * text and calls transformAction.
 */
#include "ui/pickers/YCJPickerView.h"

#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/TableView.h"

namespace muyou {

using namespace platform;

YCJPickerViewCell::YCJPickerViewCell(TableViewCellStyle style, std::string reuseId)
    : TableViewCell(style, std::move(reuseId)) {
    // On a screen 375 wide the label is 250 wide.
    auto label = View::make<Label>(Rect(0, 0, Screen::main().bounds().width() * 2 / 3, 44));
    label->setFont(Font::system(20));
    label->setTextAlignment(TextAlignment::Center);
    setLabel(std::move(label));
}

void YCJPickerViewCell::setString(std::string text) {
    string_ = std::move(text);
    label_->setText(string_);
}

void YCJPickerViewCell::setLabel(std::shared_ptr<Label> label) {
    // The old label leaves the content view before the pointer is replaced; otherwise both labels
    // would be drawn in the cell.
    if (label_) label_->removeFromSuperview();
    label_ = std::move(label);
    if (label_) contentView().addSubview(label_);
}

class YCJPickerView::Wiring : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Wiring(YCJPickerView& list) : list_(list) {}

    int numberOfRows(TableView&, int) override { return int(list_.array_.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        // The cast is unchecked and relies on the constructor having registered YCJPickerViewCell
        // under this identifier.
        auto cell = std::static_pointer_cast<YCJPickerViewCell>(
            table.dequeueReusableCell(YCJPickerViewCell::identifier, indexPath));
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setString(list_.array_.at(std::size_t(indexPath.row)));
        return cell;
    }
    double heightForRow(TableView&, IndexPath) override { return YCJPickerView::rowHeight; }
    void didSelectRow(TableView&, IndexPath indexPath) override { list_.didSelectRow(indexPath.row); }

private:
    YCJPickerView& list_;  // the list owns the wiring
};

// Wiring only stores the reference here, so it can be made before the view is fully built.
YCJPickerView::YCJPickerView(const Rect& frame, std::vector<std::string> array)
    : View(frame), array_(std::move(array)), wiring_(std::make_shared<Wiring>(*this)) {
    setCornerRadius(5);
    setClipsToBounds(true);
    mainTableView_ = View::make<TableView>(Rect(0, 0, frame.width(), frame.height()), TableViewStyle::Plain);
    mainTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView_->setScrollEnabled(false);
    mainTableView_->registerClass<YCJPickerViewCell>(YCJPickerViewCell::identifier);
    mainTableView_->setDataSource(wiring_);
    mainTableView_->setDelegate(wiring_);
    addSubview(mainTableView_);
}

YCJPickerView::~YCJPickerView() = default;

void YCJPickerView::setArray(std::vector<std::string> array) {
    array_ = std::move(array);
    mainTableView_->reloadData();
}

void YCJPickerView::didSelectRow(int row) {
    if (row < 0 || std::size_t(row) >= array_.size()) return;
    const std::string text = array_[row];  // the delegate may replace the rows
    // The locked pointer keeps the delegate alive during the call; an expired one means the tap
    // goes unreported.
    if (auto d = delegate()) d->transformAction(text);
}

}  // namespace muyou
