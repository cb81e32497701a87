// The template set's list pieces: the icon list's rows and their taps, the settings row cell's
// layout, and the side menu's user block, rows and badge.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/TableView.h"
#include "settings/CommonIconListViewController.h"
#include "settings/SettingTableViewCell.h"
#include "settings/SideMenuCell.h"
#include "settings/SideMenuViewController.h"
#include "settings/UserModel.h"
#include "ui/forms/SectionView.h"
#include "ui/forms/SectorView.h"

using namespace muyou;
using namespace platform;

namespace {

// Replaces the hook that a row's tap calls and notes the indexes in the order they come, so a test
// can check both which row was tapped and when.
class RecordingIconList : public CommonIconListViewController {
public:
    void clickSectionAtIndex(std::size_t index) override { clicked.push_back(index); }
    std::vector<std::size_t> clicked;
};

using IconList = platform::test::UIFixture;

TEST_F(IconList, stacksFiftyFivePointRowsFromTwentyWithInsetLinesButOnTheLast) {
    auto list = std::make_shared<RecordingIconList>();
    // Both arrays are filled before the list is shown, and the rows are matched to them by index.
    list->iconArray = {"icon_a", "icon_b", "icon_c"};
    list->titleArray = {"相册", "收藏", "设置"};
    show(list);
    ASSERT_EQ(list->rows().size(), 3u);
    const double width = list->view()->bounds().size.width;
    // Each top is 20 + 55 × index: 20, 75, 130.
    const double tops[] = {20, 75, 130};
    // Lines between rows start 15 points in, while the one under the last row runs the full width.
    const double paddings[] = {15, 15, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(list->titleArray[i]);
        const auto& row = *list->rows()[i];
        EXPECT_EQ(row.frame(), (Rect{0, tops[i], width, 55}));
        EXPECT_EQ(row.separatorLeftPadding(), paddings[i]);
        EXPECT_TRUE(row.isShowArrow());
        ASSERT_NE(row.iconImageView->image(), nullptr);
        EXPECT_EQ(row.iconImageView->image()->name(), list->iconArray[i]);
    }

    EXPECT_TRUE(ui.tap("收藏"));
    EXPECT_TRUE(ui.tap("相册"));
    // "收藏" is row 1 and was tapped first, then "相册", row 0.
    EXPECT_EQ(list->clicked, (std::vector<std::size_t>{1, 0}));
}

// The icons decide how many rows there are. A title that is lacking becomes an empty text, so the
// shorter title array must not be read past its end.
TEST_F(IconList, anIconWithoutATitleGetsAnEmptyRowAndNothingBreaks) {
    auto list = std::make_shared<CommonIconListViewController>();
    list->iconArray = {"icon_a", "icon_b"};
    list->titleArray = {"唯一"};
    show(list);
    ASSERT_EQ(list->rows().size(), 2u);
    EXPECT_EQ(list->rows()[1]->titleLabel->text(), "");
    EXPECT_TRUE(ui.tap(*list->rows()[1]->bgButton()));  // the base hook does nothing
}

TEST(SettingRowCell, placesItsPartsByTheScreenWidthWithTheSocialIconsHidden) {
    const double W = Screen::main().bounds().size.width;
    SettingTableViewCell cell;
    EXPECT_EQ(cell.accessoryType(), TableViewCellAccessory::DisclosureIndicator);
    EXPECT_EQ(cell.iconImage->frame(), (Rect{10, 17, 16, 16}));
    // The label is fitted to its text, so only a lower bound is given for its width. Its height is
    // used below to place the other parts. Its left edge is the icon's end at 26 plus 10.
    const Rect name = cell.labelName->frame();
    EXPECT_EQ(name.origin, (Point{36, 17}));
    EXPECT_GT(name.size.width, 50);
    // Runs from the middle to 40 points before the right edge. On a screen 375 wide it starts at
    // 187.5, is 147.5 wide and ends at 335.
    EXPECT_EQ(cell.labelValue->frame(), (Rect{W / 2, 16, W / 2 - 40, name.size.height}));
    EXPECT_EQ(cell.labelValue->textAlignment(), TextAlignment::Right);
    // 49.5 + 0.5 puts the line at the very bottom of a row 50 points high.
    EXPECT_EQ(cell.bottomLine->frame(), (Rect{0, 49.5, W, 0.5}));

    // The icons are placed from right to left, each 10 points from the one before. With a label 17
    // high the side is 22: the first spans W - 62 to W - 40, the second ends at W - 72 and the
    // third at W - 104.
    const double side = name.size.height + 5;
    const Rect qq = cell.qqimg->frame(), weibo = cell.weiboimg->frame(), wechat = cell.wechatimg->frame();
    EXPECT_EQ(qq.maxX(), W - 40);
    EXPECT_EQ(weibo.maxX(), qq.minX() - 10);
    EXPECT_EQ(wechat.maxX(), weibo.minX() - 10);
    for (const Rect& icon : {qq, weibo, wechat}) {
        EXPECT_EQ(icon.size, (Size{side, side}));
        EXPECT_DOUBLE_EQ(icon.midY(), name.midY());
    }
    // The icons end where the value label ends, so showing them together with a value would draw
    // one over the other.
    EXPECT_TRUE(cell.qqimg->isHidden() && cell.weiboimg->isHidden() && cell.wechatimg->isHidden());
    EXPECT_EQ(cell.qqimg->image()->name(), "qqhui");
    EXPECT_EQ(cell.weiboimg->image()->name(), "xinlangweibohui");
    EXPECT_EQ(cell.wechatimg->image()->name(), "weixinhui");
}

// --- The side menu ---

class SideMenu : public platform::test::UIFixture {
protected:
    std::shared_ptr<SideMenuViewController> open(const std::string& user) {
        // The shared user is set before the menu is made, because the menu takes its name and
        // capacity from it.
        UserModel::initSelfModelWithData(Json::parse(user));
        menu = show(std::make_shared<SideMenuViewController>());
        ui.settle();
        return menu;
    }
    std::shared_ptr<SideMenuViewController> menu;
};

TEST(SideMenuRules, theRingShowsTheShareUsedAndNothingWithoutAQuota) {
    struct Case {
        double used, total, fraction;
        const char* text;
    };
    // A total of zero leaves the place after the slash empty, while zero used is written as 0.
    // Sizes go by decimal steps, so 2'000'000 is 2.00M, and 500 already shows as 1K.
    const Case cases[] = {
        {0, 0, 0, "容量：0 / "},
        {500, 0, 0, "容量：1K / "},
        {0, 2'000'000, 0, "容量：0 / 2.00M"},
        {1'000'000, 4'000'000, 0.25, "容量：1.00M / 4.00M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double fraction = SideMenuViewController::usedFraction(c.used, c.total);
        // Zero divided by zero is not a number, and 500 divided by zero is infinite. A total of
        // zero must therefore give 0 without a division.
        EXPECT_FALSE(std::isnan(fraction));
        EXPECT_EQ(fraction, c.fraction);
        EXPECT_EQ(SideMenuViewController::capacityText(c.used, c.total), c.text);
    }
}

TEST_F(SideMenu, showsTheSelfUserWithNothingUsedAsZeroBeforeTheSlash) {
    open(R"({"nickname":"小柚","usedquota":0,"allquota":2000000})");
    EXPECT_EQ(menu->view()->backgroundColor(), std::optional(Color::rgb(37, 55, 98)));
    EXPECT_EQ(menu->capacityLabel->text(), "容量：0 / 2.00M");
    EXPECT_TRUE(ui.shows("容量：0 / 2.00M"));
    EXPECT_TRUE(ui.shows("小柚"));
    EXPECT_EQ(menu->avatarBgSectorView->endPercent, 0);
    EXPECT_TRUE(menu->avatarBgSectorView->reverse);

    const Size screen = Screen::main().bounds().size;
    // The layout works with the single-precision value, which differs slightly from the double
    // 0.03. The frame below is compared exactly, so the same widened float is needed here.
    const double gap = static_cast<double>(0.03f);
    EXPECT_EQ(menu->avatarBgSectorView->frame(), (Rect{screen.width / 15, screen.height * gap * 2, 82, 82}));
    // The picture is centred in the ring's view: 6 + 70 + 6 = 82, which leaves 6 points all round
    // it.
    EXPECT_EQ(menu->avatarImageView->frame(), (Rect{6, 6, 70, 70}));
    EXPECT_EQ(menu->avatarImageView->image()->name(), "default_avatar");
    EXPECT_DOUBLE_EQ(menu->userNameLabel->frame().midY(), menu->avatarBgSectorView->frame().midY());
    // The table starts one gap below the capacity text, while the ring starts two gaps from the
    // top.
    EXPECT_DOUBLE_EQ(menu->menuTableView->frame().minY(), menu->capacityLabel->frame().maxY() + screen.height * gap);
}

TEST_F(SideMenu, withoutAQuotaTheRingIsEmptyNotUndefined) {
    open(R"({"usedquota":1024,"allquota":0})");
    EXPECT_EQ(menu->avatarBgSectorView->endPercent, 0);
    EXPECT_EQ(menu->capacityLabel->text(), "容量：2K / ");
    // Drawing goes through the ring with an end of 0, where an undefined value would reach the
    // drawing code.
    EXPECT_TRUE(ui.snapshot(home() / "menu.png"));  // draws without trouble
}

TEST_F(SideMenu, aUserInformationNoticeShowsTheNewSelfUser) {
    open(R"({"nickname":"旧名","usedquota":0,"allquota":0})");
    UserModel::initSelfModelWithData(Json::parse(R"({"nickname":"新名","usedquota":3000000,"allquota":4000000})"));
    // Replacing the shared user does not touch an open menu. Whoever replaces it has to post the
    // notice as well, or the old name stays.
    EXPECT_FALSE(ui.shows("新名"));
    NotificationCenter::defaultCenter().post("NotificationGetUserInfor");
    EXPECT_TRUE(ui.shows("新名"));
    EXPECT_EQ(menu->capacityLabel->text(), "容量：3.00M / 4.00M");
    // 3'000'000 of 4'000'000 is 0.75, and both quotas are whole numbers that a float holds
    // exactly.
    EXPECT_DOUBLE_EQ(menu->avatarBgSectorView->endPercent, 0.75);
}

TEST_F(SideMenu, listsSevenRowsThatOnlyDeselectWhenTapped) {
    open("{}");
    auto& table = *menu->menuTableView;
    ASSERT_EQ(table.numberOfRows(0), 7);
    const char* titles[] = {"虚拟目录", "数据地图", "任务列表", "消息通知", "我的收藏", "浏览历史", "设置"};
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(titles[row]);
        // Brings the row into view, so that a cell exists for it. The cast gives null for a cell
        // of another type, which the assertion catches before the labels are read.
        auto* cell = dynamic_cast<SideMenuCell*>(ui.scrollToRow(table, IndexPath{0, row}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->nameLabel->text(), titles[row]);
        // The row height is 8% of the screen's height, so it changes with the device.
        EXPECT_DOUBLE_EQ(cell->frame().size.height, Screen::main().bounds().size.height * 0.08);
        EXPECT_EQ(cell->iconImageView->frame().minX(), 40);
        EXPECT_EQ(cell->arrowImageView->frame().minX(), cell->frame().size.width - 40);
    }
    EXPECT_TRUE(ui.tapRow(table, IndexPath{0, 2}));
    ui.settle();
    // A tap leaves no row selected and opens nothing: the menu is still the top screen.
    EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
    EXPECT_NE(ui.top<SideMenuViewController>(), nullptr);
}

TEST_F(SideMenu, theMessageBadgeFollowsTheUnreadCountAndTheNewMessageNotice) {
    auto user = UserModel::initSelfModelWithData(Json::object());
    // The count is set on the shared user before the menu exists, because the badge is made while
    // the row is being built. open() is not used here, as it would put a fresh user in place
    // first.
    user->unreadMessageCount = 2;
    menu = show(std::make_shared<SideMenuViewController>());
    ui.settle();
    // Row 3 is "消息通知", the row that carries the badge.
    auto* messages = dynamic_cast<SideMenuCell*>(menu->menuTableView->cellForRow(IndexPath{0, 3}));
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(messages->badgeView, nullptr);
    EXPECT_FALSE(messages->badgeView->isHidden());
    EXPECT_EQ(messages->badgeView->frame(), (Rect{150, 10, 8, 8}));

    // The first argument says whether the badge shows, the second which row it belongs to. Hiding
    // keeps the view, so the notice below can show it again.
    menu->updateBadge(false, 3);
    EXPECT_TRUE(messages->badgeView->isHidden());
    NotificationCenter::defaultCenter().post("NotificationHasNewMessage");
    EXPECT_FALSE(messages->badgeView->isHidden());
    auto* other = dynamic_cast<SideMenuCell*>(menu->menuTableView->cellForRow(IndexPath{0, 1}));
    ASSERT_NE(other, nullptr);
    // Other rows have no badge view at all, so code that goes through the cells has to expect
    // null.
    EXPECT_EQ(other->badgeView, nullptr);
}

TEST_F(SideMenu, withNoUnreadMessagesTheBadgeIsNeverMade) {
    open("{}");
    // A user read from an empty reply has no unread messages. The view is then null and not just
    // hidden, unlike after updateBadge(false, 3).
    auto* messages = dynamic_cast<SideMenuCell*>(menu->menuTableView->cellForRow(IndexPath{0, 3}));
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->badgeView, nullptr);
}

}  // namespace
