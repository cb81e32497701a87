// The user details screen as a person uses it: pushed with a person's id, it asks for the person
// at every appearance, fills its rows from the last record that arrived, keeps that record when
// a later request fails, opens the mood diary from the photo row once it knows the person, and
// opens the head image full screen unless it is the default one.

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HomePiecesFixture.h"
#include "app/AppDelegate.h"
#include "app/testing/SeedPhotos.h"
#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserDetailsCells.h"
#include "home/UserDetailsViewController.h"
#include "home/UserHeaderImageView.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/PlistFile.h"
#include "platform/core/ResourceFolder.h"
#include "platform/media/Image.h"
#include "platform/views/render/Render.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationController.h"

using namespace muyou;
using muyou::test::seedPhoto;
using platform::IndexPath;
using platform::Json;

namespace {

// The stubs and the request checks share this path, so a reply set here answers the same request
// that the tests count.
constexpr const char* kPath = "user/queryUserInfoByUser";

// Both arguments are pasted in as raw JSON, not quoted as texts. Callers can therefore pass an
// object, a list, or null for the photos, and the result still has to be wrapped by ok() to become
// a reply.
std::string personReply(const std::string& user, const std::string& photos = "[]") {
    return R"({"user":)" + user + R"(,"photos":)" + photos + "}";
}

// Keeps a plain root screen in a navigation controller and pushes the details screen on top, so
// that going back and coming forward again triggers real appearances. The helpers wait for both
// the animation and the replies before a test reads the rows.
class UserDetails : public muyou::test::HomePiecesFixture {
protected:
    // The token and the two lists are in place before a screen is pushed, since the request
    // carries the token and the rows take their names from the lists.
    void SetUp() override {
        HomePiecesFixture::SetUp();
        UserPersonalInfo::instance()->token = "tok-details";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a list that cannot be
        // written shows up here and not as wrong row texts later.
        ASSERT_TRUE(platform::writePlistFile(ReferenceLists::path(ReferenceLists::kVocationFile),
                                             Json{{"1", "互联网"}, {"3", "通信"}}));
        ASSERT_TRUE(platform::writePlistFile(ReferenceLists::path(ReferenceLists::kHoroscopeFile),
                                             Json{{"5", "狮子座"}, {"12", "双鱼座"}}));
        // The bars look as the app makes them: blue, under the screens' white titles.
        std::make_shared<AppDelegate>()->initAppearance();
        // The root gives the back button somewhere to go; without a screen below, backAndWait()
        // could not leave the details screen.
        root = std::make_shared<BaseViewController>();
        nav = show(std::make_shared<platform::NavigationController>(root));
    }

    // Pushes the screen for person `id` and waits for its request to be answered.
    UserDetailsViewController& open(const std::string& id = "42") {
        // A new screen for each call means that a test looping over cases starts each one without
        // the record of the case before.
        details = std::make_shared<UserDetailsViewController>();
        // The id has to be set before the push, because the appearance that the push causes sends
        // the request.
        details->setUserId(id);
        nav->pushViewController(details, true);
        // EXPECT is used because ASSERT macros return without a value and cannot compile in a
        // function that returns a reference.
        EXPECT_TRUE(ui.settle());
        EXPECT_TRUE(answered());
        return *details;
    }

    // Runs the loop until every request has had its answer handled.
    bool answered() {
        auto& client = platform::http::Client::shared();
        // Both counts must be zero: a request still waiting in the queue is not running yet, so
        // the running count alone could end the wait too early. The loop is then drained so that
        // handlers already posted have run before the caller looks at the screen.
        const bool done = runUntil([&] { return client.runningCount() == 0 && client.queuedCount() == 0; });
        loop().runUntilIdle();
        return done;
    }
    // Taps a row (or the back button) and lets the screens move and the requests be answered.
    bool tapRowAndWait(IndexPath row) { return ui.tapRow(details->tableView(), row) && ui.settle() && answered(); }
    bool backAndWait() { return ui.tapBack() && ui.settle() && answered(); }

    // The value shown in information row `row`.
    std::string infoValue(int row) {
        // Scrolling first brings the row on screen so that it has a cell. A missing cell or one of
        // another class makes the cast null, and the text "(no cell)" then fails the comparison
        // readably instead of crashing the test.
        auto* cell = dynamic_cast<PersonalInformationTableViewCell*>(
            ui.scrollToRow(details->tableView(), IndexPath{1, row}));
        return cell ? cell->contentLabel->text() : "(no cell)";
    }
    std::string signature() {
        auto* cell = dynamic_cast<AutographTableViewCell*>(ui.scrollToRow(details->tableView(), IndexPath{2, 0}));
        return cell ? cell->contentLabel->text() : "(no cell)";
    }
    // The table has the photo row in section 0, the information rows in section 1 and the
    // signature in section 2. The height is read from the table's layout, so the row needs no
    // visible cell.
    double photoRowHeight() { return details->tableView().rectForRow(IndexPath{0, 0}).height(); }

    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<UserDetailsViewController> details;
};

TEST_F(UserDetails, itAsksForThePersonWithTheSessionsTokenAtEveryAppearance) {
    api.route(kPath, ok(personReply(R"({"_id":42,"nickname":"小雨"})")));
    open("42");
    EXPECT_EQ(ui.top<UserDetailsViewController>(), details.get());
    EXPECT_EQ(details->titleLabelString(), "租友资料");
    // Exactly one request is required here, so that the later count of two proves a single new
    // request from the return.
    ASSERT_EQ(api.requestsTo(kPath).size(), 1u);
    EXPECT_EQ(api.last(kPath).field("personId"), "42");
    EXPECT_EQ(api.last(kPath).field("token"), "tok-details");

    // To the diary and back: asked again.
    ASSERT_TRUE(tapRowAndWait(IndexPath{0, 0}));
    // Confirms that the screen was really left; otherwise going back would pop the details screen
    // itself and the second request would prove nothing.
    ASSERT_NE(ui.top<MoodDiaryViewController1>(), nullptr);
    ASSERT_TRUE(backAndWait());
    EXPECT_EQ(ui.top<UserDetailsViewController>(), details.get());
    EXPECT_EQ(api.requestsTo(kPath).size(), 2u);
}

TEST_F(UserDetails, theRowsShowTheRecordByTheReferenceLists) {
    struct Case {
        const char* name;
        const char* user;
        std::vector<std::string> values;  // 身高, 职业, 星座, 签名
    };
    // The last case mixes the two kinds of gap in one record: vocation 77 and horoscope 0 are
    // present but unlisted and give "", while the absent introduction gives 未填.
    const Case cases[] = {
        {"all filled", R"({"_id":42,"height":172,"vocation":3,"horoscope":12,"introduction":"周末有空"})",
         {"172", "通信", "双鱼座", "周末有空"}},
        {"nothing filled", R"({"_id":42})", {"未填", "未填", "未填", "未填"}},
        {"codes the lists lack", R"({"_id":42,"height":"160","vocation":77,"horoscope":0})", {"160", "", "", "未填"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route(kPath, ok(personReply(c.user)));
        open();
        EXPECT_EQ((std::vector<std::string>{infoValue(0), infoValue(1), infoValue(2), signature()}), c.values);
        // Pops this case's screen so that the next open() pushes onto the root again.
        ASSERT_TRUE(backAndWait());
    }
}

TEST_F(UserDetails, beforeTheFirstReplyTheRowsSayNotFilled) {
    // The server does answer, but with a non-zero errorCode, so the screen handles a completed
    // request and still has no record.
    api.routeHandler(kPath, [](const platform::test::RecordedRequest&) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":"没有这个人"})");
    });
    open();
    EXPECT_EQ(infoValue(0), "未填");
    EXPECT_EQ(infoValue(1), "未填");
    EXPECT_EQ(signature(), "未填");
    EXPECT_FALSE(details->infoModel());
    EXPECT_TRUE(ui.toasts().empty());  // a failure is only logged
}

TEST_F(UserDetails, thePhotoRowIsSixtyHighWithoutPhotosAndShowsAtMostThree) {
    const double W = platform::Screen::main().points.width;
    struct Case {
        const char* name;
        const char* photos;
        double height;
        std::vector<std::string> shown;
    };
    // With photos the row is one square plus 60 points: a 375-point screen gives (375 - 60) / 3 +
    // 60 = 165. Five photos give the same height as one because three at most are shown, side by
    // side. A null list counts as an empty one.
    const Case cases[] = {
        {"none", "[]", 60, {}},
        {"no list", "null", 60, {}},
        {"one", R"(["http://p/1.jpg"])", (W - 60) / 3 + 60, {"http://p/1.jpg"}},
        {"five", R"(["http://p/1.jpg","http://p/2.jpg","http://p/3.jpg","http://p/4.jpg","http://p/5.jpg"])",
         (W - 60) / 3 + 60, {"http://p/1.jpg", "http://p/2.jpg", "http://p/3.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route(kPath, ok(personReply(R"({"_id":42})", c.photos)));
        open();
        EXPECT_DOUBLE_EQ(photoRowHeight(), c.height);
        auto* cell = dynamic_cast<HomeUserImageCell*>(ui.scrollToRow(details->tableView(), IndexPath{0, 0}));
        ASSERT_NE(cell, nullptr);
        // Counts the image views inside the cell, so an empty slot left for a missing photo would
        // fail as well.
        EXPECT_EQ(ui.within(*cell).findByClass("ImageView").size(), c.shown.size());
        EXPECT_TRUE(ui.within(*cell).shows("进入心情日记>>"));
        ASSERT_TRUE(backAndWait());
    }
}

TEST_F(UserDetails, aFailureKeepsTheEarlierRecordAndItsPhotos) {
    api.route(kPath, ok(personReply(R"({"_id":42,"vocation":1,"introduction":"你好"})", R"(["http://p/1.jpg"])")));
    open();
    ASSERT_EQ(infoValue(1), "互联网");
    // Kept from the good reply, whose single photo makes the row taller than 60. If a failure
    // cleared the photos, the height would drop and the comparison below would show it.
    const double height = photoRowHeight();

    struct Case {
        const char* name;
        platform::test::Reply reply;
    };
    // The replies break at different depths: an error code, a body that does not parse, data
    // without a user, a user that is a text and not an object, and no data at all.
    const Case failures[] = {
        {"refused", refused("token错误")},
        {"not JSON", platform::test::Reply::text("<html>", "text/html")},
        {"no user", ok(R"({"photos":[]})")},
        {"a user that is no record", ok(R"({"user":"42","photos":[]})")},
        {"no data", platform::test::Reply::json(R"({"errorCode":0})")},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        api.route(kPath, c.reply);
        // Leaving through the photo row itself depends on the kept record, since the diary opens
        // only for a known id. The return then sends the request that meets the failing reply.
        ASSERT_TRUE(tapRowAndWait(IndexPath{0, 0}));  // away to the diary and back
        ASSERT_TRUE(backAndWait());
        EXPECT_EQ(infoValue(1), "互联网");
        EXPECT_EQ(signature(), "你好");
        EXPECT_DOUBLE_EQ(photoRowHeight(), height);
        EXPECT_TRUE(ui.toasts().empty());
    }
    // A transport failure too.
    platform::test::ClosedPort closed;
    // Comes last because from here on requests go to a port where nothing listens, and the routes
    // of `api` no longer answer them.
    platform::Settings::set("APIBaseURL", closed.baseUrl());
    ASSERT_TRUE(tapRowAndWait(IndexPath{0, 0}));
    ASSERT_TRUE(backAndWait());
    EXPECT_EQ(infoValue(1), "互联网");
}

TEST_F(UserDetails, thePhotoRowOpensThePersonsDiaryOnlyOnceARecordWithAnIdIsIn) {
    api.route(kPath, refused("网络繁忙"));
    open("42");
    // The tap itself succeeds even though nothing opens, so the check of the top screen is what
    // decides.
    ASSERT_TRUE(tapRowAndWait(IndexPath{0, 0}));
    EXPECT_EQ(ui.top<UserDetailsViewController>(), details.get());  // nothing to open yet

    // A record without an id names nobody: the row does not open the user's own diary.
    for (const char* record : {R"({"nickname":"无号"})", R"({"_id":null,"nickname":"无号"})", R"({"_id":""})"}) {
        SCOPED_TRACE(record);
        api.route(kPath, ok(personReply(record)));
        // Loads directly because the photo row cannot yet lead away from the screen, so there is
        // no return to trigger a new request.
        details->loadData();
        ASSERT_TRUE(answered());
        ASSERT_TRUE(tapRowAndWait(IndexPath{0, 0}));
        EXPECT_EQ(ui.top<UserDetailsViewController>(), details.get());
    }

    // The id differs from the 42 that was asked with, so the diary's userID() tells which of the
    // two was passed on.
    api.route(kPath, ok(personReply(R"({"_id":4242})")));
    details->loadData();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(tapRowAndWait(IndexPath{0, 0}));
    auto* diary = ui.top<MoodDiaryViewController1>();
    ASSERT_NE(diary, nullptr);
    EXPECT_EQ(diary->userID(), "4242");  // the record's id, not the one asked with

    // The other rows open nothing.
    ASSERT_TRUE(backAndWait());
    ASSERT_TRUE(ui.tapRow(details->tableView(), IndexPath{1, 1}));
    ASSERT_TRUE(ui.tapRow(details->tableView(), IndexPath{2, 0}));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.top<UserDetailsViewController>(), details.get());
}

// Serves a picture of the stand-in's seeds at "photos/NAME" and gives its address.
std::string servePhoto(platform::test::LoopbackServer& api, const std::string& name) {
    // The route is relative while the returned address is absolute, built on a base URL that
    // already ends in a slash. The bytes are real pictures, so the image loading and decoding run
    // as well.
    api.route("photos/" + name, platform::test::Reply::text(seedPhoto(name), "image/jpeg"));
    return api.baseUrl() + "photos/" + name;
}

TEST_F(UserDetails, theHeadImageOpensFullScreenFromItsPlaceUnlessItIsTheDefault) {
    const std::string face = servePhoto(api, "user3.jpg");
    struct Case {
        const char* name;
        std::string url;
        bool opens;
    };
    const Case cases[] = {
        {"the default head image", api.baseUrl() + "image/vedirezezerErozavuvo.vav", false},
        {"a head image of the person's", face, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route(kPath, ok(personReply(Json{{"_id", 42}, {"headPhotoUrl", c.url}}.dump())));
        open();
        auto& headImage = *details->headView().imageView;
        ASSERT_TRUE(ui.tap(headImage));
        // Moves the clock by the length of the animation, so the enlarged picture has reached its
        // final state when it is checked.
        ui.advance(UserHeaderImageView::kAnimation);
        auto viewer = UserHeaderImageView::shared();
        // The viewer is a shared object that outlives a single case. Being in this test's window
        // is the sign that it is open, which must hold only for the person's own picture.
        EXPECT_EQ(viewer->headImgView().window() == &window(), c.opens);
        if (c.opens) {
            // From the head image's place in the window, under the 64-point bar.
            const platform::Rect place = headImage.convertRectTo(headImage.bounds(), nullptr);
            EXPECT_EQ(viewer->lastRect(), place);
            EXPECT_NEAR(place.origin.x, 10, 1e-9);
            // The picture sits 10 points below the 64-point bar, hence 74.
            EXPECT_NEAR(place.origin.y, 74, 1e-9);
            // Closing is needed before the next step too: the viewer covers the window, and the
            // back button has to be reachable.
            ASSERT_TRUE(ui.tap(viewer->menuView()));  // the dimmed area closes it
            ui.advance(UserHeaderImageView::kAnimation);
            EXPECT_EQ(viewer->headImgView().window(), nullptr);
        }
        ASSERT_TRUE(backAndWait());
    }
}

TEST_F(UserDetails, theHeadImageBeforeAnyRecordOpensNothing) {
    api.route(kPath, refused("网络繁忙"));
    open();
    ASSERT_TRUE(ui.tap(*details->headView().imageView));
    ui.advance(UserHeaderImageView::kAnimation);
    // No address has arrived yet, so the tap must not bring the shared viewer into this window.
    EXPECT_NE(UserHeaderImageView::shared()->headImgView().window(), &window());
}

TEST_F(UserDetails, theScreenLooksAsItsReferencePicture) {
    std::set<std::string> placeholders;
    // The observer holds a reference to the local set, so it has to be removed before the test
    // returns.
    platform::Image::setPlaceholderObserver([&](const std::string& name) { placeholders.insert(name); });
    // Needed on top of the lists from SetUp, since the record's area 20 gets its name 广州市 from the
    // city list.
    platform::writePlistFile(ReferenceLists::path(ReferenceLists::kCityFile), Json{{"20", "广州市"}});
    const Json user{{"_id", 42},           {"nickname", "林小雨"}, {"gender", 1},      {"age", 24},
                    {"area", 20},          {"mivuid", 100042},   {"friendCount", 8}, {"type", 2},
                    {"headPhotoUrl", servePhoto(api, "user2.jpg")},
                    {"height", 165},       {"vocation", 3},      {"horoscope", 5},
                    {"introduction", "周末喜欢爬山和看电影"}};
    const Json photos = Json::array({servePhoto(api, "user4.jpg"), servePhoto(api, "user5.jpg"), servePhoto(api, "user6.jpg")});
    api.route(kPath, ok(Json{{"user", user}, {"photos", photos}}.dump()));
    open();
    // The pictures arrive from the server over real sockets.
    ASSERT_TRUE(runUntil([&] {
        // The cell may not exist yet, and its thumbnails and the head image come in separately, so
        // the condition is tried again until everything is there.
        auto* cell = dynamic_cast<HomeUserImageCell*>(details->tableView().cellForRow(IndexPath{0, 0}));
        if (!cell || cell->thumbnails().size() != 3 || !details->headView().imageView->image()) return false;
        for (const auto& thumbnail : cell->thumbnails()) {
            // A placeholder is an image with a name, while one decoded from downloaded bytes has
            // an empty name. Checking for an image alone would end the wait too soon.
            if (!thumbnail->image() || !thumbnail->image()->name().empty()) return false;  // still the placeholder
        }
        // The head image is told apart by its width instead: it counts as arrived once it is wider
        // than 200.
        return details->headView().imageView->image()->size().width > 200;
    }));
    ASSERT_TRUE(ui.settle());
    window().layoutIfNeeded();
    // Drawing comes before the observer is removed, so placeholder names asked for during
    // rendering are still collected and fail the check below.
    EXPECT_TRUE(platform::renderToImage(window()));
    platform::Image::setPlaceholderObserver(nullptr);
    EXPECT_EQ(placeholders, std::set<std::string>{});
    EXPECT_TRUE(ui.matchesReference("user-details"));
}

}  // namespace
