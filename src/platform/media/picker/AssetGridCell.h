#pragma once
// Ready-made views of the multi-image album picker: the grid's row cell, which shows one row of
// square asset thumbnails and lets the user tap them on and off, and the count footer under the
// grid.
//
// A row cell is made with the thumbnail size, the number of thumbnails a row and the margin:
// thumbnail i sits at (margin + i × (width + margin), margin), so a row is margin + height high.
// setAssets() gives it the row's assets (one thumbnail each; the places after them stay empty,
// and every mark is cleared). A tap on an unmarked thumbnail asks the delegate whether it may
// become selected; when it may, the thumbnail is marked and the delegate hears the change. With
// multiple selection a tap on a marked thumbnail unmarks it and the delegate hears that; without
// it every tap reports a selection. A marked thumbnail shows a light veil and a round check mark
// in its top right corner. Each thumbnail's accessibility label is its asset's path in the
// library, so that it can be found by the asset.

#include <memory>
#include <string>
#include <vector>

#include "platform/media/AssetLibrary.h"
#include "platform/views/controls/Control.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {

class AssetGridCell;

class AssetGridCellDelegate {
public:
    virtual ~AssetGridCellDelegate() = default;
    // Before the thumbnail at `index` of the row becomes selected; the default lets it.
    virtual bool shouldSelectAsset(AssetGridCell& cell, int index) {
        (void)cell, (void)index;
        return true;
    }
    // The thumbnail at `index` of the row was tapped on (selected) or off.
    virtual void didChangeAssetSelection(AssetGridCell& cell, bool selected, int index) {
        (void)cell, (void)selected, (void)index;
    }
};

// One thumbnail of a row: the asset's square thumbnail, veiled and checked while selected.
class AssetThumbnailView : public Control {
public:
    using Control::Control;
    std::string className() const override { return "AssetThumbnailView"; }

    const AssetRef& asset() const { return asset_; }
    void setAsset(AssetRef asset);
    void draw(cairo_t* cr, const Rect& rect) override;

    // The check mark's colour.
    static Color checkColor() { return Color::rgb(0, 122, 255); }

private:
    AssetRef asset_;
    ImageRef image_;
};

class AssetGridCell : public TableViewCell {
public:
    AssetGridCell(TableViewCellStyle style, std::string reuseIdentifier, Size thumbnailSize, int perRow, double margin);
    std::string className() const override { return "AssetGridCell"; }

    void setAssets(std::vector<AssetRef> assets);
    const std::vector<AssetRef>& assets() const { return assets_; }

    std::shared_ptr<AssetGridCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AssetGridCellDelegate> delegate) { delegate_ = std::move(delegate); }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }

    // Marks the thumbnail at `index` (ignored past the row's assets).
    void markAsSelected(int index, bool selected);
    bool isMarkedAsSelected(int index) const;
    // The thumbnail views, one per place of the row (those past the assets hidden).
    const std::vector<std::shared_ptr<AssetThumbnailView>>& thumbnailViews() const { return thumbnails_; }

    Size thumbnailSize() const { return thumbnailSize_; }
    int perRow() const { return perRow_; }
    double margin() const { return margin_; }

    void prepareForReuse() override;

private:
    void thumbnailTapped(int index);

    Size thumbnailSize_;
    int perRow_;
    double margin_;
    std::vector<AssetRef> assets_;
    std::vector<std::shared_ptr<AssetThumbnailView>> thumbnails_;
    std::weak_ptr<AssetGridCellDelegate> delegate_;
    bool allowsMultipleSelection_ = false;
};

// The footer under the grid: one centred grey label across its frame.
class AssetCountFooterView : public View {
public:
    explicit AssetCountFooterView(const Rect& frame);
    std::string className() const override { return "AssetCountFooterView"; }
    Label& titleLabel() const { return *titleLabel_; }

private:
    std::shared_ptr<Label> titleLabel_;
};

}  // namespace platform
