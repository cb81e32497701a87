#pragma once
// A row for typing a rent price per hour: "订价:", the field and "元/小时", in one line. The owner
// reads and sets `textField` directly.

#include <memory>
#include <string>

#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class PersonRentMoneyCell : public platform::TableViewCell {
public:
    PersonRentMoneyCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "PersonRentMoneyCell"; }

    std::shared_ptr<platform::Label> label;          // "订价:"
    std::shared_ptr<platform::TextField> textField;  // the price
    std::shared_ptr<platform::Label> unitLabel;      // "元/小时"
};

}  // namespace muyou
