#pragma once
// A twin of the report screen's reason row, laid out by rules rather than fixed frames: the
// title at 10 points from the left, the 15-point radio image 10 points from the right edge, both
// centred on the row, and a 0.5-point bottom line whose left margin is the one adjustable
// measure (`lineLeftMargin`): `setIsLastCell(true)` makes it 0 (the line spans the row), false
// makes it 10. The outlets are held weakly; the content view owns the views. No screen shows it;
// the report screen only borrows its name as its rows' reuse identifier.

#include <memory>
#include <string>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class reportTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifierName = "reportTableViewCell";

    explicit reportTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                 std::string reuseIdentifier = reuseIdentifierName);
    std::string className() const override { return "reportTableViewCell"; }

    bool isLastCell() const { return isLastCell_; }
    void setIsLastCell(bool last);
    double lineLeftMargin() const { return lineLeftMargin_; }
    // The bottom line, laid out with the cell.
    const platform::View& bottomLine() const { return *bottomLine_; }

    std::weak_ptr<platform::Label> nameLabel;
    std::weak_ptr<platform::ImageView> report_ImageView;

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::View> bottomLine_;
    bool isLastCell_ = false;
    double lineLeftMargin_ = 10;
};

}  // namespace muyou
