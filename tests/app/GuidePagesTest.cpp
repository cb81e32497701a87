// The guide pages of the first launch: the picture set chosen from the device, the swipe and the
// dots, and the button that installs the tab bar; the generic guide view's pages and its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/LaunchGuideView.h"
#include "app/MVUserGuideViewController.h"
#include "app/testing/AppFixture.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/PageControl.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"

using namespace muyou;
using namespace platform;

namespace {

// The names of the pictures the guide's pages show, left to right.
std::vector<std::string> pageImages(const MVUserGuideViewController& guide) {
    std::vector<std::string> names;
    for (const ViewRef& view : guide.scrollView->subviews()) {
        // Views without a picture are left out, so the length of the result tells how many pages
        // have loaded theirs. The cast also passes over subviews that are not image views.
        if (const auto* picture = dynamic_cast<const ImageView*>(view.get()); picture && picture->image()) {
            names.push_back(picture->image()->name());
        }
    }
    return names;
}

// Puts the guide controller in a window by itself, without launching the app. The tests drive its
// public scrollView, pageControl and enterButton. The picture set follows Screen::main(), so a
// test that wants another device replaces the main screen before it makes the controller.
class GuideScreen : public platform::test::UIFixture {};

TEST_F(GuideScreen, thePictureSetFollowsTheModelFirstThenTheDisplayMode) {
    struct Case {
        const char* model;
        Size mode;
        const char* set;
    };
    // "iPhone9,9" serves as the unknown model. Three modes have a set of their own and the rest
    // fall to 1242x2208. The last row shows that width and height are not swapped: 1136 x 640 does
    // not count as 640 x 1136.
    const Case cases[] = {
        {"iPhone4,1", {1242, 2208}, "640x960"},      // a listed model wins over its mode
        {"iPhone3,3", {640, 1136}, "640x960"},
        {"iPhone9,9", {640, 960}, "640x960"},
        {"iPhone5,2", {750, 1334}, "640x1136"},
        {"iPhone6,1", {1080, 1920}, "640x1136"},
        {"iPhone9,9", {640, 1136}, "640x1136"},      // an unknown model with a 640 x 1136 mode
        {"iPhone7,2", {1242, 2208}, "750x1334"},
        {"iPhone9,9", {750, 1334}, "750x1334"},
        {"iPhone7,1", {1242, 2208}, "1242x2208"},
        {"iPhone9,9", {1080, 1920}, "1242x2208"},   // an unknown model with any other mode
        {"", {1136, 640}, "1242x2208"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(int(c.mode.width)) + "x" +
                     std::to_string(int(c.mode.height)));
        // A new Screen for each case, so nothing but the model and the mode differs between them.
        Screen device;
        device.modelIdentifier = c.model;
        device.pixelMode = c.mode;
        Screen::setMain(device);
        const auto guide = show(std::make_shared<MVUserGuideViewController>());
        const std::string set = c.set;
        // Before any movement only the first page has a picture.
        EXPECT_EQ(pageImages(*guide), (std::vector<std::string>{set + "--1.jpg"}));
        // A single point of scrolling, set by code rather than by a finger, is enough to load the
        // second page's picture.
        guide->scrollView->setContentOffset({1, 0});
        EXPECT_EQ(pageImages(*guide), (std::vector<std::string>{set + "--1.jpg", set + "--2.jpg"}));
    }
}

// The launch reads only what the first page shows: the second page's picture and the enter
// button's face are read as the pages begin to move, by a drag or by the dots, and are there
// by the time the second page shows.
TEST_F(GuideScreen, theLaunchReadsOnlyTheFirstPagesPicture) {
    const double W = Screen::main().points.width;
    const auto secondPage = [](const MVUserGuideViewController& guide) {
        // Relies on the order of the subviews: the second page's image view is at index 1. The
        // result is null both when that view has no picture and when it is not an image view.
        const auto* picture = dynamic_cast<const ImageView*>(guide.scrollView->subviews().at(1).get());
        return picture ? picture->image() : nullptr;
    };
    for (const bool byDots : {false, true}) {
        SCOPED_TRACE(byDots ? "the dots" : "a drag");
        // A new guide for each way of moving, because the first round leaves its second page
        // loaded.
        const auto guide = show(std::make_shared<MVUserGuideViewController>());
        // Drawn before the checks, so they also show that drawing the first page does not load the
        // second.
        ASSERT_TRUE(renderToImage(window()));
        EXPECT_EQ(pageImages(*guide).size(), 1u);
        EXPECT_FALSE(secondPage(*guide));
        EXPECT_FALSE(guide->enterButton->backgroundImageForState(ControlStateNormal));
        EXPECT_FALSE(guide->secondPageLoaded());

        if (byDots) {
            ui.tap(*guide->pageControl);
        } else {
            ui.swipe(*guide->scrollView, -0.6 * W, 0);
        }
        ui.settle();
        EXPECT_EQ(guide->scrollView->contentOffset().x, W);
        EXPECT_TRUE(guide->secondPageLoaded());
        ASSERT_TRUE(secondPage(*guide));
        // A placeholder is an image too, so having a picture is not enough; it must be the real
        // one.
        EXPECT_FALSE(secondPage(*guide)->isPlaceholder());
        const auto face = guide->enterButton->backgroundImageForState(ControlStateNormal);
        ASSERT_TRUE(face);
        EXPECT_FALSE(face->isPlaceholder());
    }
}

TEST_F(GuideScreen, swipingMovesTheDotAndTappingTheDotsScrollsToTheirPage) {
    const auto guide = show(std::make_shared<MVUserGuideViewController>());
    const double W = Screen::main().points.width, H = Screen::main().points.height;
    ScrollView& scroll = *guide->scrollView;
    // On a 375 x 667 screen the content is 750 x 667, the dots start at y 577 and the button at x
    // 495, y 607. Half its width is 67.5, which centres it at 562.5, the middle of page 2.
    EXPECT_EQ(scroll.contentSize(), (Size{2 * W, H}));
    EXPECT_EQ(guide->pageControl->frame(), Rect(0, H - 90, W, 30));
    EXPECT_EQ(guide->enterButton->frame(), Rect(1.5 * W - 67.5, H - 60, 135, 40));
    EXPECT_FALSE(ui.isOnScreen(*guide->enterButton));  // it rides on page 2

    // More than half a page, so the scroll view goes on to the second page instead of springing
    // back.
    ui.swipe(scroll, -0.6 * W, 0);
    ui.settle();
    EXPECT_EQ(scroll.contentOffset().x, W);
    EXPECT_EQ(guide->pageControl->currentPage(), 1);
    EXPECT_TRUE(ui.isOnScreen(*guide->enterButton));

    ui.swipe(scroll, 0.6 * W, 0);
    ui.settle();
    EXPECT_EQ(guide->pageControl->currentPage(), 0);

    // A tap right of the current dot goes one page on, and the pictures follow.
    ui.tap(*guide->pageControl);
    ui.settle();
    EXPECT_EQ(guide->pageControl->currentPage(), 1);
    EXPECT_EQ(scroll.contentOffset().x, W);
}

TEST_F(GuideScreen, aDragPastTheLastPageRestsThereAndTheDotsFollow) {
    const auto guide = show(std::make_shared<MVUserGuideViewController>());
    const double W = Screen::main().points.width;
    ScrollView& scroll = *guide->scrollView;
    // Farther than a page: the content stops at the last page and has nothing to glide to.
    ui.swipe(scroll, -1.3 * W, 0);
    ui.settle();
    EXPECT_EQ(scroll.contentOffset().x, W);
    EXPECT_EQ(guide->pageControl->currentPage(), 1);
    // The same at the other end: from W, a drag of 1.3 W stops at 0.
    ui.swipe(scroll, 1.3 * W, 0);
    ui.settle();
    EXPECT_EQ(scroll.contentOffset().x, 0);
    EXPECT_EQ(guide->pageControl->currentPage(), 0);
}

TEST_F(GuideScreen, thePicturesTheDotsAndTheEnterButtonCanBeSeen) {
    // Kept because the loop replaces the main screen, while the pixel checks after it are to run
    // on the screen the test began with.
    const Screen original = Screen::main();
    // One device for each of the four picture sets.
    const std::pair<const char*, Size> devices[] = {
        {"iPhone4,1", {640, 960}}, {"iPhone5,2", {640, 1136}}, {"iPhone7,2", {750, 1334}}, {"iPhone7,1", {1242, 2208}}};
    for (const auto& [model, mode] : devices) {
        SCOPED_TRACE(model);
        // A copy of the original with only the model and the mode changed, so its size in points
        // stays the same.
        Screen device = original;
        device.modelIdentifier = model;
        device.pixelMode = mode;
        Screen::setMain(device);
        const auto guide = show(std::make_shared<MVUserGuideViewController>());
        // Going to the second page loads its picture and the button's face. Without this step the
        // check for a picture on every image view would fail.
        guide->scrollView->setContentOffset({Screen::main().points.width, 0});
        for (const ViewRef& view : guide->scrollView->subviews()) {
            if (const auto* picture = dynamic_cast<const ImageView*>(view.get())) {
                ASSERT_TRUE(picture->image());
                EXPECT_FALSE(picture->image()->isPlaceholder()) << picture->image()->name();
            }
        }
        const auto art = guide->enterButton->backgroundImageForState(ControlStateNormal);
        ASSERT_TRUE(art);
        EXPECT_FALSE(art->isPlaceholder());
    }
    Screen::setMain(original);

    const auto guide = show(std::make_shared<MVUserGuideViewController>());
    const double W = Screen::main().points.width;
    // The dot of the page shown is white, the other one is not.
    const auto dots = [&](const Image& shot) {
        const Rect frame = guide->pageControl->frame();
        // The dots are taken as centred in the control, so the first centre lies half the dots'
        // total width left of the middle, plus half a dot. With a middle of 187.5, a total of 23
        // and dots of 7 that is 187.5 - 11.5 + 3.5 = 179.5; the next centre is one dot and one gap
        // further right.
        const double first = frame.midX() - PageControl::sizeForNumberOfPages(2).width / 2 + PageControl::dotSize / 2;
        std::vector<bool> white;
        for (int i = 0; i < 2; ++i) {
            // Sampled at the dot's centre, away from its smoothed edge.
            const Color c = pixelAt(shot, {first + i * (PageControl::dotSize + PageControl::dotSpacing), frame.midY()});
            white.push_back(c.r > 0.95 && c.g > 0.95 && c.b > 0.95);
        }
        return white;
    };
    auto shot = renderToImage(window());
    ASSERT_TRUE(shot);
    EXPECT_EQ(dots(*shot), (std::vector<bool>{true, false}));

    ui.swipe(*guide->scrollView, -0.6 * W, 0);
    ui.settle();
    // The earlier shot is a still picture, so the window has to be drawn again after the swipe.
    shot = renderToImage(window());
    ASSERT_TRUE(shot);
    EXPECT_EQ(dots(*shot), (std::vector<bool>{false, true}));
    // The enter button stands out from the page: its face is mostly white, the page is not.
    const Rect button = ui.visibleRect(*guide->enterButton);
    int white = 0, all = 0;
    // Samples one point apart, 2 points in from each edge to keep clear of the border. A fully
    // visible 135 x 40 button starting at whole points gives 131 x 36 = 4716 samples, so more than
    // 2358 must be white.
    for (double x = button.minX() + 2; x < button.maxX() - 2; x += 1) {
        for (double y = button.minY() + 2; y < button.maxY() - 2; y += 1) {
            const Color c = pixelAt(*shot, {x, y});
            white += c.r > 0.95 && c.g > 0.95 && c.b > 0.95;
            ++all;
        }
    }
    EXPECT_GT(white, all / 2);
    // Ten points left of the button at the same height, where the page's own picture shows.
    const Color page = pixelAt(*shot, {button.minX() - 10, button.midY()});
    EXPECT_FALSE(page.r > 0.95 && page.g > 0.95 && page.b > 0.95);
    // Only the writing of this snapshot is checked; it is not compared with anything.
    const auto file = std::filesystem::path(::testing::TempDir()) / "GuidePage2@2x.png";
    ASSERT_TRUE(ui.snapshot(file));
}

// Runs the whole app, where the guide is the window's root on a first launch and gives way to the
// tab bar.
class GuideOnFirstLaunch : public muyou::test::AppFixture {
protected:
    MVUserGuideViewController* guide() {
        // Null when the root is another controller, so the tests also use it to ask whether the
        // guide is showing. The raw pointer keeps nothing alive and must not be used once the root
        // has changed.
        return dynamic_cast<MVUserGuideViewController*>(app().window()->rootViewController().get());
    }
};

TEST_F(GuideOnFirstLaunch, theKeyIsStoredAtOnceAndTheButtonInstallsTheTabBar) {
    guideSeen = false;
    launch();
    ASSERT_NE(guide(), nullptr);
    EXPECT_EQ(app().baseTabBarVC(), nullptr);
    // The key is already stored while the guide is still up, before its button is touched.
    EXPECT_EQ(UserDefaults::standard().objectForKey("firstLaunch"), std::optional<PlistValue>(true));

    // The button lies on the second page, so it has to be brought on screen before it can be
    // tapped.
    ui.swipe(*guide()->scrollView, -0.6 * Screen::main().points.width, 0);
    ui.settle();
    // Weak, so the test does not keep the guide alive itself. It is taken before the tap because
    // guide() no longer finds the controller afterwards.
    const std::weak_ptr<ViewController> guideLeft = guide()->sharedFromThis();
    ASSERT_TRUE(ui.tap(*guide()->enterButton));

    ASSERT_NE(app().baseTabBarVC(), nullptr);
    EXPECT_EQ(app().window()->rootViewController(), app().baseTabBarVC());
    // Expired means that nothing holds the guide once the root has been replaced, neither the
    // window nor a callback of its own.
    EXPECT_TRUE(guideLeft.expired());
    EXPECT_TRUE(ui.shows("我的"));
}

TEST_F(GuideOnFirstLaunch, aGuideLeftWithoutItsButtonIsNotShownAgain) {
    guideSeen = false;
    launch();
    ASSERT_NE(guide(), nullptr);
    // Without an argument the relaunch keeps the same home folder, and with it the stored key.
    relaunch();
    EXPECT_EQ(guide(), nullptr);
    ASSERT_NE(app().baseTabBarVC(), nullptr);
    EXPECT_TRUE(ui.shows("发现"));
}

// Tests LaunchGuideView alone on an otherwise empty screen, counting in finished how often it
// reports its end.
class LaunchGuide : public platform::test::ScreenFixture {
protected:
    std::shared_ptr<LaunchGuideView> makeGuide(std::vector<std::string> images) {
        auto guide = add(View::make<LaunchGuideView>(screen->view()->bounds()));
        guide->setImages(std::move(images));
        guide->onSlideFinished = [this] { ++finished; };
        // Laid out at once, so the tests can read sizes and swipe straight away.
        window().layoutIfNeeded();
        return guide;
    }
    // A count rather than a flag, so an end reported twice fails the checks for 1.
    int finished = 0;
};

TEST_F(LaunchGuide, threePicturesMakeFourPagesAndASwipeOntoTheLastEndsTheGuide) {
    const auto guide = makeGuide({"a", "b", "c"});
    const double W = guide->bounds().width();
    // One empty page follows the pictures: three pictures give a content width of 4 W but only
    // three dots.
    EXPECT_EQ(guide->scrollView->contentSize().width, 4 * W);
    EXPECT_EQ(guide->pageControl->numberOfPages(), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        ui.swipe(*guide->scrollView, -0.6 * W, 0);
        ui.settle();
        EXPECT_EQ(guide->scrollView->contentOffset().x, page * W);
        EXPECT_EQ(finished, page == 3 ? 1 : 0);
        // The dots count from 0 to 2, so the empty page at index 3 has none to compare with.
        if (page < 3) {
            EXPECT_EQ(guide->pageControl->currentPage(), page);
        }
    }
    // On the empty page the dots have moved off to the left with the last picture.
    EXPECT_DOUBLE_EQ(guide->pageControl->center().x, W / 2 - W);
}

TEST_F(LaunchGuide, aDragPastTheLastPictureOntoTheEmptyPageEndsTheGuide) {
    const auto guide = makeGuide({"a", "b"});
    const double W = guide->bounds().width();
    ui.swipe(*guide->scrollView, -0.6 * W, 0);
    ui.settle();
    EXPECT_EQ(guide->scrollView->contentOffset().x, W);
    EXPECT_EQ(guide->pageControl->currentPage(), 1);
    EXPECT_EQ(finished, 0);
    // Two pictures make three pages, so the content ends at 2 W. From W, a drag of 1.3 W is held
    // there.
    ui.swipe(*guide->scrollView, -1.3 * W, 0);  // stops at the end of the content, the empty page
    ui.settle();
    EXPECT_EQ(guide->scrollView->contentOffset().x, 2 * W);
    EXPECT_EQ(finished, 1);
}

TEST_F(LaunchGuide, onlyATapOnTheBottomFifthOfTheLastPictureEndsTheGuide) {
    // With a single picture the first page is also the last, so the taps need no swipe before
    // them.
    const auto guide = makeGuide({"a"});
    const Rect b = guide->bounds();
    ui.tapAt({b.midX(), b.height() * 0.5});
    // Gives a delayed or animated end time to show up before the count is read.
    ui.advance(1);
    EXPECT_EQ(finished, 0);
    // The bottom fifth begins at 0.8 of the height: 0.9 is inside it, the earlier 0.5 is not.
    ui.tapAt({b.midX(), b.height() * 0.9});
    ui.advance(1);
    EXPECT_EQ(finished, 1);
}

TEST_F(LaunchGuide, anEmptyListBuildsNothing) {
    const auto guide = makeGuide({});
    // With no pictures the trailing empty page is left out as well; otherwise the content would be
    // one page wide.
    EXPECT_EQ(guide->scrollView->contentSize(), Size{});
    EXPECT_TRUE(ui.findAll<ImageView>().empty());
    EXPECT_EQ(guide->pageControl->numberOfPages(), 0);
}

}  // namespace
