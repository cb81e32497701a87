// The skill-class strip: device classes and sizes, the classes as the service sends them, the
// chosen tile at start, taps as the home list answers them, and the reset after a publish, with
// eight classes and with fewer.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HomePiecesFixture.h"
#include "home/HomeHeadView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "ui/base/ColorUtil.h"

using namespace muyou;
using platform::IndexPath;
using platform::Rect;
using platform::Screen;
using platform::Size;

namespace {

// Answers taps as the home list does: marks the tapped class (and unmarks position 7).
class ListStandIn : public HomeHeadViewDelegate {
public:
    // One tap as the delegate received it. lastCellPosition stays empty when the strip passed no
    // last cell, which is how the tests tell eight classes from fewer.
    struct Tap {
        int position;
        bool hadCell;
        std::optional<int> lastCellPosition;
    };
    // Set by the fixture's build() before the delegate is attached, because both callbacks reach
    // the class list through it.
    std::shared_ptr<HomeHeadView> strip;
    std::vector<Tap> taps;
    std::vector<int> deselections;

    // The tap is noted before the marks change, and the last cell is turned into its position so
    // that tests can compare numbers instead of pointers.
    void clickHomeHeadViewCellAction(HomeCollectionViewCell* cell, HomeCollectionViewCell* lastCell, IndexPath path) override {
        std::optional<int> last;
        if (lastCell) last = strip->mainCollectionView().indexPathForCell(*lastCell)->row;
        taps.push_back({path.row, cell != nullptr, last});
        markTappedClass(*strip->dataSource(), std::size_t(path.row), cell, lastCell);
    }
    void deClickHomeHeadViewCellAction(HomeCollectionViewCell* cell, IndexPath path) override {
        deselections.push_back(path.row);
        unmarkClass(*strip->dataSource(), std::size_t(path.row), cell);
    }
};

// Ids and names count from 1 while positions count from 0, so "类3" sits at position 2. A count of
// 0 gives "[]".
std::string classes(int count) {
    std::string json = "[";
    for (int i = 1; i <= count; ++i) {
        if (i > 1) json += ",";
        json += R"({"_id":)" + std::to_string(i) + R"(,"classes":"类)" + std::to_string(i) + R"(","imgurl":"","type":1})";
    }
    return json + "]";
}

class SkillClassStrip : public muyou::test::HomePiecesFixture {
protected:
    // Builds a strip on the window and returns it with its reply handled and its tiles laid out.
    // The route is set before create() so that the class request meets this reply.
    std::shared_ptr<HomeHeadView> build(const platform::test::Reply& reply) {
        api.route("cacheData/getHomePageSkillClassList", reply);
        const Screen& screen = Screen::main();
        auto strip = HomeHeadView::create(Rect(0, 64, screen.points.width, homeHeadViewHeight(screen)));
        list->strip = strip;
        strip->setDelegate(list);
        window().addSubview(strip);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(waitForRequests());
        // Lays out after the reply has run, so that the tiles for the new classes exist when a
        // test searches for them.
        window().layoutIfNeeded();
        return strip;
    }

    // The positions shown chosen, read from the tiles' backgrounds.
    std::vector<int> chosen(HomeHeadView& strip) {
        std::vector<int> out;
        const auto selected = *colorWithHexString("8ad3f4");
        for (auto* cell : ui.findAll<HomeCollectionViewCell>()) {
            if (cell->myBackgroundView().backgroundColor() == selected) {
                out.push_back(strip.mainCollectionView().indexPathForCell(*cell)->row);
            }
        }
        // The search walks the views, whose order need not follow the positions; sorting lets
        // tests compare with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<ListStandIn> list = std::make_shared<ListStandIn>();
};

TEST(HomeDeviceClasses, byModelFirstThenByScreenMode) {
    struct Case {
        const char* model;
        std::optional<Size> mode;
        HomeDeviceClass expected;
    };
    // The rows pair a known model with a mode of another class, or an unlisted model with a mode
    // that must decide. For example "iPhone7,2" stays C despite 1242 x 2208, which goes with D,
    // while "iPad2,1" becomes A at 640 x 960 and B at 640 x 1136.
    const Case cases[] = {
        {"iPhone4,1", std::nullopt, HomeDeviceClass::A},
        {"iPhone3,3", Size{750, 1334}, HomeDeviceClass::A},  // the model wins over the mode
        {"iPad2,1", Size{640, 960}, HomeDeviceClass::A},
        {"iPhone5,4", std::nullopt, HomeDeviceClass::B},
        {"iPhone6,1", std::nullopt, HomeDeviceClass::B},
        {"iPad2,1", Size{640, 1136}, HomeDeviceClass::B},
        {"iPhone7,2", Size{1242, 2208}, HomeDeviceClass::C},
        {"iPhone8,1", Size{750, 1334}, HomeDeviceClass::C},
        {"iPhone7,1", Size{1242, 2208}, HomeDeviceClass::D},
        {"", Size{1080, 1920}, HomeDeviceClass::D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.mode ? " with a mode" : ""));
        Screen screen;
        screen.modelIdentifier = c.model;
        screen.pixelMode = c.mode;
        // 320 x 568 points at scale 3 make 960 x 1704 pixels, so only the model can give the
        // expected class.
        if (!c.mode) screen.points = {320, 568}, screen.scale = 3;  // a mode matching no row
        EXPECT_EQ(homeDeviceClass(screen), c.expected);
    }
}

// Checks the metrics against formulas written out here, with one model for each class. A change to
// a size in the strip has to be made in this table too.
TEST(HomeDeviceClasses, theSizesOfEachClass) {
    struct Case {
        const char* model;
        double width, textSize, labelGap, itemExtra, collectionY, collectionExtra, contentExtra;
        platform::EdgeInsets insets;
        double headerFont, headerExtra, headerEnd;
    };
    const Case cases[] = {
        {"iPhone4,1", 320, 9.3, 7, 27, 10, 10, 8, {0, 10, 0, 10}, 14, 27, 30},
        {"iPhone5,2", 320, 12, 8, 28, 10, 10, 8, {0, 10, 0, 10}, 16, 28, 30},
        {"iPhone7,2", 375, 14, 10, 30, 0, 15, 15, {10, 10, 30, 10}, 16, 30, 40},
        {"iPhone7,1", 414, 16, 10, 30, 0, 20, 20, {10, 10, 35, 10}, 16, 30, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Screen screen;
        screen.modelIdentifier = c.model;
        screen.points = {c.width, 700};
        const auto m = HomeStripMetrics::forScreen(screen);
        // The image side: a quarter of the width left after 145 points. At 320 wide that is 43.75,
        // and at 375 it is 57.5.
        const double s = (c.width - 145) * 0.25;
        // Text heights are measured and not written as numbers, since they depend on the font.
        const double t = emptyTextHeight(c.textSize);
        const double h = s + c.itemExtra + t;
        EXPECT_GT(t, 0);
        EXPECT_DOUBLE_EQ(m.s, s);
        // The same as s + 20, the image with 10 points on either side: 63.75 at 320 wide, 77.5 at
        // 375.
        EXPECT_DOUBLE_EQ(m.itemWidth, c.width / 4 - 16.25);
        EXPECT_DOUBLE_EQ(m.itemHeight, h);
        EXPECT_DOUBLE_EQ(m.labelGap, c.labelGap);
        EXPECT_DOUBLE_EQ(m.collectionY, c.collectionY);
        EXPECT_DOUBLE_EQ(m.collectionHeight, 2 * h + c.collectionExtra);
        EXPECT_DOUBLE_EQ(m.contentHeight, 2 * h + c.contentExtra);
        EXPECT_EQ(m.sectionInsets, c.insets);
        // The strip's outer height uses its own font size, which differs from the tile's in the
        // first three classes: in the second it is 16 against 12. It therefore cannot be derived
        // from itemHeight.
        EXPECT_DOUBLE_EQ(homeHeadViewHeight(screen), (s + c.headerExtra + emptyTextHeight(c.headerFont)) * 2 + c.headerEnd);
    }
}

TEST_F(SkillClassStrip, eightClassesShowTwoRowsOfFourWithTheEighthChosen) {
    auto strip = build(ok(classes(8)));
    EXPECT_EQ(ui.findAll<HomeCollectionViewCell>().size(), 8u);
    EXPECT_EQ(chosen(*strip), std::vector<int>{7});
    for (const char* name : {"类1", "类4", "类5", "类8"}) EXPECT_TRUE(ui.isOnScreen(ui.find(name))) << name;

    // Class C at 375 points: s 57.5, a tile 77.5 wide and 87.5 + t high; four to a row.
    const double t = emptyTextHeight(14);
    const auto first = strip->mainCollectionView().layoutAttributesForItem({0, 0})->frame;
    const auto fifth = strip->mainCollectionView().layoutAttributesForItem({0, 4})->frame;
    const auto fourth = strip->mainCollectionView().layoutAttributesForItem({0, 3})->frame;
    EXPECT_DOUBLE_EQ(first.width(), 77.5);
    EXPECT_DOUBLE_EQ(first.height(), 87.5 + t);
    // The fourth tile shares the first one's row and the fifth starts a new row at the same left
    // edge, which together show that a row holds four.
    EXPECT_DOUBLE_EQ(fourth.minY(), first.minY());
    EXPECT_GT(fifth.minY(), first.maxY() - 1);
    EXPECT_DOUBLE_EQ(fifth.minX(), first.minX());
    auto& tile = *ui.findAll<HomeCollectionViewCell>().front();
    EXPECT_EQ(tile.imageView().frame(), Rect(10, 10, 57.5, 57.5));
    // The label starts 10 points below the image, at y 77.5, and is inset 5 points on each side:
    // 77.5 - 10 = 67.5 wide.
    EXPECT_EQ(tile.label().frame(), Rect(5, 10 + 57.5 + 10, 67.5, t));
}

// Follows the mark through three taps. The eighth tile is chosen from the start without a tap, so
// it is unmarked through the last cell handed to the delegate, not through a deselection.
TEST_F(SkillClassStrip, tapsReachTheListWithTheEighthAsTheLastCellAndThePublishChoosesItAgain) {
    auto strip = build(ok(classes(8)));
    ui.tap("类3");
    EXPECT_EQ(chosen(*strip), std::vector<int>{2});
    ui.tap("类6");
    EXPECT_EQ(chosen(*strip), std::vector<int>{5});
    ui.tap("类8");
    EXPECT_EQ(chosen(*strip), std::vector<int>{7});
    ASSERT_EQ(list->taps.size(), 3u);
    for (const auto& tap : list->taps) {
        SCOPED_TRACE(tap.position);
        EXPECT_TRUE(tap.hadCell);
        EXPECT_EQ(tap.lastCellPosition, 7);  // also when the eighth itself was tapped
    }
    // Tapping 类6 deselects position 2 and tapping 类8 deselects position 5. Position 7 is missing
    // because the first tap reports no deselection for the tile chosen at start.
    EXPECT_EQ(list->deselections, (std::vector<int>{2, 5}));

    // Moves the choice to position 3 first, so that the return to 7 can only come from the
    // notification.
    ui.tap("类4");
    platform::NotificationCenter::defaultCenter().post("RemindHomeViewReloadData");
    // The tiles are laid out again before their backgrounds are read.
    window().layoutIfNeeded();
    EXPECT_EQ(chosen(*strip), std::vector<int>{7});
}

// With three classes there is no position 7, so both the last cell and the choice made by the
// reset have nothing to point to.
TEST_F(SkillClassStrip, fewerThanEightClassesHaveNoLastCellAndTheResetChoosesNothing) {
    auto strip = build(ok(classes(3)));
    EXPECT_EQ(chosen(*strip), std::vector<int>{2});  // the last of the reply
    ui.tap("类1");
    ASSERT_EQ(list->taps.size(), 1u);
    EXPECT_EQ(list->taps[0].lastCellPosition, std::nullopt);
    // Only position 7 is unmarked by a tap: the last class of the reply stays marked beside it.
    EXPECT_EQ(chosen(*strip), (std::vector<int>{0, 2}));
    platform::NotificationCenter::defaultCenter().post("RemindHomeViewReloadData");
    window().layoutIfNeeded();
    EXPECT_EQ(chosen(*strip), std::vector<int>{});
    // Marking past the end of the list changes nothing.
    markTappedClass(*strip->dataSource(), 9, nullptr, nullptr);
    unmarkClass(*strip->dataSource(), 9, nullptr);
}

// Each kind of bad reply must end the same way: no classes, no tiles and no toast, though the
// request itself went out.
TEST_F(SkillClassStrip, theRequestCarriesOnlyTheTokenAndAFailureLeavesAnEmptyStrip) {
    struct Case {
        const char* name;
        platform::test::Reply reply;
    };
    const Case cases[] = {
        {"refused", refused("服务器错误")},
        {"not JSON", platform::test::Reply::text("<html>", "text/html")},
        {"data not a list", ok(R"({"classes":"类1"})")},
        {"server error", platform::test::Reply::text("", "text/plain", 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's request, so that last() below can only find the one this strip
        // sent.
        api.clearRecord();
        auto strip = build(c.reply);
        EXPECT_TRUE(strip->dataSource()->empty());
        EXPECT_TRUE(ui.findAll<HomeCollectionViewCell>().empty());
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_EQ(api.last("cacheData/getHomePageSkillClassList").fieldNames(), std::vector<std::string>{"token"});
        // The window is shared by the cases, so each strip leaves it before the next is built.
        strip->removeFromSuperview();
    }
}

// The reply mixes a text id, a record without an id, a bare number and a null id. Text "3" reads
// as 3, while a missing or null id reads as 0.
TEST_F(SkillClassStrip, recordsWithOtherKeysOrOtherKindsFillTheClasses) {
    auto strip = build(ok(R"([{"_id":"3","classes":"唱歌","imgurl":"","extra":{"a":1},"type":"x"},
                               {"classes":"跳舞"}, 7, {"_id":null,"classes":"运动"}])"));
    const auto& list = *strip->dataSource();
    ASSERT_EQ(list.size(), 3u);  // the number is no record
    EXPECT_EQ(list[0]->labelStr, "唱歌");
    EXPECT_EQ(list[0]->idValue(), 3);
    EXPECT_EQ(list[1]->idValue(), 0);
    EXPECT_EQ(list[2]->idValue(), 0);
    // Counted among the three records kept, not the four entries sent: the last record is entry 3
    // of the reply but position 2 of the strip.
    EXPECT_EQ(chosen(*strip), std::vector<int>{2});
}

}  // namespace
