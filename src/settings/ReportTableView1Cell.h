#pragma once
// The reason row of the report screen, 48 points high: the title at the left in the 16-point
// system font, a 15-point radio image at the right ("report_circle", or "report-selected" while
// the row's record is chosen) and a 0.5-point hairline along the bottom. Setting the row's
// record sets the image.

#include <memory>
#include <string>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/base/BaseModel.h"

namespace muyou {

// The image name of a radio mark, chosen or not.
const char* reportRadioImageName(bool selected);

class ReportTableView1Cell : public platform::TableViewCell {
public:
    ReportTableView1Cell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "ReportTableView1Cell"; }

    const std::shared_ptr<BaseModel>& model() const { return model_; }
    // Keeps the record and shows its selection in the radio image (the unchosen image for none).
    void setModel(std::shared_ptr<BaseModel> model);

    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::ImageView> report_ImageView;
    std::shared_ptr<platform::View> line;

private:
    std::shared_ptr<BaseModel> model_;
};

}  // namespace muyou
