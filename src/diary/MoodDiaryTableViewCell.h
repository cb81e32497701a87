#pragma once
// A fixed table row that invites to the mood diary: a hairline "#d2d2d2" across the top, three
// square sample pictures ((W - 40) / 3 wide, 10 apart from x = 10, at y = 20) on red, and under
// them, 20 lower, the button "进入心情日记>>" (120 x 20, "#646464", 16 pt), which does nothing
// until its owner gives it an action. moodImg is the last picture.

#include <memory>
#include <string>

#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Button;
class ImageView;
}  // namespace platform

namespace muyou {

class MoodDiaryTableViewCell : public platform::TableViewCell {
public:
    explicit MoodDiaryTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                    std::string reuseIdentifier = {});
    std::string className() const override { return "MoodDiaryTableViewCell"; }

    std::shared_ptr<platform::ImageView> moodImg;
    std::shared_ptr<platform::Button> goButton;
};

}  // namespace muyou
