// The friends' moments feed: its rows laid out without a window, paging and failed pages,
// likes with their failure texts, a reused row, opening a photo, and a picture of the feed.

#include <cairo.h>
#include <fmt/format.h>

#include "diary/ChatFriendActionCell1.h"
#include "diary/ChatFriendActionController1.h"
#include "diary/MomentsCellLayout.h"
#include "diary/MoodDiaryImageViewController.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "home/CityList.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/web/WebImage.h"
#include "MomentsFixture.h"

namespace muyou::test {
namespace {

using platform::Json;
using platform::Rect;
using platform::test::RecordedRequest;
using platform::test::Reply;

// The layout test's expected numbers rest on this width: photos 85 wide start at x 70, 175 and
// 280, so the third ends at 365, inside 375.
constexpr double kFeedW = 375;

// A friend's post as the feed's request answers it.
Json friendPost(int id, Json fields = Json::object()) {
    // The two ids differ on purpose: post 2 has _id 502 and photoid 2, so a test can tell which
    // one a request or a screen took. In the same way readCount 3 and praiseCount 12 differ, and
    // the tests expect the like label to start from readCount.
    Json post = {{"_id", 500 + id},   {"photoid", id},         {"dyname", fmt::format("第{}条动态", id)},
                 {"nickname", "阿柚"}, {"age", 24},             {"gender", 1},
                 {"area", 1},         {"readCount", 3},         {"praiseCount", 12},
                 {"isPraise", 0},     {"createTime", 1.4e12},   {"images", ""}};
    // Overrides replace or add keys but cannot take one away; a test that needs a key missing
    // erases it from the returned post.
    for (auto& [key, value] : fields.items()) post[key] = value;
    return post;
}

// Wraps posts in a successful reply. An empty vector becomes an empty "data" array, which is a
// valid page without rows, not a failure.
std::string pageOf(const std::vector<Json>& posts) {
    return Json{{"errorCode", 0}, {"errormsg", ""}, {"data", posts}}.dump();
}

// Checks the layout as plain arithmetic, with no cell or window. Heights are written relative to
// the measured text height, so they hold whatever the font makes of one line.
TEST(MomentsRowLayout, photosRowsAndHeightAtWidth375) {
    const double S = 85;
    const double H = momentsTextHeight("一行字", kFeedW);
    struct Case {
        const char* images;
        std::size_t photos;
        double height;
    };
    // The expected height is rows of three photos times 95, plus the text height, plus 125. Four
    // photos take two rows: 190 + H + 125. A trailing comma adds no photo, so "a,b," and "a,b"
    // give the same result, and twelve names are cut to nine, which is three rows.
    const Case cases[] = {
        {"", 0, H + 125},
        {"a,b,", 2, (S + 10) + H + 125},
        {"a,b", 2, (S + 10) + H + 125},
        {"a,b,c,d,", 4, 2 * (S + 10) + H + 125},
        {"1,2,3,4,5,6,7,8,9,10,11,12", 9, 3 * (S + 10) + H + 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.images);
        const auto layout = layoutMomentsCell("一行字", c.images, "12", "3", kFeedW);
        EXPECT_DOUBLE_EQ(layout.S, S);
        EXPECT_EQ(layout.photos.size(), c.photos);
        EXPECT_DOUBLE_EQ(layout.height, c.height);
        // The height function and the full layout must agree on the same input; if one changes
        // without the other, a row's height no longer fits its contents.
        EXPECT_DOUBLE_EQ(momentsRowHeight("一行字", c.images, kFeedW), c.height);
    }
    const auto four = layoutMomentsCell("一行字", "a,b,c,d", "12", "3", kFeedW);
    // The third photo is still on the first row: x is 70 + 2 * 105 = 280, with a gap of 20 between
    // photos across and 10 between rows.
    EXPECT_EQ(four.photos[2], Rect(70 + 2 * (S + 20), 80 + H + 10, S, S));
    EXPECT_EQ(four.photos[3], Rect(70, 80 + H + 10 + S + 10, S, S)) << "the fourth starts the second row at the left";
    EXPECT_DOUBLE_EQ(four.B, four.photos[3].y() + S + 10);
    // The counts are placed from the right edge leftwards: the views label ends at 355, the like
    // label ends 20 before the views icon, and the like button ends 6 before the like label. A
    // wider number therefore pushes whatever stands to its left.
    EXPECT_DOUBLE_EQ(four.counts.viewsLabel.maxX(), kFeedW - 20);
    EXPECT_DOUBLE_EQ(four.counts.like.likeLabel.maxX(), four.counts.viewsIcon.x() - 20);
    EXPECT_DOUBLE_EQ(four.counts.like.likeButton.maxX(), four.counts.like.likeLabel.x() - 6);
}

class MomentsFeed : public MomentsFixture {
protected:
    // Signs in, pushes the feed and waits for its first page, so a test must set its routes before
    // calling this. The reference belongs to the screen on the stack and is good only while that
    // screen lives.
    ChatFriendActionController1& openFeed() {
        signIn();
        // Area 1 is the area friendPost gives by default, so those posts resolve to 杭州. The file
        // is written before the feed is pushed, so the name is there when rows are first filled.
        writeCityFile(Json::array({Json{{"_id", 1}, {"areaName", "杭州"}}}));
        auto& shown = push(std::make_shared<ChatFriendActionController1>());
        finishRequests();
        return shown;
    }

    // Scrolls first because a table has cells only for rows near the visible part. It throws
    // instead of asserting, since gtest's ASSERT macros cannot be used in a function that returns
    // a value; a cell of another type throws from the reference cast.
    ChatFriendActionCell1& row(ChatFriendActionController1& feed, int index) {
        auto* cell = ui.scrollToRow(*feed.mainTableView, {0, index});
        if (!cell) throw platform::test::DriverFailure("no row");
        return dynamic_cast<ChatFriendActionCell1&>(*cell);
    }

    // Answers each page with `count` posts numbered from its "from" + 1.
    void servePages(int count = 10) {
        // The count is captured by value because the handler runs after servePages has returned.
        // The handler ignores the asked page size: with count 3, offset 10 answers posts 11, 12
        // and 13.
        api.routeHandler("friendlist/findfriendList", [count](const RecordedRequest& request) {
            const int from = std::stoi(request.field("from").value_or("0"));
            std::vector<Json> posts;
            for (int i = 1; i <= count; ++i) posts.push_back(friendPost(from + i));
            return Reply::json(pageOf(posts));
        });
    }

    std::vector<std::string> askedOffsets() const {
        std::vector<std::string> offsets;
        for (const auto& request : api.requestsTo("friendlist/findfriendList")) {
            // A request without an offset is kept as "?", so it shows up in a comparison instead
            // of silently shortening the list.
            offsets.push_back(request.field("from").value_or("?"));
        }
        return offsets;
    }

    // Reads the controller's records, not the labels on screen, so rows scrolled out of view are
    // included.
    static std::vector<std::string> texts(const ChatFriendActionController1& feed) {
        std::vector<std::string> shown;
        for (const auto& record : feed.dataSource) shown.push_back(record->dyname);
        return shown;
    }
};

TEST_F(MomentsFeed, pagesAppendOnTheFooterAndReplaceOnTheHeader) {
    // Three posts are fewer than the page size of 10. The offsets 0, 10, 20 asked below show that
    // paging moves by the page size and not by the number of rows received.
    servePages(3);
    auto& feed = openFeed();
    const auto first = api.last("friendlist/findfriendList");
    EXPECT_EQ(first.field("token"), "tok-9");
    EXPECT_EQ(first.field("from"), "0");
    EXPECT_EQ(first.field("pageSize"), "10");
    EXPECT_TRUE(ui.shows("租友动态"));
    EXPECT_TRUE(ui.shows("添加"));

    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainTableView));
    finishRequests();
    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainTableView));
    finishRequests();
    EXPECT_EQ(askedOffsets(), (std::vector<std::string>{"0", "10", "20"})) << "a short page does not end the list";
    EXPECT_EQ(texts(feed), (std::vector<std::string>{"第1条动态", "第2条动态", "第3条动态", "第11条动态", "第12条动态",
                                                     "第13条动态", "第21条动态", "第22条动态", "第23条动态"}));

    // Nine rows are loaded by now. The header pull must start again at offset 0 and replace them
    // with the first three, not append.
    ASSERT_TRUE(ui.pullToRefresh(*feed.mainTableView));
    finishRequests();
    EXPECT_EQ(askedOffsets().back(), "0");
    EXPECT_EQ(texts(feed), (std::vector<std::string>{"第1条动态", "第2条动态", "第3条动态"}));
    EXPECT_FALSE(feed.refreshHeader->isRefreshing());

    // A successful but empty first page clears the list, unlike a failed one, which must leave the
    // rows alone.
    api.route("friendlist/findfriendList", Reply::json(pageOf({})));
    ASSERT_TRUE(ui.pullToRefresh(*feed.mainTableView));
    finishRequests();
    EXPECT_TRUE(feed.dataSource.empty());
    EXPECT_EQ(feed.mainTableView->numberOfRows(0), 0);
}

// The cases run one after another on the same feed, each failing a page and then loading one
// properly. The rows grow 2, 4, 6, 8 over the test, which is why the expectations are relative to
// the state before each failure.
TEST_F(MomentsFeed, aFailedPageKeepsTheRowsEndsThePullAndIsAskedAgain) {
    struct Case {
        const char* name;
        Reply failure;
        const char* toast;  // none: the manager's own notice
        bool header;
    };
    const Case cases[] = {
        {"refused next page", Reply::json(R"({"errorCode":1,"errormsg":"服务器忙"})"), "服务器忙", false},
        {"unanswered next page", Reply::text("down", "text/plain", 500), nullptr, false},
        {"unanswered first page", Reply::text("down", "text/plain", 500), nullptr, true},
    };
    servePages(2);
    auto& feed = openFeed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = texts(feed);
        // Taken before the failing pull, to prove that the failure does not move the offset. This
        // matters most for the header case, where the failed request asks for 0 although later
        // pages are already loaded.
        const auto offsetBefore = feed.paging.from;
        api.route("friendlist/findfriendList", c.failure);
        ASSERT_TRUE(c.header ? ui.pullToRefresh(*feed.mainTableView) : ui.pullToLoadMore(*feed.mainTableView));
        // 0.9 falls within the toast's one second; the 0.5 further down brings the total to 1.4,
        // by which time it must be gone.
        finishRequests(0.9);
        if (c.toast) {
            EXPECT_TRUE(ui.shows(c.toast));
        }
        EXPECT_EQ(texts(feed), before);
        EXPECT_FALSE(feed.refreshHeader->isRefreshing());
        EXPECT_FALSE(feed.refreshFooter->isRefreshing());
        finishRequests(0.5);
        if (c.toast) {
            EXPECT_FALSE(ui.shows(c.toast)) << "the toast stays 1.0 second";
        }

        servePages(2);
        ASSERT_TRUE(ui.pullToLoadMore(*feed.mainTableView));
        finishRequests(1.5);
        // The retry asks for the page that failed and skips none. In the first case the offset is
        // 0, the next page fails at 10, and 10 is asked again. After the failed refresh in the
        // last case the offset is still 20, so 30 comes next.
        EXPECT_EQ(askedOffsets().back(), std::to_string(offsetBefore + 10));
        EXPECT_EQ(texts(feed).size(), before.size() + 2);
    }
}

TEST_F(MomentsFeed, aLikeSendsThePhotoIdAndMovesTheCountAndTheButtonLeft) {
    // Starting from 9 makes the like turn one digit into two, so the label really has to widen and
    // the shift of the button can be measured.
    api.route("friendlist/findfriendList", Reply::json(pageOf({friendPost(1, {{"readCount", 9}})})));
    api.route("photo/readCount", Reply::json(R"({"errorCode":0,"errormsg":"成功"})"));
    api.route("photo/readCountdel", Reply::json(R"({"errorCode":0,"errormsg":"成功"})"));
    auto& feed = openFeed();
    auto& cell = row(feed, 0);
    const Rect labelBefore = cell.supportLabel->frame();
    const Rect buttonBefore = cell.supportBtn->frame();

    ASSERT_TRUE(ui.tap(*cell.supportBtn));
    finishRequests();
    // The like sends photoid 1, not the post's _id, which is 501.
    EXPECT_EQ(api.last("photo/readCount").field("id"), "1");
    EXPECT_EQ(cell.supportLabel->text(), "10");
    EXPECT_EQ(cell.supportBtn->currentImage()->name(), "zan-dianji");
    EXPECT_LT(cell.supportLabel->frame().x(), labelBefore.x()) << "the wider count grows to the left";
    EXPECT_DOUBLE_EQ(cell.supportLabel->frame().maxX(), labelBefore.maxX());
    EXPECT_LT(cell.supportBtn->frame().x(), buttonBefore.x());
    // The record changes along with the cell. If only the labels changed, the old count would
    // return as soon as the row was filled again from its record.
    EXPECT_EQ(feed.dataSource[0]->isPraise, 1);
    EXPECT_EQ(feed.dataSource[0]->readCount, 10);

    // A second tap on a liked post goes to the other path and takes everything back: count 9, the
    // plain icon, and the label in its first place.
    ASSERT_TRUE(ui.tap(*cell.supportBtn));
    finishRequests();
    EXPECT_EQ(api.last("photo/readCountdel").field("id"), "1");
    EXPECT_EQ(cell.supportLabel->text(), "9");
    EXPECT_EQ(cell.supportBtn->currentImage()->name(), "zan-weidianji");
    EXPECT_EQ(cell.supportLabel->frame(), labelBefore);
}

TEST_F(MomentsFeed, aSecondTapWhileTheLikeRunsSendsNothing) {
    api.route("friendlist/findfriendList", Reply::json(pageOf({friendPost(1)})));
    HeldReply held;
    auto answer = held.future();
    // The handler blocks until the test releases it, so the like stays unanswered while the second
    // tap is made.
    api.routeHandler("photo/readCount", [answer](const RecordedRequest&) {
        answer.wait();
        return Reply::json(R"({"errorCode":0,"errormsg":"成功"})");
    });
    auto& feed = openFeed();
    auto& cell = row(feed, 0);
    ASSERT_TRUE(ui.tap(*cell.supportBtn));
    // Waits until the first like has reached the server, so the second tap certainly falls while
    // it is running.
    ASSERT_TRUE(waitFor([&] { return api.inFlight() == 1; }));
    ASSERT_TRUE(ui.tap(*cell.supportBtn));
    // The release has to come before finishRequests, because the like cannot end while its handler
    // is still waiting.
    held.release();
    finishRequests();
    // The count goes from 3 to 4 once. The second tap must neither send another like nor be taken
    // as an unlike.
    EXPECT_EQ(api.requestsTo("photo/readCount").size(), 1u);
    EXPECT_TRUE(api.requestsTo("photo/readCountdel").empty());
    EXPECT_EQ(cell.supportLabel->text(), "4");
    EXPECT_EQ(feed.dataSource[0]->readCount, 4);
}

TEST_F(MomentsFeed, aPostWithoutIsPraiseIsLikedByATap) {
    Json post = friendPost(4, {{"readCount", 7}});
    // friendPost sets isPraise to 0 by default, so the key must be erased to test a reply that
    // lacks it. A missing value has to count as not liked, and the tap then goes to the like path:
    // 7 becomes 8.
    post.erase("isPraise");
    api.route("friendlist/findfriendList", Reply::json(pageOf({post})));
    api.route("photo/readCount", Reply::json(R"({"errorCode":0,"errormsg":"成功"})"));
    auto& feed = openFeed();
    auto& cell = row(feed, 0);
    EXPECT_EQ(cell.supportBtn->currentImage()->name(), "zan-weidianji");
    ASSERT_TRUE(ui.tap(*cell.supportBtn));
    finishRequests();
    EXPECT_EQ(api.requestsTo("photo/readCount").size(), 1u);
    EXPECT_TRUE(api.requestsTo("photo/readCountdel").empty());
    EXPECT_EQ(cell.supportLabel->text(), "8");
}

TEST_F(MomentsFeed, aRefusedLikeShowsItsTextForHalfASecondAndChangesNothing) {
    struct Case {
        const char* name;
        int isPraise;
        const char* path;
        const char* errormsg;
        const char* toast;
    };
    // The "token错误" message leads to the request to sign in again. For the other refusals the
    // toast is a fixed text for liking or unliking, not the server's "失败". The starting isPraise
    // decides which path the tap takes.
    const Case cases[] = {
        {"expired session", 0, "photo/readCount", "token错误", "请重新登录"},
        {"refused like", 0, "photo/readCount", "失败", "点赞失败"},
        {"refused unlike", 1, "photo/readCountdel", "失败", "取消点赞失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("friendlist/findfriendList", Reply::json(pageOf({friendPost(1, {{"isPraise", c.isPraise}})})));
        api.route(c.path, Reply::json(Json{{"errorCode", 1}, {"errormsg", c.errormsg}}.dump()));
        auto& feed = openFeed();
        auto& cell = row(feed, 0);
        ASSERT_TRUE(ui.tap(*cell.supportBtn));
        // 0.3 is inside the toast's half second, and the 0.6 advanced below makes 0.9, past its
        // end.
        finishRequests(0.3);
        EXPECT_TRUE(ui.shows(c.toast));
        EXPECT_EQ(api.last(c.path).field("id"), "1");
        EXPECT_EQ(cell.supportLabel->text(), "3");
        EXPECT_EQ(feed.dataSource[0]->isPraise, c.isPraise);
        EXPECT_EQ(feed.dataSource[0]->readCount, 3);
        ui.advance(0.6);
        EXPECT_FALSE(ui.shows(c.toast));
        // Takes this pass's feed off the stack before the next pass signs in and pushes its own.
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(MomentsFeed, aReusedRowShowsOnlyItsOwnRecord) {
    openFeed();  // the city list in place
    // One cell is made by hand and filled with each record in turn, so anything setModel fails to
    // reset stays visible in the next step.
    auto cell = std::make_shared<ChatFriendActionCell1>(platform::TableViewCellStyle::Default,
                                                        ChatFriendActionCell1::reuseIdentifier);
    Json bare = {{"photoid", 9}, {"dyname", "没有资料"}};
    struct Shown {
        const char* name;
        Json record;
        std::string nickname, age;
        bool city;
        const char* sexIcon;
        bool time;
        const char* likes;
    };
    Json noCity = friendPost(2, {{"nickname", "小明"}, {"age", 30}, {"gender", 2}});
    noCity.erase("area");
    // The order matters: a full record comes before one without a city, and a man's icon before a
    // record with no gender, so each gap would expose a leftover. The last entry checks that the
    // hidden city parts come back. In these records gender 1 gives the woman's icon and 2 the
    // man's.
    const Shown shown[] = {
        {"a woman in a city", friendPost(1, {{"nickname", "小红"}, {"age", 22}}), "小红", "22", true, "icon_women", true, "3"},
        {"a man without a city", noCity, "小明", "30", false, "icon_men", true, "3"},
        {"a record without a profile", bare, "", "", false, nullptr, false, "0"},
        {"a city again", friendPost(3, {{"nickname", "阿青"}, {"age", 27}}), "阿青", "27", true, "icon_women", true, "3"},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        cell->setModel(ChatFriendActionUserModel::fromReply(s.record));
        EXPECT_EQ(cell->nameLabel->text(), s.nickname);
        EXPECT_EQ(cell->ageLabel->text(), s.age);
        EXPECT_EQ(!cell->address->isHidden(), s.city);
        EXPECT_EQ(!cell->adressLabel->isHidden(), s.city);
        // The text must be emptied as well as hidden, so the last city's name does not linger in
        // the label.
        EXPECT_EQ(cell->adressLabel->text(), s.city ? "杭州" : "");
        if (s.sexIcon) {
            ASSERT_TRUE(cell->sexImg->image());
            EXPECT_EQ(cell->sexImg->image()->name(), s.sexIcon);
        } else {
            EXPECT_FALSE(cell->sexImg->image());
        }
        EXPECT_EQ(!cell->timeLabel->text().empty(), s.time);
        EXPECT_EQ(cell->supportLabel->text(), s.likes);
    }
}

TEST_F(MomentsFeed, theThirdPhotoOfTheSecondRowOpensTheBrowserThere) {
    const std::string a = servePicture("a.png", {60, 60}), b = servePicture("b.png", {60, 60}),
                      c = servePicture("c.png", {60, 60});
    // The trailing comma leaves an empty fourth entry in the browser's imageArray, yet allIndex
    // must stay 3 and the caption must read "3/3".
    const std::string images = a + "," + b + "," + c + ",";
    api.route("friendlist/findfriendList",
              Reply::json(pageOf({friendPost(1), friendPost(2, {{"images", images}, {"dyname", "三张照片"}})})));
    auto& feed = openFeed();
    auto& cell = row(feed, 1);
    ASSERT_TRUE(ui.tap(*cell.btnArray()[2]));
    ASSERT_TRUE(ui.settle());
    auto* browser = ui.top<MoodDiaryImageViewController>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->index, 2);
    EXPECT_EQ(browser->allIndex, 3);
    EXPECT_EQ(browser->desString, "三张照片");
    // The browser gets the post's _id, 500 + 2, whereas a like on the same post sends its photoid,
    // 2.
    EXPECT_EQ(browser->photoId, "502");
    EXPECT_EQ(browser->imageArray, (std::vector<std::string>{a, b, c, ""}));
    EXPECT_TRUE(ui.shows("3/3"));
}

TEST_F(MomentsFeed, aPostPublishedFromAddReloadsTheFirstPage) {
    servePages(2);
    api.route("photo/photosave", Reply::json(R"({"errorCode":0,"errormsg":"成功","data":null})"));
    auto& feed = openFeed();
    // Loads a second page first, so the reload after publishing has something to undo: the offset
    // must go from 10 back to 0, and four rows must become two.
    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainTableView));
    finishRequests();
    ASSERT_EQ(texts(feed).size(), 4u);

    ASSERT_TRUE(ui.tap("添加"));
    ASSERT_TRUE(ui.settle());
    auto* compose = ui.top<MoodDiaryPubilshViewController>();
    ASSERT_NE(compose, nullptr) << "no profile check before the compose screen";
    ASSERT_TRUE(ui.typeInto(compose->publishView().textView(), "今天很开心"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests(1.5);
    ASSERT_TRUE(ui.settle());
    // Comparing addresses shows that publishing returns to the same feed object, not to a newly
    // pushed one.
    EXPECT_EQ(ui.top<ChatFriendActionController1>(), &feed);
    EXPECT_EQ(askedOffsets(), (std::vector<std::string>{"0", "10", "0"}));
    EXPECT_EQ(texts(feed), (std::vector<std::string>{"第1条动态", "第2条动态"}));
}

}  // namespace
}  // namespace muyou::test

namespace muyou::test {
namespace {

TEST_F(MomentsFeed, theFeedAsAPersonSeesIt) {
    // Draws a disc of colour b on a ground of colour a, serves it as a PNG under "pics/" and
    // returns its address. Drawing the pictures here keeps the reference image independent of
    // outside files.
    const auto photo = [this](const std::string& name, platform::Color a, platform::Color b) {
        platform::ImageContext context({120, 90}, true, 1);
        cairo_t* cr = context.context();
        cairo_set_source_rgb(cr, a.r, a.g, a.b);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, b.r, b.g, b.b);
        cairo_arc(cr, 60, 45, 30, 0, 6.2832);
        cairo_fill(cr);
        const auto png = context.image()->pngData();
        api.route("pics/" + name, Reply::text(std::string(png.begin(), png.end()), "image/png"));
        return api.baseUrl() + "pics/" + name;
    };
    const auto sea = platform::Color::rgb(70, 150, 220), sun = platform::Color::rgb(250, 200, 60),
               leaf = platform::Color::rgb(90, 170, 90);
    // The clock must be fixed before the post times are worked out from it. Otherwise the relative
    // times, and with them the picture, would change from run to run.
    loop().clock().setManualWallTime(platform::test::shanghai(2024, 6, 8, 15, 30));
    const double fiveMinutesAgo = double(loop().clock().nowMillis() - 5 * 60 * 1000);
    // Four pictures fill one row of three and start a second, so the reference image covers the
    // wrap as well.
    const std::string images = photo("1.png", sea, sun) + "," + photo("2.png", leaf, sun) + "," +
                               photo("3.png", sun, sea) + "," + photo("4.png", sea, leaf) + ",";
    api.route("friendlist/findfriendList",
              Reply::json(pageOf({friendPost(1, {{"nickname", "小红"},
                                                 {"headPhotoUrl", photo("head1.png", sun, leaf)},
                                                 {"dyname", "周末去海边，天气很好"},
                                                 {"images", images},
                                                 {"createTime", fiveMinutesAgo},
                                                 {"readCount", 9}}),
                                  friendPost(2, {{"nickname", "阿青"},
                                                 {"gender", 2},
                                                 {"age", 31},
                                                 {"headPhotoUrl", photo("head2.png", leaf, sea)},
                                                 {"dyname", "新的一周"},
                                                 {"isPraise", 1},
                                                 {"createTime", fiveMinutesAgo - 2 * 3600 * 1000.0}})})));
    auto& feed = openFeed();
    // Pictures arrive after the rows do. The wait goes on until no photo button or head image in a
    // visible cell is loading; comparing earlier could catch a half-filled feed.
    ASSERT_TRUE(waitFor([&] {
        for (auto* cell : feed.mainTableView->visibleCells()) {
            if (platform::isLoadingImage(*cell)) return false;
            for (const auto& button : static_cast<ChatFriendActionCell1*>(cell)->btnArray()) {
                if (platform::isLoadingImage(*button)) return false;
            }
            if (platform::isLoadingImage(*static_cast<ChatFriendActionCell1*>(cell)->headImg)) return false;
        }
        return true;
    }));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.shows("5分钟前"));
    EXPECT_TRUE(ui.matchesReference("moments-feed"));
}

}  // namespace
}  // namespace muyou::test
