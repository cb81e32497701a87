#pragma once
// A row of the placeholder moments list: the poster part of a moments post
// (diary/MomentsRowViews.h), the head image scaled to its circle, the text one 25-point line
// high. It shows no record yet.

#include <memory>
#include <string>

#include "diary/MomentsRowViews.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class PretendFriendsDynamicCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "PretendFriendsDynamicCell";

    explicit PretendFriendsDynamicCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                       std::string reuseIdentifier = {});
    std::string className() const override { return "PretendFriendsDynamicCell"; }

    std::shared_ptr<platform::ImageView> myImageView, sexImg, address;
    std::shared_ptr<platform::Label> nameLabel, ageLabel, adressLabel, contentLabel;
};

}  // namespace muyou
