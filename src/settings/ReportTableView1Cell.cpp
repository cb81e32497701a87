/*
 * Lays out a table row with a name, a radio image at the right and a thin line below. The
 * constructor builds the subviews once; setModel() only picks the radio image, so it has to be
 * called again after the model's flag changes.
 */
#include "settings/ReportTableView1Cell.h"

#include "platform/media/Image.h"
#include "platform/views/core/Screen.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Rect;

const char* reportRadioImageName(bool selected) { return selected ? "report-selected" : "report_circle"; }

ReportTableView1Cell::ReportTableView1Cell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = platform::Screen::main().bounds().width();

    nameLabel = platform::View::make<platform::Label>(Rect(10, 15, 120, 17));
    nameLabel->setFont(platform::Font::system(16));
    nameLabel->setTextAlignment(platform::TextAlignment::Left);
    contentView().addSubview(nameLabel);

    // On a 320-point screen the image spans 295 to 310, which leaves a 10-point margin.
    report_ImageView = platform::View::make<platform::ImageView>(Rect(width - 25, 17, 15, 15));
    report_ImageView->setImage(platform::Image::named(reportRadioImageName(false)));
    contentView().addSubview(report_ImageView);

    // Ends at 47.5 + 0.5 = 48 points, the bottom edge of a 48-point row.
    line = platform::View::make(Rect(0, 47.5, width, 0.5));
    line->setBackgroundColor(colorWithHexString("#d2d2d2"));
    contentView().addSubview(line);
}

void ReportTableView1Cell::setModel(std::shared_ptr<BaseModel> model) {
    model_ = std::move(model);
    // A null model shows the unselected image.
    report_ImageView->setImage(platform::Image::named(reportRadioImageName(model_ && model_->isSelected)));
}

}  // namespace muyou
