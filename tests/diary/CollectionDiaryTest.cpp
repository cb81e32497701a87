// The collection form of the mood diary as a user works it: one section a post, the photos as
// items loading their thumbnails, headers by the post's text and owner, deleting a section,
// likes and their refusals, failed pages, and opening a photo.

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <fmt/format.h>

#include <gtest/gtest.h>

#include "DiaryFixture.h"
#include "app/testing/AppFixture.h"
#include "app/testing/SeedPhotos.h"
#include "diary/HomeMoodDiaryCell.h"
#include "diary/HomeMoodDiaryFooterView.h"
#include "diary/HomeMoodDiaryHeaderView.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "diary/MoodDiaryViewController.h"
#include "platform/core/DateSettings.h"
#include "platform/core/ResourceFolder.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/overlays/JRToast.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::collectionElementKindSectionFooter;
using platform::collectionElementKindSectionHeader;
using platform::test::Reply;

// Adds to the diary fixture a way to open the collection form and to reach a section's header and
// footer. A post is one section, so a section number in these tests is also the post's index in
// dataArray.
class CollectionDiary : public DiaryFixture {
protected:
    // Routes have to stand before this call: pushing the controller asks for the first page, and
    // finishRequests waits for the answer. An empty userId opens the own diary, whose list request
    // carries no personalid; "6" opens the diary of that user.
    std::shared_ptr<MoodDiaryViewController> openCollectionDiary(const std::string& userId = "") {
        auto diary = std::make_shared<MoodDiaryViewController>();
        diary->setUserID(userId);
        stack->pushViewController(diary, true);
        finishRequests();
        return diary;
    }
    // Takes the live view from the collection view. A missing one throws with the section number
    // instead of handing back null, and the cast to a reference throws for a view of another
    // class, so a test can use the result unchecked. Fetch it again after sections change, since
    // the index may then belong to another post.
    static HomeMoodDiaryFooterView& footer(MoodDiaryViewController& diary, int section) {
        auto* view = diary.mainCollectionView->supplementaryView(collectionElementKindSectionFooter, {section, 0});
        if (!view) throw platform::test::DriverFailure("no footer of section " + std::to_string(section));
        return dynamic_cast<HomeMoodDiaryFooterView&>(*view);
    }
    static HomeMoodDiaryHeaderView& header(MoodDiaryViewController& diary, int section) {
        auto* view = diary.mainCollectionView->supplementaryView(collectionElementKindSectionHeader, {section, 0});
        if (!view) throw platform::test::DriverFailure("no header of section " + std::to_string(section));
        return dynamic_cast<HomeMoodDiaryHeaderView&>(*view);
    }
    // Asks the layout instead of the view, so a section without a header gives nullopt where
    // header() would throw. A test can then compare "no header" and a height in one check.
    static std::optional<double> headerHeightShown(MoodDiaryViewController& diary, int section) {
        const auto attributes = diary.mainCollectionView->collectionViewLayout()->layoutAttributesForSupplementaryView(
            collectionElementKindSectionHeader, {section, 0});
        if (!attributes) return std::nullopt;
        return attributes->frame.height();
    }
    // Lets the toasts on screen run out.
    void letToastsGo() {
        // The time a toast stands, its fade in and its fade out, with a tenth of a second to
        // spare. The assertion below ends this helper alone; a calling test runs on after it
        // fails.
        ui.advance(0.5 + 2 * JRToast::fadeDuration + 0.1);
        ASSERT_TRUE(ui.toasts().empty());
    }
};

TEST_F(CollectionDiary, twelvePhotoUrlsGiveNineItemsEachLoadingItsThumbnail) {
    std::string images;
    for (int i = 1; i <= 12; ++i) {
        // The picture is served under the thumbnail's name, p1.png@!p640x, while the post lists it
        // as p1.png, so a hit on the served path proves that the cell added the suffix itself. The
        // red part ends at 20 * 12 = 240, within a colour's range.
        const auto url = servePicture(fmt::format("p{}.png@!p640x", i), platform::Color::rgb(20 * i, 120, 200));
        images += url.substr(0, url.size() - std::string("@!p640x").size()) + ",";
    }
    api.route("photo/findPhotoList", ok("[" + post(1, "十二张", images) + "]"));
    auto diary = openCollectionDiary();
    const auto first = api.last("photo/findPhotoList");
    EXPECT_EQ(first.field("token"), "token-1");
    EXPECT_EQ(first.field("from"), "0");
    EXPECT_EQ(first.field("pageSize"), "10");
    // The own diary is asked for by the token alone; a personalid marks another user's list.
    EXPECT_FALSE(first.hasField("personalid"));
    EXPECT_TRUE(ui.shows("心情日记"));
    EXPECT_TRUE(ui.shows("添加"));

    // Twelve URLs, each followed by a comma, are cut to nine items: p10 to p12 get no item.
    ASSERT_EQ(diary->mainCollectionView->numberOfItems(0), 9);
    for (int item = 0; item < 9; ++item) {
        SCOPED_TRACE(item);
        // Scrolling brings the item on screen first, so that a cell exists for it; the cast gives
        // null for a cell of another class.
        auto* cell = dynamic_cast<HomeMoodDiaryCell*>(ui.scrollToItem(*diary->mainCollectionView, IndexPath::item(item, 0)));
        ASSERT_NE(cell, nullptr);
        // The cell keeps the URL as the post lists it, without the thumbnail suffix. Items count
        // from 0 and pictures from 1, so item 0 holds p1.png.
        EXPECT_EQ(cell->image(), api.baseUrl() + "pics/p" + std::to_string(item + 1) + ".png");
    }
    finishRequests();
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        // One request for each of p1 to p9 also shows that scrolling does not load a thumbnail
        // twice; p10 to p12 must not be asked for at all.
        EXPECT_EQ(api.requestsTo("pics/p" + std::to_string(i) + ".png@!p640x").size(), i <= 9 ? 1u : 0u);
    }
}

TEST_F(CollectionDiary, aHeaderByTheTextAndTheOwner) {
    struct Case {
        const char* name;
        std::string userId;
        std::string dyname;
        std::optional<double> height;  // none: no header
    };
    // The header is measured by the view's own method, so the expected height follows its font and
    // width. The 20 is added whether or not there is text: another user's post without text still
    // gets a header 20 high.
    const double textHeight = HomeMoodDiaryHeaderView::heightForString("一段话");
    const Case cases[] = {
        {"own post without text", "", "", std::nullopt},
        {"own post with text", "", "一段话", textHeight + 20},
        {"another user's post without text", "6", "", 20},
        {"another user's post with text", "6", "一段话", textHeight + 20},
    };
    // Each round opens a new diary over the same screen and goes back at its end, so the next
    // round starts from the same stack.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("photo/findPhotoList", ok("[" + post(3, c.dyname) + "]"));
        auto diary = openCollectionDiary(c.userId);
        // Both sides are optional: an unexpected header fails this check as well as a wrong
        // height.
        EXPECT_EQ(headerHeightShown(*diary, 0), c.height);
        // header() throws where the section has none, so the label is read just in the cases that
        // expect one.
        if (c.height) {
            EXPECT_EQ(header(*diary, 0).desLabel->text(), c.dyname);
        }
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(CollectionDiary, anotherUsersDiaryIsReadOnly) {
    api.route("photo/findPhotoList", ok("[" + post(5, "别人的日记") + "]"));
    auto diary = openCollectionDiary("6");
    EXPECT_EQ(api.last("photo/findPhotoList").field("personalid"), "6");
    EXPECT_FALSE(ui.shows("添加"));
    auto& shown = footer(*diary, 0);
    // The delete button exists as an object but is in no view, so it can't be seen or tapped.
    EXPECT_EQ(shown.delButton().superview(), nullptr);
    // Without the delete button the counts move to the right end, 20 from the edge. In the own
    // diary they end 20 before the button instead.
    EXPECT_DOUBLE_EQ(shown.browseLabel().frame().maxX(), platform::Screen::main().points.width - 20);
}

TEST_F(CollectionDiary, deletingTheSecondOfThreeRemovesItsSectionAndTheOthersKeepTheirOwn) {
    // The counts differ by post, 1/10, 2/20 and 3/30, so that a footer showing another post's
    // numbers is found out.
    api.route("photo/findPhotoList",
              ok("[" + post(1, "第一篇", "", R"("readCount":1,"praiseCount":10,"isPraise":0)") + "," +
                 post(2, "第二篇", "", R"("readCount":2,"praiseCount":20,"isPraise":0)") + "," +
                 post(3, "第三篇", "", R"("readCount":3,"praiseCount":30,"isPraise":0)") + "]"));
    api.route("photo/photodel", ok("null"));
    api.route("photo/readCount", ok("null"));
    auto diary = openCollectionDiary();
    // The own diary's footer: the delete button at the right end, the counts ending 20 before it.
    const auto& own = footer(*diary, 1);
    const double W = platform::Screen::main().points.width;
    EXPECT_EQ(own.delButton().superview(), &own);
    EXPECT_DOUBLE_EQ(own.delButton().frame().maxX(), W - 10);
    EXPECT_DOUBLE_EQ(own.delButton().frame().y(), 0);
    EXPECT_DOUBLE_EQ(own.browseLabel().frame().maxX(), own.delButton().frame().x() - 20);
    // The tap just raises the question; the deletion waits for the alert's confirm button.
    ASSERT_TRUE(ui.tap(footer(*diary, 1).delButton()));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "是否确定删除");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "确定"}));
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    finishRequests();
    // Section 1 has to be turned into its post's id, which is 2; sending the index would delete
    // the first post.
    EXPECT_EQ(api.last("photo/photodel").field("id"), "2");
    EXPECT_TRUE(ui.shows("删除成功"));
    ASSERT_EQ(diary->mainCollectionView->numberOfSections(), 2);
    EXPECT_EQ(header(*diary, 0).desLabel->text(), "第一篇");
    EXPECT_EQ(header(*diary, 1).desLabel->text(), "第三篇");
    // supportLabel shows readCount and browseLabel shows praiseCount. After the deletion section 1
    // is the third post, hence 3 and 30.
    EXPECT_EQ(footer(*diary, 1).supportLabel().text(), "3");
    EXPECT_EQ(footer(*diary, 1).browseLabel().text(), "30");

    // The moved footer's buttons act for its own post.
    ASSERT_TRUE(ui.tap(footer(*diary, 1).supportBtn()));
    finishRequests();
    EXPECT_EQ(api.last("photo/readCount").field("id"), "3");
    EXPECT_EQ(footer(*diary, 1).supportLabel().text(), "4");
    // The label and the model must move together, 3 to 4, or the old count would come back when
    // the footer is filled again.
    EXPECT_EQ(diary->dataArray[1]->readCount, 4);
    letToastsGo();
}

TEST_F(CollectionDiary, aLikeMovesTheCountUnderTheWaitingIconAndTheNextTapUnlikes) {
    // The post has no isPraise field; the diary has to take that as not liked, which the first
    // icon check shows.
    api.route("photo/findPhotoList", ok("[" + post(42, "没有isPraise", "", R"("readCount":7)") + "]"));
    api.route("photo/readCountdel", ok("null"));
    auto held = std::make_unique<HeldReply>();
    // The handler blocks until the test releases the reply, which leaves the like in flight for as
    // long as the checks below need. It has to be released before finishRequests, which waits for
    // the answer.
    api.routeHandler("photo/readCount", [answer = held->future()](const platform::test::RecordedRequest&) {
        answer.wait();
        return ok("null");
    });
    auto diary = openCollectionDiary();
    auto& shown = footer(*diary, 0);
    EXPECT_EQ(imageName(shown.supportBtn()), "zan-weidianji");

    ASSERT_TRUE(ui.tap(shown.supportBtn()));
    // Waits until the like has left before looking at the waiting icon; checked at once, the
    // request might not be under way yet.
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 1; }));
    EXPECT_FALSE(diary->waitingIcon()->isHidden());
    ASSERT_TRUE(ui.tap(shown.supportBtn()));  // ignored while the like runs
    held->release();
    finishRequests();
    // One request, not two: the second tap, made while the like was held, sent nothing. The count
    // confirms it, going from 7 to 8 and no further.
    ASSERT_EQ(api.requestsTo("photo/readCount").size(), 1u);
    EXPECT_EQ(api.last("photo/readCount").field("id"), "42");
    EXPECT_TRUE(diary->waitingIcon()->isHidden());
    EXPECT_EQ(shown.supportLabel().text(), "8");
    EXPECT_EQ(imageName(shown.supportBtn()), "zan-dianji");
    EXPECT_EQ(diary->dataArray[0]->isPraise, 1);

    // isPraise is now 1, so the same button takes the other path, readCountdel, and the count goes
    // from 8 back to 7.
    ASSERT_TRUE(ui.tap(shown.supportBtn()));
    finishRequests();
    EXPECT_EQ(api.last("photo/readCountdel").field("id"), "42");
    EXPECT_EQ(shown.supportLabel().text(), "7");
    EXPECT_EQ(imageName(shown.supportBtn()), "zan-weidianji");
}

TEST_F(CollectionDiary, refusalsShowTheirTextForHalfASecondAndChangeNothing) {
    // isPraise picks the direction of the tap: 0 sends a like, 1 an unlike. The errormsg is what
    // the server says and the toast what the user must read in its place.
    struct Case {
        const char* name;
        int isPraise;
        const char* path;
        const char* errormsg;
        const char* toast;
    };
    const Case cases[] = {
        {"expired session on a like", 0, "photo/readCount", "token错误", "请重新登录"},
        {"refused like", 0, "photo/readCount", "太快了", "点赞失败"},
        {"refused unlike", 1, "photo/readCountdel", "太快了", "取消点赞失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("photo/findPhotoList",
                  ok("[" + post(7, "一篇", "", R"("readCount":5,"isPraise":)" + std::to_string(c.isPraise)) + "]"));
        api.route(c.path, refused(c.errormsg));
        auto diary = openCollectionDiary();
        ASSERT_TRUE(ui.tap(footer(*diary, 0).supportBtn()));
        finishRequests();
        EXPECT_TRUE(ui.shows(c.toast));
        // For likes the server's wording stays hidden behind a fixed text. A refused list page
        // differs: there "服务器忙" is shown as it came.
        EXPECT_FALSE(ui.shows(c.errormsg));
        EXPECT_EQ(footer(*diary, 0).supportLabel().text(), "5");
        // Neither the label nor the post may run ahead of the server; a like counted before its
        // answer would show here as 6.
        EXPECT_EQ(diary->dataArray[0]->isPraise, c.isPraise);
        EXPECT_EQ(diary->dataArray[0]->readCount, 5);
        // Clears the toast so that the next case is not read from the last one's screen.
        letToastsGo();
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(CollectionDiary, aFailedPageEndsItsRefreshKeepsTheSectionsAndIsAskedAgain) {
    // The replies are used up in order: ten posts, two refusals, then posts 11 and 12. Each pull
    // below takes the next one.
    api.routeSequence("photo/findPhotoList", {ok(page(1, 10)), refused("token错误"), refused("服务器忙"), ok(page(11, 2))});
    auto diary = openCollectionDiary();
    ASSERT_EQ(diary->mainCollectionView->numberOfSections(), 10);

    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    EXPECT_TRUE(ui.shows("请重新登录")) << "an expired session on the list";
    EXPECT_FALSE(diary->refreshFooterView->isRefreshing());
    // The refused page does not count as loaded, so the offset is still that of the first page and
    // the next pull asks for 10 again.
    EXPECT_EQ(diary->paging.from, 0);
    EXPECT_EQ(diary->mainCollectionView->numberOfSections(), 10);
    letToastsGo();

    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    EXPECT_TRUE(ui.shows("服务器忙"));
    // Had the first refusal moved the offset on, this would be 20 and posts 11 to 20 would be
    // skipped.
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "10");
    letToastsGo();

    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "10");
    // 10 + 2 posts: the page that failed twice is added once.
    EXPECT_EQ(diary->mainCollectionView->numberOfSections(), 12);
    EXPECT_EQ(diary->dataArray[11]->dyname, "日记12");
}

TEST_F(CollectionDiary, aHeaderPullOverlappingAFooterPullShowsEachPostOnce) {
    // The list's first page, then a header pull held on the server while a footer pull leaves:
    // the header's first page (ten posts) comes first, the footer's second page (five) after it.
    auto heldFirst = std::make_unique<HeldReply>();
    auto heldSecond = std::make_unique<HeldReply>();
    // Atomic because the handler runs off the test's thread: it blocks on the held replies while
    // the test goes on to release them.
    std::atomic<int> firstPages = 0;
    api.routeHandler("photo/findPhotoList", [&firstPages, first = heldFirst->future(), second = heldSecond->future()](
                                                const platform::test::RecordedRequest& request) {
        // The first request from 0 opens the diary and is answered at once; the one after it is
        // the header pull and waits. Other offsets wait on the second hold, so the test decides
        // which answer lands first.
        if (request.field("from") == "0") {
            if (++firstPages == 1) return ok(page(1, 10));
            first.wait();
            return ok(page(1, 10));
        }
        second.wait();
        return ok(page(11, 5));
    });
    auto diary = openCollectionDiary();
    ASSERT_EQ(diary->mainCollectionView->numberOfSections(), 10);

    ASSERT_TRUE(ui.pullToRefresh(*diary->mainCollectionView));
    // The header pull must be on its way before the footer pull starts, as the order of leaving is
    // what this test is about.
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 1; }));
    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 2; }));
    heldFirst->release();
    // Waits until the header's page has been taken in before the footer's is let go; releasing
    // both together would leave their order to chance.
    ASSERT_TRUE(runUntil([&] { return !diary->refreshHeaderView->isRefreshing(); }));
    heldSecond->release();
    finishRequests();

    // The header's page replaces the ten posts and the footer's five are added after it: 15, with
    // no post twice or lost.
    EXPECT_EQ(diary->mainCollectionView->numberOfSections(), 15);
    std::vector<std::string> texts;
    for (const auto& post : diary->dataArray) texts.push_back(post->dyname);
    std::vector<std::string> expected;
    for (int id = 1; id <= 15; ++id) expected.push_back("日记" + std::to_string(id));
    EXPECT_EQ(texts, expected);
    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    // Offsets go by the page size, not by the posts held: after pages 0 and 10 comes 20, although
    // 15 posts are shown. The hold stays released, so this request is answered at once.
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "20") << "the page after the last that arrived";
}

TEST_F(CollectionDiary, aFooterPageThatLeftBeforeANewerHeaderPullIsDropped) {
    // The first page, then a footer pull held on the server while a header pull leaves and is
    // answered: the footer's page, asked of the list before it was reloaded, comes last.
    auto heldSecond = std::make_unique<HeldReply>();
    api.routeHandler("photo/findPhotoList",
                     [second = heldSecond->future()](const platform::test::RecordedRequest& request) {
                         if (request.field("from") == "0") return ok(page(1, 10));
                         second.wait();
                         return ok(page(11, 5));
                     });
    auto diary = openCollectionDiary();
    ASSERT_EQ(diary->mainCollectionView->numberOfSections(), 10);

    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    ASSERT_TRUE(runUntil([&] { return api.inFlight() == 1; }));
    ASSERT_TRUE(ui.pullToRefresh(*diary->mainCollectionView));
    // Three requests are the opening, the footer's and the header's. The count is needed as well,
    // since the header also reads as not refreshing before its pull has begun.
    ASSERT_TRUE(runUntil([&] {
        return api.requestsTo("photo/findPhotoList").size() == 3 && !diary->refreshHeaderView->isRefreshing();
    }));
    // The late page holds posts 11 to 15 of the list as it was before the reload; added now, it
    // would mix two states of the list.
    heldSecond->release();
    finishRequests();

    std::vector<std::string> texts;
    for (const auto& post : diary->dataArray) texts.push_back(post->dyname);
    std::vector<std::string> expected;
    for (int id = 1; id <= 10; ++id) expected.push_back("日记" + std::to_string(id));
    EXPECT_EQ(texts, expected) << "the reloaded first page alone";
    EXPECT_EQ(diary->mainCollectionView->numberOfSections(), 10);
    // The dropped page must leave the offset alone too: the next one is 10, not 20.
    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "10") << "the page after the reloaded one";
}

TEST_F(CollectionDiary, aPhotoOpensTheBrowserOnItWithEveryUrlOfThePost) {
    const auto a = servePicture("a.png@!p640x", platform::Color::rgb(250, 120, 80));
    const auto b = servePicture("b.png@!p640x", platform::Color::rgb(80, 160, 240));
    const std::string urlA = api.baseUrl() + "pics/a.png", urlB = api.baseUrl() + "pics/b.png";
    api.route("photo/findPhotoList", ok("[" + post(12, "两张", urlA + "," + urlB + ",") + "]"));
    auto diary = openCollectionDiary();
    EXPECT_EQ(diary->mainCollectionView->numberOfItems(0), 2);
    ASSERT_TRUE(ui.tapItem(*diary->mainCollectionView, IndexPath::item(1, 0)));
    ASSERT_EQ(opened.size(), 1u);
    // index is the tapped item, counted from 0, and the comma after the second URL adds no third
    // photo. The outer parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(opened[0],
              (DiaryPhotos{.index = 1, .allIndex = 2, .desString = "两张", .imageArray = {urlA, urlB}, .photoId = "12"}));
}

TEST_F(CollectionDiary, aPostPublishedFromAddShowsTheFirstPageAgain) {
    api.route("photo/findPhotoList", ok(page(1, 10)));
    auto diary = openCollectionDiary();
    // Moves the offset to 10 first, so that the "0" checked at the end can come only from a reset.
    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    ASSERT_TRUE(ui.tap("添加"));
    finishRequests();
    auto* compose = ui.top<MoodDiaryPubilshViewController>();
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(ui.typeInto(compose->publishView().textView(), "新的一天"));
    // Both routes change while the compose screen is open, before the post is sent: the reload
    // after it then finds a list holding the new post alone.
    api.route("photo/photosave", ok("null"));
    api.route("photo/findPhotoList", ok("[" + post(99, "新的一天") + "]"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    EXPECT_EQ(ui.top<MoodDiaryViewController>(), diary.get());
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "0");
    // The reload replaces the posts of both pages instead of adding to them.
    ASSERT_EQ(diary->dataArray.size(), 1u);
    EXPECT_EQ(header(*diary, 0).desLabel->text(), "新的一天");
}

TEST_F(CollectionDiary, aFailedReloadAfterAddLeavesTheNextFooterPullOnTheFirstPage) {
    api.route("photo/findPhotoList", ok(page(1, 10)));
    auto diary = openCollectionDiary();
    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    // The route gives the same ten posts for both pages and the diary adds them without comparing:
    // 10 + 10.
    ASSERT_EQ(diary->mainCollectionView->numberOfSections(), 20);
    ASSERT_TRUE(ui.tap("添加"));
    finishRequests();
    auto* compose = ui.top<MoodDiaryPubilshViewController>();
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(ui.typeInto(compose->publishView().textView(), "新的一天"));
    api.route("photo/photosave", ok("null"));
    api.route("photo/findPhotoList", refused("服务器忙"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    ASSERT_EQ(ui.top<MoodDiaryViewController>(), diary.get());
    // The opening, the footer pull and the reload after publishing: the refused reload is not
    // repeated by itself.
    ASSERT_EQ(api.requestsTo("photo/findPhotoList").size(), 3u);
    EXPECT_EQ(diary->mainCollectionView->numberOfSections(), 0) << "the emptied list stays empty";
    letToastsGo();

    api.route("photo/findPhotoList", ok(page(1, 3)));
    ASSERT_TRUE(ui.pullToLoadMore(*diary->mainCollectionView));
    finishRequests();
    // With the first page refused there is no page to go on from, so the footer pull asks for 0;
    // going on to 10 would leave out the newest posts.
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "0");
    EXPECT_EQ(diary->mainCollectionView->numberOfSections(), 3);
}

}  // namespace
}  // namespace muyou::test

namespace muyou::test {
namespace {

// Puts the date settings back after a test that sets the time zone. TearDown runs after a failed
// assertion too, so the zone can't leak into the tests that follow.
class CollectionDiarySnapshot : public CollectionDiary {
protected:
    void TearDown() override {
        platform::DateSettings::reset();
        CollectionDiary::TearDown();
    }
};

TEST_F(CollectionDiarySnapshot, theOwnDiaryAsAPersonSeesIt) {
    // Set before the diary opens, since the footers' times are worded by this zone.
    platform::DateSettings::setTimeZone("Asia/Shanghai");
    // 2023-11-15 09:00 in Shanghai; the first post was made at 06:13, the second the evening before.
    loop().clock().setManualWallTime(platform::test::shanghai(2023, 11, 15, 9, 0));
    std::string images;
    for (const char* name : {"user3.jpg", "user7.jpg", "user11.jpg", "user16.jpg"}) {
        api.route(std::string("photos/") + name + "@!p640x",
                  Reply::text(seedPhoto(name), "image/jpeg"));
        images += api.baseUrl() + "photos/" + name + ",";
    }
    // The second post is written out with its own createTime: 1699970000000 is 21:53:20 on 14
    // November in Shanghai.
    api.route("photo/findPhotoList",
              ok("[" + post(1, "周末去湖边散步，拍了几张照片。", images, R"("readCount":12,"praiseCount":48,"isPraise":1)") +
                 "," +
                 R"({"_id":2,"dyname":"今天学会了做红烧肉。","images":"","createTime":1699970000000,"readCount":3,"praiseCount":20,"isPraise":0})" +
                 "]"));
    auto diary = openCollectionDiary();
    // Waits for the photos on screen, as the picture compared below would otherwise show cells
    // still loading. The static cast relies on the diary using one cell class.
    ASSERT_TRUE(runUntil([&] {
        for (auto* cell : diary->mainCollectionView->visibleCells()) {
            if (platform::isLoadingImage(*static_cast<HomeMoodDiaryCell*>(cell)->imageView)) return false;
        }
        return true;
    }));
    ASSERT_TRUE(ui.settle());
    // From 06:13 to 09:00 is under three hours, and the hours are cut, not rounded, to 2.
    EXPECT_EQ(footer(*diary, 0).timeLabel().text(), "2小时前");
    // About eleven hours back but on the day before, so it is worded by the day and not by the
    // hours.
    EXPECT_EQ(footer(*diary, 1).timeLabel().text(), "昨天 21:53");
    EXPECT_TRUE(ui.matchesReference("collection_diary_own"));
}

}  // namespace
}  // namespace muyou::test
