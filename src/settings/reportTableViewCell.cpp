/*
 * Builds the title, the image and the bottom line once, then places them on every layout pass from
 * the content view's size. The constructor and setIsLastCell set no frames themselves; they ask
 * for a layout, and layoutSubviews does the rest.
 */
#include "settings/reportTableViewCell.h"

#include "platform/media/Image.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Rect;

namespace {
constexpr double kMargin = 10;
constexpr double kImageSide = 15;
constexpr double kLabelWidth = 120;
constexpr double kLabelHeight = 17;
constexpr double kLineHeight = 0.5;
}  // namespace

reportTableViewCell::reportTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // The local pointer keeps the label alive until the content view has it; a weak outlet alone
    // would expire at once.
    auto label = platform::View::make<platform::Label>();
    label->setFont(platform::Font::system(16));
    contentView().addSubview(label);
    nameLabel = label;

    auto image = platform::View::make<platform::ImageView>(platform::Image::named("report_circle"));
    contentView().addSubview(image);
    report_ImageView = image;

    bottomLine_ = platform::View::make();
    bottomLine_->setBackgroundColor(colorWithHexString("#d2d2d2"));
    contentView().addSubview(bottomLine_);
    setNeedsLayout();
}

void reportTableViewCell::setIsLastCell(bool last) {
    isLastCell_ = last;
    lineLeftMargin_ = last ? 0 : kMargin;
    setNeedsLayout();
}

void reportTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect bounds = contentView().bounds();
    // The outlets are weak and may have expired, so each is locked before use. The line is held
    // strongly and needs no check.
    if (auto label = nameLabel.lock()) {
        label->setFrame(Rect(kMargin, (bounds.height() - kLabelHeight) / 2, kLabelWidth, kLabelHeight));
    }
    if (auto image = report_ImageView.lock()) {
        // In a row of 320 by 44 points the image lands at x 295, y 14.5.
        image->setFrame(Rect(bounds.width() - kMargin - kImageSide, (bounds.height() - kImageSide) / 2, kImageSide,
                             kImageSide));
    }
    // At a width of 320 the line runs from 10 for 310 points, or from 0 for all 320 in the last
    // cell.
    bottomLine_->setFrame(Rect(lineLeftMargin_, bounds.height() - kLineHeight, bounds.width() - lineLeftMargin_,
                               kLineHeight));
}

}  // namespace muyou
