// The icon-grid sheet (panel heights, grid, what a tap reports and when, the created-with-a-
// delegate sheet's row count), its "取消" bar on its own, the pie's angles and drawing, and a
// snapshot of the sheet as a person sees it.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Animation.h"
#include "platform/views/render/Render.h"
#include "ui/forms/NHBottomView.h"
#include "ui/overlays/PickerActionSheet.h"
#include "ui/forms/SectorView.h"

using namespace muyou;
using platform::Color;
using platform::Rect;

namespace {

// What the sheet told its delegate, in order.
class SheetListener : public PickerActionSheetDelegate {
public:
    // Items and cancels share one list, so a test can check their order and notice a report that
    // comes twice.
    std::vector<std::string> heard;
    void actionSheet(PickerActionSheet&, int index) override { heard.push_back("item " + std::to_string(index)); }
    void actionSheetDidCancel(PickerActionSheet&) override { heard.push_back("cancel"); }
};

// Names and icons pair up by index. Six items at four a row fill one row and leave two in the
// next, so wrapping can be checked.
const std::vector<std::string> sixNames{"微信好友", "朋友圈", "QQ好友", "QQ空间", "新浪微博", "复制链接"};
const std::vector<std::string> sixIcons{"share_wechat", "share_moments", "share_qq", "share_qzone", "share_weibo",
                                        "share_link"};

// Builds sheets that report to a listener owned by the fixture, over a screen of 375 x 667 points,
// the size the expected frames assume.
class IconSheet : public platform::test::ScreenFixture {
protected:
    // Only prepares the sheet; the caller shows it. An empty title gives the layout without a
    // title.
    std::shared_ptr<PickerActionSheet> sheetWith(std::vector<std::string> names, std::string title) {
        auto sheet = std::make_shared<PickerActionSheet>(listener);
        sheet->nameArray = std::move(names);
        sheet->iconArray = sixIcons;
        sheet->title = std::move(title);
        return sheet;
    }
    // True only for a direct child of the window, which is where show() puts both the sheet and
    // its dimmed background.
    bool onWindow(const platform::ViewRef& view) { return view && view->superview() == &window(); }

    // The sheet refers to its delegate weakly, so the fixture has to keep the listener alive.
    std::shared_ptr<SheetListener> listener = std::make_shared<SheetListener>();
};

// The item buttons of a shown sheet, by index.
std::vector<platform::Button*> itemButtons(PickerActionSheet& sheet) {
    // Relies on the buttons being added in item order; captions and other views are skipped. The
    // pointers belong to the sheet's current views, so fetch them again after another show().
    std::vector<platform::Button*> found;
    for (const auto& v : sheet.sheetView()->subviews()) {
        if (auto* b = dynamic_cast<platform::Button*>(v.get())) found.push_back(b);
    }
    return found;
}

}  // namespace

TEST(PickerActionSheetRules, panelHeightCountsRowsRoundedUp) {
    struct Case {
        std::size_t items;
        int lineCount;
        bool titled;
        double height;
    };
    // The height is 90 for each row plus 100 with a title or 70 without. Five items at four a row
    // need two rows: 2 * 90 + 100 = 280. No items leaves just the 100.
    const Case cases[] = {
        {6, 4, true, 280}, {6, 4, false, 250}, {4, 4, true, 190}, {5, 4, true, 280},
        {1, 3, false, 160}, {0, 4, true, 100}, {6, 0, true, 280},  // below 1: four a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.lineCount << " a row, titled " << c.titled);
        EXPECT_EQ(PickerActionSheet::panelHeight(c.items, c.lineCount, c.titled), c.height);
    }
}

TEST_F(IconSheet, sixItemsFourARowMakeTwoRowsOnA280PointPanel) {
    auto sheet = sheetWith(sixNames, "分享到");
    sheet->show();
    ASSERT_TRUE(onWindow(sheet));
    ASSERT_TRUE(onWindow(sheet->backgroundView()));
    // The frame already reads as the end position while the slide is still running, so the layout
    // can be checked without settling.
    EXPECT_EQ(sheet->frame(), Rect(0, 667 - 280, 375, 280)) << "where it rises to";
    EXPECT_TRUE(platform::isAnimating(*sheet));
    EXPECT_EQ(sheet->backgroundView()->alpha(), PickerActionSheet::dimmedAlpha);
    EXPECT_EQ(sheet->sheetView()->frame(), Rect(0, 0, 375, 280));
    EXPECT_EQ(sheet->lbSheetTitle()->frame(), Rect(0, 10, 375, 35));
    // The bar takes the last 50 of the panel's 280 points.
    EXPECT_EQ(sheet->bottomView()->frame(), Rect(0, 230, 375, 50));

    const auto buttons = itemButtons(*sheet);
    ASSERT_EQ(buttons.size(), 6u);
    // A column is 93.75 points wide, and an item sits at the middle of its column: 46.875 for the
    // first and 328.125 for the fourth.
    const double column = 375.0 / 4;
    struct Place {
        int index;
        double centreX, top;
    };
    const Place places[] = {
        {0, column * 0.5, 53}, {3, column * 3.5, 53},   // first row: 45 + 8
        {4, column * 0.5, 143}, {5, column * 1.5, 143},  // second row, first two columns
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.index);
        const platform::Button& b = *buttons[std::size_t(p.index)];
        EXPECT_EQ(b.tag(), p.index);
        // Buttons are 48 points square, so the left edge is 24 before the column's centre: 46.875
        // - 24 = 22.875 for the first.
        EXPECT_EQ(b.frame(), Rect(p.centreX - 24, p.top, 48, 48));
        EXPECT_EQ(b.currentBackgroundImage()->name(), sixIcons[std::size_t(p.index)]);
    }
    auto& caption = ui.within(*sheet).find<platform::Label>("新浪微博");
    // Item 4 is in the first column of the second row. Its caption starts 12 points left of the
    // icon, at 10.875, and 6 points below it, at 143 + 48 + 6 = 197, and is 74 wide.
    EXPECT_EQ(caption.frame(), Rect(column * 0.5 - 24 - 12, 143 + 48 + 6, 48 + 26, 15));
    EXPECT_EQ(caption.font().size, 14);
    ui.settle();
}

TEST_F(IconSheet, withoutATitleThePanelIs30PointsShorterAndTheGridStarts30Higher) {
    auto sheet = sheetWith(sixNames, "");
    sheet->show();
    EXPECT_EQ(sheet->frame(), Rect(0, 667 - 250, 375, 250));
    // The title label shrinks from 35 points to 5 instead of going away, which accounts for the 30
    // points.
    EXPECT_EQ(sheet->lbSheetTitle()->frame(), Rect(0, 10, 375, 5));
    // The label ends at 10 + 5 = 15 and the icons start 8 below it, at 23; the next row is 90
    // further down, at 113.
    EXPECT_EQ(itemButtons(*sheet)[0]->frame().minY(), 23);
    EXPECT_EQ(itemButtons(*sheet)[4]->frame().minY(), 113);
    EXPECT_EQ(sheet->bottomView()->frame(), Rect(0, 200, 375, 50));
}

TEST_F(IconSheet, aTappedItemIsReportedOnlyAfterTheSheetHasSlidOut) {
    auto sheet = sheetWith(sixNames, "分享到");
    sheet->show();
    ui.settle();
    ASSERT_TRUE(ui.tap(*itemButtons(*sheet)[4]));
    EXPECT_TRUE(listener->heard.empty()) << "not while it falls";
    // The frame and alpha read as their final values as soon as the slide starts, so they cannot
    // tell whether it has ended; the window checks below do that.
    EXPECT_EQ(sheet->frame(), Rect(0, 667, 375, PickerActionSheet::hiddenHeight));
    EXPECT_EQ(sheet->backgroundView()->alpha(), 0);
    // Stops just short of the slide's end, where the sheet must still be on the window and nothing
    // reported. The last 0.01 seconds bring both the report and the removal.
    ui.advance(PickerActionSheet::slideDuration - 0.01);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_TRUE(onWindow(sheet));
    ui.advance(0.01);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"item 4"});
    EXPECT_FALSE(onWindow(sheet));
    EXPECT_FALSE(onWindow(sheet->backgroundView()));
}

TEST_F(IconSheet, theDimmedWindowAndTheCancelBarReportACancelAtOnce) {
    for (const bool onBar : {false, true}) {
        SCOPED_TRACE(onBar ? "取消" : "the dimmed window");
        listener->heard.clear();
        // Each round gets a new sheet, while the listener is shared and therefore cleared first.
        auto sheet = sheetWith(sixNames, "分享到");
        sheet->show();
        ui.settle();
        if (onBar) {
            ASSERT_TRUE(ui.tap("取消"));
        } else {
            ASSERT_TRUE(ui.tap(*sheet->backgroundView()));
        }
        EXPECT_EQ(listener->heard, std::vector<std::string>{"cancel"});
        EXPECT_TRUE(onWindow(sheet)) << "then it slides out";
        ui.settle();
        EXPECT_FALSE(onWindow(sheet));
        EXPECT_FALSE(onWindow(sheet->backgroundView()));
        // Checked again after the slide, so that its end does not report a second cancel.
        EXPECT_EQ(listener->heard, std::vector<std::string>{"cancel"});
    }
}

TEST_F(IconSheet, aSheetMadeWithItsDelegateLaysOutFourARow) {
    // The default constructor and the one that takes a delegate must agree on the row count.
    PickerActionSheet plain;
    EXPECT_EQ(plain.lineCount, 4);
    auto sheet = std::make_shared<PickerActionSheet>(listener);
    EXPECT_EQ(sheet->lineCount, 4) << "no zero row count to divide by";
    EXPECT_EQ(sheet->pickerDelegate.lock(), listener);
    sheet->nameArray = sixNames;
    sheet->show();
    // No title was set, so two rows give 2 * 90 + 70 = 250.
    EXPECT_EQ(sheet->frame().height(), 250);
    EXPECT_EQ(itemButtons(*sheet)[4]->frame().minY(), 113) << "the fifth item starts the second row";

    ui.settle();
    // The sheet is closed and has slid out before it is shown a second time.
    ASSERT_TRUE(ui.tap("取消"));
    ui.settle();
    sheet->lineCount = 0;  // set so by a caller: still four a row
    sheet->show();
    EXPECT_EQ(itemButtons(*sheet)[4]->frame().minY(), 113);
    EXPECT_EQ(itemButtons(*sheet).size(), 6u) << "shown again, it is built anew";
    ui.settle();
}

TEST_F(IconSheet, snapshotShowsTheRaisedSheetOverTheDimmedScreen) {
    auto sheet = sheetWith(sixNames, "分享到");
    sheet->show();
    ui.settle();
    // The working folder keeps the picture for a person to look at; the same file is read back for
    // the pixel checks.
    const auto shot = std::filesystem::current_path() / "PickerActionSheet@2x.png";
    ASSERT_TRUE(ui.snapshot(shot));
    auto image = platform::Image::fromFile(shot);
    ASSERT_TRUE(image);
    // The size is in points, so the coordinates below are points as well.
    EXPECT_EQ(image->size(), (platform::Size{375, 667}));
    const auto at = [&](double x, double y) { return platform::pixelAt(*image, {x, y}).rgba8(); };
    // Black at 0.4 over white leaves 0.6 * 255 = 153 in each channel.
    EXPECT_EQ(at(187, 200), Color::rgb(153, 153, 153).rgba8()) << "white screen under black at 0.4";
    EXPECT_EQ(at(3, 667 - 280 + 3), Color::whiteColor().rgba8()) << "the panel's top edge is at 387";
    EXPECT_EQ(at(3, 667 - 280 - 3), Color::rgb(153, 153, 153).rgba8());
    EXPECT_EQ(at(3, 650), NHBottomView::panelColor().rgba8()) << "the cancel bar";
    // The line is only half a point high, from 617 to 617.5, so the sample is taken at its middle.
    EXPECT_EQ(at(3, 617.25), NHBottomView::topLineColor().rgba8()) << "its top line, at 387 + 230";
    // 375 / 8 is the middle of the first of four columns, and 53 + 24 is the middle of the icon's
    // height within the panel.
    EXPECT_NE(at(375.0 / 8, 387 + 53 + 24), Color::whiteColor().rgba8()) << "the first icon";
    EXPECT_EQ(at(375.0 / 8, 387 + 53 - 3), Color::whiteColor().rgba8()) << "above it";
    std::cout << "snapshot: " << shot.string() << "\n";
}

TEST(NHBottomView, threeItemsOnA300PointBarGetEqualButtonsAndTwoDividers) {
    NHBottomView bar(Rect(0, 0, 300, 50));
    std::vector<std::string> actions;
    bar.selectBlock = [&](NHBottomView&, const std::string& action) { actions.push_back(action); };
    // Each item is a title, an image name and the action string that the block receives. Only the
    // middle one has an image, so both kinds of button are covered.
    bar.setItemArray({{"收藏", "", "fav"}, {"举报", "report_icon", "report"}, {"取消", "", "cancel"}});
    ASSERT_TRUE(bar.bgView());
    EXPECT_EQ(bar.bgView()->backgroundColor(), NHBottomView::panelColor());
    std::vector<platform::Button*> buttons;
    std::vector<Rect> others;
    // Sorts the panel's children into buttons and the rest while keeping their order, so the exact
    // list of dividers and top line can be compared below.
    for (const auto& v : bar.bgView()->subviews()) {
        if (auto* b = dynamic_cast<platform::Button*>(v.get())) {
            buttons.push_back(b);
        } else {
            others.push_back(v->frame());
        }
    }
    ASSERT_EQ(buttons.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[std::size_t(i)]->frame(), Rect(100.0 * i, 0, 100, 50));
        EXPECT_EQ(buttons[std::size_t(i)]->currentTitleColor(), NHBottomView::titleColor());
        EXPECT_EQ(buttons[std::size_t(i)]->titleLabel().font().size, 16);
    }
    EXPECT_EQ(buttons[1]->currentImage()->name(), "report_icon");
    // With an image, the picture and the title are pushed apart: the image's left inset is -10,
    // and a title's is 10.
    EXPECT_EQ(buttons[1]->imageEdgeInsets().left, -10);
    EXPECT_EQ(buttons[0]->titleEdgeInsets().left, 10);
    EXPECT_EQ(others, (std::vector<Rect>{Rect(100, 6, 0.5, 38), Rect(200, 6, 0.5, 38), Rect(0, 0, 300, 0.5)}))
        << "dividers at 100 and 200, then the top line";

    // Pressed last to first, so the strings must follow the button pressed and not the order of
    // the calls.
    buttons[2]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    buttons[0]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(actions, (std::vector<std::string>{"cancel", "fav"}));

    // Holding the panel keeps it alive after the bar replaces it, so its superview can still be
    // checked.
    const auto panel = bar.bgView();
    bar.setItemArray({});
    EXPECT_TRUE(bar.itemArray().empty());
    EXPECT_EQ(bar.bgView(), panel) << "an empty array leaves the buttons";
    bar.setItemArray({{"好", "", "ok"}});
    EXPECT_NE(bar.bgView(), panel);
    EXPECT_EQ(panel->superview(), nullptr) << "the old panel is gone";
}

TEST(SectorView, anglesStartAtTwelveAndRunClockwiseOrBack) {
    struct Case {
        double start, end;
        bool reverse;
        double from, to;  // degrees, 0 at 3 o'clock, clockwise
    };
    // Forward, an angle is the fraction * 360 - 90, so 0.1 gives -54. Reversed, the start is 270 -
    // end * 360 and the end is 270 - start * 360, so 0 to 0.25 gives 180 to 270. The start
    // therefore stays the smaller angle in both directions.
    const Case cases[] = {
        {0, 0.25, false, -90, 0},     // 12 to 3 o'clock
        {0, 0.25, true, 180, 270},    // 9 to 12 o'clock
        {0.25, 0.5, false, 0, 90},    // 3 to 6
        {0.25, 0.5, true, 90, 180},   // 6 to 9
        {0, 1, false, -90, 270},      // the full turn
        {0.1, 0.1, false, -54, -54},  // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end << (c.reverse ? " reversed" : ""));
        const auto a = SectorView::sectorAngles(c.start, c.end, c.reverse);
        // Compared with a few units of rounding allowed, since fractions such as 0.1 are not exact
        // in binary.
        EXPECT_DOUBLE_EQ(a.start, c.from);
        EXPECT_DOUBLE_EQ(a.end, c.to);
    }
}

TEST(SectorView, drawsTheQuarterOverTheDisc) {
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "clockwise");
        SectorView pie(Rect(0, 0, 82, 82));
        pie.bgColor = Color::blue();
        pie.fgColor = Color::red();
        // Only the end is set, so the quarter runs from the view's default start.
        pie.endPercent = 0.25;
        pie.reverse = reverse;
        // At scale 1 a point is one pixel, which puts the centre of the 82-point view at (41, 41).
        auto image = platform::renderToImage(pie, 1);
        ASSERT_TRUE(image);
        const auto at = [&](double x, double y) { return platform::pixelAt(*image, {x, y}).rgba8(); };
        // The quarter lies between 12 and 3 o'clock going forward and between 9 and 12 reversed,
        // so only the upper two samples swap colours; the lower two stay in the disc's own colour.
        const auto upperRight = reverse ? Color::blue() : Color::red();
        const auto upperLeft = reverse ? Color::red() : Color::blue();
        EXPECT_EQ(at(61, 20), upperRight.rgba8());
        EXPECT_EQ(at(20, 20), upperLeft.rgba8());
        EXPECT_EQ(at(20, 61), Color::blue().rgba8());
        EXPECT_EQ(at(61, 61), Color::blue().rgba8());
        // (1, 1) is about 57 points from the centre, beyond the 41 that a disc in this frame can
        // reach, so its alpha has to stay 0.
        EXPECT_EQ(platform::pixelAt(*image, {1, 1}).a, 0) << "outside the disc nothing is drawn";
    }
}
