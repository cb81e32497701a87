/*
 * Builds the poster views inside the content view once, at construction, and shares them as the
 * cell's own members, so a reused row keeps the same views.
 */
#include "diary/PretendFriendsDynamicCell.h"

namespace muyou {

PretendFriendsDynamicCell::PretendFriendsDynamicCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const MomentsPosterViews poster = MomentsPosterViews::make(contentView(), false);
    myImageView = poster.headImg;
    nameLabel = poster.nameLabel;
    sexImg = poster.sexImg;
    ageLabel = poster.ageLabel;
    address = poster.address;
    adressLabel = poster.adressLabel;
    contentLabel = poster.contentLabel;
}

}  // namespace muyou
