/*
 * Builds a menu row in two steps: the constructor picks icon and title by row index, and
 * placeParts sets whatever depends on the cell's size. setFrame repeats the second step, so the
 * parts follow each new frame. The badge stays outside this, with a fixed place and its own
 * creation on demand.
 */
#include "settings/SideMenuCell.h"

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "ui/forms/ViewFactory.h"

namespace muyou {

SideMenuCell::SideMenuCell(platform::TableViewCellStyle style, std::string reuseIdentifier, int row)
    : BaseTableViewCell(style, std::move(reuseIdentifier)) {
    setSeparatorHidden(true);
    selectedView()->setBackgroundColor(platform::Color::rgb(97, 115, 158));
    setBackgroundColor(platform::Color::clear());

    // Rows 0 to 6 index kRows; any other number gets an empty entry, whose null icon skips the
    // image lookup.
    const bool known = row >= 0 && static_cast<std::size_t>(row) < kRows.size();
    const Row entry = known ? kRows[static_cast<std::size_t>(row)] : Row{.title = "", .icon = nullptr};
    auto& content = contentView();
    iconImageView = std::make_shared<platform::ImageView>(entry.icon ? platform::Image::named(entry.icon) : nullptr);
    iconImageView->setFrame({40, iconImageView->frame().origin.y, iconImageView->frame().size.width,
                             iconImageView->frame().size.height});
    content.addSubview(iconImageView);

    // The title's x is fixed here, after the icon has its own: an icon 24 points wide ends at 64,
    // so the title starts at 84.
    nameLabel = ViewFactory::labelWithText(entry.title, platform::Color::whiteColor(), platform::Font::system(17),
                                           {iconImageView->frame().maxX() + 20, 0, 0, 0});
    content.addSubview(nameLabel);

    arrowImageView = std::make_shared<platform::ImageView>(platform::Image::named("white_right_arrow"));
    content.addSubview(arrowImageView);
    placeParts();
}

void SideMenuCell::setFrame(const platform::Rect& frame) {
    BaseTableViewCell::setFrame(frame);
    placeParts();
}

void SideMenuCell::placeParts() {
    if (!iconImageView) return;  // the base's constructor sets a frame before the parts exist
    const auto size = frame().size;
    auto icon = iconImageView->frame();
    icon.origin.y = (size.height - icon.size.height) / 2;
    iconImageView->setFrame(icon);
    auto name = nameLabel->frame();
    name.origin.y = 0;
    name.size.height = size.height;
    nameLabel->setFrame(name);
    auto arrow = arrowImageView->frame();
    // The 40 points are measured to the arrow's left edge. In a 50-point row, an arrow 10 points
    // high gets y 20.
    arrow.origin = {size.width - 40, (size.height - arrow.size.height) / 2};
    arrowImageView->setFrame(arrow);
}

void SideMenuCell::setBadgeShow(bool show) {
    if (show && !badgeView) {
        badgeView = std::make_shared<platform::View>(platform::Rect{150, 10, kBadgeSide, kBadgeSide});
        badgeView->setBackgroundColor(platform::Color::red());
        badgeView->setCornerRadius(kBadgeSide / 2);
        contentView().addSubview(badgeView);
    }
    // Hiding a badge that was never shown creates nothing.
    if (badgeView) badgeView->setHidden(!show);
}

}  // namespace muyou
