/*
 * Lists the photo library's albums in a table and acts as go-between for a pushed asset grid and
 * the picker's own delegate. Loading the view starts the album enumeration, whose callback fills
 * assetsGroups_ one album at a time; the table methods read that vector by row. Selecting a row
 * builds a grid with this list's settings and makes the list its delegate. Results, cancels and
 * text questions from the grid come back here and are passed on with the picker in place of the
 * grid. The filter, limits and selection flags are copied when a grid is built, so they must be
 * set before an album is opened.
 */
#include "ui/photos/PeloImagePickerController.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"

namespace muyou {

using namespace platform;

namespace {

constexpr const char* groupCellIdentifier = "GroupCell";

// The black bar of the picker's screens, with white titles and items.
void blackBar(NavigationBar& bar) {
    bar.setBarTintColor(Color::black());
    bar.setTintColor(Color::whiteColor());
    bar.setTitleTextAttributes({Color::whiteColor(), std::nullopt});
}

}  // namespace

PeloImagePickerController::PeloImagePickerController() {
    setTitle("照片");
    setEdgesForExtendedLayout(RectEdgeNone);
    setShowsCancelButton(true);
}

PeloImagePickerController::~PeloImagePickerController() = default;

// Needs a shared_ptr that already owns the controller, so it cannot be used in the constructor;
// viewDidLoad and later code can.
std::shared_ptr<PeloImagePickerController> PeloImagePickerController::self() {
    return std::static_pointer_cast<PeloImagePickerController>(sharedFromThis());
}

TableView& PeloImagePickerController::tableView() {
    // tableView_ stays null until viewDidLoad has run, so the view is asked for first to have it
    // loaded before the dereference.
    view();
    return *tableView_;
}

// Each call with true builds a new item, and false removes it. The constructor calls this before
// any shared_ptr owns the controller, which is why the action captures plain this and takes its
// shared pointer only when tapped. That pointer keeps the controller alive until cancel() returns,
// even if the delegate drops the picker in response.
void PeloImagePickerController::setShowsCancelButton(bool on) {
    showsCancelButton_ = on;
    if (!on) {
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    auto item = BarButtonItem::withTitle("取消", BarButtonItemStyle::Plain, [this](BarButtonItem&) {
        // The item lives in this controller's navigation item, so the list is alive when it fires.
        const auto keep = sharedFromThis();
        cancel();
    });
    if (Screen::main().systemVersionNumber() >= 7.0) item->setTintColor(Color::whiteColor());
    navigationItem().setRightBarButtonItem(item);
}

void PeloImagePickerController::viewDidLoad() {
    tableView_ = View::make<TableView>(view()->bounds(), TableViewStyle::Plain);
    tableView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    // No separators for empty rows under the albums.
    tableView_->setTableFooterView(View::make(Rect(0, 0, view()->bounds().width(), 0)));
    view()->addSubview(tableView_);

    // The callback holds the controller weakly, so an album delivered after the picker is gone is
    // ignored rather than reaching a dead list. A null group carries no album and is skipped as
    // well.
    assetsLibrary.enumerateGroups(
        AssetGroupSavedPhotos | AssetGroupPhotoStream | AssetGroupAlbum | AssetGroupEvent | AssetGroupFaces,
        [weak = weak_from_this()](const AssetGroupRef& group) {
            auto list = std::dynamic_pointer_cast<PeloImagePickerController>(weak.lock());
            if (!list || !group) return;
            // The filter has to be set before the count is read: an album holding only videos must
            // count as 0 under a photo filter to be left out. The same group object later goes to
            // the cells and the grid, so they see it with this filter on.
            group->setAssetsFilter(assetsFilterForType(list->filterType));
            if (group->numberOfAssets() == 0) return;
            list->assetsGroups_.push_back(group);
            // Albums arrive one per call, so the table is reloaded after each to keep its row
            // count in step with assetsGroups_.
            list->tableView_->reloadData();
        },
        [](const std::optional<MediaError>& error) {
            // An error is only logged; albums already added stay in the list.
            if (error) logf("PeloImagePickerController: the albums cannot be listed: {}", error->description);
        });
}

void PeloImagePickerController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Nothing is restyled when full-screen layout is off or while a row is still selected.
    if (!fullScreenLayoutEnabled || tableView_->indexPathForSelectedRow()) return;
    if (auto* nav = navigationController()) {
        nav->navigationBar().setTranslucent(true);
        if (Screen::main().systemVersionNumber() >= 7.0) blackBar(nav->navigationBar());
    }
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
}

// Unlike viewWillAppear, this does not look at fullScreenLayoutEnabled or the selected row, so the
// black bar and light status bar are applied every time the list leaves the screen.
void PeloImagePickerController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController()) {
        nav->navigationBar().setTranslucent(true);
        blackBar(nav->navigationBar());
    }
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
}

void PeloImagePickerController::cancel() {
    if (auto d = delegate()) d->PeloImagePickerControllerDidCancel(*this);
}

int PeloImagePickerController::numberOfRows(TableView&, int) {
    return int(assetsGroups_.size());
}

double PeloImagePickerController::heightForRow(TableView&, IndexPath) {
    return rowHeight;
}

// A reused cell still shows its former album, so the image, texts and accessory are set on every
// call, not only for new cells. An album with 12 assets under the filter shows "(12)" as its
// detail.
std::shared_ptr<TableViewCell> PeloImagePickerController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = table.dequeueReusableCell(groupCellIdentifier);
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, groupCellIdentifier);
    // The row must lie within assetsGroups_; at() throws for one outside it.
    const auto& group = assetsGroups_.at(std::size_t(indexPath.row));
    cell->imageView().setImage(group->posterImage());
    cell->imageView().setContentMode(ContentMode::ScaleAspectFill);
    cell->textLabel().setText(group->name());
    cell->textLabel().setFont(Font::boldSystem(16));
    if (auto* detail = cell->detailTextLabel()) detail->setText(fmt::format("({})", group->numberOfAssets()));
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    cell->setAccessibilityLabel(group->name());
    return cell;
}

void PeloImagePickerController::didSelectRow(TableView&, IndexPath indexPath) {
    showAssetsOfGroup(std::size_t(indexPath.row));
}

// An index past the end is ignored. All settings are put on the grid before it is pushed, so it
// has them by the time it comes on screen.
void PeloImagePickerController::showAssetsOfGroup(std::size_t index) {
    if (index >= assetsGroups_.size()) return;
    const auto& group = assetsGroups_[index];
    auto grid = std::make_shared<PeloAssetCollectionViewController>();
    // This copies the shared pointer, not the set, so every grid adds to and removes from the one
    // selection held by the list.
    grid->selectedAssets = selectedAssets;
    grid->setTitle(group->name());
    grid->setDelegate(self());
    grid->assetsGroup = group;
    grid->filterType = filterType;
    grid->minimumNumberOfSelection = minimumNumberOfSelection;
    grid->maximumNumberOfSelection = maximumNumberOfSelection;
    grid->setShowsCancelButton(true);
    grid->fullScreenLayoutEnabled = fullScreenLayoutEnabled;
    // The delegate is probed here only to learn whether it answers; the texts are thrown away and
    // the counts are placeholders of 0. With filter type 2, for example, only the video question
    // is asked, and the footer shows if it returns any text. Without a delegate the grid keeps its
    // own defaults for both flags.
    if (auto d = delegate()) {
        grid->showsHeaderButton =
            d->descriptionForSelectingAllAssets(*this).has_value() && d->descriptionForDeselectingAllAssets(*this).has_value();
        std::optional<std::string> count;
        if (filterType == 1) {
            count = d->descriptionForNumberOfPhotos(*this, 0);
        } else if (filterType == 2) {
            count = d->descriptionForNumberOfVideos(*this, 0);
        } else {
            count = d->descriptionForNumberOfPhotosAndVideos(*this, 0, 0);
        }
        grid->showsFooterDescription = count.has_value();
    }
    grid->setAllowsMultipleSelection(allowsMultipleSelection_);
    grid->limitsMinimumNumberOfSelection = limitsMinimumNumberOfSelection;
    grid->limitsMaximumNumberOfSelection = limitsMaximumNumberOfSelection;
    // Without a navigation controller the grid is not shown and is released on return.
    if (auto* nav = navigationController()) nav->pushViewController(grid, true);
}

PeloMediaInfo PeloImagePickerController::mediaInfoForAsset(const Asset& asset) {
    PeloMediaInfo info;
    info.mediaType = asset.type();
    info.originalImage = asset.defaultRepresentation().fullScreenImage();
    // The thumbnail stands in when no full-screen image can be had, so originalImage is null only
    // if both are missing.
    if (!info.originalImage) info.originalImage = asset.thumbnail();
    info.referenceURL = asset.referenceURL();
    return info;
}

// The delegate hears first that a result is coming, then the images are fetched, the grid's
// waiting icon goes, and the result is handed over last. Entries keep the order of the assets, and
// an empty list gives an empty vector. The pointers in it must not be null.
void PeloImagePickerController::didFinishPickingAssets(PeloAssetCollectionViewController& grid,
                                                       const std::vector<AssetRef>& assets) {
    // Either delegate call may release the picker or replace the delegate; holding both here keeps
    // them alive to the end and sends both messages to the same delegate.
    const auto keep = self();
    const auto d = delegate();
    if (d) d->imagePickerControllerWillFinishPickingMedia(*this);
    std::vector<PeloMediaInfo> infos;
    infos.reserve(assets.size());
    for (const auto& asset : assets) infos.push_back(mediaInfoForAsset(*asset));
    grid.dismissWaitingIcon();
    if (d) d->PeloIimagePickerController(*this, PeloMediaResult(std::move(infos)));
}

// Same sequence as for several assets, but the result holds a single PeloMediaInfo instead of a
// vector, so the delegate must check which alternative it was given.
void PeloImagePickerController::didFinishPickingAsset(PeloAssetCollectionViewController& grid, const AssetRef& asset) {
    const auto keep = self();
    const auto d = delegate();
    if (d) d->imagePickerControllerWillFinishPickingMedia(*this);
    PeloMediaInfo info = mediaInfoForAsset(*asset);
    grid.dismissWaitingIcon();
    if (d) d->PeloIimagePickerController(*this, PeloMediaResult(std::move(info)));
}

void PeloImagePickerController::assetCollectionViewControllerDidCancel(PeloAssetCollectionViewController&) {
    cancel();
}

// The grid's text questions are forwarded with this picker as the sender. No delegate and a
// delegate that returns nothing look the same to the grid: no text.
std::optional<std::string> PeloImagePickerController::descriptionForSelectingAllAssets(PeloAssetCollectionViewController&) {
    const auto d = delegate();
    return d ? d->descriptionForSelectingAllAssets(*this) : std::nullopt;
}

std::optional<std::string> PeloImagePickerController::descriptionForDeselectingAllAssets(PeloAssetCollectionViewController&) {
    const auto d = delegate();
    return d ? d->descriptionForDeselectingAllAssets(*this) : std::nullopt;
}

std::optional<std::string> PeloImagePickerController::descriptionForNumberOfPhotos(PeloAssetCollectionViewController&,
                                                                                  std::size_t photos) {
    const auto d = delegate();
    return d ? d->descriptionForNumberOfPhotos(*this, photos) : std::nullopt;
}

std::optional<std::string> PeloImagePickerController::descriptionForNumberOfVideos(PeloAssetCollectionViewController&,
                                                                                  std::size_t videos) {
    const auto d = delegate();
    return d ? d->descriptionForNumberOfVideos(*this, videos) : std::nullopt;
}

std::optional<std::string> PeloImagePickerController::descriptionForNumberOfPhotosAndVideos(
    PeloAssetCollectionViewController&, std::size_t photos, std::size_t videos) {
    const auto d = delegate();
    return d ? d->descriptionForNumberOfPhotosAndVideos(*this, photos, videos) : std::nullopt;
}

}  // namespace muyou
