// The filter panel: what it shows chosen for the stored filters (also values outside their
// rows), taps within a row, what "确定" stores and tells, and the reset after a publish.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "home/FilterSelectView.h"
#include "home/HomeFilters.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/render/Render.h"
#include "platform/testing/ui/UIFixture.h"

using namespace muyou;
using platform::Color;
using platform::IndexPath;
using platform::Rect;
using platform::UserDefaults;

namespace {

// Counts the calls, so a test can tell one notice from none or several.
class CountingDelegate : public FilterSelectViewDelegate {
public:
    int calls = 0;
    void transformAction() override { ++calls; }
};

class FilterPanel : public platform::test::ScreenFixture {
protected:
    // Adds a new panel to the screen. Filters have to be stored before this call for the panel to
    // show them.
    std::shared_ptr<FilterSelectView> open() {
        auto panel = FilterSelectView::create(Rect(0, 64, platform::Screen::main().points.width, 432));
        panel->setDelegate(delegate);
        add(panel);
        // Forces the layout now, since the cells the tests read do not exist before it.
        window().layoutIfNeeded();
        return panel;
    }

    // The texts shown chosen, row by row, read from the cells on screen.
    std::vector<std::vector<std::string>> chosen(FilterSelectView& panel) {
        // One list for each section: sex, age and sort. Two options marked in one section would
        // give two texts and fail the comparison with one().
        std::vector<std::vector<std::string>> rows(3);
        for (auto* cell : ui.findAll<FilterCollectionCell>()) {
            // The search covers the whole screen, so a cell that is not in this panel's collection
            // has no path and is passed over.
            const auto path = panel.mainCollectionView().indexPathForCell(*cell);
            if (!path) continue;
            // The choice is read from the text colour, as the user sees it, and not from the
            // panel's indexes; after a publish the two differ.
            if (cell->label().textColor() == Color::rgb(126, 206, 244)) rows.at(std::size_t(path->section)).push_back(cell->label().text());
        }
        return rows;
    }

    static std::vector<std::vector<std::string>> one(std::string sex, std::string age, std::string type) {
        return {{std::move(sex)}, {std::move(age)}, {std::move(type)}};
    }

    // A missing value removes its key instead of writing 0, because 0 is a real choice: for sex it
    // means "女生".
    static void store(std::optional<std::int64_t> sex, std::optional<std::int64_t> age, std::optional<std::int64_t> type) {
        auto& defaults = UserDefaults::standard();
        const std::pair<const char*, std::optional<std::int64_t>> keys[] = {
            {kFilterSexKey, sex}, {kFilterAgeKey, age}, {kFilterTypeKey, type}};
        for (const auto& [key, value] : keys) {
            if (value) defaults.setInteger(*value, key);
            else defaults.removeObjectForKey(key);
        }
    }

    static std::vector<std::int64_t> stored() {
        const auto& d = UserDefaults::standard();
        return {d.integerForKey(kFilterSexKey), d.integerForKey(kFilterAgeKey), d.integerForKey(kFilterTypeKey)};
    }

    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

TEST_F(FilterPanel, showsTheStoredFiltersChosenAndOptionZeroForValuesOutsideTheirRows) {
    using V = std::optional<std::int64_t>;
    struct Case {
        const char* name;
        V sex, age, type;
        std::vector<std::vector<std::string>> shown;
    };
    // Sex is stored one below its place in the row: -1 is "不限", 0 "女生", 1 "男生". Age and sort are
    // stored as the place itself, so 1, 3, 1 shows places 2, 3 and 1. INT64_MAX for sex checks
    // that the shift by one does not overflow into a valid place.
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, one("不限", "不限", "全选")},
        {"the reset", -1, 0, 0, one("不限", "不限", "全选")},
        {"male, 25-30, nearest", 1, 3, 1, one("男生", "25-30岁", "离我最近")},
        {"female, over 35, verified", 0, 5, 2, one("女生", "35岁以上", "实名认证")},
        {"no sex stored: the others are not read", {}, 3, 2, one("不限", "不限", "全选")},
        {"sex alone", 0, {}, {}, one("女生", "不限", "全选")},
        {"each one past its row", 2, 6, 3, one("不限", "不限", "全选")},
        {"each one below its row", -2, -1, -1, one("不限", "不限", "全选")},
        {"far outside", INT64_MAX, INT64_MIN, INT64_MAX, one("不限", "不限", "全选")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.sex, c.age, c.type);
        auto panel = open();
        EXPECT_EQ(chosen(*panel), c.shown);
        // Takes the panel away so that the next case reads a new one made from its own stored
        // values.
        panel->removeFromSuperview();
    }
}

TEST_F(FilterPanel, allRowsAndTheButtonFitWithoutScrollingAndOnlyTheLastRowHasAFooter) {
    auto panel = open();
    // Three options for sex, six for age and three for sort.
    EXPECT_EQ(ui.findAll<FilterCollectionCell>().size(), 12u);
    for (const char* title : {"性别", "年龄", "智能排序", "确定"}) {
        SCOPED_TRACE(title);
        EXPECT_TRUE(ui.isOnScreen(ui.find(title)));
    }
    auto& collection = panel->mainCollectionView();
    EXPECT_EQ(ui.findAll<FilterSelectFootView>().size(), 1u);
    EXPECT_NE(collection.supplementaryView(platform::collectionElementKindSectionFooter, {2, 0}), nullptr);
    // Content no taller than the collection means there is nothing to scroll.
    EXPECT_LE(collection.contentSize().height, collection.bounds().height());
}

TEST_F(FilterPanel, everyOptionLineIsSpacedAlikeInTheSameThreeColumns) {
    auto panel = open();
    const double width = panel->bounds().width();
    // The options on screen, line by line (by their top).
    std::map<double, std::vector<Rect>> lines;
    // Eleven texts for twelve options, since "不限" stands in both the sex and the age row.
    for (const char* text : {"不限", "女生", "男生", "20岁以下", "20-25岁", "25-30岁", "30-35岁", "35岁以上", "全选",
                             "离我最近", "实名认证"}) {
        // The exact top is the key, so options of one line have to share it to the last digit; a
        // small shift would open another line and fail the count below.
        for (platform::View* label : ui.findByText(text)) lines[ui.visibleRect(*label).minY()].push_back(ui.visibleRect(*label));
    }
    ASSERT_EQ(lines.size(), 4u);  // sex, two lines of age, sort
    std::optional<std::vector<double>> columns;
    for (auto& [top, options] : lines) {
        SCOPED_TRACE(top);
        ASSERT_EQ(options.size(), 3u);
        // Options are collected in the order of the texts searched for, which need not be left to
        // right.
        std::sort(options.begin(), options.end(), [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
        // From the left inset to the right one, with equal gaps.
        EXPECT_NEAR(options[0].minX(), 10, 1e-6);
        EXPECT_NEAR(options[2].maxX(), width - 23, 1e-6);
        // The gap is measured from the right edge of one option to the left edge of the next, so
        // it holds whatever the option's width.
        EXPECT_NEAR(options[1].minX() - options[0].maxX(), options[2].minX() - options[1].maxX(), 1e-6);
        const std::vector<double> xs = {options[0].minX(), options[1].minX(), options[2].minX()};
        // The first line sets the columns that the others are compared with.
        if (!columns) columns = xs;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(xs[i], (*columns)[i], 1e-6) << i;
    }
}

TEST_F(FilterPanel, aTapMovesTheRowsChoiceAndATapOnTheChosenOptionKeepsIt) {
    auto panel = open();
    ui.tap("女生");
    EXPECT_EQ(chosen(*panel), one("女生", "不限", "全选"));
    ui.tap("女生");
    EXPECT_EQ(chosen(*panel), one("女生", "不限", "全选"));
    ui.tap("30-35岁");
    ui.tap("男生");
    EXPECT_EQ(chosen(*panel), one("男生", "30-35岁", "全选"));
    // The indexes are places in the row, so "男生" is 2 here although it would be stored as 1.
    EXPECT_EQ(panel->index1, 2);
    EXPECT_EQ(panel->index2, 4);
    EXPECT_FALSE(UserDefaults::standard().objectForKey(kFilterSexKey));  // nothing stored before "确定"
}

TEST_F(FilterPanel, confirmStoresTheChoicesAndTellsTheDelegate) {
    auto panel = open();
    ui.tap("确定");
    // Untouched rows are stored too, with the sex as 0 - 1 = -1.
    EXPECT_EQ(stored(), (std::vector<std::int64_t>{-1, 0, 0}));
    EXPECT_EQ(delegate->calls, 1);

    ui.tap("男生");
    ui.tap("25-30岁");
    ui.tap("实名认证");
    ui.tap("确定");
    // Places 2, 3 and 2, of which the first is stored one lower.
    EXPECT_EQ(stored(), (std::vector<std::int64_t>{1, 3, 2}));
    EXPECT_EQ(delegate->calls, 2);
    EXPECT_EQ(ui.find<FilterSelectView>().superview(), screen->view().get());  // the list closes it, not the panel
}

TEST_F(FilterPanel, confirmWithoutADelegateStillStores) {
    auto panel = open();
    // Takes away the delegate that open() has set; the fixture still holds it, so its count can be
    // read at the end.
    panel->setDelegate({});
    ui.tap("女生");
    ui.tap("确定");
    EXPECT_EQ(stored(), (std::vector<std::int64_t>{0, 0, 0}));
    // Shows that the panel really let go of the delegate and did not keep calling it.
    EXPECT_EQ(delegate->calls, 0);
}

TEST_F(FilterPanel, choicesNotConfirmedDieWithThePanel) {
    store(1, 3, 1);
    auto panel = open();
    ui.tap("女生");
    panel->removeFromSuperview();
    // Drops the last reference held here, so the next panel can know the choices only through the
    // stored values.
    panel.reset();
    auto next = open();
    EXPECT_EQ(chosen(*next), one("男生", "25-30岁", "离我最近"));
}

TEST_F(FilterPanel, aPublishShowsTheFirstOptionsAndKeepsTheIndexes) {
    store(1, 3, 1);
    auto panel = open();
    platform::NotificationCenter::defaultCenter().post("RemindHomeViewReloadData");
    // The cells are read from the screen, so the reset has to be laid out first.
    window().layoutIfNeeded();
    EXPECT_EQ(chosen(*panel), one("不限", "不限", "全选"));
    // The publish changes what is shown and leaves the indexes at 2, 3 and 1, so after it the
    // marked options no longer tell what the panel holds.
    EXPECT_EQ((std::vector<std::int64_t>{panel->index1, panel->index2, panel->index3}), (std::vector<std::int64_t>{2, 3, 1}));
}

// Pixels of `area` (window points) close to `colour`, sampled every half point.
int pixelsLike(const platform::Image& image, const Rect& area, Color colour, double tolerance = 0.1) {
    int count = 0;
    // Starting a quarter point in and moving by half a point hits the pixel centres of an image at
    // double scale. That makes four samples a square point, so an area of 10 by 10 gives 400.
    for (double y = area.minY() + 0.25; y < area.maxY(); y += 0.5) {
        for (double x = area.minX() + 0.25; x < area.maxX(); x += 0.5) {
            const Color c = platform::pixelAt(image, {x, y});
            // Each of the three channels has to be close on its own; a strong difference in one is
            // not evened out by the others.
            if (std::abs(c.r - colour.r) < tolerance && std::abs(c.g - colour.g) < tolerance &&
                std::abs(c.b - colour.b) < tolerance) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(FilterPanel, theSnapshotShowsTheChosenOptionsInTheAccentAndTheButtonFilled) {
    store(1, 3, 1);
    // The result is not kept, as the screen holds the panel once it is added.
    open();
    const auto file = std::filesystem::path(::testing::TempDir()) / "FilterPanel@2x.png";
    ASSERT_TRUE(ui.snapshot(file));
    // The file is for looking at; the pixels are counted in this separate rendering of the same
    // window.
    auto shot = platform::renderToImage(window());
    ASSERT_TRUE(shot);
    const Color accent = Color::rgb(126, 206, 244);
    const Rect button = ui.visibleRect(ui.find<platform::Button>("确定"));
    // The 4 is the number of samples a square point, and 60 percent leaves room for the title on
    // the button. A button of 100 by 40 has 16000 samples and needs more than 9600.
    EXPECT_GT(pixelsLike(*shot, button, accent), int(button.width() * button.height() * 4 * 0.6));
    for (const char* text : {"男生", "25-30岁", "离我最近"}) {
        SCOPED_TRACE(text);
        // Thin letters are mostly blended edges, so the tolerance is wider here and a small count
        // is enough.
        EXPECT_GT(pixelsLike(*shot, ui.visibleRect(ui.find(text)), accent, 0.2), 20);
    }
    for (const char* text : {"女生", "全选"}) {
        SCOPED_TRACE(text);
        // With the same wide tolerance not a single sample may match, so even a faint trace of the
        // accent on an option that is not chosen fails.
        EXPECT_EQ(pixelsLike(*shot, ui.visibleRect(ui.find(text)), accent, 0.2), 0);
    }
}

}  // namespace
