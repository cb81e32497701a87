/*
 * Shows one row of photo thumbnails and turns taps on them into selection changes reported to a
 * delegate. The thumbnail views are made once, in the cell's constructor, and refilled by
 * setAssets(), so a reused cell makes no new views. The mark lives in each thumbnail's selected
 * state, which taps and markAsSelected() change and draw() reads to paint the veil and tick. A
 * plain footer view with a centred label completes the set.
 */
#include "platform/media/picker/AssetGridCell.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

namespace platform {

// The thumbnail is fetched here and kept, so draw() only paints it. A null asset clears both the
// picture and the label.
void AssetThumbnailView::setAsset(AssetRef asset) {
    asset_ = std::move(asset);
    image_ = asset_ ? asset_->thumbnail() : nullptr;
    setAccessibilityLabel(asset_ ? asset_->relativePath().generic_string() : std::string());
    setNeedsDisplay();
}

void AssetThumbnailView::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    if (image_) image_->draw(cr, b);
    if (!isSelected()) return;
    // The veil over the photo.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_fill(cr);
    // A filled circle with a white border and a white tick, in the top right corner.
    const double r = std::min(11.0, b.width() / 4);
    // The circle keeps 3 units from the top and right edges: for a view 75 wide at the origin, r
    // is min(11, 18.75) = 11, so the centre is at (61, 14).
    const double cx = b.maxX() - r - 3, cy = b.y() + r + 3;
    const Color check = checkColor();
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, check.r, check.g, check.b, check.a);
    // Keeps the circle's path, so that the stroke below draws the border along the same outline.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - r * 0.45, cy + r * 0.02);
    cairo_line_to(cr, cx - r * 0.1, cy + r * 0.38);
    cairo_line_to(cr, cx + r * 0.48, cy - r * 0.3);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

AssetGridCell::AssetGridCell(TableViewCellStyle style, std::string reuseIdentifier, Size thumbnailSize, int perRow,
                             double margin)
    : TableViewCell(style, std::move(reuseIdentifier)),
      thumbnailSize_(thumbnailSize),
      perRow_(std::max(perRow, 0)),
      margin_(margin) {
    for (int i = 0; i < perRow_; ++i) {
        auto thumb = View::make<AssetThumbnailView>(
            Rect(margin_ + i * (thumbnailSize_.width + margin_), margin_, thumbnailSize_.width, thumbnailSize_.height));
        thumb->setHidden(true);
        thumb->addTarget(ControlEventTouchUpInside, [this, i](Control&) {
            // The cell owns its thumbnails, so it is alive while one of them reports a tap.
            const auto keep = sharedFromThis();
            thumbnailTapped(i);
        });
        contentView().addSubview(thumb);
        thumbnails_.push_back(thumb);
    }
}

// Assets beyond the row's places are dropped, so assets_ is never longer than thumbnails_. The
// index checks in the other methods compare with assets_ alone and rely on that.
void AssetGridCell::setAssets(std::vector<AssetRef> assets) {
    assets_ = std::move(assets);
    if (assets_.size() > thumbnails_.size()) assets_.resize(thumbnails_.size());
    for (std::size_t i = 0; i < thumbnails_.size(); ++i) {
        auto& thumb = *thumbnails_[i];
        thumb.setSelected(false);
        if (i < assets_.size()) {
            thumb.setAsset(assets_[i]);
            thumb.setHidden(false);
        } else {
            thumb.setAsset(nullptr);
            thumb.setHidden(true);
        }
    }
}

// Does not tell the delegate; only taps do.
void AssetGridCell::markAsSelected(int index, bool selected) {
    if (index < 0 || std::size_t(index) >= assets_.size()) return;
    thumbnails_[std::size_t(index)]->setSelected(selected);
}

bool AssetGridCell::isMarkedAsSelected(int index) const {
    return index >= 0 && std::size_t(index) < assets_.size() && thumbnails_[std::size_t(index)]->isSelected();
}

void AssetGridCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    setAssets({});
}

// In single selection the thumbnail is not marked and shouldSelectAsset() is not asked; the
// delegate just hears a selection. In multiple selection the mark changes before the delegate
// hears of it, so isMarkedAsSelected() already gives the new state there.
void AssetGridCell::thumbnailTapped(int index) {
    if (std::size_t(index) >= assets_.size()) return;
    auto& thumb = *thumbnails_[std::size_t(index)];
    const auto d = delegate();
    if (!allowsMultipleSelection_) {
        if (d) d->didChangeAssetSelection(*this, true, index);
        return;
    }
    if (thumb.isSelected()) {
        thumb.setSelected(false);
        if (d) d->didChangeAssetSelection(*this, false, index);
        return;
    }
    if (d && !d->shouldSelectAsset(*this, index)) return;
    thumb.setSelected(true);
    if (d) d->didChangeAssetSelection(*this, true, index);
}

AssetCountFooterView::AssetCountFooterView(const Rect& frame) : View(frame) {
    setBackgroundColor(std::nullopt);
    titleLabel_ = View::make<Label>(bounds());
    titleLabel_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(Font::system(15));
    titleLabel_->setTextColor(Color::rgb(102, 102, 102));
    addSubview(titleLabel_);
}

}  // namespace platform
