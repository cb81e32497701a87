// The post detail with its orders: the nine fields, the orders sorted into three tabs, the
// answers offered to another user, closing the post, and the screens it opens.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PostDetailFixture.h"
#include "app/testing/BandPictures.h"
#include "chat/friendVerifyViewController.h"
#include "home/UserViewController.h"
#include "platform/core/Log.h"
#include "platform/views/controls/Button.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/web/WebImage.h"
#include "platform/testing/TestImages.h"
#include "posts/ListOfSkillsDetailsTableViewCell.h"
#include "posts/PersonRentMoneyCell.h"
#include "posts/RequirementSkillPublishController.h"
#include "posts/SkillsDetailsTableViewCell.h"
#include "posts/skillCardTableViewCell.h"
#include "posts/publicDemandOrderViewController.h"

using namespace muyou;
using namespace muyou::test;
using platform::Json;

namespace {

class PostDetail : public PostDetailFixture {
protected:
    // The value shown in field row `row`.
    std::string shownValue(SkillsDetailsViewController& detail, int row) {
        // Scrolling first brings the row on screen so that it has a cell. The cast gives null both
        // for no cell and for a cell of another type, and "<no row>" then fails the caller's
        // comparison instead of crashing the test.
        auto* cell = dynamic_cast<SkillsDetailsTableViewCell*>(ui.scrollToRow(*detail.tableView(), {0, row}));
        return cell ? cell->conterLabel->text() : "<no row>";
    }
    // The close button is the only right bar button these tests expect, so its presence stands for
    // the offer to close.
    bool closeOffered(SkillsDetailsViewController& detail) { return detail.navigationItem().rightBarButtonItem() != nullptr; }
};

}  // namespace

// The record keeps what the service sent and rowValues() turns it into display texts in the order
// of rowTitles(). Units are added only to a value that is there: price 60 gives "60元", but a null
// price gives "" and not "元".
TEST(PostDetailRecord, theNineValuesShowTheRecordWithItsUnitsAndEmptyForWhatItLacks) {
    struct Case {
        const char* what;
        Json post;
        std::vector<std::string> values;
    };
    // Numbers and strings are mixed on purpose: the age comes as text, the price as a number, and
    // the phone as a number too large for 32 bits. The key "extra" has no field in the expected
    // values and must not make the call fail.
    const std::vector<Case> cases = {
        {"every value",
         {{"rentalrange", "唱歌"}, {"price", 60}, {"gender", 1}, {"age", "24"}, {"datetime", "周一"},
          {"timequantum", "10:00~12:00"}, {"phone", 13800000000LL}, {"wechat", "wx"}, {"ask", "说明"}, {"extra", 1}},
         {"唱歌", "60元", "男", "24岁", "周一", "10:00~12:00", "13800000000", "wx", "说明"}},
        {"female, and a date", {{"gender", 0}, {"datetime", "2016-05-02"}}, {"", "", "女", "", "2016-05-02", "", "", "", ""}},
        {"any sex shows as its text", {{"gender", -1}}, {"", "", "-1", "", "", "", "", "", ""}},
        {"null counts as missing", {{"price", nullptr}, {"age", nullptr}}, std::vector<std::string>(9)},
        {"nothing at all", Json::object(), std::vector<std::string>(9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SkillsDetailsModel record;
        ASSERT_TRUE(record.setValuesForKeysWithDictionary(c.post));
        EXPECT_EQ(record.rowValues(), c.values);
    }
    EXPECT_EQ(SkillsDetailsModel::rowTitles(), (std::vector<std::string>{"技能内容", "均价", "性别", "年龄", "档期日期",
                                                                         "时间段", "手机", "微信", "具体内容"}));
}

// Status decides the tab: 0, 3 and 4 go to "待确认", 5 to "进行中", 1 and 2 to "已完成". Status 6 belongs
// to no tab, so of the seven orders six are shown. Within a tab the orders keep the sequence of
// the reply.
TEST_F(PostDetail, theOwnersOrdersAreSortedIntoTheThreeTabsAndEachTabShowsExactlyItsList) {
    routeSkillPost(Json::array({post()}), Json::array({order(1, 0, "零"), order(2, 5, "五"), order(3, 1, "一"),
                                                       order(4, 3, "三"), order(5, 6, "六"), order(6, 2, "二"),
                                                       order(7, 4, "四")}));
    auto detail = open(true);
    EXPECT_EQ(detail->title(), "技能详情");
    EXPECT_TRUE(closeOffered(*detail));
    EXPECT_TRUE(detail->stateImg()->isHidden());
    EXPECT_EQ(shownOrders(*detail), (std::vector<std::string>{"零", "三", "四"}));
    EXPECT_TRUE(ui.shows("待确认") && ui.shows("进行中") && ui.shows("已完成"));

    // "待确认" is the tab shown on opening, so it comes last here, which tests going back to it after
    // the other two.
    const std::vector<std::pair<std::string, std::vector<std::string>>> tabs = {
        {"进行中", {"五"}}, {"已完成", {"一", "二"}}, {"待确认", {"零", "三", "四"}}};
    for (const auto& [tab, names] : tabs) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(ui.tap(tab));
        ui.settle();
        EXPECT_EQ(shownOrders(*detail), names);
        // Each tab has its own line view, and the one of the chosen tab must be visible.
        EXPECT_FALSE((tab == "待确认" ? detail->lineViewOne() : tab == "进行中" ? detail->lineViewTwo()
                                                                                 : detail->lineViewTheree())
                         ->isHidden());
    }
    // One request after three tab changes shows that the tabs switch between lists already loaded
    // and do not ask the service again.
    const auto ask = api.requestsTo("querySpellingask.do");
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0].method, "GET");
    EXPECT_EQ(ask[0].field("_id"), "31");
    EXPECT_EQ(ask[0].field("token"), kToken);
    // The post itself is asked for by its id alone, without the token that the orders request
    // carries.
    EXPECT_EQ(api.requestsTo("spellingask.do")[0].fieldNames(), std::vector<std::string>{"_id"});

    // Back on screen after another screen: fetched again, nothing doubled, "待确认" again.
    ASSERT_TRUE(ui.tap("已完成"));
    // Covering the detail and uncovering it again is what starts the second load; no method of the
    // detail is called directly.
    stack->pushViewController(std::make_shared<BaseViewController>(), false);
    ui.settle();
    stack->popViewController(false);
    ui.settle();
    finishRequests();
    EXPECT_EQ(api.requestsTo("querySpellingask.do").size(), 2u);
    // The second reply must replace the three lists. Adding to them would give 6, 2 and 4 instead
    // of 3, 1 and 2.
    EXPECT_EQ(detail->waitForConfirmOrder().size(), 3u);
    EXPECT_EQ(detail->underWayOrder().size(), 1u);
    EXPECT_EQ(detail->completedOrder().size(), 2u);
    EXPECT_EQ(shownOrders(*detail), (std::vector<std::string>{"零", "三", "四"}));
}

// A wide and a tall picture are both needed, since filling a square cuts the sides off one and the
// top and bottom off the other. Stretching or fitting the picture would show in at least one of
// them.
TEST_F(PostDetail, eachOrdersHeadImageShowsItsPicturesMiddleAspectFilledInItsSquare) {
    const BandPictures pictures = serveBandPictures(api);
    Json wide = order(1, 0, "宽"), tall = order(2, 0, "高");
    wide["headPhotoUrl"] = pictures.wide;
    tall["headPhotoUrl"] = pictures.tall;
    routeSkillPost(Json::array({post()}), Json::array({wide, tall}));
    auto detail = open(true);
    ASSERT_EQ(shownOrders(*detail), (std::vector<std::string>{"宽", "高"}));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto* cell = dynamic_cast<ListOfSkillsDetailsTableViewCell*>(ui.scrollToRow(*detail->tableView(), {1, row}));
        ASSERT_TRUE(cell);
        platform::ImageView& head = *cell->myImageView;
        // The picture arrives after the row is shown, so the checks wait until the image view has
        // stopped loading. The placeholder is a named image and a downloaded one has no name,
        // which tells them apart below.
        ASSERT_TRUE(runUntil([&] { return !platform::isLoadingImage(head); }));
        ASSERT_TRUE(head.image());
        EXPECT_EQ(head.image()->name(), "") << "the picture, not the placeholder";
        // An empty text means that the bands seen are the expected ones; otherwise the text says
        // what differs.
        EXPECT_EQ(bandMismatch(head), "");
    }
}

TEST_F(PostDetail, theFieldsShowTheRecordOnTheTimeLineWithTheLastRowAsHighAsItsText) {
    routeSkillPost(Json::array({post()}), Json::array());
    auto detail = open(true);
    const std::vector<std::string> values = {"唱歌,吃饭",  "60元",         "男",      "24岁",          "周一,周三",
                                             "10:00~22:00", "13800000000", "wx_song", "周末可以一起唱歌"};
    EXPECT_EQ(detail->conterArray(), values);
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(shownValue(*detail, row), values[std::size_t(row)]);
        // shownValue() has just scrolled this row into view, so the table has a cell to return
        // here. Asking for the cell before that could find none for the lower rows.
        auto& cell = dynamic_cast<SkillsDetailsTableViewCell&>(*detail->tableView()->cellForRow({0, row}));
        EXPECT_EQ(cell.view->isHidden(), row == 8) << "the time line ends at the last field";
    }
    auto& rows = *detail->tableView();
    EXPECT_DOUBLE_EQ(rows.rectForRow({0, 0}).height(), 40);
    // The first row has the fixed height of 40, while the last grows with its text: the height of
    // the text plus 30.
    EXPECT_DOUBLE_EQ(rows.rectForRow({0, 8}).height(), SkillsDetailsTableViewCell::heightForCell("周末可以一起唱歌") + 30);
    EXPECT_GT(SkillsDetailsTableViewCell::heightForCell("周末可以一起唱歌"), SkillsDetailsTableViewCell::heightForCell("周末"))
        << "eight characters wrap at 100 points";
    EXPECT_DOUBLE_EQ(rows.rectForHeaderInSection(1).height(), 54);
}

TEST_F(PostDetail, aReplyWithoutAPostKeepsNineEmptyValuesAndTheStampAndAsksForNoOrders) {
    // The post can be lacking in three ways: an empty list, no "spell" key, or null data. All
    // three are successful replies, so they count as a post that is not open and show the stamp,
    // unlike a refusal, which leaves the stamp hidden.
    for (const Json& data : {Json{{"spell", Json::array()}}, Json::object(), Json(nullptr)}) {
        SCOPED_TRACE(data.dump());
        api.route("spellingask.do", ok(data));
        auto detail = open(true);
        EXPECT_EQ(detail->conterArray(), std::vector<std::string>(9));
        EXPECT_EQ(detail->dataArray().size(), 9u);
        EXPECT_FALSE(detail->stateImg()->isHidden());
        EXPECT_FALSE(closeOffered(*detail));
        EXPECT_EQ(detail->tableView()->numberOfSections(), 1);
        EXPECT_TRUE(api.requestsTo("querySpellingask.do").empty());
        // Each round opens a new detail, so the old one is popped before the route gets its next
        // reply.
        stack->popToRootViewController(false);
        ui.settle();
    }
}

// Post and orders come from separate requests for a skill post. A 503 for the second must leave
// the fields and the close button from the first in place and only the order list empty.
TEST_F(PostDetail, thePostShowsEvenWhenItsOrdersCannotBeRead) {
    api.route("spellingask.do", ok({{"spell", Json::array({post()})}}));
    api.route("querySpellingask.do", platform::test::Reply::text("busy", "text/plain", 503));
    auto detail = open(true);
    EXPECT_EQ(shownValue(*detail, 1), "60元");
    EXPECT_TRUE(closeOffered(*detail));
    EXPECT_TRUE(shownOrders(*detail).empty());
}

TEST_F(PostDetail, anotherUsersOpenPostOffersTheTwoAnswersAndNoOrdersAndAClosedPostNeither) {
    // The service is scripted to return an order even here, so the empty section shows that the
    // detail itself keeps orders from anyone but the owner.
    routeSkillPost(Json::array({post()}), Json::array({order(1, 0, "零")}));
    // Giving an owner id makes the post someone else's; without one the detail treats it as the
    // user's own.
    auto detail = open(true, "7");
    EXPECT_TRUE(ui.shows("邀请TA"));
    EXPECT_TRUE(ui.shows("加为租友"));
    EXPECT_FALSE(ui.shows("待确认"));
    EXPECT_EQ(detail->tableView()->numberOfRows(1), 0);
    EXPECT_FALSE(closeOffered(*detail));
    stack->popToRootViewController(false);
    ui.settle();

    // Type 0 marks the post as closed. The second section, which held the answers, then goes away
    // as a whole, leaving one section with the fields.
    routeSkillPost(Json::array({post(0)}), Json::array({order(1, 0, "零")}));
    detail = open(true, "7");
    EXPECT_FALSE(ui.shows("邀请TA"));
    EXPECT_FALSE(ui.shows("加为租友"));
    EXPECT_FALSE(detail->stateImg()->isHidden());
    EXPECT_EQ(detail->tableView()->numberOfSections(), 1);
}

TEST_F(PostDetail, theAnswersOpenTheDemandOrderFormAndTheFriendRequestToTheOwner) {
    routeSkillPost(Json::array({post()}), Json::array());
    auto detail = open(true, "7");
    ASSERT_TRUE(ui.tap("邀请TA"));
    ui.settle();
    auto* form = ui.top<publicDemandOrderViewController>();
    ASSERT_NE(form, nullptr);
    // The form must get the very record the detail holds, so pointers are compared and not values.
    EXPECT_EQ(form->skillsModel, detail->detailModel());
    EXPECT_EQ(detail->navigationItem().backBarButtonItem()->title(), "返回");
    stack->popViewController(false);
    ui.settle();
    // Coming back loads the post again. Its replies have to arrive before the next tap, or the
    // table could be rebuilt under it.
    finishRequests();

    ASSERT_TRUE(ui.tap("加为租友"));
    ui.settle();
    auto* request = ui.top<friendVerifyViewController>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->userId(), "7");
}

TEST_F(PostDetail, inviteOnADemandPostOpensThePostFormComposingASkillPost) {
    // A demand post comes with its orders in one reply, as an object under "demand" beside
    // "users". A skill post comes as a list under "spell" and needs a second request for its
    // orders.
    api.route("querydemandask.do", ok({{"demand", post()}, {"users", Json::array()}}));
    open(false, "7");
    ASSERT_TRUE(ui.tap("邀请TA"));
    ui.settle();
    auto* form = ui.top<RequirementSkillPublishController>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isPublish);
    EXPECT_TRUE(form->isShowBack) << "the form goes back to the detail";
}

// The page of the person gets the order's data along with the user id: order(42, ...) has the
// order id 500 + 42, handed over as the text "542", and needAccept 1 becomes true. Post and order
// are passed as the same objects the detail holds.
TEST_F(PostDetail, anOrderRowOpensThePageOfThePersonWhoPlacedIt) {
    Json pending = order(42, 0, "小雨");
    pending["needAccept"] = 1;
    api.route("querydemandask.do", ok({{"demand", post()}, {"users", Json::array({pending})}}));
    auto detail = open(false);
    EXPECT_EQ(detail->title(), "需求详情");
    const auto sent = api.requestsTo("querydemandask.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].field("token"), kToken);
    EXPECT_EQ(sent[0].field("_id"), "31");

    // Section 0 holds the fields, so the first order is row 0 of section 1.
    ASSERT_TRUE(ui.tapRow(*detail->tableView(), {1, 0}));
    ui.settle();
    auto* page = ui.top<UserViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->userId(), "42");
    EXPECT_TRUE(page->needAccept);
    EXPECT_EQ(page->status, 0);
    EXPECT_EQ(page->orderId, "542");
    EXPECT_TRUE(page->isPushFromDemand);
    EXPECT_FALSE(page->isPushFromSkills);
    EXPECT_EQ(page->detailModel, detail->detailModel());
    EXPECT_EQ(page->orderModel, detail->waitForConfirmOrder().at(0));
}

// Both routes refuse in both rounds, so the kind of post alone decides which request is made. A
// refusal leaves no record at all, and the detail must not present that as a closed post or as one
// with empty fields.
TEST_F(PostDetail, aPostTheServiceRefusesSaysWhyAndShowsNoFieldsStampOrClose) {
    for (const bool skill : {true, false}) {
        SCOPED_TRACE(skill ? "skill post" : "demand post");
        api.route("spellingask.do", refused("记录不存在"));
        api.route("querydemandask.do", refused("记录不存在"));
        auto detail = open(skill);
        ui.expectToast("记录不存在");
        EXPECT_EQ(detail->detailModel(), nullptr);
        EXPECT_TRUE(detail->loadFailed());
        EXPECT_TRUE(detail->stateImg()->isHidden()) << "no stamp: the post is not known to be closed";
        EXPECT_EQ(detail->tableView()->numberOfRows(0), 0) << "no empty fields";
        EXPECT_FALSE(closeOffered(*detail));
        EXPECT_TRUE(api.requestsTo("querySpellingask.do").empty());
        stack->popToRootViewController(false);
        ui.settle();
    }
}

// Two sequences are covered: success then refusal, where the nine rows and the close button stay,
// and refusal then success, where the failed state must be cleared. Both second loads are started
// by covering the detail and uncovering it.
TEST_F(PostDetail, aPostShownStaysWhenALaterLoadIsRefusedAndAPostArrivingAfterARefusalShows) {
    routeSkillPost(Json::array({post()}), Json::array());
    auto detail = open(true);
    ASSERT_NE(detail->detailModel(), nullptr);
    api.route("spellingask.do", refused("服务繁忙"));
    auto other = std::make_shared<BaseViewController>();
    stack->pushViewController(other, false);
    ui.settle();
    stack->popViewController(false);
    ui.settle();
    finishRequests();
    ui.expectToast("服务繁忙");
    EXPECT_EQ(detail->tableView()->numberOfRows(0), 9);
    EXPECT_TRUE(closeOffered(*detail));
    stack->popToRootViewController(false);
    ui.settle();

    // The route still refuses here, so this new detail starts without a post. Only then is the
    // good reply scripted for its second load.
    auto missing = open(true);
    ASSERT_TRUE(missing->loadFailed());
    routeSkillPost(Json::array({post()}), Json::array());
    stack->pushViewController(std::make_shared<BaseViewController>(), false);
    ui.settle();
    stack->popViewController(false);
    ui.settle();
    finishRequests();
    EXPECT_FALSE(missing->loadFailed());
    EXPECT_EQ(missing->tableView()->numberOfRows(0), 9);
    EXPECT_TRUE(missing->stateImg()->isHidden());
    EXPECT_TRUE(closeOffered(*missing));
}

// Both kinds of post are closed through the same "letonclose.do", and only the question in the
// alert differs.
TEST_F(PostDetail, closingAsksFirstAndCancelRemovesTheDimming) {
    for (const bool skill : {true, false}) {
        SCOPED_TRACE(skill);
        routeSkillPost(Json::array({post()}), Json::array());
        api.route("querydemandask.do", ok({{"demand", post()}, {"users", Json::array()}}));
        api.route("letonclose.do", ok(nullptr));
        auto detail = open(skill);
        ASSERT_TRUE(ui.tap("关闭"));
        ui.settle();
        ASSERT_NE(detail->menuView(), nullptr);
        EXPECT_DOUBLE_EQ(detail->menuView()->alpha(), 0.2);
        const auto alerts = ui.alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, skill ? "是否需要关闭此技能" : "是否需要关闭此需求");
        EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "确定"}));
        ASSERT_TRUE(ui.tapAlertButton("取消"));
        ui.settle();
        // Requests are given time to finish before the check that none was sent; a close sent by
        // mistake could otherwise arrive after the check and go unseen.
        finishRequests();
        EXPECT_EQ(detail->menuView(), nullptr);
        EXPECT_TRUE(detail->stateImg()->isHidden());
        EXPECT_TRUE(closeOffered(*detail));
        EXPECT_TRUE(api.requestsTo("letonclose.do").empty());
        stack->popToRootViewController(false);
        ui.settle();
    }
}

TEST_F(PostDetail, confirmingStampsAtOnceAndARefusalPutsTheCloseButtonBack) {
    routeSkillPost(Json::array({post()}), Json::array({order(1, 0, "零")}));
    // Holding the reply keeps the time between confirming and answering open, so the state shown
    // early can be checked before the refusal undoes it.
    holdReplies("letonclose.do", refused("无权操作"));
    auto detail = open(true);
    ASSERT_TRUE(ui.tap("关闭"));
    ui.settle();
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    // Only the interface is settled here. finishRequests() would wait for the close request, which
    // cannot end until openGate() is called.
    ui.settle();
    EXPECT_EQ(detail->menuView(), nullptr);
    EXPECT_FALSE(detail->stateImg()->isHidden()) << "the stamp shows before the reply";
    EXPECT_FALSE(closeOffered(*detail));

    openGate();
    finishRequests();
    ui.expectToast("无权操作");
    EXPECT_TRUE(detail->stateImg()->isHidden());
    EXPECT_TRUE(closeOffered(*detail));
    // The early stamp took the orders off the screen at most for a while: after the refusal the
    // same list is shown again.
    EXPECT_EQ(shownOrders(*detail), std::vector<std::string>{"零"});
}

TEST_F(PostDetail, aCloseThatNeverGetsAnAnswerPutsTheCloseButtonBackWithTheNetworkText) {
    routeSkillPost(Json::array({post()}), Json::array());
    // The post has to load while the address is still good. Only the close meets the dead one, so
    // the record is there to go back to.
    auto detail = open(true);
    // The service goes away before the close is sent.
    platform::Settings::set("APIBaseURL", "http://127.0.0.1:1/");
    ASSERT_TRUE(ui.tap("关闭"));
    ui.settle();
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    finishRequests();
    // No reply means no message from the service, so the detail shows its own network text where a
    // refusal shows the service's.
    ui.expectToast("当前网络不好，请稍后再试一试");
    EXPECT_TRUE(detail->stateImg()->isHidden());
    EXPECT_TRUE(closeOffered(*detail));
}

TEST_F(PostDetail, anAcceptedCloseSaysSoAndTheFreshRecordShowsThePostClosed) {
    routeSkillPost(Json::array({post()}), Json::array({order(1, 0, "零")}));
    // The post's route is changed inside the handler, before the close is answered. The load that
    // follows the answer therefore finds type 0; a change made after the answer could come too
    // late for it.
    api.routeHandler("letonclose.do", [this](const platform::test::RecordedRequest&) {
        api.route("spellingask.do", ok({{"spell", Json::array({post(0)})}}));
        return ok(nullptr);
    });
    auto detail = open(true);
    ASSERT_TRUE(ui.tap("关闭"));
    ui.settle();
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    finishRequests();
    ui.expectToast("操作成功");
    // One load is for opening the detail and one follows the accepted close. The closed state at
    // the end rests on that second record and not only on the early stamp.
    EXPECT_EQ(api.requestsTo("spellingask.do").size(), 2u);
    EXPECT_FALSE(detail->stateImg()->isHidden());
    EXPECT_FALSE(closeOffered(*detail));
    EXPECT_EQ(detail->tableView()->numberOfSections(), 1) << "a closed post shows its fields only";
    EXPECT_FALSE(ui.shows("待确认"));
}

TEST_F(PostDetail, queryValuesArriveWholeAndTheTokenNeverReachesTheLog) {
    // These characters have a meaning in a query: a bare "+" reads as a space, "&" ends the value
    // and "=" splits name from value. The token survives only if each of them is percent-encoded.
    const std::string token = "a+b/c=d&e f";
    UserPersonalInfo::instance()->token = token;
    routeSkillPost(Json::array({post()}), Json::array());
    api.route("letonclose.do", ok(nullptr));
    // The capture starts before the detail exists, so the lines logged for its first requests are
    // included.
    platform::LogCapture capture;
    auto detail = std::make_shared<SkillsDetailsViewController>();
    // open() fixes the id at "31", so the detail is built by hand. Sent without encoding, this id
    // would arrive as "31" plus a separate field "x", which is checked below.
    detail->_id = "31&x=1";
    detail->isSkillDetail = true;
    stack->pushViewController(detail, false);
    ui.settle();
    finishRequests();
    ASSERT_TRUE(ui.tap("关闭"));
    ui.settle();
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    finishRequests();

    for (const char* path : {"querySpellingask.do", "letonclose.do"}) {
        SCOPED_TRACE(path);
        const auto sent = api.requestsTo(path);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].field("token"), token);
        EXPECT_EQ(sent[0].field("_id"), "31&x=1");
        EXPECT_FALSE(sent[0].hasField("x"));
    }
    // Three forms are searched for: the start of the raw token, the whole token as encoded, and
    // the parameter name, which would catch the value in any other encoding.
    for (const auto& line : capture.lines()) {
        EXPECT_EQ(line.find("a+b"), std::string::npos) << line;
        EXPECT_EQ(line.find(platform::http::percentEncode(token)), std::string::npos) << line;
        EXPECT_EQ(line.find("token="), std::string::npos) << line;
    }
}

TEST_F(PostDetail, anOrderRowShowsThePersonAndTheStateOfTheOrder) {
    struct Case {
        const char* what;
        Json order;
        bool isSkill;
        std::string badge, sexIcon, friends;
    };
    // The badge depends on up to three values. Status 0 reads "未处理" only when needAccept is 1, and
    // status 3 reads "待付款" on a skill post but "请付款" on a demand post. Gender 0 gives the women's
    // icon; 1, 2 and a missing gender give the men's.
    const std::vector<Case> cases = {
        {"pending, not marked", {{"status", 0}, {"needAccept", 0}, {"gender", 0}, {"friendCount", 12}}, true, "待确认", "icon_women", "好友:12"},
        {"pending, no mark at all", {{"status", 0}, {"gender", 1}}, true, "待确认", "icon_men", "好友:0"},
        {"pending, not handled", {{"status", 0}, {"needAccept", 1}, {"gender", 2}}, false, "未处理", "icon_men", "好友:0"},
        {"done", {{"status", 1}}, true, "已完成", "icon_men", "好友:0"},
        {"cancelled", {{"status", 2}}, true, "已取消", "icon_men", "好友:0"},
        {"to pay on a skill post", {{"status", 3}}, true, "待付款", "icon_men", "好友:0"},
        {"to pay on a demand post", {{"status", 3}}, false, "请付款", "icon_men", "好友:0"},
        {"to confirm", {{"status", 4}}, false, "待确认", "icon_men", "好友:0"},
        {"under way", {{"status", 5}}, false, "进行中", "icon_men", "好友:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json record = c.order;
        // The values common to all cases are merged in here, so a case lists only what affects the
        // badge, the icon or the friend count. A missing count shows as 0.
        record.update(Json{{"_id", 9}, {"nickname", "小雨"}, {"age", 23}});
        auto model = std::make_shared<OrderDetailsModel>();
        ASSERT_TRUE(model->setValuesForKeysWithDictionary(record));
        ListOfSkillsDetailsTableViewCell cell(platform::TableViewCellStyle::Default, "myCell");
        // The kind of post is set before the model because filling in the model picks the badge
        // text, which depends on the kind for status 3.
        cell.isSkill = c.isSkill;
        cell.cellSetModel(model);
        EXPECT_EQ(cell.statusBtn->currentTitle(), c.badge);
        EXPECT_EQ(cell.sexImg->image()->name(), c.sexIcon);
        EXPECT_EQ(cell.friendLabel->text(), c.friends);
        EXPECT_EQ(cell.nameLable->text(), "小雨");
        EXPECT_EQ(cell.ageLable->text(), "23");
        EXPECT_EQ(cell.numberLable->text(), "沐柚号:9");
        EXPECT_EQ(cell.statusLabel->text(), "身份未认证");
        EXPECT_EQ(cell.addressLable->text(), "上海");
        // The badge is centred on the vertical middle of the head image, whatever its text.
        EXPECT_EQ(cell.statusBtn->center().y, cell.myImageView->frame().midY());
    }
}

// The card shows a price by the hour, "60元/小时", where the detail shows the same price as "60元".
TEST_F(PostDetail, aSkillCardShowsThePostWithItsPriceAndLeavesThePictureEmptyWithoutOne) {
    api.route("pics/skill.png", platform::test::Reply::text(platform::test::pngOf(platform::Color::rgb(240, 160, 60), {80, 80}), "image/png"));
    struct Case {
        const char* what;
        Json post;
        bool picture;
    };
    const std::vector<Case> cases = {
        {"with a picture", {{"imgurl", api.baseUrl() + "pics/skill.png"}}, true},
        {"without a picture", Json::object(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json record = c.post;
        record.update(Json{{"rentalrange", "唱歌"}, {"price", 60}, {"datetime", "周一,周五"}, {"timequantum", "10:00~12:00"}});
        auto model = std::make_shared<SkillsDetailsModel>();
        model->setValuesForKeysWithDictionary(record);
        auto card = std::make_shared<skillCardTableViewCell>(platform::TableViewCellStyle::Default, "card");
        card->setSkillModel(model);
        // The picture is downloaded after the model is set, so the card is checked only once the
        // requests are done. The texts need no request.
        finishRequests();
        EXPECT_EQ(card->skillModel(), model);
        EXPECT_EQ(card->contentLabel->text(), "唱歌");
        EXPECT_EQ(card->priceLabel->text(), "60元/小时");
        EXPECT_EQ(card->datetimeLabel->text(), "周一,周五");
        EXPECT_EQ(card->timequantumLabel->text(), "10:00~12:00");
        EXPECT_EQ(card->skillImgView->image() != nullptr, c.picture);
    }
}

TEST_F(PostDetail, theRentPriceRowLaysOutTitleFieldAndUnitOnOneLine) {
    PersonRentMoneyCell cell(platform::TableViewCellStyle::Default, "price");
    EXPECT_EQ(cell.label->text(), "订价:");
    EXPECT_EQ(cell.unitLabel->text(), "元/小时");
    EXPECT_EQ(cell.textField->placeholder(), "请输入出租价格(如60元/小时)");
    // From left to right: a gap of 10 after the title, the field, then the unit directly at the
    // field's end. The unit stops 10 short of the 375 wide row, at 365, so the field takes the
    // width that is left.
    EXPECT_DOUBLE_EQ(cell.textField->frame().minX(), cell.label->frame().maxX() + 10);
    EXPECT_DOUBLE_EQ(cell.unitLabel->frame().minX(), cell.textField->frame().maxX());
    EXPECT_DOUBLE_EQ(cell.unitLabel->frame().maxX(), 375 - 10);
    // The three views have different types, and the braced list needs one common type, hence the
    // casts to the base class.
    for (const platform::View* view : {static_cast<platform::View*>(cell.label.get()), static_cast<platform::View*>(cell.textField.get()),
                                       static_cast<platform::View*>(cell.unitLabel.get())}) {
        EXPECT_DOUBLE_EQ(view->frame().minY(), 16);
    }
}
