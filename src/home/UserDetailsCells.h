#pragma once
// The rows of the user details screen: one information row (a title at the left, the value at
// the right, a separator under both) and the signature block (a line, the title "签名", a line,
// the text on one line of 200 points). Frames are fixed in points from the screen's width W.

#include <memory>
#include <string>

#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Label;
}

namespace muyou {

// x: the height of "手机 " in the 16-point system font. title (10, 24 − x/2, 100, x); value
// (W − 160, 24 − x/2, 150, x), right-aligned; separator (10, 47.5, W − 20, 0.5).
class PersonalInformationTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "PersonalInformationTableViewCell";

    explicit PersonalInformationTableViewCell(
        platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});
    std::string className() const override { return "PersonalInformationTableViewCell"; }

    std::shared_ptr<platform::Label> titleLabel, contentLabel;
    platform::ViewRef line;
};

// The signature block; contentLabel starts with a sample text until the host sets one.
class AutographTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "AutographTableViewCell";

    explicit AutographTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                    std::string reuseIdentifier = {});
    std::string className() const override { return "AutographTableViewCell"; }

    std::shared_ptr<platform::Label> titleLabel, contentLabel;
};

}  // namespace muyou
