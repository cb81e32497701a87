// The view-counting photo viewer, opened from a grid of a post's thumbnails the way a row opens
// it, and the head image enlarged from its place: where each photo grows from and shrinks back
// to, paging with the zoom reset, the view reported with or without a post id, and the backdrops
// that leave the window once closed.

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "diary/MVImageScrollView.h"
#include "diary/MVShowImageView.h"
#include "diary/YCvatarBrowser.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "ui/base/BaseViewController.h"
#include "MomentsFixture.h"

namespace muyou::test {
namespace {

using platform::Color;
using platform::Rect;

// The viewer works out where a photo shrinks to from this same layout, so the side, the gap of 10
// and the three columns have to agree with it, or the shrink test finds the photo beside its
// thumbnail.
constexpr double kThumbnail = 80;  // a thumbnail's side; three a row, 10 apart, rows touching

// A post's photos as thumbnails three a row: a tap on one opens the viewer on that photo, from
// that thumbnail.
class ThumbnailGridScreen : public BaseViewController {
public:
    ThumbnailGridScreen(std::vector<std::string> urls, std::optional<std::string> postId)
        : urls_(std::move(urls)), postId_(std::move(postId)) {}

    // Filled while the view loads, in the order of the urls, so index i here is also page i in the
    // viewer.
    std::vector<std::shared_ptr<platform::ImageView>> thumbnails;
    // Weak on purpose: the grid must not keep a closed viewer alive, because the shrink test
    // checks that it expires.
    std::weak_ptr<MVShowImageView> viewer;

protected:
    // Lays the thumbnails out row by row. Thumbnail 4 has column 4 % 3 = 1 and row 4 / 3 = 1, so
    // it stands at x = 90, y = 20 + 80 = 100.
    void viewDidLoad() override {
        BaseViewController::viewDidLoad();
        for (std::size_t i = 0; i < urls_.size(); ++i) {
            auto thumbnail = platform::View::make<platform::ImageView>(
                Rect(double(i % 3) * (kThumbnail + 10), 20 + double(i / 3) * kThumbnail, kThumbnail, kThumbnail));
            // A plain local image; the urls are handed to the viewer alone, so the grid itself
            // loads no photo.
            thumbnail->setImage(platform::Image::solid(Color::rgb(200, 200, 200), {kThumbnail, kThumbnail}));
            thumbnail->setUserInteractionEnabled(true);
            // The tag carries the index from the thumbnail to open(), which passes it on as the
            // page to start at.
            thumbnail->setTag(int(i));
            // The handler holds a bare pointer to the screen, so a thumbnail must not be tapped
            // once its screen is gone.
            thumbnail->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
                [this](platform::GestureRecognizer& tap) { open(static_cast<platform::ImageView&>(*tap.view())); }));
            view()->addSubview(thumbnail);
            thumbnails.push_back(thumbnail);
        }
    }

private:
    // Passes the thumbnail's frame in the coordinates of the screen's view, while the tests expect
    // the viewer's start frame in window coordinates, below the bar.
    void open(platform::ImageView& thumbnail) {
        auto shown = MVShowImageView::create(postId_);
        shown->showImage(thumbnail, thumbnail.frame(), long(urls_.size()), thumbnail.tag(), urls_);
        // The local owner goes at the end of this method, so from here the viewer lives only if
        // showing it made something else hold it.
        viewer = shown;
    }

    std::vector<std::string> urls_;
    // Without a value the viewer still reports the view, but sends no photoId.
    std::optional<std::string> postId_;
};

class ShowImageView : public MomentsFixture {
protected:
    void SetUp() override {
        MomentsFixture::SetUp();
        // A default answer, so that opening a viewer in any of these tests meets a served route;
        // the test of the report puts its own answers in place of it.
        api.route("addReadCount.do", platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":null})"));
        // The report carries the token of the signed-in user, so signing in has to come before a
        // viewer opens.
        signIn();
    }

    // Shows a grid of `count` served photos of the post `postId`.
    ThumbnailGridScreen& openGrid(int count, std::optional<std::string> postId = std::string("41")) {
        std::vector<std::string> urls;
        for (int i = 0; i < count; ++i) {
            // The red part grows by 40 a photo, which tells the photos apart and stays within 255
            // for up to seven of them (40 * 6 = 240).
            urls.push_back(servePicture(fmt::format("v{}.png", i), {300, 200}, Color::rgb(40 * i, 120, 200)));
        }
        return push(std::make_shared<ThumbnailGridScreen>(std::move(urls), std::move(postId)));
    }

    // Taps thumbnail `index`; answers the viewer it opened (its opening not yet run out).
    MVShowImageView& tapThumbnail(ThumbnailGridScreen& grid, int index) {
        // A failed tap is recorded without stopping here; an index outside the grid throws from
        // at().
        EXPECT_TRUE(ui.tap(*grid.thumbnails.at(std::size_t(index))));
        auto viewer = grid.viewer.lock();
        // Throws instead of using ASSERT, which needs a function returning void. The reference
        // handed back does not own the viewer, so it must not be used after the viewer has closed.
        if (!viewer || !viewer->showImageView()) throw platform::test::DriverFailure("the viewer did not open");
        return *viewer;
    }

    // Swipes the viewer's pager from the page shown to page `page`.
    void pageTo(MVShowImageView& viewer, long page) {
        auto& pager = *viewer.showImageView();
        // The offset divided by the page width, cut to a whole number, is the page shown. One
        // swipe turns one page, so going from 0 to 4 takes four rounds, and asking for the page
        // already shown swipes nothing.
        while (long(pager.contentOffset().x / width()) != page) {
            const long now = long(pager.contentOffset().x / width());
            // A later page needs a drag to the left, hence the minus sign. A failed ASSERT leaves
            // this helper only; the calling test runs on.
            ASSERT_TRUE(ui.swipe(pager, (page > now ? -1 : 1) * width() * 0.6, 0));
            ASSERT_TRUE(ui.settle());
            // Without this check a swipe that does not page would keep the loop running forever.
            ASSERT_NE(long(pager.contentOffset().x / width()), now) << "the swipe did not page";
        }
    }

    // Where a view stands in the window.
    static Rect inWindow(const platform::View& view) { return view.convertRectTo(view.bounds(), nullptr); }

    double width() const { return platform::Screen::main().points.width; }
    double height() const { return platform::Screen::main().points.height; }
};

TEST_F(ShowImageView, theTappedPhotoGrowsFromItsThumbnailToTheScreenWhileTheOthersWaitThere) {
    auto& grid = openGrid(5);
    // The opening is still running when this returns, and the checks below depend on that.
    auto& viewer = tapThumbnail(grid, 2);
    auto& pager = *viewer.showImageView();
    // A photo fills its page but for 10 points on the left and on the right.
    const Rect full(10, 0, width() - 20, height());

    EXPECT_EQ(viewer.startFrame(), inWindow(*grid.thumbnails[2])) << "F is the thumbnail, under the bar";
    EXPECT_EQ(pager.frame(), Rect(0, 0, width(), height()));
    EXPECT_EQ(pager.contentSize(), platform::Size(5 * width(), height()));
    EXPECT_EQ(pager.contentOffset().x, 2 * width());
    ASSERT_EQ(viewer.array().size(), 5u);
    EXPECT_EQ(viewer.lastMVImageView, viewer.array()[2]);
    // The frame already reads as its final value while the animation is still under way, so this
    // holds before any time has passed.
    EXPECT_EQ(viewer.array()[2]->imageView->frame(), full);
    // Moves the clock on without reaching the end of the opening; settling here would hide that
    // the other photos are still waiting at the start frame.
    ui.advance(0.4);
    EXPECT_EQ(viewer.array()[0]->imageView->frame(), viewer.startFrame()) << "until the opening ends";
    ASSERT_TRUE(ui.settle());
    for (const auto& page : viewer.array()) EXPECT_EQ(page->imageView->frame(), full);
    EXPECT_EQ(pager.alpha(), 1);
    EXPECT_EQ(viewer.array()[2]->alpha(), 1);
    // The photo comes over HTTP, so its arrival is not tied to the end of the animation.
    EXPECT_TRUE(waitFor([&] { return viewer.array()[2]->imageView->image() != nullptr; }));
    EXPECT_FALSE(ui.isOnScreen(*grid.thumbnails[0])) << "the viewer covers the screen";
}

TEST_F(ShowImageView, pagingToTheFourthAndBackResetsTheFourthsZoom) {
    auto& grid = openGrid(5);
    auto& viewer = tapThumbnail(grid, 2);
    ASSERT_TRUE(ui.settle());
    pageTo(viewer, 3);
    auto& fourth = *viewer.array()[3];
    EXPECT_EQ(viewer.lastMVImageView.get(), &fourth);
    // Zoomed out, the photo leaves the swipe to the pager; it cannot go below half.
    ASSERT_TRUE(ui.pinch(fourth, 0.1));
    ASSERT_TRUE(ui.settle());
    // The pinch asks for a tenth and is held at the lower limit of a half.
    EXPECT_DOUBLE_EQ(fourth.zoomScale(), 0.5);
    // A photo smaller than its page has to stay centred in it instead of sticking to a corner.
    EXPECT_DOUBLE_EQ(fourth.imageView->center().x, fourth.bounds().width() / 2);
    EXPECT_DOUBLE_EQ(fourth.imageView->center().y, fourth.bounds().height() / 2);

    // Leaving the page is what resets its zoom; the page object stays in the array, so the
    // reference taken above is still good.
    pageTo(viewer, 2);
    EXPECT_DOUBLE_EQ(fourth.zoomScale(), 1);
    EXPECT_EQ(viewer.lastMVImageView, viewer.array()[2]);
}

TEST_F(ShowImageView, aTapShrinksThePhotoToItsPlaceInTheGridAndTakesTheViewerAway) {
    struct Case {
        const char* name;
        int opened, closed;
    };
    // The cases cover a move down a row, no move and a move up a row, since the row difference can
    // be positive, zero or negative.
    for (const Case c : {Case{"photo 4 after opening on photo 0: second column, a row lower", 0, 4},
                         Case{"the photo it opened on", 4, 4},
                         Case{"a row higher than the opening one", 3, 1}}) {
        SCOPED_TRACE(c.name);
        auto& grid = openGrid(5);
        // Outlives the block below and owns nothing, so it can show whether the viewer was really
        // released.
        std::weak_ptr<MVShowImageView> kept;
        {
            auto& viewer = tapThumbnail(grid, c.opened);
            kept = grid.viewer;
            const Rect opening = viewer.startFrame();
            ASSERT_TRUE(ui.settle());
            pageTo(viewer, c.closed);
            auto& page = *viewer.array()[std::size_t(c.closed)];
            ASSERT_TRUE(ui.tap(*page.imageView));

            // Both divisions are whole-number ones. From 0 to 4: x = 1 * (80 + 10) = 90 and y one
            // height (80) lower. From 3 to 1: x = 90 again and y = (0 - 1) * 80, one height
            // higher. The x does not use the opening x, so it relies on the grid starting at the
            // window's left edge.
            const Rect expected(double(c.closed % 3) * (opening.width() + 10),
                                opening.y() + double(c.closed / 3 - c.opened / 3) * opening.height(), opening.width(),
                                opening.height());
            // Closing moves the start frame to the thumbnail of the page shown. These checks come
            // before settling, when the final values are set but the viewer is still on the
            // window.
            EXPECT_EQ(viewer.startFrame(), expected);
            EXPECT_EQ(page.imageView->frame(), expected);
            EXPECT_EQ(expected, inWindow(*grid.thumbnails[std::size_t(c.closed)])) << "back onto its own thumbnail";
            EXPECT_EQ(page.alpha(), 0);
            EXPECT_EQ(viewer.showImageView()->alpha(), 0);
            EXPECT_NE(viewer.showImageView(), nullptr) << "on the window while it shrinks";
        }
        ASSERT_TRUE(ui.settle());
        EXPECT_TRUE(kept.expired()) << "the pager left the window and took the viewer with it";
        EXPECT_TRUE(ui.isOnScreen(*grid.thumbnails[0]));
        // Pops this grid so that the next case does not pile its own on top.
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(ShowImageView, theViewIsReportedOnceWithThePostIdOrWithTheTokenOnlyAndARefusalShowsNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> postId;
        platform::test::Reply reply;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a post id", std::string("41"), platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功"})"),
         {"token", "photoId"}},
        {"no post id, refused", std::nullopt, platform::test::Reply::json(R"({"errorCode":1,"errormsg":"缺少参数"})"),
         {"token"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's answer for this case, and must come before the tap that sends the
        // report.
        api.route("addReadCount.do", c.reply);
        auto& grid = openGrid(2, c.postId);
        // Forgets what was sent before the tap, so the count below is that of the viewer's own
        // requests.
        api.clearRecord();
        tapThumbnail(grid, 1);
        finishRequests();
        const auto sent = api.requestsTo("addReadCount.do");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].fieldNames(), c.fields);
        EXPECT_EQ(sent[0].field("token"), "tok-9");
        // Compares two optionals: with no post id the field has to be missing, not sent empty.
        EXPECT_EQ(sent[0].field("photoId"), c.postId);
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_TRUE(ui.huds().empty());
        ASSERT_NE(grid.viewer.lock(), nullptr);
        EXPECT_EQ(grid.viewer.lock()->showImageView()->alpha(), 1) << "the viewer shows whatever the answer";
        // Closes the viewer on the page it opened on, since the grid below cannot be left while it
        // covers the screen.
        ASSERT_TRUE(ui.tap(*grid.viewer.lock()->array()[1]->imageView));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

// A head image on a screen, enlarged by a tap on it.
class HeadImageScreen : public BaseViewController {
public:
    explicit HeadImageScreen(platform::ImageRef image) : image_(std::move(image)) {}
    std::shared_ptr<platform::ImageView> headImage;

protected:
    void viewDidLoad() override {
        BaseViewController::viewDidLoad();
        headImage = platform::View::make<platform::ImageView>(Rect(20, 30, 60, 60));
        headImage->setImage(image_);
        headImage->setUserInteractionEnabled(true);
        // The handler captures nothing; the tapped image view is all that the enlarging needs.
        headImage->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
            [](platform::GestureRecognizer& tap) { YCvatarBrowser::showImage(static_cast<platform::ImageView&>(*tap.view())); }));
        view()->addSubview(headImage);
    }

private:
    platform::ImageRef image_;
};

TEST_F(ShowImageView, theEnlargedHeadImageFillsTheWidthCentredAndATapReturnsItAndRemovesTheBackdrop) {
    auto& screen = push(std::make_shared<HeadImageScreen>(platform::Image::solid(Color::rgb(230, 120, 60), {200, 100})));
    const Rect place = inWindow(*screen.headImage);
    ASSERT_TRUE(ui.tap(*screen.headImage));
    ASSERT_TRUE(ui.settle());

    // The last subview is the topmost one. Holding it strongly keeps it alive after its removal,
    // so its superview can still be checked at the end.
    const platform::ViewRef backdrop = ui.window().subviews().back();
    auto* enlarged = dynamic_cast<platform::ImageView*>(backdrop->viewWithTag(YCvatarBrowser::kImageTag));
    ASSERT_NE(enlarged, nullptr);
    EXPECT_EQ(YCvatarBrowser::oldFrame(), place);
    // The image is 200 by 100, so at full width its height is half the width. On a screen of 320
    // by 480 that gives 160 high at y = (480 - 160) / 2 = 160.
    EXPECT_EQ(enlarged->frame(), Rect(0, (height() - width() / 2) / 2, width(), width() / 2));
    EXPECT_EQ(enlarged->image(), screen.headImage->image());
    EXPECT_EQ(backdrop->frame(), Rect(0, 0, width(), height()));
    EXPECT_EQ(backdrop->alpha(), 1);
    EXPECT_EQ(backdrop->backgroundColor(), Color::black());
    EXPECT_FALSE(ui.isOnScreen(*screen.headImage));

    ASSERT_TRUE(ui.tap(*enlarged));
    // Read before settling: the return has its final values at once, but the backdrop leaves the
    // window only when the animation ends.
    EXPECT_EQ(enlarged->frame(), place);
    EXPECT_EQ(backdrop->alpha(), 0);
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(backdrop->superview(), nullptr) << "the backdrop is gone";
    EXPECT_TRUE(ui.isOnScreen(*screen.headImage));
}

TEST_F(ShowImageView, aHeadImageWithoutAnImageOrOfNoWidthIsNotEnlarged) {
    struct Case {
        const char* name;
        platform::ImageRef image;
    };
    // An image of no width has no ratio to scale its height by, so it has to be turned away like a
    // missing one.
    for (const Case& c : {Case{"no image", nullptr},
                          Case{"no width", platform::Image::solid(Color::rgb(230, 120, 60), {0, 100})}}) {
        SCOPED_TRACE(c.name);
        auto& screen = push(std::make_shared<HeadImageScreen>(c.image));
        // A copy of the list, not a view of it, so a backdrop added by the tap would show up as a
        // difference.
        const auto before = ui.window().subviews();
        ASSERT_TRUE(ui.tap(*screen.headImage));
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(ui.window().subviews(), before);
        EXPECT_TRUE(ui.isOnScreen(*screen.headImage));
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

}  // namespace
}  // namespace muyou::test
