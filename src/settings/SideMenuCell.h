#pragma once
// A row of the side menu (SideMenuViewController): on a clear background, the row's icon at x 40
// and its white 17-pt title 20 points right of it, and the "white_right_arrow" 40 points from the
// right edge, all centred vertically whatever the cell's height; highlighted RGB (97, 115, 158),
// no separator. setBadgeShow(true) shows an 8-point red dot at (150, 10), made the first time.
//
// The rows, by index: 0 "虚拟目录", 1 "数据地图", 2 "任务列表", 3 "消息通知", 4 "我的收藏",
// 5 "浏览历史", 6 "设置". A row outside them has no icon and no title.

#include <array>
#include <memory>
#include <string>

#include "ui/lists/BaseTableViewCell.h"

namespace platform {
class ImageView;
class Label;
class View;
}  // namespace platform

namespace muyou {

class SideMenuCell : public BaseTableViewCell {
public:
    struct Row {
        const char* title;
        const char* icon;
    };
    static constexpr std::array<Row, 7> kRows{{
        {.title = "虚拟目录", .icon = "side_menu_virtual_folder"},
        {.title = "数据地图", .icon = "side_menu_map"},
        {.title = "任务列表", .icon = "side_menu_task"},
        {.title = "消息通知", .icon = "side_menu_notification"},
        {.title = "我的收藏", .icon = "side_menu_favorite"},
        {.title = "浏览历史", .icon = "side_menu_task"},
        {.title = "设置", .icon = "side_menu_setting"},
    }};
    static constexpr double kBadgeSide = 8;

    SideMenuCell(platform::TableViewCellStyle style, std::string reuseIdentifier, int row);
    std::string className() const override { return "SideMenuCell"; }

    std::shared_ptr<platform::ImageView> iconImageView;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::ImageView> arrowImageView;
    std::shared_ptr<platform::View> badgeView;  // none until first shown

    void setBadgeShow(bool show);
    void setFrame(const platform::Rect& frame) override;

private:
    void placeParts();
};

}  // namespace muyou
