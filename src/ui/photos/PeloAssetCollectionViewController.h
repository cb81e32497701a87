#pragma once
// The asset grid of the multi-image album picker: one album's assets as rows of square
// thumbnails that the user taps on and off, under an optional select-all row and over a count
// footer; a bottom bar with a strip of the selected photos' small thumbnails (a tap on one takes
// it out of the selection) and a done button that counts the selection ("完成(n/max)"); a
// waiting icon while the selection is turned into results.
//
// Geometry: thumbnails are (screen width − 20) / 4 points square; a row holds as many as the
// view's width takes whole (perRow), with a margin m = round((width − perRow × side) /
// (perRow + 1)) before each and above the row, so a row is m + side high (4 a row, m 4 on every
// phone screen). The grid opens scrolled to its end, where the album's last assets are.
//
// Selection rules: with multiple selection and the maximum enforced, a thumbnail may become
// selected only while fewer than the maximum are (or when the maximum is 1, where a tap
// replaces the selection); with the minimum enforced the done button stays disabled below it.
// The selection is an ordered set shared with the album list, in the order of the taps, so that
// it carries across albums; results keep that order. Assets are told apart by reference URL.
//
// The grid talks to its album list through PeloAssetCollectionViewControllerDelegate (held
// weakly); every message is required.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/AssetLibrary.h"
#include "platform/media/picker/AssetGridCell.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

// Which assets an album shows: 0 all, 1 photos, 2 videos.
platform::AssetsFilter assetsFilterForType(int filterType);

// The selected assets in the order of selection, each once (by reference URL). One set is
// shared by the album list and every grid it pushes.
class OrderedAssetSet {
public:
    const std::vector<platform::AssetRef>& assets() const { return assets_; }
    std::size_t count() const { return assets_.size(); }
    bool empty() const { return assets_.empty(); }
    // Appends the asset unless an asset of its reference URL is in the set already.
    void add(const platform::AssetRef& asset);
    void removeAt(std::size_t index);
    void removeAll() { assets_.clear(); }
    // The position of the asset of the same reference URL, or none.
    std::optional<std::size_t> indexOf(const platform::Asset& asset) const;
    bool contains(const platform::Asset& asset) const { return indexOf(asset).has_value(); }

private:
    std::vector<platform::AssetRef> assets_;
};
using AssetSelection = std::shared_ptr<OrderedAssetSet>;

class PeloAssetCollectionViewController;

class PeloAssetCollectionViewControllerDelegate {
public:
    virtual ~PeloAssetCollectionViewControllerDelegate() = default;
    // Single selection: an asset was tapped.
    virtual void didFinishPickingAsset(PeloAssetCollectionViewController& grid, const platform::AssetRef& asset) = 0;
    // `done`: the selection, in the order of selection.
    virtual void didFinishPickingAssets(PeloAssetCollectionViewController& grid,
                                        const std::vector<platform::AssetRef>& assets) = 0;
    virtual void assetCollectionViewControllerDidCancel(PeloAssetCollectionViewController& grid) = 0;
    // The select-all row's texts (none: no text).
    virtual std::optional<std::string> descriptionForSelectingAllAssets(PeloAssetCollectionViewController& grid) = 0;
    virtual std::optional<std::string> descriptionForDeselectingAllAssets(PeloAssetCollectionViewController& grid) = 0;
    // The footer's text for filter type 1, 2 and 0.
    virtual std::optional<std::string> descriptionForNumberOfPhotos(PeloAssetCollectionViewController& grid,
                                                                    std::size_t photos) = 0;
    virtual std::optional<std::string> descriptionForNumberOfVideos(PeloAssetCollectionViewController& grid,
                                                                    std::size_t videos) = 0;
    virtual std::optional<std::string> descriptionForNumberOfPhotosAndVideos(PeloAssetCollectionViewController& grid,
                                                                             std::size_t photos, std::size_t videos) = 0;
};

class PeloAssetCollectionViewController : public platform::ViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate,
                                          public platform::AssetGridCellDelegate {
public:
    PeloAssetCollectionViewController();
    ~PeloAssetCollectionViewController() override;
    std::string className() const override { return "PeloAssetCollectionViewController"; }

    std::shared_ptr<PeloAssetCollectionViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PeloAssetCollectionViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    platform::AssetGroupRef assetsGroup;
    // Shared with the album list; a grid without one makes its own.
    AssetSelection selectedAssets = std::make_shared<OrderedAssetSet>();
    platform::Size imageSize;
    int filterType = 0;
    bool fullScreenLayoutEnabled = false;
    bool showsHeaderButton = false;
    bool showsFooterDescription = false;
    bool limitsMinimumNumberOfSelection = false;
    bool limitsMaximumNumberOfSelection = false;
    std::uint64_t minimumNumberOfSelection = 0;
    std::uint64_t maximumNumberOfSelection = 0;

    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool on);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on);

    // The album's assets in the album's order.
    const std::vector<platform::AssetRef>& assets() const { return assets_; }
    // The parts of the screen (the view loads first).
    platform::TableView& tableView();
    platform::Button& doneButton();
    platform::ScrollView& bottomScrollVeiw();
    platform::View& bottomToolbar();
    // The strip's thumbnails, in the order of the selection.
    const std::vector<std::shared_ptr<platform::ImageView>>& bottomThumbnails() const { return stripThumbnails_; }
    // The waiting icon, once shown.
    platform::View* waitingIcon() const { return waitingIcon_.get(); }

    // Thumbnails a row and the margin for the present view width.
    int perRow();
    double margin();

    void reloadData();
    void updateRightBarButtonItem();
    void updateDoneButton();
    void resetBottomThumbnail();
    void addBottomThumbnail(const platform::AssetRef& asset);
    void addBottomThumbnail(const platform::AssetRef& asset, std::size_t index);
    void removeThumbnailAtIndex(std::size_t index);
    // A tap on the strip's thumbnail of tag `tag`.
    void thumbnailTapAction(int tag);
    void showWaitingIcon(double offsetY);
    void dismissWaitingIcon();
    void startAnimatoin() { showWaitingIcon(0); }
    void done();
    void cancel();
    void back();

    // --- Table ---
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // --- Row cells ---
    bool shouldSelectAsset(platform::AssetGridCell& cell, int index) override;
    void didChangeAssetSelection(platform::AssetGridCell& cell, bool selected, int index) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<PeloAssetCollectionViewController> self();
    bool showsSelectAllRow() const;
    bool allSelected() const;

    std::weak_ptr<PeloAssetCollectionViewControllerDelegate> delegate_;
    bool showsCancelButton_ = false;
    bool allowsMultipleSelection_ = false;
    std::vector<platform::AssetRef> assets_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Button> doneButton_;
    std::shared_ptr<platform::ScrollView> bottomScrollVeiw_;
    std::shared_ptr<platform::View> bottomToolbar_;
    std::vector<std::shared_ptr<platform::ImageView>> stripThumbnails_;
    std::shared_ptr<platform::View> waitingIcon_;
    std::shared_ptr<platform::ActivityIndicatorView> waitingIndicator_;
};

}  // namespace muyou
