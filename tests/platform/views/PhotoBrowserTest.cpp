// The photo browser worked through the driver: paging, zooming, closing on a single tap, its
// cross-dissolve presentation, photos from memory and from the loopback server, and a snapshot.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/testing/LoopbackServer.h"
#include "platform/testing/TestImages.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/PhotoBrowser.h"

using namespace platform;
using platform::test::LoopbackServer;
using platform::test::Reply;

namespace {

using Log = std::vector<std::string>;

class Photos : public PhotoBrowserDataSource {
public:
    std::vector<BrowserPhoto> photos;
    std::size_t missing = SIZE_MAX;  // an index the source has nothing for
    std::size_t numberOfPhotos(PhotoBrowser&) override { return photos.size(); }
    std::optional<BrowserPhoto> photoAtIndex(PhotoBrowser&, std::size_t index) override {
        if (index == missing || index >= photos.size()) return std::nullopt;
        return photos[index];
    }
};

class LoggingDelegate : public PhotoBrowserDelegate {
public:
    Log calls;
    void didShowPhoto(PhotoBrowser&, std::size_t index) override { calls.push_back("show " + std::to_string(index)); }
    void didFinish(PhotoBrowser& browser) override {
        calls.push_back("finish");
        PhotoBrowserDelegate::didFinish(browser);
    }
};

// The screen the browser is presented from; notes when it shows again.
class Host : public ViewController {
public:
    int appearances = 0;

protected:
    void viewDidAppear(bool) override { ++appearances; }
};

// Three vertical bands: red, green, blue.
ImageRef bands(Size size) {
    ImageContext context(size, true);
    cairo_t* cr = context.context();
    const double third = size.width / 3;
    const double colours[3][3] = {{1, 0, 0}, {0, 0.6, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        cairo_rectangle(cr, third * i, 0, third, size.height);
        cairo_fill(cr);
    }
    return context.image();
}

using platform::test::pngOf;

class PhotoBrowserTest : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        host = show(ViewController::make<Host>());
        server.route("blue.png", Reply::text(pngOf(Color::rgb(0, 0, 255), {100, 100}), "image/png"));
        source->photos = {BrowserPhoto::withImage(bands({300, 200})),
                          BrowserPhoto::withImage(Image::solid(Color::rgb(0, 160, 0), {200, 400})),
                          BrowserPhoto::withURL(server.baseUrl() + "blue.png")};
    }

    std::shared_ptr<PhotoBrowser> present(std::size_t index) {
        auto browser = std::make_shared<PhotoBrowser>(source);
        browser->setDelegate(delegate);
        browser->setCurrentPhotoIndex(index);
        host->presentViewController(browser, true);
        ui.advance(ViewController::transitionDuration);
        return browser;
    }

    LoopbackServer server;
    std::shared_ptr<Host> host;
    std::shared_ptr<Photos> source = std::make_shared<Photos>();
    std::shared_ptr<LoggingDelegate> delegate = std::make_shared<LoggingDelegate>();
};

TEST_F(PhotoBrowserTest, pagesZoomsAndClosesOnASingleTap) {
    auto browser = present(0);
    ASSERT_EQ(ui.photoBrowser(), browser.get());
    EXPECT_EQ(browser->numberOfPhotos(), 3u);
    EXPECT_EQ(browser->view()->frame(), window().bounds());
    // Each photo fits the screen: the landscape one is screen-wide and centred.
    EXPECT_EQ(browser->imageViewAt(0)->frame(), Rect(0, (667 - 250) / 2.0, 375, 250));

    ASSERT_TRUE(ui.pagePhotoBrowser(1));
    EXPECT_EQ(browser->currentIndex(), 1u);
    EXPECT_EQ(browser->pagingScrollView()->contentOffset(), (Point{375, 0}));
    EXPECT_EQ(delegate->calls, (Log{"show 1"}));
    // The neighbour's photo comes from the server once its neighbour shows.
    ASSERT_TRUE(runUntil([&] { return browser->imageViewAt(2)->image() != nullptr; }));
    EXPECT_EQ(browser->imageViewAt(2)->image()->size(), (Size{100, 100}));

    ScrollView& page = *browser->pageAt(1);
    EXPECT_FALSE(page.isScrollEnabled()) << "an unzoomed page leaves the drag to the pager";
    ASSERT_TRUE(ui.tapPhotoBrowser(2));
    ui.advance(ScrollView::zoomAnimationDuration);
    EXPECT_EQ(page.zoomScale(), 2);
    EXPECT_TRUE(page.isScrollEnabled());
    EXPECT_EQ(page.contentSize(), (Size{667, 1334})) << "the tall photo fits as 333.5 x 667, doubled";
    ASSERT_TRUE(ui.tapPhotoBrowser(2));
    ui.advance(ScrollView::zoomAnimationDuration);
    EXPECT_EQ(page.zoomScale(), 1);

    // Paging away sets the page left behind back to scale 1.
    ASSERT_TRUE(ui.tapPhotoBrowser(2));
    browser->showNextPhoto(false);
    EXPECT_EQ(browser->currentIndex(), 2u);
    EXPECT_EQ(page.zoomScale(), 1);
    ASSERT_TRUE(ui.pagePhotoBrowser(-1));
    EXPECT_EQ(delegate->calls, (Log{"show 1", "show 2", "show 1"}));

    ASSERT_TRUE(ui.tapPhotoBrowser());
    EXPECT_EQ(delegate->calls.back(), "finish");
    EXPECT_EQ(host->appearances, 1) << "still covered while the browser fades";
    ui.advance(ViewController::transitionDuration);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(ui.photoBrowser(), nullptr);
    EXPECT_EQ(host->appearances, 2);
    EXPECT_EQ(browser->view()->window(), nullptr);
}

TEST_F(PhotoBrowserTest, aSecondTapWithinTheIntervalZoomsInsteadOfClosing) {
    auto browser = present(0);
    ScrollView& page = *browser->pageAt(0);
    ASSERT_TRUE(ui.tap(page));
    ui.advance(PhotoBrowser::doubleTapInterval / 2);
    ASSERT_TRUE(ui.tap(page));  // the second tap of a double tap
    ui.advance(1);
    EXPECT_EQ(page.zoomScale(), 2);
    EXPECT_EQ(ui.photoBrowser(), browser.get());
    EXPECT_EQ(delegate->calls, Log{});
}

TEST_F(PhotoBrowserTest, zoomKeepsToItsLimitsAndCentresWhatIsSmallerThanThePage) {
    auto browser = present(0);
    ScrollView& page = *browser->pageAt(0);
    ImageView& photo = *browser->imageViewAt(0);

    // Zooming in on a point of the photo brings it to the middle as far as the content lets it:
    // the doubled photo (750 x 500) is wider than the page but not as tall, so it stays centred
    // up and down.
    // (The part of the photo that fills the page at scale 2, centred on the point.)
    page.zoomToRect(Rect(100 - 375 / 4.0, 125 - 667 / 4.0, 375 / 2.0, 667 / 2.0), false);
    EXPECT_EQ(page.contentSize(), (Size{750, 500}));
    EXPECT_EQ(page.contentOffset(), (Point{200 - 375 / 2.0, 0}));
    EXPECT_EQ(photo.frame(), Rect(0, (667 - 500) / 2.0, 750, 500));

    const struct {
        double asked, got;
    } cases[] = {{5, 2}, {0.1, 1}, {1.5, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        page.setZoomScale(c.asked);
        EXPECT_EQ(page.zoomScale(), c.got);
        EXPECT_EQ(photo.bounds().size, (Size{375, 250})) << "the photo's own size stays";
    }
    page.setZoomScale(1);
    EXPECT_EQ(photo.center(), (Point{375 / 2.0, 667 / 2.0}));
    EXPECT_EQ(page.contentOffset(), (Point{0, 0}));

    // A browser with a wider range lets its pages go further.
    browser->setMaximumZoomScale(4);
    browser->reloadData();
    browser->pageAt(0)->setZoomScale(5);
    EXPECT_EQ(browser->pageAt(0)->zoomScale(), 4);
}

TEST_F(PhotoBrowserTest, reloadingKeepsTheIndexWithinThePhotosAndAMissingPhotoLeavesItsPageBlack) {
    auto browser = present(2);
    EXPECT_EQ(browser->currentIndex(), 2u);
    EXPECT_EQ(browser->pagingScrollView()->contentOffset(), (Point{750, 0}));

    source->photos.pop_back();
    source->missing = 0;
    browser->reloadData();
    EXPECT_EQ(browser->numberOfPhotos(), 2u);
    EXPECT_EQ(browser->currentIndex(), 1u);
    EXPECT_EQ(browser->pagingScrollView()->contentSize(), (Size{750, 667}));
    EXPECT_EQ(browser->imageViewAt(0)->image(), nullptr);
    EXPECT_EQ(pixelAt(*renderToImage(*browser->pageAt(0)), {187, 333}).rgba8(), Color::black().rgba8());
    EXPECT_EQ(browser->pageAt(2), nullptr);

    source->photos.clear();
    browser->reloadData();
    EXPECT_EQ(browser->numberOfPhotos(), 0u);
    EXPECT_EQ(browser->pageAt(0), nullptr);
    EXPECT_EQ(browser->currentIndex(), 0u);
    ui.tapAt({187, 333});  // nothing to tap: no crash, no close
    ui.advance(1);
    EXPECT_EQ(ui.photoBrowser(), browser.get());
}

TEST_F(PhotoBrowserTest, aCrossDissolvingScreenFadesInAndOutWhereASlidingOneMoves) {
    const struct {
        ModalTransitionStyle style;
        double startY, startAlpha, leavingY, leavingAlpha;
    } cases[] = {
        {ModalTransitionStyle::CrossDissolve, 0, 0, 0, 0},
        {ModalTransitionStyle::CoverVertical, 667, 1, 667, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style == ModalTransitionStyle::CrossDissolve ? "cross-dissolve" : "cover vertical");
        // The screen notes where its view starts from when it is about to appear.
        struct Presented : ViewController {
            double y = -1, alpha = -1;
            void viewWillAppear(bool) override {
                y = view()->frame().y();
                alpha = view()->alpha();
            }
        };
        auto screen = std::make_shared<Presented>();
        screen->setModalTransitionStyle(c.style);
        host->presentViewController(screen, true);
        EXPECT_EQ(screen->y, c.startY);
        EXPECT_EQ(screen->alpha, c.startAlpha);
        ui.advance(ViewController::transitionDuration);
        EXPECT_EQ(screen->view()->frame(), window().bounds());
        EXPECT_EQ(screen->view()->alpha(), 1);

        host->dismissViewController(true);
        EXPECT_EQ(screen->view()->frame().y(), c.leavingY);
        EXPECT_EQ(screen->view()->alpha(), c.leavingAlpha);
        ui.advance(ViewController::transitionDuration);
        EXPECT_EQ(host->presentedViewController(), nullptr);
    }
    EXPECT_EQ(PhotoBrowser().modalTransitionStyle(), ModalTransitionStyle::CrossDissolve);
}

TEST_F(PhotoBrowserTest, aSnapshotShowsThePhotoFittedOnBlack) {
    present(0);
    const auto file = std::filesystem::current_path() / "PhotoBrowserTest-page@2x.png";
    ASSERT_TRUE(ui.snapshot(file));
    auto image = Image::fromFile(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, {187, 100}).rgba8(), Color::black().rgba8());
    EXPECT_EQ(pixelAt(*image, {60, 333}).rgba8(), Color::rgb(255, 0, 0).rgba8());
    EXPECT_EQ(pixelAt(*image, {187, 333}).rgba8(), Color::rgb(0, 153, 0).rgba8());
    EXPECT_EQ(pixelAt(*image, {315, 333}).rgba8(), Color::rgb(0, 0, 255).rgba8());
    EXPECT_EQ(pixelAt(*image, {187, 600}).rgba8(), Color::black().rgba8());
    std::cout << "snapshot: " << file.string() << "\n";
}

}  // namespace
