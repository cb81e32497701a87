/*
 * Shows a list of texts over the whole screen and hands the tapped one to a delegate. The rows
 * live in dataArray_; an inner adapter reads them from there whenever the table asks and passes
 * taps back to didSelectRow. setSubViewsWithData has to run before showView, which otherwise fades
 * in a view with nothing in it. Cover, button and an accepted choice all end in dismissView, which
 * hides the pop-up but leaves it in its superview, so that showView can bring it back.
 */
#include "ui/overlays/MVChooseView.h"

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/TableView.h"
#include "ui/pickers/PickerRules.h"

namespace muyou {

using namespace platform;

MVChooseTableViewCell::MVChooseTableViewCell(TableViewCellStyle style, std::string reuseId)
    : TableViewCell(style, std::move(reuseId)) {
    initViews();
}

void MVChooseTableViewCell::initViews() {
    auto label = View::make<Label>(Rect(0, 10, contentView().bounds().width(), 20));
    label->setTextAlignment(TextAlignment::Center);
    setCenterLabel(std::move(label));
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

// The old label leaves the content view first, so that two texts never lie over each other. After
// a null label the row has none, and centerLabel() must not be called.
void MVChooseTableViewCell::setCenterLabel(std::shared_ptr<Label> label) {
    if (centerLabel_) centerLabel_->removeFromSuperview();
    centerLabel_ = std::move(label);
    if (centerLabel_) contentView().addSubview(centerLabel_);
}

void MVChooseTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // As wide as the content view, whatever width the table gives the row.
    if (centerLabel_) centerLabel_->setFrame(Rect(0, 10, contentView().bounds().width(), 20));
}

// Answers the table from the pop-up's current rows and keeps no copy of them, so a change of
// dataArray_ must be followed by a reload of the table.
class MVChooseView::Wiring : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Wiring(MVChooseView& popUp) : popUp_(popUp) {}

    int numberOfRows(TableView&, int) override { return int(popUp_.dataArray_.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        // The cast relies on setSubViewsWithData having registered this cell class under the same
        // identifier.
        auto cell = std::static_pointer_cast<MVChooseTableViewCell>(
            table.dequeueReusableCell(MVChooseTableViewCell::identifier(), indexPath));
        cell->centerLabel().setText(popUp_.dataArray_.at(std::size_t(indexPath.row)));
        return cell;
    }
    double heightForRow(TableView&, IndexPath) override { return MVChooseTableViewCell::height(); }
    void didSelectRow(TableView&, IndexPath indexPath) override { popUp_.didSelectRow(indexPath.row); }

private:
    MVChooseView& popUp_;  // the pop-up owns the wiring
};

MVChooseView::MVChooseView() : View(Screen::main().bounds()), wiring_(std::make_shared<Wiring>(*this)) {
    setHidden(true);
    setAlpha(0);
}

MVChooseView::~MVChooseView() = default;

void MVChooseView::setSubViewsWithData(std::vector<std::string> data, std::string title) {
    // Built again from scratch when called again.
    for (const ViewRef& old : {layerView_, headerView_, ViewRef(tableView_)}) {
        if (old) old->removeFromSuperview();
    }
    const Size screen = Screen::main().bounds().size;
    dataArray_ = std::move(data);
    // Must come before the list, whose frame is derived from the bar's. The loop above has already
    // taken an earlier bar off, so this call only builds the new one, which is added below.
    setHeaderViewTitle(std::move(title));

    layerView_ = View::make(Rect(0, 0, screen.width, screen.height));
    layerView_->setBackgroundColor(Color::black());
    layerView_->setAlpha(0.5);
    layerView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { dismissView(); }));
    // The cover goes in first and so lies beneath the bar and the list; taps on those do not land
    // on it.
    addSubview(layerView_);
    addSubview(headerView_);

    const Rect bar = headerView_->frame();
    // The list begins 5 points above the bar's lower edge and, added later, covers that strip. On
    // a 320 x 568 screen the bar spans y 113.6 to 163.6, and the list starts at 158.6 with a
    // height of 340.8 - 50 = 290.8. showView replaces both frames.
    tableView_ = View::make<TableView>(Rect(bar.minX(), bar.maxY() - 5, bar.width(), 0.6 * screen.height - 50),
                                       TableViewStyle::Plain);
    tableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    tableView_->registerClass<MVChooseTableViewCell>(MVChooseTableViewCell::identifier());
    tableView_->setDataSource(wiring_);
    tableView_->setDelegate(wiring_);
    addSubview(tableView_);
}

void MVChooseView::setHeaderViewTitle(std::string title) {
    title_ = std::move(title);
    const Size screen = Screen::main().bounds().size;
    auto bar = View::make(Rect(0.1 * screen.width, 0.2 * screen.height, 0.8 * screen.width, headerHeight));
    bar->setBackgroundColor(Color::rgb(126, 206, 244));
    bar->setCornerRadius(6);
    bar->setClipsToBounds(true);

    // Centred in the bar: on a screen 320 wide the bar is 256 wide and the label runs from 88 to
    // 168, clear of the button, which ends at 60.
    titleLabel_ = View::make<Label>(Rect(bar->bounds().width() / 2 - 40, 4, 80, 40));
    titleLabel_->setFont(Font::system(18));
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setText(title_);
    bar->addSubview(titleLabel_);

    cancelButton_ = View::make<Button>(Rect(10, 10, 50, 25));
    cancelButton_->setTitle("取消");
    cancelButton_->setTitleColor(Color::whiteColor());
    cancelButton_->titleLabel().setFont(Font::system(14));
    cancelButton_->setBorderColor(Color::whiteColor());
    cancelButton_->setBorderWidth(1);
    cancelButton_->setCornerRadius(5);
    cancelButton_->setClipsToBounds(true);
    cancelButton_->addTarget(ControlEventTouchUpInside, [this](Control&) { dismissView(); });
    bar->addSubview(cancelButton_);

    // A bar built again takes the old one's place.
    if (headerView_ && headerView_->superview() == this) {
        // Inserted before the old bar goes, since that one marks the position among the subviews.
        // The new bar has its initial frame until the next showView.
        insertSubviewAbove(bar, headerView_.get());
        headerView_->removeFromSuperview();
    }
    headerView_ = std::move(bar);
}

void MVChooseView::reloadData(std::vector<std::string> data, std::string title) {
    dataArray_ = std::move(data);
    title_ = std::move(title);
    // The rows are replaced before this, because the reload reads them through the adapter. The
    // list keeps its height until the next showView, even if the number of rows has changed.
    if (tableView_) tableView_->reloadData();
    if (titleLabel_) titleLabel_->setText(title_);
}

void MVChooseView::showView() {
    if (tableView_ && headerView_) {
        // Worked out at each showing, so that rows changed by reloadData count.
        const ChooseLayout layout = chooseLayout(int(dataArray_.size()), Screen::main().bounds().size,
                                                 tableView_->bounds().size, headerView_->bounds().size);
        tableView_->setFrame(layout.list);
        headerView_->setFrame(layout.header);
    }
    setHidden(false);
    View::animate(fadeDuration, [this] { setAlpha(1); });
}

void MVChooseView::dismissView() {
    // Weak, so that the fade does not keep a pop-up alive that its owner has dropped.
    const std::weak_ptr<View> self = weakView();
    View::animate(fadeDuration, [this] { setAlpha(0); }, [self](bool finished) {
        // A showView while it fades keeps it shown.
        if (auto popUp = self.lock(); popUp && finished) popUp->setHidden(true);
    });
}

void MVChooseView::didSelectRow(int row) {
    if (row < 0 || std::size_t(row) >= dataArray_.size()) return;
    // A copy, because the delegate may call reloadData while it handles the text, which would
    // destroy the string in the array.
    const std::string item = dataArray_[row];
    auto d = chooseDelegate();
    if (d && d->ChooseeItem(item)) dismissView();
}

}  // namespace muyou
