// The mood diary list as a user works it: paging, another user's diary, likes, deletion, the
// photo tap and "添加".

#include <gtest/gtest.h>

#include "DiaryFixture.h"
#include "app/testing/AppFixture.h"
#include "platform/testing/TestTexts.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/LongTextEdges.h"
#include "platform/views/text/TextLayout.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/overlays/StatusHUD.h"
#include "profile/PersonalInfoViewController.h"

namespace muyou::test {
namespace {

using platform::test::Reply;

// Adds no state of its own; it gives these tests their suite name on top of the shared fixture.
class MoodDiaryList : public DiaryFixture {};

TEST_F(MoodDiaryList, theOwnDiaryPagesByTenFromTheFooterAndStartsAgainFromTheHeader) {
    // Four replies for four loads: posts 1 to 10, 11 to 20, 21 to 23, then 100 and 101 for the
    // pull at the top. The last numbers differ from the earlier ones so that leftover rows would
    // show.
    api.routeSequence("photo/findPhotoList", {ok(page(1, 10)), ok(page(11, 10)), ok(page(21, 3)), ok(page(100, 2))});
    auto diary = openDiary();
    const auto first = api.last("photo/findPhotoList");
    EXPECT_EQ(first.field("token"), "token-1");
    EXPECT_EQ(first.field("from"), "0");
    EXPECT_EQ(first.field("pageSize"), "10");
    // The own diary is asked for by leaving the user id out, not by sending the own id or an empty
    // field.
    EXPECT_FALSE(first.hasField("personalid"));
    EXPECT_TRUE(ui.shows("添加"));
    EXPECT_EQ(row(*diary, 0).desLabel().text(), "日记1");

    // Each pull at the bottom raises the offset by the page size, so the requests ask from 0, 10
    // and 20.
    ASSERT_TRUE(ui.pullToLoadMore(diary->mainTableView()));
    finishRequests();
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "10");
    ASSERT_TRUE(ui.pullToLoadMore(diary->mainTableView()));
    finishRequests();
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "20");
    // 10, 10 and 3 posts are appended in order, so the last of the 23 sits at index 22 and carries
    // number 23.
    ASSERT_EQ(diary->dataSource().size(), 23u);
    EXPECT_EQ(diary->dataSource()[22]->dyname, "日记23");
    EXPECT_FALSE(diary->refreshFooter().isRefreshing());

    // A pull at the top goes back to offset 0 and replaces the rows; appending would leave 25 of
    // them.
    ASSERT_TRUE(ui.pullToRefresh(diary->mainTableView()));
    finishRequests();
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "0");
    EXPECT_EQ(shownTexts(*diary), (std::vector<std::string>{"日记100", "日记101"}));
    EXPECT_FALSE(diary->refreshHeader().isRefreshing());
}

TEST_F(MoodDiaryList, aFailedLoadEndsItsRefreshKeepsTheRowsAndTheNextPullAsksTheSameOffset) {
    // The offset goes 0, then 10 and back to 0 on the refusal, then 10 again with success, then 20
    // and back to 10 on the unreadable reply.
    api.routeSequence("photo/findPhotoList",
                      {ok(page(1, 10)), refused("服务器忙"), ok(page(11, 10)), Reply::text("<html>", "text/html", 500)});
    auto diary = openDiary();
    ASSERT_TRUE(ui.pullToLoadMore(diary->mainTableView()));
    finishRequests();
    ui.expectToast("服务器忙");
    EXPECT_FALSE(diary->refreshFooter().isRefreshing());
    EXPECT_EQ(diary->dataSource().size(), 10u);

    ASSERT_TRUE(ui.pullToLoadMore(diary->mainTableView()));
    finishRequests();
    // Had the refused load kept its step, this pull would ask from 20 and posts 11 to 20 would
    // never be shown.
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "10");
    EXPECT_EQ(diary->dataSource().size(), 20u);

    // No answer the poster can read: its own notice, the rows stay, the offset steps back.
    ASSERT_TRUE(ui.pullToLoadMore(diary->mainTableView()));
    finishRequests();
    EXPECT_FALSE(diary->refreshFooter().isRefreshing());
    EXPECT_EQ(diary->dataSource().size(), 20u);
    // The offset names the last page that arrived, not the next one to ask for, so with 20 rows
    // loaded it is 10.
    EXPECT_EQ(diary->paging().from, 10);
}

TEST_F(MoodDiaryList, anotherUsersDiaryIsReadOnly) {
    api.route("photo/findPhotoList", ok("[" + post(5, "别人的日记") + "]"));
    auto diary = openDiary("6");
    EXPECT_EQ(api.last("photo/findPhotoList").field("personalid"), "6");
    EXPECT_FALSE(ui.shows("添加"));
    auto& cell = row(*diary, 0);
    // The delete button has no parent view at all in another user's row, which is stronger than
    // being hidden.
    EXPECT_EQ(cell.delButton().superview(), nullptr);
    const double W = platform::Screen::main().points.width;
    // Without the delete button, the browse label takes the right end of the row, 20 points from
    // the screen's edge.
    EXPECT_DOUBLE_EQ(cell.browseLabel().frame().maxX(), W - 20);
}

TEST_F(MoodDiaryList, aLikeSendsTheIdMovesTheCountAndTheNextTapUnlikes) {
    // The second post's last argument supplies a readCount of 2 and no isPraise, so it tests how a
    // missing field is read.
    api.route("photo/findPhotoList", ok("[" + post(41, "喜欢") + "," + post(42, "没有isPraise", "", R"("readCount":2)") + "]"));
    // The first like's answer waits until the test lets it go.
    HeldReply held;
    // The handler blocks on its own copy of the future, which keeps the first like unanswered for
    // as long as the test needs.
    api.routeHandler("photo/readCount", [answer = held.future()](const platform::test::RecordedRequest&) {
        answer.wait();
        return ok("null");
    });
    api.route("photo/readCountdel", ok("null"));
    auto diary = openDiary();
    auto& cell = row(*diary, 0);
    EXPECT_EQ(imageName(cell.supportBtn()), "zan-weidianji");

    // A second tap before the reply sends nothing more.
    ASSERT_TRUE(ui.tap(cell.supportBtn()));
    ASSERT_TRUE(ui.tap(cell.supportBtn()));
    // The second tap has to be fully handled while the first request is still open, so the release
    // comes only after this. The release must in turn come before finishRequests(), since the
    // reply cannot arrive without it.
    ASSERT_TRUE(ui.settle());
    held.release();
    finishRequests();
    ASSERT_EQ(api.requestsTo("photo/readCount").size(), 1u);
    EXPECT_EQ(api.last("photo/readCount").field("id"), "41");
    EXPECT_EQ(api.last("photo/readCount").field("token"), "token-1");
    // The count goes from 7 to 8 by one step in the row itself, as the like's reply brings no
    // number. The record in dataSource() has to follow, because the next tap is judged by its
    // isPraise.
    EXPECT_EQ(cell.supportLabel().text(), "8");
    EXPECT_EQ(imageName(cell.supportBtn()), "zan-dianji");
    EXPECT_EQ(diary->dataSource()[0]->isPraise, 1);

    // The same button now takes the other path, as the post counts as liked, and the count returns
    // from 8 to 7.
    ASSERT_TRUE(ui.tap(cell.supportBtn()));
    finishRequests();
    EXPECT_EQ(api.last("photo/readCountdel").field("id"), "41");
    EXPECT_EQ(cell.supportLabel().text(), "7");
    EXPECT_EQ(imageName(cell.supportBtn()), "zan-weidianji");

    // A post without "isPraise" is not liked: a tap likes it.
    auto& second = row(*diary, 1);
    EXPECT_EQ(imageName(second.supportBtn()), "zan-weidianji");
    ASSERT_TRUE(ui.tap(second.supportBtn()));
    finishRequests();
    EXPECT_EQ(api.last("photo/readCount").field("id"), "42");
    // One like on a count of 2 gives 3, so a missing isPraise is treated like 0.
    EXPECT_EQ(second.supportLabel().text(), "3");
}

// A friend's entry of a line and 300 KB of letters with no space (anyone can post one) shows in
// the list as the row was measured: its label, truncating its tail with as many lines as the
// text has, lays it out in blocks, the letters broken at the last one that fits each line, and
// no layout wrapping by words is given more than a few hundred bytes of the run (one such layout
// of all of it tries the whole rest of the run at each line: minutes).
TEST_F(MoodDiaryList, aFriendsEntryOfLettersWithNoSpaceShowsAsTheRowWasMeasured) {
    const std::string run = platform::test::unbrokenRun(300'000, platform::test::Unbroken::Letters);
    // The doubled backslash puts the two characters \n into the JSON text, where they stand for a
    // line break. The label's text below therefore holds a real one.
    api.route("photo/findPhotoList", ok("[" + post(5, "hello\\n" + run) + "]"));
    // The counter is cleared before the diary opens, so measuring the row and laying out its label
    // both count towards the limit checked below.
    platform::resetLongTextWork();
    auto diary = openDiary("6");
    auto& cell = row(*diary, 0);
    platform::Label& label = cell.desLabel();
    ASSERT_EQ(label.text(), "hello\n" + run);
    EXPECT_LE(platform::longTextWork().longestRunByWords, 2 * platform::paragraphs::kRunBytes);

    // The layout is made again at the size the label really has. Its height must match that size
    // to half a point, otherwise the measured row would cut the text or leave a gap.
    const platform::TextLayout shown = label.layoutFor(label.bounds().size);
    EXPECT_NEAR(shown.size().height, label.bounds().height(), 0.5);
    EXPECT_FALSE(shown.isTruncated());
    // Only the lines that meet the top 30 points are asked for, enough for "hello" and the first
    // line of the run without walking through all the others.
    const auto top = shown.linesMeeting(0, 30);
    ASSERT_GE(top.lines.size(), 2u);
    EXPECT_NEAR(top.lines[0].width, platform::textSize("hello", label.font()).width, 0.01);
    // The second line, the run's first, is as full as a line of it can be.
    EXPECT_GT(top.lines[1].width, label.bounds().width() - label.font().size);
    // Together with the check above, this puts the line within one font size of the full width:
    // letters fill it to the end but do not run past it.
    EXPECT_LE(top.lines[1].width, label.bounds().width());

    const auto frame = platform::renderToImage(window(), 1);
    ASSERT_TRUE(frame);
    // The picture shows the whole window, so the label's bounds must be in window coordinates
    // before pixels are read. At scale 1 a point is a pixel.
    const platform::Rect onScreen = label.convertRectTo(label.bounds(), &window());
    double ink = 0;
    // Walks down the middle of the label from 25 to 60 points below its top, 35 samples, and adds
    // up how dark each one is. White adds nothing, so a sum above 1 needs drawn letters.
    for (double y = onScreen.y() + 25; y < onScreen.y() + 60; y += 1) ink += 1 - platform::pixelAt(*frame, {onScreen.midX(), y}).g;
    EXPECT_GT(ink, 1) << "the run shows";
}

TEST_F(MoodDiaryList, aFailedLikeShowsItsReasonForASecondAndChangesNothing) {
    api.route("photo/findPhotoList", ok("[" + post(41, "喜欢") + "]"));
    api.route("photo/readCount", refused("点赞太快了"));
    auto diary = openDiary();
    auto& cell = row(*diary, 0);
    ASSERT_TRUE(ui.tap(cell.supportBtn()));
    finishRequests();
    ui.expectToast("点赞太快了");
    EXPECT_EQ(cell.supportLabel().text(), "7");
    EXPECT_EQ(imageName(cell.supportBtn()), "zan-weidianji");
    // The record is checked as well as the label, since a row filled again from a changed record
    // would show a like that was refused.
    EXPECT_EQ(diary->dataSource()[0]->readCount, 7);
    EXPECT_EQ(diary->dataSource()[0]->isPraise, 0);
    // The waiting sign has to go on failure too, not only on success.
    EXPECT_EQ(diary->waitingIcon()->isHidden(), true);
    ui.advance(1.0 + 0.3 + 0.3);
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(MoodDiaryList, deletingTheOnlyPostAsksFirstAndLeavesAnEmptyTableAndTheOffset) {
    // The second reply is for the pull at the end of the test, which finds no more posts.
    api.routeSequence("photo/findPhotoList", {ok("[" + post(9, "唯一的") + "]"), ok("[]")});
    api.route("photo/photodel", ok("null"));
    auto diary = openDiary();
    ASSERT_TRUE(ui.tap(row(*diary, 0).delButton()));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "是否确定删除");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "确定"}));
    ASSERT_TRUE(ui.tapAlertButton("取消"));
    ASSERT_TRUE(ui.settle());
    // Cancelling must send nothing and leave the row, whose delete button is used again next.
    EXPECT_EQ(api.requestsTo("photo/photodel").size(), 0u);

    ASSERT_TRUE(ui.tap(row(*diary, 0).delButton()));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    finishRequests();
    EXPECT_EQ(api.last("photo/photodel").field("id"), "9");
    ui.expectToast("删除成功");
    EXPECT_TRUE(diary->dataSource().empty());
    EXPECT_EQ(diary->mainTableView().numberOfRows(0), 0);

    ASSERT_TRUE(ui.pullToLoadMore(diary->mainTableView()));
    finishRequests();
    // Deleting does not touch the offset. It is still 0 from the first page, so the next pull adds
    // 10, although the table is empty.
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "10");
}

TEST_F(MoodDiaryList, aRefusedDeleteKeepsTheRow) {
    api.route("photo/findPhotoList", ok("[" + post(9, "留着") + "]"));
    api.route("photo/photodel", refused("不能删除"));
    auto diary = openDiary();
    ASSERT_TRUE(ui.tap(row(*diary, 0).delButton()));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    finishRequests();
    ui.expectToast("不能删除");
    // The row may leave the list only after the server agrees, so a refusal has nothing to
    // restore.
    EXPECT_EQ(shownTexts(*diary), (std::vector<std::string>{"留着"}));
}

TEST_F(MoodDiaryList, aPhotoOpensTheBrowserWithEveryUrlOfThePost) {
    const auto a = servePicture("a.png", platform::Color::rgb(250, 120, 80));
    const auto b = servePicture("b.png", platform::Color::rgb(80, 160, 240));
    // The picture field ends in a comma. Splitting it must give two addresses, not a third empty
    // one.
    api.route("photo/findPhotoList", ok("[" + post(12, "两张", a + "," + b + ",") + "]"));
    auto diary = openDiary();
    auto& cell = row(*diary, 0);
    ASSERT_TRUE(ui.tap(*cell.btnArray()[1]));
    ASSERT_EQ(opened.size(), 1u);
    // index counts from 0 while allIndex is the number of photos, so tapping the second of two
    // gives 1 and 2. All the addresses go along, not only the tapped one.
    EXPECT_EQ(opened[0], (DiaryPhotos{.index = 1, .allIndex = 2, .desString = "两张", .imageArray = {a, b}, .photoId = "12"}));
}

TEST_F(MoodDiaryList, addingWithoutANicknameOpensTheEditorAndWithOneTheComposeScreen) {
    api.route("photo/findPhotoList", ok(page(1, 10)));
    // The nickname lives in the shared user record, so it is removed before the diary opens and
    // set again later in the test.
    UserPersonalInfo::instance()->nickname.reset();
    auto diary = openDiary();
    ASSERT_TRUE(ui.tap("添加"));
    EXPECT_EQ(ui.huds(), (std::vector<std::string>{"请完善个人信息"}));
    finishRequests();
    EXPECT_NE(ui.top<PersonalInfoViewController>(), nullptr);
    ASSERT_TRUE(ui.tapBack());
    finishRequests();

    UserPersonalInfo::instance()->nickname = std::string("小柚");
    // This pull moves the offset from 0 to 10. Without it, the check for offset 0 after publishing
    // would also pass if the list never started again.
    ASSERT_TRUE(ui.pullToLoadMore(diary->mainTableView()));
    finishRequests();
    ASSERT_TRUE(ui.tap("添加"));
    finishRequests();
    auto* compose = ui.top<MoodDiaryPubilshViewController>();
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(ui.typeInto(compose->publishView().textView(), "新的一天"));
    // Both routes are in place before the publish, because its success reloads the list straight
    // away and that request must already get the new post.
    api.route("photo/photosave", ok("null"));
    api.route("photo/findPhotoList", ok("[" + post(99, "新的一天") + "]"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    EXPECT_EQ(ui.top<MoodDiaryViewController1>(), diary.get());
    EXPECT_EQ(api.last("photo/findPhotoList").field("from"), "0");
    // The new post stands alone, so the reload replaced the twenty rows loaded earlier.
    EXPECT_EQ(shownTexts(*diary), (std::vector<std::string>{"新的一天"}));
}

}  // namespace
}  // namespace muyou::test
