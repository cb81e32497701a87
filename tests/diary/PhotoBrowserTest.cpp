// The diary photo browser: opening page and title, paging with the zoom reset, zoom limits and
// centring, the save panel and the bar colour, that it sends nothing by itself, and its
// view-count request when a caller sends it.

#include <algorithm>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "diary/MVImageScrollView.h"
#include "diary/MoodDiaryImageViewController.h"
#include "platform/media/MediaScript.h"
#include "platform/testing/TestImages.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationBar.h"
#include "ui/photos/SaveImageMenu.h"
#include "MomentsFixture.h"

namespace muyou::test {
namespace {

using platform::Color;

// Opens the browser the way a list does, by filling its public fields before it is pushed.
// requestsBefore marks where the request record stood, so that requestsSinceOpening() can tell
// what the browser sent. It means something only after open().
class PhotoBrowser : public MomentsFixture {
protected:
    // Opens the browser on photo `index` of `count` served pictures, as a list would.
    MoodDiaryImageViewController& open(long index, long count, const std::string& text = "海边的一天") {
        signIn();
        auto browser = std::make_shared<MoodDiaryImageViewController>();
        browser->index = index;
        browser->allIndex = count;
        browser->desString = text;
        browser->photoId = "41";
        for (long i = 0; i < count; ++i) {
            // The red part grows by 40 with each picture, so the pictures differ. It stays within
            // 255 up to index 6, and these tests open four at most.
            browser->imageArray.push_back(
                servePicture(fmt::format("p{}.png", i), {300, 200}, Color::rgb(40 * int(i), 120, 200)));
        }
        // Taken before the push, so that requests sent while the screen appears are counted as
        // well.
        requestsBefore = api.requestCount();
        auto& shown = push(browser);
        finishRequests();
        return shown;
    }

    // Requests the app sent since the browser opened, other than for pictures.
    std::vector<std::string> requestsSinceOpening() const {
        std::vector<std::string> paths;
        const auto all = api.requests();
        for (std::size_t i = requestsBefore; i < all.size(); ++i) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix. A path with "/pics/" further along is still reported.
            if (all[i].path.rfind("/pics/", 0) != 0) paths.push_back(all[i].path);
        }
        return paths;
    }

    static std::uint32_t barPixel(const platform::NavigationBar& bar) {
        const auto& image = bar.backgroundImage();
        // 0 stands for a bar without a background image. It cannot be mistaken for black, which is
        // 0xff000000 with its full alpha.
        return image ? platform::test::pixel(image->surface(), 0, 0) : 0;
    }

    double width() const { return platform::Screen::main().points.width; }
    std::size_t requestsBefore = 0;
};

TEST_F(PhotoBrowser, onePhotoOpensAtTheStartWithOneOfOne) {
    auto& browser = open(0, 1);
    EXPECT_TRUE(ui.shows("1/1"));
    EXPECT_EQ(browser.scrollView->contentOffset().x, 0);
    EXPECT_TRUE(ui.shows("海边的一天"));
    ASSERT_NE(browser.pageAt(0), nullptr);
    // The page exists at once but its picture comes from the server, so the test waits for it.
    EXPECT_TRUE(waitFor([&] { return browser.pageAt(0)->imageView->image() != nullptr; }));
    EXPECT_EQ(barPixel(stack().navigationBar()), 0xff000000u) << "the bar is black while the browser shows";
}

TEST_F(PhotoBrowser, theThirdOfFourOpensThereAndASwipeResetsItsZoom) {
    auto& browser = open(2, 4);
    EXPECT_TRUE(ui.shows("3/4"));
    // Pages lie side by side, each one screen wide, so index 2 starts at two widths while the
    // title counts from 1 and says 3.
    EXPECT_EQ(browser.scrollView->contentOffset().x, 2 * width());
    auto& third = *browser.pageAt(2);
    // Zoomed out, the photo leaves the swipe to the pages (zoomed in, it would pan itself).
    ASSERT_TRUE(ui.pinch(third, 0.7));
    ASSERT_TRUE(ui.settle());
    ASSERT_LT(third.zoomScale(), 0.9);

    // Moving left by 0.6 of the width goes past the middle of the page, so paging settles on the
    // next one and not back on this one.
    ASSERT_TRUE(ui.swipe(*browser.scrollView, -width() * 0.6, 0));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.shows("4/4"));
    EXPECT_EQ(browser.scrollView->contentOffset().x, 3 * width());
    // The page that was left returns to its normal size, so swiping back would show it unzoomed.
    EXPECT_DOUBLE_EQ(third.zoomScale(), 1);
    EXPECT_EQ(browser.lastMVImageView.get(), browser.pageAt(3));
}

TEST_F(PhotoBrowser, zoomStaysWithinHalfAndTwiceAndCentresAtOrBelowOne) {
    auto& browser = open(0, 2);
    auto& page = *browser.pageAt(0);
    // Five times is far beyond the upper limit, so the scale must come to rest at exactly 2.
    ASSERT_TRUE(ui.pinch(page, 5));
    ASSERT_TRUE(ui.settle());
    EXPECT_DOUBLE_EQ(page.zoomScale(), 2);

    // Starting from 2, a pinch to a tenth asks for 0.2, which is below the lower limit and ends at
    // 0.5.
    ASSERT_TRUE(ui.pinch(page, 0.1));
    ASSERT_TRUE(ui.settle());
    EXPECT_DOUBLE_EQ(page.zoomScale(), 0.5);
    // At half size the photo is smaller than its page. It must sit in the middle of it, not in the
    // top left corner.
    EXPECT_DOUBLE_EQ(page.imageView->center().x, page.bounds().width() / 2);
    EXPECT_DOUBLE_EQ(page.imageView->center().y, page.bounds().height() / 2);
}

TEST_F(PhotoBrowser, aLongPressThenATapOutsideClosesTheMenuWithoutSaving) {
    auto& browser = open(0, 1);
    ASSERT_TRUE(ui.longPress(*browser.pageAt(0)));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.shows("保存图片"));
    ui.tapAt({width() / 2, 150});
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(ui.shows("保存图片"));
    EXPECT_FALSE(browser.menu()->isOpen());
    // Leaves a save that was wrongly started enough time to finish, so that the two checks for its
    // absence mean something.
    finishRequests(1.5);
    EXPECT_FALSE(ui.shows("成功保存到相册"));
    EXPECT_FALSE(std::filesystem::exists(platform::photoLibraryFolder() / "相机胶卷" / "IMG_0001.JPG"));
}

// Runs the save twice on one open browser, first refused by the album and then accepted, and
// follows the message until it has gone.
TEST_F(PhotoBrowser, savingShowsTheAlbumsAnswerForOneSecond) {
    struct Case {
        const char* name;
        std::optional<std::string> failure;
        std::string toast;
        const char* file;  // what the album holds afterwards
        bool saved;
    };
    auto& browser = open(1, 2);
    ASSERT_TRUE(waitFor([&] { return browser.pageAt(1)->imageView->image() != nullptr; }));
    // The refusal has to come first, since its check is that no file exists. That the accepted
    // save then takes number 0001 shows the refused one used up no number.
    for (const Case& c : {Case{"refused", std::string("没有访问相册的权限"), "没有访问相册的权限", "IMG_0001.JPG", false},
                          Case{"saved", std::nullopt, "成功保存到相册", "IMG_0001.JPG", true}}) {
        SCOPED_TRACE(c.name);
        platform::mediaScript().albumSaveFailure = c.failure;
        ASSERT_TRUE(ui.longPress(*browser.pageAt(1)));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tap("保存图片"));
        // The message is looked for after 0.9 seconds, when it must still show, and again 0.5
        // seconds later, at 1.4, when it must be gone.
        finishRequests(0.9);
        EXPECT_TRUE(ui.shows(c.toast));
        EXPECT_FALSE(browser.menu()->isOpen());
        EXPECT_EQ(std::filesystem::exists(platform::photoLibraryFolder() / "相机胶卷" / c.file), c.saved);
        ui.advance(0.5);
        EXPECT_FALSE(ui.shows(c.toast));
    }
    // Saving uses the picture already loaded and a message on the device, so apart from pictures
    // nothing was requested.
    EXPECT_EQ(requestsSinceOpening(), std::vector<std::string>{});
}

TEST_F(PhotoBrowser, leavingPaintsTheBarInTheAppColourAgainAndSendsNothing) {
    open(2, 3);
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    // The browser had painted the shared bar black. If it did not put the colour back on leaving,
    // the screen below would keep the black bar.
    EXPECT_EQ(barPixel(stack().navigationBar()), 0xff7ecef4u);
    EXPECT_EQ(requestsSinceOpening(), std::vector<std::string>{});
}

TEST_F(PhotoBrowser, theViewCountRequestCarriesTheTokenAndThePostIdWhenThereIsOneAndShowsNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> photoId;
        platform::test::Reply reply;
        std::vector<std::string> fields;
    };
    // Covers a counted view, a refusal and a reply that is not JSON. None of the three may show
    // anything, as the request is only a count in the background.
    const Case cases[] = {
        {"a post id, counted", std::string("41"),
         platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":12})"), {"photoId", "token"}},
        {"no post id, refused", std::nullopt,
         platform::test::Reply::json(R"({"errorCode":1,"errormsg":"缺少参数"})"), {"token"}},
        {"no answer", std::string("41"), platform::test::Reply::text("busy", "text/plain", 500), {"photoId", "token"}},
    };
    auto& browser = open(0, 2);
    ASSERT_TRUE(api.requestsTo("photo/findPraiseCount").empty()) << "the browser does not send it itself";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("photo/findPraiseCount", c.reply);
        // The record is emptied in each round, so exactly one request must come from the one call
        // below.
        api.clearRecord();
        // A missing id is passed as an empty string, and the request must then leave the field
        // out. The comparison with c.photoId below covers this, because both sides are then
        // without a value.
        browser.photoId = c.photoId.value_or("");
        browser.addReadNumber();
        finishRequests();
        const auto sent = api.requestsTo("photo/findPraiseCount");
        ASSERT_EQ(sent.size(), 1u);
        auto names = sent[0].fieldNames();
        // Sorted because only the set of fields matters here, not the order they were sent in.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.fields);
        EXPECT_EQ(sent[0].field("token"), "tok-9");
        EXPECT_EQ(sent[0].field("photoId"), c.photoId);
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_TRUE(ui.huds().empty());
        EXPECT_TRUE(ui.alerts().empty());
        EXPECT_EQ(ui.topController(), &browser);
        EXPECT_TRUE(ui.shows("1/2"));
    }
}

}  // namespace
}  // namespace muyou::test
