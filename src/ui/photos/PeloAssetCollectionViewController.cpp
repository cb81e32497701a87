/*
 * Shows one album as a table of thumbnail rows and keeps the cells, the bottom strip and the done
 * buttons in line with the shared selection. viewWillAppear reloads the assets and scrolls to the
 * end; viewDidAppear then rebuilds the strip and button state from selectedAssets, which another
 * screen may have changed. Taps on cells arrive in didChangeAssetSelection and taps on the strip
 * in thumbnailTapAction, and a strip thumbnail's tag serves as its asset's index in the selection.
 * Results go out through the weakly held delegate, at once for single selection or through done.
 * The subviews exist only after viewDidLoad, so methods that may run earlier call view() first.
 */
#include "ui/photos/PeloAssetCollectionViewController.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/RunLoop.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/photos/GraphicUtil.h"
#include "ui/texts/LabelUtil.h"

namespace muyou {

using namespace platform;

namespace {

constexpr double barHeight = 44;
constexpr double stripStep = 40;  // a strip thumbnail and the gap after it
constexpr double stripSide = 36;
constexpr const char* assetCellIdentifier = "AssetCell";
constexpr const char* separatorCellIdentifier = "SeparatorCell";
constexpr const char* headerCellIdentifier = "HeaderCell";

// Index 0 sits at x 4, index 1 at 44, index 2 at 84. The 4 points above and below centre the
// 36-point square in the 44-point bar.
Rect stripFrame(std::size_t index) {
    return Rect(stripStep * double(index) + 4, 4, stripSide, stripSide);
}

// The select-all row's accessory: a plus (some not selected) or a minus (all selected).
ViewRef selectAllAccessory(bool allSelected) {
    auto mark = View::make<Label>(Rect(0, 0, 23, 23));
    mark->setText(allSelected ? "－" : "＋");
    mark->setTextAlignment(TextAlignment::Center);
    mark->setFont(Font::boldSystem(18));
    mark->setTextColor(Color::whiteColor());
    mark->setShadowColor(Color::black());
    mark->setShadowOpacity(0.7);
    mark->setShadowOffset({0, 1.4});
    mark->setShadowRadius(2);
    return mark;
}

// The app's back arrow where it ships one; else the platform's chevron, drawn in white.
ImageRef backButtonImage() {
    ImageRef named = Image::named(Screen::main().systemVersionNumber() >= 7.0 ? "back_button" : "back_button_before_7");
    return named->isPlaceholder() ? NavigationBar::backIndicatorImage() : named;
}

}  // namespace

// A value other than 1 or 2, negative ones included, shows all assets.
AssetsFilter assetsFilterForType(int filterType) {
    switch (filterType) {
        case 1: return AssetsFilter::AllPhotos;
        case 2: return AssetsFilter::AllVideos;
        default: return AssetsFilter::AllAssets;
    }
}

// A null asset is ignored. The duplicate check scans the whole set, so adding many assets costs
// quadratic time: 1000 new ones take about 500,000 URL comparisons.
void OrderedAssetSet::add(const AssetRef& asset) {
    if (asset && !contains(*asset)) assets_.push_back(asset);
}

// An index past the end does nothing. Later assets move down by one, and removeThumbnailAtIndex
// renumbers the strip's tags in the same way.
void OrderedAssetSet::removeAt(std::size_t index) {
    if (index < assets_.size()) assets_.erase(assets_.begin() + std::ptrdiff_t(index));
}

std::optional<std::size_t> OrderedAssetSet::indexOf(const Asset& asset) const {
    // Two different Asset objects with equal URLs count as the same asset; object identity plays
    // no part.
    const std::string url = asset.referenceURL();
    for (std::size_t i = 0; i < assets_.size(); ++i) {
        if (assets_[i]->referenceURL() == url) return i;
    }
    return std::nullopt;
}

PeloAssetCollectionViewController::PeloAssetCollectionViewController() {
    setEdgesForExtendedLayout(RectEdgeNone);
    // A screen 375 points wide gives (375 - 20) / 4 = 88.75. The 20 points left over are the five
    // gaps of 4 around four thumbnails.
    const double side = (Screen::main().points.width - 20) / 4;
    imageSize = {side, side};
}

PeloAssetCollectionViewController::~PeloAssetCollectionViewController() = default;

// Needs a shared_ptr owner, so it works from viewDidLoad on but not in the constructor.
std::shared_ptr<PeloAssetCollectionViewController> PeloAssetCollectionViewController::self() {
    return std::static_pointer_cast<PeloAssetCollectionViewController>(sharedFromThis());
}

TableView& PeloAssetCollectionViewController::tableView() {
    // Called for its side effect: loading the view runs viewDidLoad, which creates the table.
    // Without it a grid that was never shown would dereference a null pointer.
    view();
    return *tableView_;
}

Button& PeloAssetCollectionViewController::doneButton() {
    view();
    return *doneButton_;
}

ScrollView& PeloAssetCollectionViewController::bottomScrollVeiw() {
    view();
    return *bottomScrollVeiw_;
}

View& PeloAssetCollectionViewController::bottomToolbar() {
    view();
    return *bottomToolbar_;
}

void PeloAssetCollectionViewController::viewDidLoad() {
    const Rect b = view()->bounds();
    const double vw = b.width(), vh = b.height();

    tableView_ = View::make<TableView>(b, TableViewStyle::Plain);
    tableView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    tableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    tableView_->setAllowsSelection(true);
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    view()->addSubview(tableView_);

    bottomToolbar_ = View::make(Rect(0, vh - barHeight, vw, barHeight));
    // The flexible top margin keeps the bar at the bottom edge when the view's height changes.
    bottomToolbar_->setAutoresizingMask(FlexibleTopMargin | FlexibleWidth);
    bottomToolbar_->setBackgroundPatternImage(Image::named("image_picker_bottom_bar_bg"));
    auto sheet = View::make(bottomToolbar_->bounds());
    sheet->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    sheet->setBackgroundColor(Color::whiteColor());
    sheet->setShadowColor(Color::gray());
    sheet->setShadowOffset({0, -1.5});
    sheet->setShadowOpacity(0.3);
    sheet->setShadowRadius(1);
    bottomToolbar_->addSubview(sheet);

    // The strip ends 5 points before the done button: in a view 320 wide it covers 0 to 240, and
    // the button 245 to 315.
    bottomScrollVeiw_ = View::make<ScrollView>(Rect(0, 0, vw - 80, barHeight));
    bottomScrollVeiw_->setBackgroundColor(Color::clear());
    bottomToolbar_->addSubview(bottomScrollVeiw_);

    doneButton_ = View::make<Button>(Rect(vw - 75, 4, 70, 36), ButtonType::Custom);
    doneButton_->setCornerRadius(8);
    doneButton_->setClipsToBounds(true);
    doneButton_->titleLabel().setFont(Font::system(14));
    doneButton_->setBackgroundImage(GraphicUtil::createImageFromColor(Color::rgb(126, 206, 244)));
    doneButton_->setTitle("完成");
    // The target is weak because the grid owns the button; a strong one would keep both alive for
    // good.
    doneButton_->addTarget(weak_from_this(), &PeloAssetCollectionViewController::done, ControlEventTouchUpInside);
    bottomToolbar_->addSubview(doneButton_);
    // Added after the table so that the bar lies above it, since the table fills the whole view.
    view()->addSubview(bottomToolbar_);
}

void PeloAssetCollectionViewController::setShowsCancelButton(bool on) {
    showsCancelButton_ = on;
    updateRightBarButtonItem();
}

void PeloAssetCollectionViewController::setAllowsMultipleSelection(bool on) {
    allowsMultipleSelection_ = on;
    updateRightBarButtonItem();
}

int PeloAssetCollectionViewController::perRow() {
    // Guards the division below. The resulting 0 makes numberOfRows return 0 for the thumbnail
    // section, so cellForRow never has to divide a row by it.
    if (imageSize.width <= 0) return 0;
    return int(std::floor(view()->bounds().width() / imageSize.width));
}

double PeloAssetCollectionViewController::margin() {
    const int n = perRow();
    // n thumbnails have n + 1 gaps, counting both edges. A view 667 wide with a side of 88.75
    // takes 7 a row, and (667 - 621.25) / 8 = 5.72 rounds to 6. With n at 0 the divisor is still
    // 1.
    return std::round((view()->bounds().width() - n * imageSize.width) / (n + 1));
}

void PeloAssetCollectionViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    reloadData();

    if (fullScreenLayoutEnabled && Screen::main().systemVersionNumber() < 7.0) {
        Application& app = Application::shared();
        app.setStatusBarStyle(StatusBarStyle::LightContent);
        // With both bars showing the inset is 20 + 44 = 64, so the first row starts below them; a
        // hidden bar contributes nothing.
        double top = 0;
        if (!app.isStatusBarHidden()) top += 20;
        if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden()) top += 44;
        EdgeInsets insets = tableView_->contentInset();
        insets.top = top;
        tableView_->setContentInset(insets);
        tableView_->setScrollIndicatorInsets(insets);
    }

    auto back = View::make<Button>(Rect(0, 0, 50, 44), ButtonType::Custom);
    back->setBackgroundColor(Color::clear());
    back->setImage(backButtonImage());
    back->setTintColor(Color::whiteColor());
    // The custom item takes the place of the standard back button, so the item's hidesBackButton
    // setting has to be carried over by hand.
    back->setHidden(navigationItem().hidesBackButton());
    back->setAccessibilityLabel("返回");
    back->addTarget(weak_from_this(), &PeloAssetCollectionViewController::back, ControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));

    // Open at the end, where the album's last assets are.
    tableView_->layoutIfNeeded();
    // The layout pass above brings contentSize up to date with the reloaded rows; a stale height
    // would scroll to the wrong place. Content 2000 high in a table 600 high gives the target 1400
    // to 2000.
    const Rect tb = tableView_->bounds();
    tableView_->scrollRectToVisible(Rect(0, tableView_->contentSize().height - tb.height(), tb.width(), tb.height()), false);

    // At a maximum of 1 the navigation bar's 完成 item does the bar's job. The default of 0 hides
    // the bar too.
    bottomToolbar_->setHidden(maximumNumberOfSelection < 2);
}

void PeloAssetCollectionViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    tableView_->flashScrollIndicators();
    updateDoneButton();
    // Rebuilt on each appearance because the selection is shared and may have changed while this
    // grid was covered.
    resetBottomThumbnail();
}

void PeloAssetCollectionViewController::reloadData() {
    view();
    assets_.clear();
    // Taken before the counting below, which changes the group's filter. Without a group the grid
    // is simply empty.
    if (assetsGroup) assets_ = assetsGroup->assets();
    tableView_->reloadData();

    const double vw = view()->bounds().width();
    if (showsFooterDescription && assetsGroup) {
        // The counts follow the filter set on the group itself, so photos and videos are counted
        // by switching it twice.
        assetsGroup->setAssetsFilter(AssetsFilter::AllPhotos);
        const std::size_t photos = assetsGroup->numberOfAssets();
        assetsGroup->setAssetsFilter(AssetsFilter::AllVideos);
        const std::size_t videos = assetsGroup->numberOfAssets();
        // Puts back the filter of this grid. Left on AllVideos, the group would give the next
        // reload videos only.
        assetsGroup->setAssetsFilter(assetsFilterForType(filterType));
        auto footer = View::make<AssetCountFooterView>(Rect(0, 0, vw, 44));
        std::optional<std::string> text;
        if (auto d = delegate()) {
            if (filterType == 1) {
                text = d->descriptionForNumberOfPhotos(*this, photos);
            } else if (filterType == 2) {
                text = d->descriptionForNumberOfVideos(*this, videos);
            } else {
                text = d->descriptionForNumberOfPhotosAndVideos(*this, photos, videos);
            }
        }
        // Without a delegate or a text the footer keeps its 44 points and stays blank.
        footer->titleLabel().setText(text.value_or(""));
        tableView_->setTableFooterView(footer);
    } else {
        tableView_->setTableFooterView(View::make(Rect(0, 0, vw, 4)));
    }
}

// Not offered when the maximum is enforced, because didSelectRow adds every asset without asking
// shouldSelectAsset and could go past the limit.
bool PeloAssetCollectionViewController::showsSelectAllRow() const {
    return allowsMultipleSelection_ && !limitsMaximumNumberOfSelection && showsHeaderButton;
}

bool PeloAssetCollectionViewController::allSelected() const {
    return selectedAssets->count() == assets_.size();
}

int PeloAssetCollectionViewController::numberOfSections(TableView&) {
    // Section 0 is the select-all row, 1 the thin line under it and 2 the thumbnail rows. The
    // other table methods and the reloads in didSelectRow use these numbers directly, so they must
    // change together.
    return 3;
}

int PeloAssetCollectionViewController::numberOfRows(TableView&, int section) {
    if (section == 0 || section == 1) return showsSelectAllRow() ? 1 : 0;
    const int n = perRow();
    if (n == 0) return 0;
    // Rounds up so that a partly filled last row counts: 10 assets at 4 a row give 13 / 4 = 3
    // rows, 8 give 11 / 4 = 2, and none give 0.
    return int((assets_.size() + std::size_t(n) - 1) / std::size_t(n));
}

double PeloAssetCollectionViewController::heightForRow(TableView&, IndexPath indexPath) {
    if (indexPath.section == 0) return 44;
    if (indexPath.section == 1) return 1;
    return margin() + imageSize.height;
}

std::shared_ptr<TableViewCell> PeloAssetCollectionViewController::cellForRow(TableView& table, IndexPath indexPath) {
    if (indexPath.section == 2) {
        auto cell = std::dynamic_pointer_cast<AssetGridCell>(table.dequeueReusableCell(assetCellIdentifier));
        if (!cell) {
            cell = std::make_shared<AssetGridCell>(TableViewCellStyle::Default, assetCellIdentifier, imageSize, perRow(),
                                                   margin());
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        }
        cell->setDelegate(self());
        cell->setAllowsMultipleSelection(allowsMultipleSelection_);
        const std::size_t n = std::size_t(perRow());
        const std::size_t first = std::size_t(indexPath.row) * n;
        // The last row may be short: with 10 assets at 4 a row, row 2 starts at 8 and ends at
        // min(12, 10) = 10, so it holds two.
        const std::size_t end = std::min(first + n, assets_.size());
        std::vector<AssetRef> row(assets_.begin() + std::ptrdiff_t(first), assets_.begin() + std::ptrdiff_t(end));
        cell->setAssets(row);
        // Unselected positions are set as well, since a reused cell may still carry the marks of
        // the row it showed before.
        for (std::size_t i = 0; i < row.size(); ++i) cell->markAsSelected(int(i), selectedAssets->contains(*row[i]));
        return cell;
    }
    if (indexPath.section == 1) {
        auto cell = table.dequeueReusableCell(separatorCellIdentifier);
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, separatorCellIdentifier);
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            auto line = View::make(Rect(0, 0, view()->bounds().width(), 1));
            line->setBackgroundColor(Color::white(0.878));
            cell->setBackgroundView(line);
        }
        return cell;
    }
    auto cell = table.dequeueReusableCell(headerCellIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, headerCellIdentifier);
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
    }
    const bool all = allSelected();
    std::optional<std::string> text;
    if (auto d = delegate()) text = all ? d->descriptionForDeselectingAllAssets(*this) : d->descriptionForSelectingAllAssets(*this);
    cell->textLabel().setText(text.value_or(""));
    cell->setAccessoryView(selectAllAccessory(all));
    return cell;
}

void PeloAssetCollectionViewController::didSelectRow(TableView& table, IndexPath indexPath) {
    if (indexPath.section != 0) return;
    if (allSelected()) {
        selectedAssets->removeAll();
    } else {
        // add skips assets already in the set, so earlier taps keep their places and the rest
        // follow in album order.
        for (const auto& asset : assets_) selectedAssets->add(asset);
    }
    updateDoneButton();
    // The thumbnail rows are reloaded to redraw their marks, and section 0 to switch its text and
    // its plus or minus sign.
    table.reloadSections({2}, TableViewRowAnimation::None);
    table.reloadSections({0}, TableViewRowAnimation::Fade);
    table.deselectRow(indexPath, true);
}

bool PeloAssetCollectionViewController::shouldSelectAsset(AssetGridCell&, int) {
    if (!allowsMultipleSelection_ || !limitsMaximumNumberOfSelection) return true;
    // With a maximum of 9 and 9 selected, 9 < 9 refuses the tap. A maximum of 1 lets it through
    // because didChangeAssetSelection then replaces the old choice.
    return selectedAssets->count() < maximumNumberOfSelection || maximumNumberOfSelection == 1;
}

void PeloAssetCollectionViewController::didChangeAssetSelection(AssetGridCell& cell, bool selected, int index) {
    const auto row = tableView_->indexPathForCell(cell);
    // The cell knows only its own column, so its row comes from the table; a cell the table cannot
    // place is ignored.
    if (!row || index < 0) return;
    // Column 1 of row 2 at 4 a row is asset 1 + 4 * 2 = 9. The check below turns away positions
    // past the end of a short last row.
    const std::size_t at = std::size_t(index) + std::size_t(perRow()) * std::size_t(row->row);
    if (at >= assets_.size()) return;
    const AssetRef asset = assets_[at];
    // Single selection reports the tapped asset at once and leaves selectedAssets untouched.
    if (!allowsMultipleSelection_) {
        if (auto d = delegate()) d->didFinishPickingAsset(*this, asset);
        return;
    }
    if (selected) {
        if (maximumNumberOfSelection == 1) {
            selectedAssets->removeAll();
            selectedAssets->add(asset);
            // The previously chosen thumbnail may be in another row, so the whole table is redrawn
            // to clear its mark. The strip needs no change, as its bar is hidden at this maximum.
            tableView_->reloadData();
        } else {
            selectedAssets->add(asset);
            addBottomThumbnail(asset);
        }
    } else if (const auto found = selectedAssets->indexOf(*asset)) {
        // The index is looked up once, before the erase, and then used for both the selection and
        // the strip.
        selectedAssets->removeAt(*found);
        removeThumbnailAtIndex(*found);
    }
    updateDoneButton();
}

// Depends on maximumNumberOfSelection, a plain field whose assignment does not run this. Set the
// maximum before calling setAllowsMultipleSelection or setShowsCancelButton, or call this method
// afterwards, for the item to match.
void PeloAssetCollectionViewController::updateRightBarButtonItem() {
    if (maximumNumberOfSelection == 1) {
        // The grid's navigation item holds this button, so the closure captures the grid weakly to
        // avoid a reference cycle.
        auto item = BarButtonItem::withTitle("完成", BarButtonItemStyle::Done, [weak = weak_from_this()](BarButtonItem&) {
            if (auto grid = std::dynamic_pointer_cast<PeloAssetCollectionViewController>(weak.lock())) grid->done();
        });
        // Starts disabled; updateDoneButton enables it once something is selected.
        item->setEnabled(false);
        navigationItem().setRightBarButtonItem(item);
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
    }
}

void PeloAssetCollectionViewController::updateDoneButton() {
    view();
    const std::size_t count = selectedAssets->count();
    if (maximumNumberOfSelection == 1) {
        if (auto item = navigationItem().rightBarButtonItem()) item->setEnabled(count > 0);
    }
    if (limitsMinimumNumberOfSelection) {
        // With a minimum of 1 and a maximum of 9, no selection leaves the plain disabled title,
        // and two selected assets give 完成(2/9).
        if (count < minimumNumberOfSelection) {
            doneButton_->setEnabled(false);
            doneButton_->setTitle("完成");
        } else {
            doneButton_->setEnabled(true);
            doneButton_->setTitle(fmt::format("完成({}/{})", count, maximumNumberOfSelection));
            Label& label = doneButton_->titleLabel();
            // Back to 14 before measuring, so that a size reduced for a longer title does not
            // carry over to a shorter one. The width passed on is the button's 70 points less 10.
            label.setFont(Font::system(14));
            label.setText(doneButton_->currentTitle());
            const double size = getActualFontSizeWithMinSize(label, 12, doneButton_->bounds().width() - 10);
            label.setFont(Font::system(size));
        }
    } else {
        doneButton_->setEnabled(count > 0);
    }
}

void PeloAssetCollectionViewController::resetBottomThumbnail() {
    view();
    for (auto& thumb : stripThumbnails_) thumb->removeFromSuperview();
    stripThumbnails_.clear();
    const auto selection = selectedAssets->assets();
    // Passes i explicitly; the overload without an index would place every thumbnail at the last
    // position.
    for (std::size_t i = 0; i < selection.size(); ++i) addBottomThumbnail(selection[i], i);
}

// The asset must already be in selectedAssets, because its position is taken as count() - 1; on an
// empty set that subtraction would wrap around.
void PeloAssetCollectionViewController::addBottomThumbnail(const AssetRef& asset) {
    addBottomThumbnail(asset, selectedAssets->count() - 1);
}

void PeloAssetCollectionViewController::addBottomThumbnail(const AssetRef& asset, std::size_t index) {
    view();
    auto thumb = View::make<ImageView>(stripFrame(index));
    thumb->setImage(asset ? asset->thumbnail() : nullptr);
    thumb->setTag(int(index));
    thumb->setUserInteractionEnabled(true);
    if (asset) thumb->setAccessibilityLabel(asset->relativePath().generic_string());
    // The thumbnail owns its recognizer, which owns the closure, so a strong capture here would be
    // a cycle. The tag is read at the time of the tap, since removals renumber it.
    std::weak_ptr<ImageView> weakThumb = thumb;
    thumb->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
        [weak = weak_from_this(), weakThumb](GestureRecognizer&) {
            auto grid = std::dynamic_pointer_cast<PeloAssetCollectionViewController>(weak.lock());
            auto tapped = weakThumb.lock();
            if (grid && tapped) grid->thumbnailTapAction(tapped->tag());
        }));
    bottomScrollVeiw_->addSubview(thumb);
    // The position is clamped to the strip's length, so an index beyond it appends instead of
    // forming an invalid iterator.
    stripThumbnails_.insert(stripThumbnails_.begin() + std::ptrdiff_t(std::min(index, stripThumbnails_.size())), thumb);
    // Wide enough to end after this thumbnail: index 2 gives 40 * 2 + 40 = 120.
    bottomScrollVeiw_->setContentSize({stripStep * double(index) + stripStep, barHeight});
}

void PeloAssetCollectionViewController::thumbnailTapAction(int tag) {
    // A negative tag would become a huge index in the unsigned conversion below.
    if (tag < 0) return;
    const std::size_t at = std::size_t(tag);
    // at is a copy of the tag, so the renumbering in this call does not affect which asset leaves
    // the selection next.
    removeThumbnailAtIndex(at);
    selectedAssets->removeAt(at);
    tableView_->reloadData();
    updateDoneButton();
}

void PeloAssetCollectionViewController::removeThumbnailAtIndex(std::size_t index) {
    // Looks for the tag rather than the vector position. If no thumbnail has it, nothing is
    // removed and the rest are still laid out afresh.
    const auto found = std::find_if(stripThumbnails_.begin(), stripThumbnails_.end(),
                                    [index](const auto& thumb) { return thumb->tag() == int(index); });
    if (found != stripThumbnails_.end()) {
        (*found)->removeFromSuperview();
        stripThumbnails_.erase(found);
    }
    // Closes the gap and renumbers: after tag 1 of 0, 1, 2 goes, the last thumbnail slides from x
    // 84 to 44 and takes tag 1, matching its asset's new index in the selection.
    View::animate(0.2, [this] {
        for (std::size_t b = 0; b < stripThumbnails_.size(); ++b) {
            stripThumbnails_[b]->setFrame(stripFrame(b));
            stripThumbnails_[b]->setTag(int(b));
        }
    });
}

void PeloAssetCollectionViewController::showWaitingIcon(double offsetY) {
    const Rect b = view()->bounds();
    // Built on first use and kept; later calls only move it, show it and bring it to the front.
    if (!waitingIcon_) {
        waitingIcon_ = View::make(Rect(0, 0, 60, 60));
        waitingIcon_->setBackgroundColor(Color::black());
        waitingIcon_->setAlpha(0.6);
        waitingIcon_->setCornerRadius(5);
        waitingIndicator_ = View::make<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
        waitingIndicator_->setFrame(Rect(15, 15, 30, 30));
        waitingIcon_->addSubview(waitingIndicator_);
        waitingIndicator_->startAnimating();
        view()->addSubview(waitingIcon_);
    }
    // Sits 30 points above the middle, shifted down by offsetY: a view 320 by 600 with offset 0
    // puts the centre at (160, 270).
    waitingIcon_->setCenter({b.width() / 2, b.height() / 2 - 30 + offsetY});
    waitingIcon_->setHidden(false);
    view()->bringSubviewToFront(waitingIcon_.get());
}

void PeloAssetCollectionViewController::dismissWaitingIcon() {
    if (waitingIcon_) waitingIcon_->setHidden(true);
}

// Leaves the waiting icon showing; dismissWaitingIcon hides it, and the grid does not call that
// itself.
void PeloAssetCollectionViewController::done() {
    startAnimatoin();
    // The list turns the selection into results on the main thread, which takes a while for
    // many photos: let the waiting icon reach the screen first.
    RunLoop::main().post([weak = weak_from_this()] {
        // This runs in a later turn of the loop, when the grid may already be gone, hence the weak
        // reference and the check.
        auto grid = std::dynamic_pointer_cast<PeloAssetCollectionViewController>(weak.lock());
        if (!grid) return;
        if (auto d = grid->delegate()) d->didFinishPickingAssets(*grid, grid->selectedAssets->assets());
    });
}

void PeloAssetCollectionViewController::cancel() {
    if (auto d = delegate()) d->assetCollectionViewControllerDidCancel(*this);
}

void PeloAssetCollectionViewController::back() {
    // Leaves without telling the delegate. The selection stays in the shared set, so it outlives
    // this grid as long as another owner holds the set.
    if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace muyou
