#pragma once
// One field row of the post detail: the title and its value on a vertical time line (a pink bar
// down the left with a dot beside the title). The detail hides the bar of its last row, so the
// line ends at the last field.

#include <memory>
#include <string>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class SkillsDetailsTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "cell";
    SkillsDetailsTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SkillsDetailsTableViewCell"; }

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> conterLabel;  // the value
    std::shared_ptr<platform::View> view;          // the time-line bar
    std::shared_ptr<platform::ImageView> myImageView;  // the time-line dot

    // Shows the value (as many lines as it needs) and sizes the bar to it.
    void cellSetModel(const std::string& value);
    // The height of `text` in an 18-point font wrapped at 100 points, plus 20.
    static double heightForCell(const std::string& text);
};

}  // namespace muyou
