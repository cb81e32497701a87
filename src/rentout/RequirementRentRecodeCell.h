#pragma once
// One row of the rent-out records: the offer's tag text and, at the right, its age; under them,
// each after an accent dot, "均价:<yuan>元/小时" and "档期时间:HH:mm-HH:mm". Every row is
// 3h + 40 high (h the line height of the 16-point system font).
//
// The tag names come from "rentalrange.plist" in Documents, read again for every row filled.
// While the file is missing the row shows no tag text and fetches the skill-tag list, which
// writes the file for the rows filled after it (every row filled meanwhile starts its own fetch).

#include <memory>
#include <optional>
#include <string>

#include "platform/views/lists/TableViewCell.h"
#include "rentout/RequirementRentRecodeModel.h"

namespace platform {
class Label;
}

namespace muyou {

class RequirementRentRecodeCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "RequirementRentRecodeCell";

    explicit RequirementRentRecodeCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                       std::string reuseIdentifier = {});
    ~RequirementRentRecodeCell() override;
    std::string className() const override { return "RequirementRentRecodeCell"; }

    // Keeps the record and fills every text of the row from it.
    void setModel(std::shared_ptr<RequirementRentRecodeModel> model);
    const std::shared_ptr<RequirementRentRecodeModel>& model() const { return model_; }

    // The row height: 3h + 40.
    static double rowHeight();
    // The age text of an offer made `milliseconds` after 1970 (the clock's now, the device's
    // calendar).
    static std::string created_at(double milliseconds);
    // Fetches the skill-tag list again and writes "rentalrange.plist" from it.
    static void loadRentalrangeData();

    platform::Label& typeLabel() const { return *typeLabel_; }
    platform::Label& timeLabel() const { return *timeLabel_; }
    platform::Label& priceLabel() const { return *priceLabel_; }
    platform::Label& diaryLabel() const { return *diaryLabel_; }

private:
    std::shared_ptr<platform::Label> typeLabel_, timeLabel_, priceLabel_, diaryLabel_;
    platform::ViewRef line_;
    std::shared_ptr<RequirementRentRecodeModel> model_;
};

}  // namespace muyou
