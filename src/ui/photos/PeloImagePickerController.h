#pragma once
// The album list of the multi-image album picker: the photo library's albums (saved photos, the
// photo stream, albums, events, faces, in that order), each with its poster, name and number of
// assets under the list's filter; albums with none are left out. A tap on an album pushes its
// asset grid (PeloAssetCollectionViewController), which shares the list's selection, so photos
// selected in one album stay selected in another. The list turns the grid's result into media
// entries (type, full-screen image, reference URL) and hands them to its delegate.
//
// Defaults: title "照片", photos only (filter type 1), a cancel button, single selection, no
// limits. The delegate's messages are all optional: the defaults do nothing and give no text.
// A delegate "answers" a text question when it gives a text: the grid shows its select-all row
// only when the delegate answers both select-all questions, and its count footer only when it
// answers the count question of the filter type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/media/AssetLibrary.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/ViewController.h"
#include "ui/photos/PeloAssetCollectionViewController.h"

namespace muyou {

// What the picker gives for one asset.
struct PeloMediaInfo {
    platform::AssetType mediaType = platform::AssetType::Photo;
    // The full-screen image of the asset's file, or else its thumbnail; none when neither.
    platform::ImageRef originalImage;
    std::string referenceURL;
};

// Several assets (multiple selection) or one (single selection).
using PeloMediaResult = std::variant<std::vector<PeloMediaInfo>, PeloMediaInfo>;

class PeloImagePickerController;

class PeloImagePickerControllerDelegate {
public:
    virtual ~PeloImagePickerControllerDelegate() = default;
    // Before a result is reported.
    virtual void imagePickerControllerWillFinishPickingMedia(PeloImagePickerController& picker) { (void)picker; }
    // The grid finished: the media entries in the order of selection.
    virtual void PeloIimagePickerController(PeloImagePickerController& picker, const PeloMediaResult& info) {
        (void)picker, (void)info;
    }
    // The list's cancel button, or the grid's cancel.
    virtual void PeloImagePickerControllerDidCancel(PeloImagePickerController& picker) { (void)picker; }
    virtual std::optional<std::string> descriptionForSelectingAllAssets(PeloImagePickerController& picker) {
        (void)picker;
        return std::nullopt;
    }
    virtual std::optional<std::string> descriptionForDeselectingAllAssets(PeloImagePickerController& picker) {
        (void)picker;
        return std::nullopt;
    }
    virtual std::optional<std::string> descriptionForNumberOfPhotos(PeloImagePickerController& picker, std::size_t photos) {
        (void)picker, (void)photos;
        return std::nullopt;
    }
    virtual std::optional<std::string> descriptionForNumberOfVideos(PeloImagePickerController& picker, std::size_t videos) {
        (void)picker, (void)videos;
        return std::nullopt;
    }
    virtual std::optional<std::string> descriptionForNumberOfPhotosAndVideos(PeloImagePickerController& picker,
                                                                             std::size_t photos, std::size_t videos) {
        (void)picker, (void)photos, (void)videos;
        return std::nullopt;
    }
};

class PeloImagePickerController : public platform::ViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public PeloAssetCollectionViewControllerDelegate {
public:
    PeloImagePickerController();
    ~PeloImagePickerController() override;
    std::string className() const override { return "PeloImagePickerController"; }

    static constexpr double rowHeight = 56;

    std::shared_ptr<PeloImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PeloImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    int filterType = 1;
    bool fullScreenLayoutEnabled = true;
    bool limitsMinimumNumberOfSelection = false;
    bool limitsMaximumNumberOfSelection = false;
    std::uint64_t minimumNumberOfSelection = 0;
    std::uint64_t maximumNumberOfSelection = 0;
    AssetSelection selectedAssets = std::make_shared<OrderedAssetSet>();
    platform::AssetLibrary assetsLibrary;

    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool on);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }

    // The albums listed, in order.
    const std::vector<platform::AssetGroupRef>& assetsGroups() const { return assetsGroups_; }
    platform::TableView& tableView();

    // The list's cancel button.
    void cancel();
    // Pushes the grid of the album at `index` of the list.
    void showAssetsOfGroup(std::size_t index);

    // --- Table ---
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // --- The grids ---
    void didFinishPickingAsset(PeloAssetCollectionViewController& grid, const platform::AssetRef& asset) override;
    void didFinishPickingAssets(PeloAssetCollectionViewController& grid,
                                const std::vector<platform::AssetRef>& assets) override;
    void assetCollectionViewControllerDidCancel(PeloAssetCollectionViewController& grid) override;
    std::optional<std::string> descriptionForSelectingAllAssets(PeloAssetCollectionViewController& grid) override;
    std::optional<std::string> descriptionForDeselectingAllAssets(PeloAssetCollectionViewController& grid) override;
    std::optional<std::string> descriptionForNumberOfPhotos(PeloAssetCollectionViewController& grid, std::size_t photos) override;
    std::optional<std::string> descriptionForNumberOfVideos(PeloAssetCollectionViewController& grid, std::size_t videos) override;
    std::optional<std::string> descriptionForNumberOfPhotosAndVideos(PeloAssetCollectionViewController& grid,
                                                                     std::size_t photos, std::size_t videos) override;

    // The media entry of an asset.
    static PeloMediaInfo mediaInfoForAsset(const platform::Asset& asset);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::shared_ptr<PeloImagePickerController> self();

    std::weak_ptr<PeloImagePickerControllerDelegate> delegate_;
    bool showsCancelButton_ = false;
    bool allowsMultipleSelection_ = false;
    std::vector<platform::AssetGroupRef> assetsGroups_;
    std::shared_ptr<platform::TableView> tableView_;
};

}  // namespace muyou
