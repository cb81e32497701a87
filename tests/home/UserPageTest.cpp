// The user page against the loopback server: what it asks for, the values and tags it shows, its
// bottom buttons (also when the friend list answers late), its failures, the friend-request mode,
// and what its buttons, rows and menu open.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UserPageFixture.h"
#include "app/testing/BandPictures.h"
#include "app/testing/IMSignIn.h"
#include "chat/friendVerifyViewController.h"
#include "chat/chatViewController.h"
#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserFooterView.h"
#include "home/HomeUserHeadView.h"
#include "home/UserHeaderImageView.h"
#include "orders/HomeAppointmentViewController.h"
#include "platform/core/Log.h"
#include "platform/core/SerialQueue.h"
#include "platform/kits/IMKit.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/web/WebImage.h"
#include "profile/PersonalInfoViewController.h"
#include "settings/ReportViewController.h"
#include "wallet/SubscribeViewController.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::Rect;
using platform::test::Reply;

// Runs the whole user page against a scripted server and checks what it requests, shows and opens.
// Most tests set the routes first, open a page for a person's id and, once the requests are done,
// read the page's values or tap through its buttons, rows and menu. The page needs two replies,
// its own data and the friend list, and the bottom buttons wait for both. Person 1 is the
// signed-in user, so a page for 1 is one's own page. Signed-in user, viewer and app kits are
// shared between pages, which is why tests set them before opening a page and close what they
// opened.
constexpr double pageW = 375, pageH = 667;

class UserPage : public UserPageFixture {
protected:
    // Pairs of title and frame let a test compare number, order, texts and places of the buttons
    // in one step.
    std::vector<std::pair<std::string, Rect>> buttons(const UserViewController& page) const {
        std::vector<std::pair<std::string, Rect>> out;
        for (const auto& button : page.bottomButtons()) out.emplace_back(button->currentTitle(), button->frame());
        return out;
    }
    // Scrolls first, as a table makes cells just for visible rows. The "?" keeps a row without a
    // cell apart from a row whose value is empty.
    std::string rowValue(UserViewController& page, int row) {
        auto* cell = dynamic_cast<HomeUserMessageCell*>(ui.scrollToRow(*page.mainTabkeView(), IndexPath{1, row}));
        return cell ? cell->infoLable->text() : "?";
    }
};

TEST_F(UserPage, theNormalPageAsksForThePersonAndShowsTheOffer) {
    // Has to be set before the page is opened, since opening it sends the request.
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    auto page = openPage("6");
    EXPECT_EQ(page->titleLabelString(), "预览信息");
    const auto request = api.last("letoneself/getRentoutUserInfo");
    EXPECT_EQ(request.field("token"), "token-1");
    // The offer is asked for under the person's id, the same value that setUserId was given.
    EXPECT_EQ(request.field("rentoutid"), "6");
    EXPECT_EQ(api.last("friendlist/friendList").field("token"), "token-1");

    ASSERT_TRUE(page->rowValues());
    // The order is price, time window, height, vocation, star sign, note. The price of 6050 fen is
    // cut to 60 yuan.
    EXPECT_EQ(*page->rowValues(), (std::vector<std::string>{"60元/小时", "09:00-21:45", "165cm", "摄影师", "狮子座", "提前一天"}));
    EXPECT_EQ(page->tagNames(), (std::vector<std::string>{"唱歌", "摄影", "拍照"}));
    // The values above come from the page's data; these read the labels in the cells, so the path
    // from data to screen is covered too.
    EXPECT_EQ(rowValue(*page, 0), "60元/小时");
    EXPECT_EQ(rowValue(*page, 3), "摄影师");
    EXPECT_EQ(page->headView()->nameLable->text(), "小满");
    auto* rent = dynamic_cast<HomeUserRentCell*>(ui.scrollToRow(*page->mainTabkeView(), IndexPath{2, 0}));
    ASSERT_TRUE(rent);
    EXPECT_EQ(rent->typeLabel->text(), "可以租:");
    EXPECT_EQ(rent->setLabelArray(), page->tagNames());
    auto* signature = dynamic_cast<HomeUserSignatureCell*>(ui.scrollToRow(*page->mainTabkeView(), IndexPath{3, 0}));
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->label->text(), "签名");
    EXPECT_EQ(signature->label->font().size, 16);
    EXPECT_EQ(signature->infoLabel->text(), "爱笑");
    // Photos, values, tags and signature, in this order; the friend-request mode lacks the tags.
    EXPECT_EQ(page->mainTabkeView()->numberOfSections(), 4);
}

TEST_F(UserPage, missingListsAndFieldsShowEmptyOrUnfilled) {
    // Taken away before the page opens, so its look-ups find no file.
    std::filesystem::remove(ReferenceLists::path(ReferenceLists::kVocationFile));
    std::filesystem::remove(ReferenceLists::path(ReferenceLists::kRentalrangeFile));
    api.route("letoneself/getRentoutUserInfo", pageOf(6, R"("starttime":540,"rentalrange":"3","skill":"拍照")", R"("horoscope":"5","vocation":3)", std::string("[]")));
    auto page = openPage("6");
    ASSERT_TRUE(page->rowValues());
    // No price and no end time give 未填, and so does the missing height. Vocation 3 is present but
    // can't be named, so it is empty. The star sign needs none of the removed files: 5 counts from
    // Aries as 1 and gives 狮子座.
    EXPECT_EQ(*page->rowValues(), (std::vector<std::string>{"未填", "未填", "未填", "", "狮子座", ""}));
    EXPECT_TRUE(page->tagNames().empty()) << "no list: not even the custom tag";
    // The bare row without the strip of squares; with photos it would be 165 on this screen.
    EXPECT_EQ(page->mainTabkeView()->rectForRow(IndexPath{0, 0}).height(), 60) << "no photos";
}

// Who the person is follows from two replies: the id in the page data against the signed-in
// user's, and the friend list.
TEST_F(UserPage, theBottomButtonsFollowWhoThePersonIs) {
    struct Row {
        const char* what;
        int person;
        const char* friends;
        std::vector<std::pair<std::string, Rect>> expected;
        // Without buttons the table has 667 - 64 = 603 points. With them it has 559, which is 4
        // less than the buttons' top at 563.
        double tableHeight;
    };
    const Row rows[] = {
        {"one's own offer", 1, "[]", {}, pageH - 64},
        {"a friend", 6, R"([{"_id":2},{"_id":6}])", {{"我要预约", Rect(0, pageH - 104, pageW, 40)}}, pageH - 108},
        {"anybody else", 6, R"([{"_id":2}])",
         {{"加租友", Rect(0, pageH - 104, pageW / 2 - 1, 40)}, {"我要预约", Rect(pageW / 2 + 1, pageH - 104, pageW / 2 - 1, 40)}}, pageH - 108},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        api.route("letoneself/getRentoutUserInfo", pageOf(row.person));
        api.route("friendlist/friendList", ok(row.friends));
        auto page = openPage(std::to_string(row.person));
        EXPECT_EQ(buttons(*page), row.expected);
        EXPECT_EQ(page->mainTabkeView()->frame().height(), row.tableHeight);
        // Back to the root without animation, so that the next row opens its page from the same
        // start.
        stack->popToRootViewController(false);
    }
}

// The friend list is held back on the server while the page data goes through, which forces the
// order that is otherwise left to chance.
TEST_F(UserPage, aFriendListThatAnswersAfterThePageDataStillMakesAFriendAFriend) {
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    // Held until released; released at the latest when the test ends, so the server can stop.
    struct Held {
        std::promise<void> promise;
        bool released = false;
        void release() {
            // A promise can be set once and throws at a second attempt. The flag lets the test
            // release it by hand and the destructor still run afterwards.
            if (!std::exchange(released, true)) promise.set_value();
        }
        // Also covers a failed ASSERT, which leaves the test early: without this release the
        // handler would wait for ever.
        ~Held() { release(); }
    } held;
    // A shared future can be copied into the handler and waited on more than once, should the list
    // be asked for again.
    auto released = held.promise.get_future().share();
    api.routeHandler("friendlist/friendList", [released](const platform::test::RecordedRequest&) {
        // Blocks the server's handler and not the test, which goes on running the page meanwhile.
        released.wait();
        return ok(R"([{"_id":6}])");
    });
    // Pushed step by step, because the test has to look at the page while one request is still
    // open.
    auto page = std::make_shared<UserViewController>();
    page->setUserId("6");
    stack->pushViewController(page, true);
    // Waits for the page data alone; waiting for all requests would never end before the release.
    ASSERT_TRUE(runUntil([&] { return page->rowValues().has_value(); }));
    // Showing 加租友 now and replacing it a moment later would offer a friend request to somebody who
    // is a friend already.
    EXPECT_TRUE(page->bottomButtons().empty()) << "no choice before the friend list is in";
    held.release();
    finishRequests();
    EXPECT_EQ(buttons(*page), (std::vector<std::pair<std::string, Rect>>{{"我要预约", Rect(0, pageH - 104, pageW, 40)}}));

    // A failed friend list counts as no friendship.
    api.route("friendlist/friendList", refused("服务器内部错误"));
    auto other = openPage("6");
    // Both 加租友 and 我要预约 are there, as for a person known not to be a friend, so a failing list
    // doesn't leave the page without buttons.
    EXPECT_EQ(buttons(*other).size(), 2u);
}

TEST_F(UserPage, aFailureShowsItsTextAndKeepsThePageEmpty) {
    struct Row {
        const char* message;
        const char* toast;
    };
    // The token error is put into a text that asks for a new sign-in; other messages are shown as
    // the server sent them.
    for (const auto& row : {Row{"token错误", "请重新登录"}, Row{"用户不存在", "用户不存在"}}) {
        SCOPED_TRACE(row.message);
        api.route("letoneself/getRentoutUserInfo", refused(row.message));
        auto page = std::make_shared<UserViewController>();
        page->setUserId("6");
        stack->pushViewController(page, true);
        // The toast lasts 0.5 s: it is looked for 0.3 s after the requests and again after 0.6 s
        // more, when it must be gone.
        finishRequests(0.3);
        EXPECT_TRUE(ui.shows(row.toast));
        advance(0.6);
        EXPECT_FALSE(ui.shows(row.toast)) << "shown for 0.5 s";
        EXPECT_FALSE(page->rowValues());
        EXPECT_TRUE(page->bottomButtons().empty());
        // Empty, and not "?", so the cell does exist.
        EXPECT_EQ(rowValue(*page, 0), "") << "the rows keep their titles with empty values";
        stack->popToRootViewController(false);
    }
}

TEST_F(UserPage, theFriendRequestModeShowsTheRecordWithoutOfferOrButtons) {
    // The reply nests the person under user, with the photos beside it and no offer at all.
    api.route("user/queryUserInfoByUser",
              ok(R"({"user":{"_id":6,"nickname":"小满","vocation":7,"horoscope":10,"introduction":"爱笑"},"photos":[")" + dead("p.jpg") + R"("]})"));
    // The second argument switches the mode, which changes title, request, rows and buttons.
    auto page = openPage("6", true);
    EXPECT_EQ(page->titleLabelString(), "租友资料");
    EXPECT_EQ(api.last("user/queryUserInfoByUser").field("personId"), "6");
    EXPECT_TRUE(api.requestsTo("letoneself/getRentoutUserInfo").empty());
    ASSERT_TRUE(page->rowValues());
    // Three values instead of six: price, window and note belong to an offer and are left out.
    // Star sign 10, counted from Aries as 1, is 摩羯座.
    EXPECT_EQ(*page->rowValues(), (std::vector<std::string>{"未填", "教师", "摩羯座"}));
    EXPECT_EQ(page->mainTabkeView()->numberOfSections(), 3);
    // Without the tag section the signature moves up from section 3 to section 2.
    auto* signature = dynamic_cast<HomeUserSignatureCell*>(ui.scrollToRow(*page->mainTabkeView(), IndexPath{2, 0}));
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->label->font().size, 14);
    EXPECT_FALSE(signature->bottomLine->superview());
    EXPECT_TRUE(page->bottomButtons().empty());
    // No buttons in this mode, so the table keeps the full 603 points.
    EXPECT_EQ(page->mainTabkeView()->frame().height(), pageH - 64);

    // A failure is only logged.
    api.route("user/queryUserInfoByUser", refused("token错误"));
    // Started before the page opens, as the line it looks for is written while the request fails.
    platform::LogCapture log;
    auto failed = openPage("6", true);
    EXPECT_FALSE(ui.shows("token错误"));
    EXPECT_FALSE(ui.shows("请重新登录"));
    EXPECT_TRUE(log.contains("请求错误:token错误"));
    EXPECT_FALSE(failed->rowValues());
}

// Each target screen gets its data from the page, so the checks follow the values across the push.
// Going back between the steps matters, because the next tap needs the page on top.
TEST_F(UserPage, bookingAndTheFriendRequestGetThePersonsOffer) {
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    auto page = openPage("6");
    ui.tap("我要预约");
    ui.settle();
    auto* booking = ui.top<HomeAppointmentViewController>();
    ASSERT_TRUE(booking);
    EXPECT_EQ(booking->userId(), "6");
    // The booking names the offer by its own id, 31, and the person by 6; the two must not be
    // mixed up.
    EXPECT_EQ(booking->_id(), "31");
    EXPECT_EQ(booking->selectLabelArray(), (std::vector<std::string>{"唱歌", "摄影", "拍照"}));
    EXPECT_EQ(booking->rentalrange(), "3,5");
    // Passed on in whole yuan as text: 6050 fen become "60".
    EXPECT_EQ(booking->price(), "60");
    ui.tapBack();
    ui.settle();

    ui.tap("加租友");
    ui.settle();
    auto* request = ui.top<friendVerifyViewController>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->userId(), "6");
    EXPECT_EQ(request->personChatId(), "muyou6");
    ui.tapBack();
    ui.settle();

    // The photo row opens the person's diary.
    ui.tapRow(*page->mainTabkeView(), IndexPath{0, 0});
    ui.settle();
    auto* diary = ui.top<MoodDiaryViewController1>();
    ASSERT_TRUE(diary);
    EXPECT_EQ(diary->userID(), "6");
}

TEST_F(UserPage, anOfferWithoutAPriceBooksWithZero) {
    // The offer has neither price nor skill. The price row would show 未填, but the booking needs a
    // number and gets "0"; the tags come from id 101 alone.
    api.route("letoneself/getRentoutUserInfo", pageOf(6, R"("rentalrange":"101")"));
    openPage("6");
    ui.tap("我要预约");
    ui.settle();
    auto* booking = ui.top<HomeAppointmentViewController>();
    ASSERT_TRUE(booking);
    EXPECT_EQ(booking->price(), "0");
    EXPECT_EQ(booking->selectLabelArray(), std::vector<std::string>{"跑步"});
}

TEST_F(UserPage, withoutANicknameEachActionAsksForTheProfileFirst) {
    // Signed in again without a nickname before the page opens, which sends each action to the
    // prompt first.
    signIn(std::nullopt);
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    auto page = openPage("6");
    struct Row {
        const char* what;
        std::function<void()> act;
        // The tag on the prompt remembers which action was interrupted, so the page knows what to
        // continue once the profile is saved.
        int tag;
    };
    // The first two are buttons on the page; the report is reached through the menu, which must
    // have settled before its row can be tapped.
    const Row rows[] = {
        {"booking", [&] { ui.tap("我要预约"); }, 100},
        {"friend request", [&] { ui.tap("加租友"); }, 200},
        {"report", [&] { page->MenuShowAndMiss1(); ui.settle(); ui.tap("举报"); }, 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        ui.settle();
        // Exactly one alert, checked before the list is indexed.
        ASSERT_EQ(ui.alerts().size(), 1u);
        EXPECT_EQ(ui.alerts()[0].title, "请完善个人资料");
        ASSERT_TRUE(page->profilePrompt());
        EXPECT_EQ(page->profilePrompt()->tag(), row.tag);
        ui.tapAlertButton("取消");
        ui.settle();
        EXPECT_EQ(ui.top<UserViewController>(), page.get()) << "取消 does nothing";
    }

    // 确定 opens the editor; a save that leaves no nickname continues nothing, one with a nickname
    // books.
    ui.tap("我要预约");
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    auto* editor = ui.top<PersonalInfoViewController>();
    ASSERT_TRUE(editor);
    // Copied out of the editor, because the editor is popped before the block is called.
    const auto block = editor->settingSuccessBlock();
    ASSERT_TRUE(block);
    // Popped without animation so that the page is on top again when the block runs, as a booking
    // screen is pushed from there.
    stack->popViewController(false);
    block();
    ui.settle();
    // The block looks at the nickname anew: saving alone is not enough, and the page stays where
    // it is.
    EXPECT_EQ(ui.top<UserViewController>(), page.get());
    // The same block now finds a nickname and carries on with the booking, the action that raised
    // this prompt.
    signIn(std::string("小柚"));
    block();
    ui.settle();
    auto* booking = ui.top<HomeAppointmentViewController>();
    ASSERT_TRUE(booking);
    EXPECT_EQ(booking->userId(), "6");
}

TEST_F(UserPage, aReportNamesThePersonButNeverOneself) {
    // Page data for person 1 makes this the user's own page, so the refusal shows as a toast and
    // nothing is pushed.
    api.route("letoneself/getRentoutUserInfo", pageOf(1));
    auto own = openPage("1");
    own->MenuShowAndMiss1();
    ui.settle();
    ui.tap("举报");
    ui.settle();
    EXPECT_TRUE(ui.shows("不能举报自己"));
    EXPECT_EQ(ui.top<UserViewController>(), own.get());
    stack->popToRootViewController(false);

    api.route("user/queryUserInfoByUser", ok(R"({"user":{"_id":8,"nickname":"木木"},"photos":[]})"));
    // In the friend-request mode the id comes from the person record, so the report must work
    // without an offer.
    auto applicant = openPage("8", true);
    applicant->MenuShowAndMiss1();
    ui.settle();
    ui.tap("举报");
    ui.settle();
    auto* report = ui.top<ReportViewController>();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->userId(), "8");
}

TEST_F(UserPage, theHeadImageOpensTheViewerUnlessItIsTheDefaultOne) {
    // The two URLs differ in what they name; neither can be loaded, so the page has to decide by
    // the URL and not by the picture.
    for (const std::string& url : {dead("image/vedirezezerErozavuvo.vav"), dead("head.jpg")}) {
        SCOPED_TRACE(url);
        api.route("letoneself/getRentoutUserInfo", pageOf(6, "", R"("headPhotoUrl":")" + url + "\""));
        auto page = openPage("6");
        ui.tap(*page->headView()->imageView);
        ui.settle();
        // The expected result is taken from the URL's ending: for the default picture no viewer
        // may open.
        const bool isDefault = url.ends_with(".vav");
        EXPECT_EQ(UserHeaderImageView::shared()->headImgView().superview() != nullptr, !isDefault);
        if (!isDefault) {
            const Rect from = page->headView()->imageView->frame();
            // The page hands over the image's frame, and the viewer adds 64 points for the top
            // bar.
            EXPECT_EQ(UserHeaderImageView::shared()->lastRect(), Rect(from.minX(), from.minY() + 64, from.width(), from.height()));
            // The viewer is shared, so it is closed before the next page is opened.
            UserHeaderImageView::shared()->dismiss();
            ui.settle();
        }
        stack->popToRootViewController(false);
    }
}

TEST_F(UserPage, followingRefusesOneselfAndRepeatsAndSaysWhenItWorked) {
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    // A successful reply carries no data here; success alone must be enough.
    api.route("addattention.do", ok("null"));
    auto page = openPage("6");
    page->addAttention();
    finishRequests(0.1);
    EXPECT_TRUE(ui.shows("关注成功"));
    EXPECT_EQ(api.last("addattention.do").field("cuserId"), "6");
    // Set after a successful reply, this flag is what stops the second attempt.
    EXPECT_TRUE(page->hasAttention);
    page->addAttention();
    EXPECT_TRUE(ui.shows("不能重复关注"));
    // Still one request: the repeat is refused on the page, without asking the server.
    EXPECT_EQ(api.requestsTo("addattention.do").size(), 1u);

    api.route("letoneself/getRentoutUserInfo", pageOf(1));
    auto own = openPage("1");
    own->addAttention();
    // Refused because the page belongs to person 1, the signed-in user.
    EXPECT_TRUE(ui.shows("不能关注自己"));

    api.route("addattention.do", refused("已关注"));
    auto other = openPage("6");
    other->addAttention();
    finishRequests(0.1);
    EXPECT_TRUE(ui.shows("已关注"));
    // A refused request shows the server's text and leaves the flag unset, so another attempt
    // stays possible.
    EXPECT_FALSE(other->hasAttention);
}

TEST_F(UserPage, chatPeersAnswerOnlyForIdsTheyKnowAndTheLookUpLogsNoToken) {
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    api.route("friendlist/friendXX", ok(R"({"users":[{"_id":6,"nickname":"小满","headPhotoUrl":"http://h/6.jpg","personChatId":"muyou6"}]})"));
    auto page = openPage("6");
    // The shared record of the signed-in user, which the page consults for the IM password and for
    // the user's own chat id.
    auto user = UserPersonalInfo::instance();
    user->personChatId = "muyou1";

    page->loadHeaderImagesAndNickName({"muyou6"});
    finishRequests(0.1);
    // Without chatpwd the look-up ends before any request is sent.
    EXPECT_TRUE(api.requestsTo("friendlist/friendXX").empty()) << "no IM password: no look-up";

    user->chatpwd = "im-secret";
    platform::LogCapture log;
    // muyou9 is asked for but missing from the reply, which gives the unknown case in the table
    // below.
    page->loadHeaderImagesAndNickName({"muyou6", "muyou9"});
    finishRequests(0.1);
    const auto request = api.last("friendlist/friendXX");
    // Each id is followed by a comma, the last one too.
    EXPECT_EQ(request.field("personChatId"), "muyou6,muyou9,");
    EXPECT_EQ(request.field("token"), "token-1");
    EXPECT_FALSE(log.contains("token-1")) << "the token stays out of the log";

    struct Row {
        const char* chatter;
        std::optional<std::string> avatar;
        const char* name;
    };
    // A looked-up peer has picture and name. The user's own chat id gives the user's own head
    // image but no name, and an unknown id gives no picture and an empty name.
    const Row rows[] = {
        {"muyou6", "http://h/6.jpg", "小满"},
        {"muyou1", dead("me.jpg"), ""},
        {"muyou9", std::nullopt, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chatter);
        EXPECT_EQ(page->avatarWithChatter(row.chatter), row.avatar);
        EXPECT_EQ(page->nickNameWithChatter(row.chatter), row.name);
    }
}

// The screens behind the row and the report need the person's id from the reply. Until there is
// one both actions do nothing, whether the reply failed or is still on its way.
TEST_F(UserPage, thePhotoRowAndTheReportWaitForThePersonsRecord) {
    struct Row {
        const char* what;
        Reply reply;
    };
    Reply silent;
    // The server takes this request and never answers, so the page stays in its loading state.
    silent.silent = true;
    // The silent reply goes last: its request stays open until the server stops.
    for (const auto& row : {Row{"after a failed load", refused("用户不存在")}, Row{"before the reply", silent}}) {
        SCOPED_TRACE(row.what);
        api.route("letoneself/getRentoutUserInfo", row.reply);
        auto page = std::make_shared<UserViewController>();
        page->setUserId("6");
        stack->pushViewController(page, true);
        // Waiting for all requests would not come to an end with the silent one, so just the
        // failed load is waited for.
        if (!row.reply.silent) finishRequests(0.6);
        ui.settle();

        ui.tapRow(*page->mainTabkeView(), IndexPath{0, 0});
        ui.settle();
        EXPECT_EQ(ui.top<UserViewController>(), page.get()) << "no diary for an unknown person (an empty id is the user's own)";
        page->MenuShowAndMiss1();
        ui.settle();
        ui.tap("举报");
        ui.settle();
        EXPECT_EQ(ui.top<UserViewController>(), page.get()) << "no complaint against nobody";
        EXPECT_FALSE(page->profilePrompt());
        stack->popToRootViewController(false);
        ui.settle();
    }
}

TEST_F(UserPage, eachPhotoShowsItsPicturesMiddleAspectFilledInItsSquare) {
    // One picture is wider than high and the other higher than wide, so cutting is tested in both
    // directions.
    const BandPictures pictures = serveBandPictures(api);
    api.route("letoneself/getRentoutUserInfo", pageOf(6, R"("price":6050)", R"("nickname":"小满")",
                                                      "[\"" + pictures.wide + "\",\"" + pictures.tall + "\"]"));
    auto page = openPage("6");
    auto* row = dynamic_cast<HomeUserImageCell*>(ui.scrollToRow(*page->mainTabkeView(), IndexPath{0, 0}));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->thumbnails().size(), 2u);
    // Both thumbnails have to be loaded before their pixels mean anything.
    ASSERT_TRUE(runUntil([&] {
        return !platform::isLoadingImage(*row->thumbnails()[0]) && !platform::isLoadingImage(*row->thumbnails()[1]);
    }));
    for (const auto& thumbnail : row->thumbnails()) {
        SCOPED_TRACE(thumbnail->frame().x());
        // The cell is square whatever the picture's shape; the picture is cropped to it and not
        // stretched.
        EXPECT_DOUBLE_EQ(thumbnail->frame().width(), thumbnail->frame().height());
        EXPECT_EQ(bandMismatch(*thumbnail), "");
    }
}

// Both modes are opened, since each logs its own reply. The contact values are all different, so a
// failure tells which field of which record got into the log.
TEST_F(UserPage, theLogNamesThePersonButNeverTheirContacts) {
    api.route("letoneself/getRentoutUserInfo",
              pageOf(6, R"("price":6050,"phone":13900001111,"wechat":"xm_wechat_id")",
                     R"("nickname":"小满","phone":13812345678,"wechartAccount":"xm_wechart")"));
    api.route("user/queryUserInfoByUser",
              ok(R"({"user":{"_id":8,"nickname":"木木","phone":13787654321,"wechat":"mm_wechat_id","wechartAccount":"mm_wechart"},"photos":[]})"));
    // Started before the first page, so that nothing either page writes is missed.
    platform::LogCapture log;
    openPage("6");
    openPage("8", true);
    for (const char* contact : {"13900001111", "xm_wechat_id", "13812345678", "xm_wechart", "13787654321", "mm_wechat_id", "mm_wechart"}) {
        SCOPED_TRACE(contact);
        EXPECT_FALSE(log.contains(contact));
    }
    // These checks show that the replies were logged at all; with an empty log the loop above
    // would pass without testing anything.
    EXPECT_TRUE(log.contains("dic:")) << "the page data is still named";
    EXPECT_TRUE(log.contains("_id 6"));
    EXPECT_TRUE(log.contains("cellDic:"));
    EXPECT_TRUE(log.contains("_id 8"));
}

TEST_F(UserPage, itsQQObjectHasThePagesOwnIdAndThePageAsDelegate) {
    // A different id is set for the sign-in, so the check below would notice if the page took that
    // one.
    platform::Settings::set("QQAppId", "1105000001");
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    auto page = openPage("6");
    ASSERT_TRUE(page->tencentOAuth());
    EXPECT_EQ(page->tencentOAuth()->appId(), "1637205948") << "not the sign-in's id";
    // The delegate is held weakly and must be locked. The page is cast to the same interface
    // first, since the address of a base can differ from that of the whole object.
    EXPECT_EQ(page->tencentOAuth()->delegate().lock().get(), static_cast<platform::kits::qq::SessionDelegate*>(page.get()));

    // The setting replaces the built-in id and is read when a page is made, so it takes a new page
    // to see it.
    platform::Settings::set("UserPageQQAppId", "1600000002");
    EXPECT_EQ(openPage("6")->tencentOAuth()->appId(), "1600000002");
}

TEST_F(UserPage, anAnsweredQQRequestSaysItWorked) {
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    auto page = openPage("6");
    // Both codes have to be 0. Each of these two calls has one code that isn't, and neither may
    // raise an alert.
    page->cgiRequest({.retCode = 0, .detailRetCode = 1, .errorMsg = "", .jsonResponse = nullptr});
    page->cgiRequest({.retCode = 1, .detailRetCode = 0, .errorMsg = "", .jsonResponse = nullptr});
    EXPECT_TRUE(ui.alerts().empty());
    page->cgiRequest({.retCode = 0, .detailRetCode = 0, .errorMsg = "", .jsonResponse = nullptr});
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "操作结果");
    EXPECT_EQ(alerts[0].message, "操作成功");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"我知道啦"});
    ui.tapAlertButton("我知道啦");
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(UserPage, theReservationFormOpensForThePerson) {
    api.route("letoneself/getRentoutUserInfo", pageOf(6));
    auto page = openPage("6");
    // The reservation form is opened by the action itself, as the page shows no button for it in
    // these tests.
    page->inviteBtnAction();
    ui.settle();
    auto* form = ui.top<SubscribeViewController>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->userId, "6");
}

// The chat opened from the page, on the shared IM client signed in as "me1".
class UserPageChat : public UserPage {
protected:
    void SetUp() override {
        UserPage::SetUp();
        // The page and the chat share one IM client, so it has to be signed in, with muyou6 as a
        // known friend, before a chat is opened.
        ASSERT_TRUE(signInToIM("me1", {"muyou6"}));
        UserPersonalInfo::instance()->chatpwd = "im-secret";
        api.route("letoneself/getRentoutUserInfo", pageOf(6));
        // The looked-up nickname 小满满 differs from the record's 小满, so a test can tell which source
        // a name came from.
        api.route("friendlist/friendXX",
                  ok(R"({"users":[{"_id":6,"nickname":"小满满","headPhotoUrl":"http://h/6.jpg","personChatId":"muyou6"}]})"));
    }
    void TearDown() override {
        // The pages go first and the loop runs empty, so that no chat is still at work when the
        // base class takes the rest down.
        stack->popToRootViewController(false);
        loop().runUntilIdle();
        UserPage::TearDown();
    }
    // A page opened as the followers list opens it: a friend, with the IM id and a title.
    std::shared_ptr<UserViewController> openFriendsPage(std::optional<std::string> chatId) {
        auto page = std::make_shared<UserViewController>();
        page->setUserId("6");
        // Both flags together give the single button 发送消息. They are set before the push, because
        // loading starts from there.
        page->isFriend = true;
        page->isBtnStatus = true;
        page->personChatID = std::move(chatId);
        page->chatterName = "小满的聊天";
        stack->pushViewController(page, true);
        finishRequests();
        return page;
    }
};

TEST_F(UserPageChat, sendAMessageOpensTheChatWithThePageAnswering) {
    // A message from the friend, delivered before the page opens, gives the chat a row whose name
    // and picture can be checked.
    auto message = std::make_shared<platform::kits::IMMessage>(
        "me1", platform::kits::IMMessageBodies{std::make_shared<platform::kits::IMTextMessageBody>(platform::kits::IMChatText{"在吗"})});
    message->from = "muyou6";
    ASSERT_TRUE(platform::kits::IMService::shared()->deliver(*message));
    loop().runUntilIdle();

    auto page = openFriendsPage("muyou6");
    // Looked up first, because the chat asks the page for names and pictures while it builds its
    // rows.
    page->loadHeaderImagesAndNickName({"muyou6"});
    finishRequests(0.1);
    ASSERT_EQ(buttons(*page).size(), 1u);
    ui.tap("发送消息");
    ui.settle();
    auto* chat = ui.top<chatViewController>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatter(), "muyou6");
    EXPECT_EQ(chat->conversationType(), 0);
    // This road passes on the chatterName that the opener gave the page.
    EXPECT_EQ(chat->name(), "小满的聊天");
    EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
    EXPECT_EQ(page->navigationItem().backBarButtonItem()->title(), "返回");
    // The messages are read on the chat's own queue. It has to be idle first, and then the loop
    // has to run, before the rows can be counted on.
    ASSERT_TRUE(runUntil([&] { return chat->messageQueue().idle(); }));
    loop().runUntilIdle();
    ASSERT_FALSE(chat->dataSource().empty());
    const auto& row = chat->dataSource().back();
    ASSERT_TRUE(row.model);
    EXPECT_EQ(row.model->nickName, "小满满") << "the name comes from the looked-up peers, through the page";
    EXPECT_EQ(row.model->headImageURL, "http://h/6.jpg");
    ui.tapBack();
    ui.settle();

    // The other road names the chat after the person's record.
    page->sendMessageAction();
    // The chat opened this way is called 小满 and not 小满的聊天, so the name comes from the loaded
    // record.
    ui.settle();
    chat = ui.top<chatViewController>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->name(), "小满");
}

TEST_F(UserPageChat, aPersonWithoutAnIMIdOpensNoChat) {
    // A missing id and an empty one are treated alike: there is nobody to chat with, and the page
    // stays on top.
    for (const std::optional<std::string>& chatId : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(chatId.value_or("none"));
        auto page = openFriendsPage(chatId);
        ui.tap("发送消息");
        ui.settle();
        EXPECT_EQ(ui.top<UserViewController>(), page.get());
        stack->popToRootViewController(false);
        ui.settle();
    }
}

// The footer with its two buttons, on a plain screen of the stack.
TEST_F(UserPage, theFootersButtonsOpenTheReservationAndTheFriendRequest) {
    auto footer = HomeUserFooterView::create(Rect(0, 0, pageW, 160));
    // The footer knows no page. It needs the person's id and the stack to push on, both set from
    // outside.
    footer->userId = "6";
    footer->naVC = stack;
    root->view()->addSubview(footer);
    // Each button leaves 20 points at the sides, so it is 335 wide, with 20 points between the
    // first, ending at 80, and the second at 100.
    EXPECT_EQ(footer->subscribeButton->frame(), Rect(20, 40, pageW - 40, 40));
    EXPECT_EQ(footer->reportButton->frame(), Rect(20, 100, pageW - 40, 40));

    ui.tap("我要预约");
    ui.settle();
    auto* form = ui.top<SubscribeViewController>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->userId, "6");
    ui.tapBack();
    ui.settle();

    ui.tap("加为好友");
    ui.settle();
    auto* request = ui.top<friendVerifyViewController>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->userId(), "6");
    stack->popToRootViewController(false);
    ui.settle();

    // The last case takes the stack away; the tap must then be harmless, and the root stays on
    // top.
    footer->naVC.reset();
    ui.tap("我要预约");
    ui.settle();
    EXPECT_EQ(ui.top<BaseViewController>(), root.get()) << "no stack to push on: nothing";
}

// --- Sharing

class UserPageShareSheet : public UserPage {
protected:
    void SetUp() override {
        UserPage::SetUp();
        api.route("letoneself/getRentoutUserInfo", pageOf(6));
        // The logo is 800 bytes long, a size that turns up again in the recorded calls and shows
        // that the picture was passed on.
        api.route("icon_logo.jpg", Reply::text(std::string(800, 'L'), "image/jpeg"));
        platform::kits::WeChatKit::registerApp("wx-test");
        platform::kits::WeiboKit::registerApp("wb-test");
    }
    // Installed and supported are set together, so a row says either that an app can be used or
    // that it can't.
    void apps(bool wechat, bool qq) {
        platform::kits::WeChatKit::setWXAppInstalled(wechat);
        platform::kits::WeChatKit::setWXAppSupportApi(wechat);
        platform::kits::QQKit::setQQInstalled(qq);
        platform::kits::QQKit::setQQSupportApi(qq);
    }
    // Opens the page and its share sheet through the menu.
    std::shared_ptr<UserViewController> openSheet() {
        auto page = openPage("6");
        page->MenuShowAndMiss1();
        ui.settle();
        ui.tap("分享");
        ui.settle();
        return page;
    }
};

TEST_F(UserPageShareSheet, theSheetsHeightAndRestingPlaceDependOnTheApps) {
    struct Row {
        bool wechat, qq;
        double height, restingCentre, closedCentre;
    };
    // Both heights rest with the lower edge 15 points below the screen: 530.7 + 151.3 = 682 and
    // 570.7 + 111.3 = 682. Closed, the centre lies half a height below 667, so the sheet is just
    // out of sight. The 80 points more belong to the QQ targets; WeChat makes no difference.
    for (const auto& row : {Row{true, true, 302.6, pageH - 136.3, pageH + 151.3}, Row{true, false, 222.6, pageH - 96.3, pageH + 111.3},
                            Row{false, false, 222.6, pageH - 96.3, pageH + 111.3}}) {
        SCOPED_TRACE(std::to_string(row.wechat) + std::to_string(row.qq));
        apps(row.wechat, row.qq);
        auto page = openSheet();
        auto* sheet = page->wechatmenu();
        ASSERT_TRUE(sheet);
        EXPECT_NEAR(sheet->frame().height(), row.height, 1e-9);
        EXPECT_NEAR(sheet->frame().midY(), row.restingCentre, 1e-9);
        EXPECT_DOUBLE_EQ(page->menuCover()->alpha(), 0.7);
        // Holds the sheet past its closing, as the page's own pointer can't be relied on once the
        // sheet is taken away.
        const auto kept = std::static_pointer_cast<shareWechatMenuView>(sheet->shared_from_this());
        page->shareWechatMenuViewDidClickButtonType(*kept, kShareTencentWeibo);
        ui.settle();
        EXPECT_TRUE(kept->superview()) << "腾讯微博 leaves it open";
        ui.tap("取消");
        // After 0.25 s the sheet has reached its closed place; it is removed from the tree in the
        // settling that follows.
        advance(0.25);
        EXPECT_NEAR(kept->frame().midY(), row.closedCentre, 1e-9);
        ui.settle();
        EXPECT_FALSE(kept->superview());
        stack->popToRootViewController(false);
    }
}

TEST_F(UserPageShareSheet, eachTargetGetsItsMessage) {
    apps(true, true);
    auto page = openSheet();
    ui.tap(*page->wechatmenu()->friendBtn);
    // The logo is fetched before the message goes out, so the request has to finish first.
    finishRequests(0.6);
    auto wechat = kitCalls("wechat.sendReq");
    ASSERT_EQ(wechat.size(), 1u);
    const std::string home = api.baseUrl() + "home/";
    // On the timeline the title ends with a line feed, and the last entry is the size of the
    // fetched logo.
    EXPECT_EQ(wechat[0].args, (std::vector<std::string>{"webpage", "timeline", std::string(UserPageShare::kTitle) + "\n", home,
                                                        UserPageShare::kDescription, "800 bytes"}));
    EXPECT_EQ(api.last("icon_logo.jpg").query.size(), 1u) << "the thumbnail form of the logo";

    page->showMenu();
    ui.settle();
    ui.tap(*page->wechatmenu()->wechatBtn);
    finishRequests(0.6);
    wechat = kitCalls("wechat.sendReq");
    // The recorded calls add up over the test, so the second message is entry 1.
    ASSERT_EQ(wechat.size(), 2u);
    EXPECT_EQ(wechat[1].args[1], "session");
    EXPECT_EQ(wechat[1].args[2], UserPageShare::kTitle) << "no line feed in a chat";

    for (const auto& [title, call] : {std::pair{"腾讯QQ", "qq.sendNews"}, std::pair{"QQ空间", "qq.sendNewsToQZone"}}) {
        SCOPED_TRACE(title);
        page->showMenu();
        ui.settle();
        ui.tap(std::string(title) == "腾讯QQ" ? *page->wechatmenu()->QQBtn : *page->wechatmenu()->QQZoneBtn);
        ui.settle();
        // QQ and QZone are handed the logo's URL and not its bytes, so no download has to be
        // waited for.
        const auto sent = kitCalls(call);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].args, (std::vector<std::string>{UserPageShare::kTitle, home, UserPageShare::kDescription,
                                                          api.baseUrl() + "icon_logo.jpg?t1.4.1@!p8080"}));
    }

    page->showMenu();
    ui.settle();
    ui.tap(*page->wechatmenu()->XweiboBtn);
    finishRequests(0.6);
    const auto weibo = kitCalls("weibo.sendRequest");
    ASSERT_EQ(weibo.size(), 1u);
    // The text is the description, a space and the link; the title is not used. Sending also asks
    // for authorisation.
    EXPECT_EQ(weibo[0].args, (std::vector<std::string>{"message", std::string(UserPageShare::kDescription) + " " + home, "800 bytes",
                                                       "auth", UserPageShare::weiboRedirectURI(), "all"}))
        << "an authorisation request of scope \"all\", no access token and no user information";

    page->showMenu();
    ui.settle();
    ui.tap(*page->wechatmenu()->urlBtn);
    // Settled for just half a second, so that the toast is still up for the next check.
    ui.settle(0.5);
    EXPECT_EQ(platform::Pasteboard::general().string(), home);
    ui.expectToast("已复制");
    advance(3.0);
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(UserPageShareSheet, aLogoThatCannotBeFetchedSendsWithoutAPicture) {
    apps(true, true);
    // The logo is answered with 404. The share must go out all the same, with a picture of 0
    // bytes.
    api.route("icon_logo.jpg", Reply::text("", "text/plain", 404));
    auto page = openSheet();
    ui.tap(*page->wechatmenu()->wechatBtn);
    finishRequests(0.6);
    const auto wechat = kitCalls("wechat.sendReq");
    ASSERT_EQ(wechat.size(), 1u);
    EXPECT_EQ(wechat[0].args.back(), "0 bytes");
    page->showMenu();
    ui.settle();
    ui.tap(*page->wechatmenu()->XweiboBtn);
    finishRequests(0.6);
    const auto weibo = kitCalls("weibo.sendRequest");
    ASSERT_EQ(weibo.size(), 1u);
    // In the Weibo call the picture's size is the third entry, while WeChat has it last.
    EXPECT_EQ(weibo[0].args.at(2), "0 bytes");
}

}  // namespace
}  // namespace muyou::test
