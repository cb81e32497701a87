// Snapshots of the booking screen's date and time cards and of the choice pop-up on a 375 x 667
// screen, pinned by pixel checks: the cover around the card, the white card, its grey title, the
// wheels' rows in the band and the footer's two titles; the pop-up's accent bar and its rows.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/views/lists/TableView.h"
#include "PickerFixture.h"
#include "ui/overlays/MVChooseView.h"
#include "ui/pickers/MVCustomPickerView.h"
#include "ui/pickers/YCJDatePickerView.h"

using namespace muyou;
using platform::Color;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::View;

namespace {

class PickerSnapshot : public muyou::test::PickerFixture {
protected:
    // Pixels of `area` (in points) whose colour is close to `colour`, sampled every half point.
    static int pixelsLike(const Image& image, const Rect& area, Color colour, double tolerance = 0.12) {
        int count = 0;
        for (double y = area.minY() + 0.25; y < area.maxY(); y += 0.5) {
            for (double x = area.minX() + 0.25; x < area.maxX(); x += 0.5) {
                const Color c = platform::pixelAt(image, {x, y});
                if (std::abs(c.r - colour.r) < tolerance && std::abs(c.g - colour.g) < tolerance &&
                    std::abs(c.b - colour.b) < tolerance) {
                    ++count;
                }
            }
        }
        return count;
    }

    // The cover's grey: black at 40 % over the white screen.
    static Color coverGrey() { return Color::white(0.6); }

    // What every card of the booking screen shows at (50, 199.5, 275, 268): the cover around
    // it, a white card, the grey title in its top band and the two black titles of its footer.
    void expectBookingCard(const Image& shot, const std::string& title) {
        SCOPED_TRACE(title);
        EXPECT_EQ(rgba(shot, {20, 100}), coverGrey().rgba8());
        EXPECT_EQ(rgba(shot, {40, 330}), coverGrey().rgba8());   // left of the card
        EXPECT_EQ(rgba(shot, {187, 195}), coverGrey().rgba8());  // above it
        EXPECT_EQ(rgba(shot, {187, 472}), coverGrey().rgba8());  // below it
        EXPECT_EQ(rgba(shot, {55, 205}), Color::whiteColor().rgba8());
        EXPECT_EQ(rgba(shot, {320, 460}), Color::whiteColor().rgba8());
        // The title, grey (100, 100, 100), centred in (50, 209.5, 275, 30).
        EXPECT_GT(pixelsLike(shot, Rect(137, 209.5, 100, 30), Color::rgb(100, 100, 100)), 20);
        EXPECT_EQ(pixelsLike(shot, Rect(137, 209.5, 100, 30), Color::black()), 0);  // no darker than it
        EXPECT_EQ(pixelsLike(shot, Rect(55, 209.5, 70, 30), Color::rgb(100, 100, 100)), 0);
        // "取消" in the left half of the footer, "确定" in the right, black.
        EXPECT_GT(pixelsLike(shot, Rect(100, 427.5, 40, 40), Color::black()), 20);
        EXPECT_GT(pixelsLike(shot, Rect(237, 427.5, 40, 40), Color::black()), 20);
        EXPECT_EQ(pixelsLike(shot, Rect(55, 427.5, 30, 40), Color::black()), 0);
    }
};

TEST_F(PickerSnapshot, theDateCardOnTheBookingScreen) {
    setNow(2016, 5, 7, 9, 12);
    addCover();
    add(View::make<YCJDatePickerView>(Rect(50, 667 / 2.0 - 134, 275, 268)));
    window().layoutIfNeeded();
    auto shot = snapshot("PickerSnapshot-datecard@2x.png");
    ASSERT_TRUE(shot);
    expectBookingCard(*shot, "date card");
    // The band across the wheels' middle (y 305.5 to 371.5) holds 2016, 05 and 07 in black; the
    // rows above and below it are faded.
    for (double x : {75.0, 168.0, 262.0}) {
        SCOPED_TRACE(x);
        EXPECT_GT(pixelsLike(*shot, Rect(x, 325, 40, 28), Color::black()), 20);
        EXPECT_EQ(pixelsLike(*shot, Rect(x, 260, 40, 28), Color::black()), 0);
        EXPECT_EQ(pixelsLike(*shot, Rect(x, 392, 40, 28), Color::black()), 0);
    }
    EXPECT_GT(pixelsLike(*shot, Rect(168, 260, 40, 28), Color::white(0.45), 0.1), 20);  // "04", faded
}

TEST_F(PickerSnapshot, theTimeCardOnTheBookingScreen) {
    setNow(2016, 5, 7, 9, 12);
    std::vector<std::string> hours, minutes;
    for (int i = 0; i < 60; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d", i);
        if (i < 24) hours.push_back(text);
        minutes.push_back(text);
    }
    addCover();
    add(View::make<MVCustomPickerView>(Rect(50, 667 / 2.0 - 134, 275, 268),
                                       MVCustomPickerView::NameArray{hours, {"时"}, minutes, {"分"}}));
    window().layoutIfNeeded();
    auto shot = snapshot("PickerSnapshot-timecard@2x.png");
    ASSERT_TRUE(shot);
    expectBookingCard(*shot, "time card");
    // 09 时 42 分 in black across the band; the narrow unit wheels show nothing above or below it.
    for (double x : {108.0, 166.0, 215.0, 273.0}) {
        SCOPED_TRACE(x);
        EXPECT_GT(pixelsLike(*shot, Rect(x, 325, 20, 28), Color::black()), 10);
    }
    EXPECT_EQ(pixelsLike(*shot, Rect(166, 260, 20, 28), Color::white(0.45), 0.1), 0);
    EXPECT_GT(pixelsLike(*shot, Rect(108, 260, 30, 28), Color::white(0.45), 0.1), 10);  // "08", faded
}

TEST_F(PickerSnapshot, theChoicePopUp) {
    auto popUp = add(View::make<MVChooseView>());
    popUp->setSubViewsWithData({"男", "女", "保密"}, "性别");
    popUp->showView();
    ASSERT_TRUE(ui.settle());
    auto shot = snapshot("PickerSnapshot-choose@2x.png");
    ASSERT_TRUE(shot);
    // Three rows (120 points) centred: the list at y 273.5 to 393.5, the bar's centre 20 above
    // its top (y 228.5 to 278.5), both 300 wide from x 37.5, over black at 50 %.
    const Color dimmed = Color::white(0.5);
    EXPECT_EQ(pixelsLike(*shot, Rect(0, 0, 20, 20), dimmed, 0.01), 40 * 40);
    EXPECT_EQ(pixelsLike(*shot, Rect(177, 215, 20, 12), dimmed, 0.01), 40 * 24);    // above the bar
    EXPECT_EQ(pixelsLike(*shot, Rect(177, 396, 20, 20), dimmed, 0.01), 40 * 40);    // below the list
    EXPECT_EQ(pixelsLike(*shot, Rect(20, 300, 15, 20), dimmed, 0.01), 30 * 40);     // beside it
    const Color accent = Color::rgb(126, 206, 244);
    EXPECT_EQ(rgba(*shot, {300, 240}), accent.rgba8());
    EXPECT_EQ(rgba(*shot, {40, 270}), accent.rgba8());
    EXPECT_EQ(rgba(*shot, {60, 380}), Color::whiteColor().rgba8());
    // The white title in the middle of the bar and the framed white "取消" at its left.
    EXPECT_GT(pixelsLike(*shot, Rect(167, 235, 40, 36), Color::whiteColor(), 0.05), 20);
    EXPECT_GT(pixelsLike(*shot, Rect(50, 241, 44, 18), Color::whiteColor(), 0.05), 20);
    EXPECT_EQ(pixelsLike(*shot, Rect(100, 235, 60, 36), Color::whiteColor(), 0.05), 0);
    // The rows' texts, black, centred, one every 40 points.
    for (double y : {283.5, 323.5, 363.5}) {
        SCOPED_TRACE(y);
        EXPECT_GT(pixelsLike(*shot, Rect(167, y, 40, 20), Color::black()), 10);
        EXPECT_EQ(pixelsLike(*shot, Rect(50, y, 100, 20), Color::black()), 0);
    }
}

}  // namespace
