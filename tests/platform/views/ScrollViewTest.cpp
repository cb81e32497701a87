// Scroll views driven by a finger: the axes a drag may take (a pager inside a vertical list),
// where a drag ends and how the delegate can move it, the delegate's calls from drags and from
// code, the indicators, and zooming by pinch and from code.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"

using namespace platform;

namespace {

using Log = std::vector<std::string>;

struct Calls : ScrollViewDelegate {
    Log log;
    int scrolls = 0, zooms = 0;
    View* zoomed = nullptr;
    std::function<void(Point, Point&)> retarget;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { log.emplace_back("will begin dragging"); }
    void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& target) override {
        log.emplace_back(velocity.y > 0 ? "will end dragging, moving on" : "will end dragging");
        if (retarget) retarget(velocity, target);
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        log.emplace_back(decelerate ? "did end dragging, decelerating" : "did end dragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.emplace_back("did end decelerating"); }
    View* viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
    void scrollViewWillBeginZooming(ScrollView&, View*) override { log.emplace_back("will begin zooming"); }
    void scrollViewDidZoom(ScrollView&) override { ++zooms; }
    void scrollViewDidEndZooming(ScrollView&, View*, double scale) override {
        log.emplace_back("did end zooming at " + std::to_string(int(std::lround(scale * 100))) + "%");
    }
};

class ScrollViews : public test::UIFixture {
protected:
    std::shared_ptr<ScrollView> list = View::make<ScrollView>(Rect(0, 0, 375, 667));
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();

    void SetUp() override {
        UIFixture::SetUp();
        list->setContentSize({375, 3000});
        list->setDelegate(calls);
        window().addSubview(list);
    }
};

TEST_F(ScrollViews, aPagerInsideAVerticalListTakesOnlySidewaysDrags) {
    auto pager = View::make<ScrollView>(Rect(0, 100, 375, 200));
    pager->setContentSize({375 * 4, 200});
    pager->setPagingEnabled(true);
    list->addSubview(pager);

    struct Case {
        const char* name;
        Point from, to;
        double listY, pagerX;
    } cases[] = {
        {"straight up: the list", {200, 280}, {200, 180}, 100, 0},
        {"mostly up, a little sideways: the list", {200, 280}, {170, 200}, 80, 0},
        {"sideways: a page", {300, 200}, {100, 200}, 0, 375},
        {"mostly sideways, a little up: a page", {320, 200}, {100, 170}, 0, 375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->setContentOffset({0, 0});
        pager->setContentOffset({0, 0});
        ui.dragAndHold(c.from, c.to);
        ui.advance(1);
        EXPECT_EQ(list->contentOffset().y, c.listY);
        EXPECT_EQ(pager->contentOffset().x, c.pagerX);
    }
}

TEST_F(ScrollViews, aViewThatCannotScrollTakesNoDragAtAll) {
    auto fixed = View::make<ScrollView>(Rect(0, 100, 375, 200));
    fixed->setContentSize({375, 200});  // fits both ways
    list->addSubview(fixed);
    ui.dragAndHold({200, 250}, {200, 150});
    EXPECT_EQ(list->contentOffset().y, 100);
    fixed->setAlwaysBounceHorizontal(true);  // now it takes sideways drags
    list->setContentOffset({0, 0});
    ui.dragAndHold({300, 250}, {200, 250});
    EXPECT_EQ(fixed->contentOffset().x, 0);  // sprang back
    EXPECT_EQ(list->contentOffset().y, 0);
}

TEST_F(ScrollViews, theDelegateHearsDragsAndCanMoveWhereTheyEnd) {
    // Let go while still moving: the content flies on and decelerates.
    list->setContentOffset({0, 500});
    calls->scrolls = 0;
    ui.drag({200, 500}, {200, 300}, 0.2);
    EXPECT_EQ(calls->log, (Log{"will begin dragging", "will end dragging, moving on", "did end dragging, decelerating"}));
    EXPECT_GT(list->contentOffset().y, 700);
    EXPECT_TRUE(list->isDecelerating());
    ui.advance(ScrollView::scrollAnimationDuration);
    EXPECT_EQ(calls->log.back(), "did end decelerating");
    EXPECT_FALSE(list->isDecelerating());

    // The delegate snaps the end to a row of 44 points, as a picker does.
    calls->log.clear();
    calls->retarget = [](Point, Point& target) { target.y = std::round(target.y / 44) * 44; };
    ui.drag({200, 500}, {200, 300}, 0.2);
    EXPECT_EQ(std::fmod(list->contentOffset().y, 44.0), 0);

    // Changes from code are scrolls too.
    calls->scrolls = 0;
    list->setContentOffset({0, 10});
    list->setContentOffset({0, 10});  // no change, no call
    list->scrollRectToVisible(Rect(0, 2000, 10, 10), false);
    EXPECT_EQ(calls->scrolls, 2);
}

TEST_F(ScrollViews, indicatorsShowWhileTheContentMovesAndAlongTheAxesItScrolls) {
    EXPECT_FALSE(list->verticalIndicatorFrame());
    window().sendTouch(TouchPhase::Began, {200, 500});
    window().sendTouch(TouchPhase::Moved, {200, 400});
    const auto bar = list->verticalIndicatorFrame();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(list->horizontalIndicatorFrame());  // it does not scroll sideways
    // At the right edge, as long as the visible share of the content, where the offset says.
    EXPECT_NEAR(bar->maxX(), 375 - 2.5, 1e-9);
    EXPECT_NEAR(bar->height(), 667.0 * 667 / 3000, 1e-9);
    EXPECT_NEAR(bar->y() - list->contentOffset().y, 100.0 / (3000 - 667) * (667 - bar->height()), 1e-9);
    window().sendTouch(TouchPhase::Moved, {200, 400});
    advance(0.2);
    window().sendTouch(TouchPhase::Moved, {200, 400});
    window().sendTouch(TouchPhase::Ended, {200, 400});
    EXPECT_FALSE(list->verticalIndicatorFrame());  // at rest

    list->flashScrollIndicators();
    EXPECT_TRUE(list->verticalIndicatorFrame());
    ui.advance(0.5);
    EXPECT_FALSE(list->verticalIndicatorFrame());
    list->setShowsVerticalScrollIndicator(false);
    list->flashScrollIndicators();
    EXPECT_FALSE(list->verticalIndicatorFrame());
}

TEST_F(ScrollViews, zoomScalesTheDelegatesViewWithinTheLimits) {
    auto photo = View::make<ImageView>(Rect(0, 0, 375, 667));
    list->setContentSize({375, 667});
    list->addSubview(photo);
    calls->zoomed = photo.get();
    list->setMinimumZoomScale(1);
    list->setMaximumZoomScale(3);

    list->setZoomScale(2);
    EXPECT_EQ(list->zoomScale(), 2);
    EXPECT_EQ(list->contentSize(), (Size{750, 1334}));
    EXPECT_EQ(photo->frame(), Rect(0, 0, 750, 1334));
    // About the middle: what was in the middle of the view stays there.
    EXPECT_EQ(list->contentOffset(), (Point{187.5, 333.5}));
    EXPECT_EQ(calls->zooms, 1);
    list->setZoomScale(10);
    EXPECT_EQ(list->zoomScale(), 3);
    list->setZoomScale(0.1);
    EXPECT_EQ(list->zoomScale(), 1);
    EXPECT_EQ(list->contentOffset(), (Point{0, 0}));

    // A pinch zooms about the middle of the fingers, within the limits.
    calls->log.clear();
    ASSERT_TRUE(ui.pinch(*list, 2.5));
    EXPECT_DOUBLE_EQ(list->zoomScale(), 2.5);
    EXPECT_EQ(calls->log, (Log{"will begin zooming", "did end zooming at 250%"}));
    ASSERT_TRUE(ui.pinch(*list, 4));
    EXPECT_DOUBLE_EQ(list->zoomScale(), 3);

    // Zooming to a rectangle fills the view with it as far as the limits allow.
    list->zoomToRect(Rect(100, 100, 187.5, 333.5), false);
    EXPECT_EQ(list->zoomScale(), 2);
    EXPECT_EQ(list->contentOffset(), (Point{200, 200}));
}

TEST_F(ScrollViews, withoutAViewToZoomOrARangeAPinchDoesNothing) {
    list->setMaximumZoomScale(3);
    ui.pinch(*list, 2);
    EXPECT_EQ(list->zoomScale(), 1);  // no view to zoom
    auto photo = View::make<ImageView>(Rect(0, 0, 375, 667));
    list->addSubview(photo);
    calls->zoomed = photo.get();
    list->setMaximumZoomScale(1);
    ui.pinch(*list, 2);
    EXPECT_EQ(list->zoomScale(), 1);  // no range
    EXPECT_TRUE(calls->log.empty());
}

}  // namespace
