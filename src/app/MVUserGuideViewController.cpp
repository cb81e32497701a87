/*
 * Shows a two-page guide whose second picture is read late and whose way out is a button on the
 * second page. viewDidLoad() gets the two file names from guidePictureNames(), builds both pages,
 * the button and the dots, and gives only the first page its picture. The first move away from
 * page one, or a tap on the dots, runs loadSecondPage(), which fills in the rest once. Strip and
 * dots drive each other: a scroll that comes to rest sets the dots, and a tap on the dots scrolls
 * the strip.
 */
#include "app/MVUserGuideViewController.h"

#include <algorithm>
#include <cmath>

#include "app/AppDelegate.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/PageControl.h"
#include "platform/views/core/Screen.h"

namespace muyou {

using namespace platform;

namespace {

// Holds pointers to string literals, so the sets below can be compile-time constants and are cheap
// to copy.
struct PictureSet {
    const char* page1;
    const char* page2;
};

constexpr PictureSet k640x960{"640x960--1.jpg", "640x960--2.jpg"};
constexpr PictureSet k640x1136{"640x1136--1.jpg", "640x1136--2.jpg"};
constexpr PictureSet k750x1334{"750x1334--1.jpg", "750x1334--2.jpg"};
constexpr PictureSet k1242x2208{"1242x2208--1.jpg", "1242x2208--2.jpg"};

bool isAnyOf(const std::string& machine, std::initializer_list<const char*> models) {
    return std::any_of(models.begin(), models.end(), [&](const char* model) { return machine == model; });
}

// Both sides must match exactly and in this order: a mode of 960 x 640 does not count as 640 x
// 960.
bool isMode(Size mode, double width, double height) { return mode.width == width && mode.height == height; }

// The rules are tried from top to bottom, and either the model or the mode is enough, so their
// order settles conflicts. "iPhone5,1" with a mode of 750 x 1334 gets the 640 x 1136 set, because
// its model matches before the mode is compared with 750 x 1334.
PictureSet pictureSetFor(const std::string& machine, Size mode) {
    if (isAnyOf(machine, {"iPhone4,1", "iPhone3,1", "iPhone3,2", "iPhone3,3"}) || isMode(mode, 640, 960)) {
        return k640x960;
    }
    if (isAnyOf(machine, {"iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPhone6,2", "iPhone6,1"}) ||
        isMode(mode, 640, 1136)) {
        return k640x1136;
    }
    if (machine == "iPhone7,2" || isMode(mode, 750, 1334)) return k750x1334;
    return k1242x2208;
}

}  // namespace

std::array<std::string, 2> guidePictureNames(const std::string& machine, Size displayMode) {
    const PictureSet set = pictureSetFor(machine, displayMode);
    return {set.page1, set.page2};
}

MVUserGuideViewController::MVUserGuideViewController() = default;
MVUserGuideViewController::~MVUserGuideViewController() = default;

void MVUserGuideViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const Screen& device = Screen::main();
    const double W = device.points.width, H = device.points.height;
    View& root = *view();

    scrollView = View::make<ScrollView>(Rect(0, 0, W, H));
    scrollView->setContentSize({2 * W, H});
    scrollView->setPagingEnabled(true);
    scrollView->setBounces(false);
    scrollView->setShowsHorizontalScrollIndicator(false);
    // Handed over as a weak pointer because this controller owns the scroll view; an owning
    // pointer back would keep both alive for good.
    scrollView->setDelegate(std::weak_ptr<ScrollViewDelegate>(
        std::static_pointer_cast<MVUserGuideViewController>(sharedFromThis())));
    root.addSubview(scrollView);

    // Only the first page's picture is read now; the second page's pictures are read when the
    // page starts to come in (loadSecondPage()), so the launch decodes what it shows.
    pictureNames_ = guidePictureNames(device.modelIdentifier, device.modeSize());
    // The content is 2 * W wide, so this gives 2. The loop also stops at the number of names,
    // which keeps the reads of pictureNames_ in range if the content is made wider.
    const int pages = static_cast<int>(scrollView->contentSize().width / W);
    for (int i = 0; i < pages && i < static_cast<int>(pictureNames_.size()); ++i) {
        auto picture = View::make<ImageView>(Rect(i * W, 0, W, H));
        if (i == 0) picture->setImage(Image::named(pictureNames_[0]));
        pages_.push_back(picture);
        scrollView->addSubview(picture);
    }

    // On the second page, so it moves with it.
    enterButton = View::make<Button>(Rect(1.5 * W - 67.5, H - 60, 135, 40));
    enterButton->setBorderWidth(1);
    enterButton->setBorderColor(Color::whiteColor());
    enterButton->setCornerRadius(3);
    enterButton->setClipsToBounds(true);
    // The button is given no title, and its face comes only with loadSecondPage(), so this label
    // is what names it.
    enterButton->setAccessibilityLabel("浏览");
    enterButton->addTarget(weak_from_this(), &MVUserGuideViewController::enterTabBarController,
                           ControlEventTouchUpInside);
    scrollView->addSubview(enterButton);

    // In the screen's view, so it stays in place.
    pageControl = View::make<PageControl>(Rect(0, H - 90, W, 30));
    pageControl->setNumberOfPages(2);
    pageControl->addTarget(weak_from_this(), &MVUserGuideViewController::doTapPageControlAction,
                           ControlEventTouchUpInside);
    root.addSubview(pageControl);
}

void MVUserGuideViewController::loadSecondPage() {
    // The flag limits the reading to one time, since scroll events call this again and again. A
    // call made before the button exists returns without setting the flag, so a later call can
    // still load.
    if (secondPageLoaded_ || !enterButton) return;
    secondPageLoaded_ = true;
    if (pages_.size() > 1) pages_[1]->setImage(Image::named(pictureNames_[1]));
    enterButton->setBackgroundImage(Image::named("浏览--未点击"));
}

void MVUserGuideViewController::scrollViewDidScroll(ScrollView& scroll) {
    // At offset 0 the first page still fills the screen, so nothing of the second is needed yet.
    if (scroll.contentOffset().x > 0) loadSecondPage();
}

void MVUserGuideViewController::enterTabBarController() {
    // The tab bar replaces this screen as the root; keep it alive until the action returns.
    const auto keep = sharedFromThis();
    // With no application delegate the tap changes nothing and the guide stays up.
    if (const auto app = AppDelegate::shared()) app->installNewTabBar();
}

void MVUserGuideViewController::doTapPageControlAction() {
    if (!scrollView || !pageControl) return;
    // Done before the animated scroll starts, so the picture is in place as the page slides in.
    loadSecondPage();
    const Size size = Screen::main().points;
    // The rectangle is exactly one page: at width 320, page 1 asks for 320 to 640, so the strip
    // stops with that page filling the screen.
    scrollView->scrollRectToVisible(Rect(pageControl->currentPage() * size.width, 0, size.width, size.height), true);
}

void MVUserGuideViewController::scrollViewDidEndDragging(ScrollView& scroll, bool willDecelerate) {
    if (!willDecelerate) scrollViewDidEndDecelerating(scroll);
}

void MVUserGuideViewController::scrollViewDidEndDecelerating(ScrollView& scroll) {
    const double W = Screen::main().points.width;
    // Rounding down names the page at the screen's left edge: at width 320, offset 320 gives dot 1
    // and 319 still gives dot 0. The width test keeps the division from dividing by zero.
    if (pageControl && W > 0) pageControl->setCurrentPage(static_cast<int>(std::floor(scroll.contentOffset().x / W)));
}

}  // namespace muyou
