// The order detail as a person sees and works it: the phone and WeChat rows by side and state,
// the footer of moves, the reply's values with "未填" for blanks, the fee in whole yuan, the tags
// and description rows, cancelling, agreeing and refusing (done only on "errorCode" 0), and
// calling the other party.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "OrdersFixture.h"
#include "app/testing/SeedPhotos.h"
#include "home/HomeUserHeadView.h"
#include "home/UserDetailsViewController.h"
#include "home/UserHeaderImageView.h"
#include "net/ReferenceLists.h"
#include "orders/OrderDetailCells.h"
#include "platform/core/ResourceFolder.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/web/WebImage.h"

namespace muyou::test {
namespace {

using platform::IndexPath;

class OrderDetail : public OrdersFixture {
protected:
    // The reply's order; `extra` adds or replaces keys.
    static platform::test::Reply detailReply(const std::string& extra = {}) {
        // Doubled braces are literal ones for fmt, and the single pair near the end takes `extra`.
        // A key is replaced by being repeated after its default, as in "canceled":0 followed by
        // "canceled":1, which relies on the later value winning.
        return accepted(fmt::format(
            R"({{"user":{{"headPhotoUrl":"","nickname":"小柚","age":23,"phone":13800000001,"gender":2,"mivuid":8001,)"
            R"("reservationdate":"2026-12-20","reservationtime":"18:30","area":110100,"wechartAccount":"wx_a",)"
            R"("willing":12345,"reservation":"西湖","ask":"一起唱歌","skill":"唱歌,跑步","friendCount":4,"useid":31,)"
            R"("orderid":9,"canceled":0,"type":2{}}}}})",
            extra.empty() ? "" : "," + extra));
    }

    // A detail as a list opens it: pushed on the fourth tab's stack.
    std::shared_ptr<AboutSingleViewController> openFromList(bool judge, const std::string& status,
                                                           const std::string& userId = "31") {
        auto detail = std::make_shared<AboutSingleViewController>();
        // Picks the side: true is my own order, loaded from order/queryYueOrderDetail; false is an
        // order placed with me, loaded from order/queryZuOrderDetail.
        detail->isJudge = judge;
        detail->orderid = "9";
        // The list's values are in place before the page loads. The footer and the contact rows go
        // by this status, and the user id serves until a reply names another.
        detail->status = status;
        detail->userId = userId;
        detail->area = "110100";
        detail->skill = "唱歌";
        detail->willing = "15000";
        detail->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(detail, false);
        ui.settle();
        return detail;
    }
    // A detail as a notification opens it: the root of a presented stack, with the order id only.
    std::shared_ptr<AboutSingleViewController> openFromNotification() {
        auto detail = std::make_shared<AboutSingleViewController>();
        detail->isPop = true;
        // No status, user or city is handed in, so whatever else the page shows or sends has to
        // come from the reply.
        detail->orderid = "9";
        tabBar().presentViewController(std::make_shared<BaseNavigationViewController>(detail), true);
        ui.settle();
        return detail;
    }
    // Agrees or refuses ("同意" or "拒绝") a pending order opened from the rent list, before the
    // detail's reply, with the service answering `reply`.
    void agreeOrRefuse(const char* button, platform::test::Reply reply, bool done) {
        const struct {
            const char* button;
            platform::test::Reply reply;
            bool done;
        } c{button, std::move(reply), done};
        api.clearRecord();
        auto held = std::make_shared<HeldReply>();
        auto answer = held->future();
        // This reply names user 77 and is held back until the end. The move must therefore go out
        // with "31", the user handed in above; a "77" would mean that the page had waited for its
        // reply.
        api.routeHandler("order/queryZuOrderDetail", [answer](const platform::test::RecordedRequest&) {
            answer.wait();
            return platform::test::Reply::json(R"({"errorCode":0,"data":{"user":{"useid":77}}})");
        });
        // The move's reply waits too, until both taps are in: answered at once, it could close
        // the detail before the second tap.
        auto heldMove = std::make_shared<HeldReply>();
        auto moveAnswer = heldMove->future();
        api.routeHandler("order/updateOrderStatus",
                         [moveAnswer, moveReply = c.reply](const platform::test::RecordedRequest&) {
                             moveAnswer.wait();
                             return moveReply;
                         });
        int agreedCalls = 0, refusedCalls = 0;
        auto detail = std::make_shared<AboutSingleViewController>();
        detail->orderid = "9";
        detail->status = "0";
        detail->userId = "31";
        // The callbacks count into locals by reference, so the requests have to be finished before
        // this function returns.
        detail->handleAgreeSuccessBlock = [&] { ++agreedCalls; };
        detail->handleRefuseSuccessBlock = [&] { ++refusedCalls; };
        detail->setHidesBottomBarWhenPushed(true);
        // Starts from the root of the stack, so that a page left by an earlier test step cannot be
        // mistaken for this one.
        tabBar().personCenterNaVC->popToRootViewController(false);
        ui.settle();
        pushOnPersonalTab(detail, false);
        ui.settle();
        // Before the detail's reply: the sender is the user the list handed in.
        ui.scrollToText(c.button);
        ui.tap(c.button);
        ui.tap(c.button);  // a second tap while the first is under way sends nothing
        heldMove->release();
        // Success shows itself as a HUD and a refusal as a toast, so the wait accepts either.
        ASSERT_TRUE(waitFor([&] { return !ui.huds().empty() || anyOrderToast(); }));
        const auto requests = api.requestsTo("order/updateOrderStatus");
        ASSERT_EQ(requests.size(), 1u);
        // The move travels in the query, not in the form: status "1" agrees and "2" refuses.
        EXPECT_EQ(requests[0].query,
                  (std::vector<std::pair<std::string, std::string>>{
                      {"token", kToken}, {"status", std::string(c.button) == "同意" ? "1" : "2"}, {"orderid", "9"}, {"sendId", "31"}}));
        if (c.done) {
            EXPECT_EQ(ui.huds(), std::vector<std::string>{"操作成功!"});
            // A sum of 1, with the matching counter at 1 on the next line, proves that the other
            // callback was not called.
            EXPECT_EQ(agreedCalls + refusedCalls, 1);
            EXPECT_EQ(std::string(c.button) == "同意" ? agreedCalls : refusedCalls, 1);
            ui.settle();
            EXPECT_EQ(ui.top<AboutSingleViewController>(), nullptr);
        } else {
            EXPECT_TRUE(ui.shows("约单当前状态不能这样操作")) << "约单当前状态不能这样操作";
            // A refused move must not reach the list: neither callback runs and the page stays
            // open.
            EXPECT_EQ(agreedCalls + refusedCalls, 0);
            EXPECT_EQ(ui.top<AboutSingleViewController>(), detail.get());
            tabBar().personCenterNaVC->popViewController(false);
        }
        // Released in both outcomes, since its handler is still blocked. After a successful move
        // the reply arrives when the page has already been closed.
        held->release();
        finishRequests();
        ui.advance(2);
        ui.settle();
    }
    // Serves a picture of the stand-in's seeds at "photos/NAME" and gives its address.
    std::string servePhoto(const std::string& name) {
        api.route("photos/" + name, platform::test::Reply::text(seedPhoto(name), "image/jpeg"));
        return api.baseUrl() + "photos/" + name;
    }
    std::vector<std::string> footerTitles(AboutSingleViewController& detail) {
        std::vector<std::string> titles;
        const auto& footer = detail.tableView()->tableFooterView();
        // No footer and a footer without buttons both give an empty list.
        if (!footer) return titles;
        for (const auto& view : footer->subviews()) {
            // Other views in the footer are skipped; the titles keep the order of the subviews.
            if (auto* button = dynamic_cast<platform::Button*>(view.get())) titles.push_back(button->titleLabel().text());
        }
        return titles;
    }
};

TEST_F(OrderDetail, phoneAndWeChatRowsFollowTheSideAndState) {
    struct Case {
        const char* name;
        bool judge, pushOpened;
        const char* status;
        const char* phone;
        const char* wechat;
    };
    const Case cases[] = {
        {"my pending order", true, false, "0", "对方同意后可见", "对方同意后可见"},
        {"my agreed order", true, false, "1", "13800000001", "wx_a"},
        {"a pending order placed with me", false, false, "0", "同意后可见", "同意后可见"},
        {"an agreed order placed with me", false, false, "1", "13800000001", "wx_a"},
        {"an order opened from a notification", false, true, "", "同意后可见", "同意后可见"},
    };
    api.route("order/queryYueOrderDetail", detailReply());
    // The reply says canceled, yet the agreed order placed with me still shows the phone: the rows
    // follow the handed-in status.
    api.route("order/queryZuOrderDetail", detailReply(R"("canceled":1)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = c.pushOpened ? openFromNotification() : openFromList(c.judge, c.status);
        finishRequests();
        const auto request = api.last(c.judge ? "order/queryYueOrderDetail" : "order/queryZuOrderDetail");
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.form, (std::vector<std::pair<std::string, std::string>>{{"token", kToken}, {"orderid", "9"}}));
        // The values stand in row order: date, time, place, phone, WeChat, fee. The size is
        // asserted first because the following lines index into them.
        ASSERT_EQ(detail->rowValues().size(), 6u);
        EXPECT_EQ(detail->rowValues()[0], "2026-12-20");
        EXPECT_EQ(detail->rowValues()[1], "18:30");
        EXPECT_EQ(detail->rowValues()[3], c.phone);
        EXPECT_EQ(detail->rowValues()[4], c.wechat);
        // The reply's 12345 is divided by 100 and the remainder dropped: 123, not 123.45. It also
        // replaces the 15000 handed in by the list.
        EXPECT_EQ(detail->rowValues()[5], "123元/小时");
        // Looks at the cell on screen as well, so a right value that never reaches its row would
        // fail.
        auto* row = static_cast<DetailsAboutAnTableViewCell*>(
            ui.scrollToRow(*detail->tableView(), IndexPath{0, 3}));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->valueLabel().text(), c.phone);
        // Each page is closed the way it was opened: the presented stack is dismissed, the pushed
        // page popped.
        if (c.pushOpened) {
            detail->dismissViewController(false);
        } else {
            tabBar().personCenterNaVC->popViewController(false);
        }
        ui.settle();
    }
}

TEST_F(OrderDetail, theFooterFollowsTheSideAndTheHandedInStatus) {
    struct Case {
        const char* name;
        bool judge;
        const char* status;
        std::vector<std::string> buttons;
    };
    // My own order offers cancelling even when it was refused, while a refused order placed with
    // me offers nothing.
    const Case cases[] = {
        {"my pending order", true, "0", {"取消约会"}},
        {"my refused order", true, "2", {"取消约会"}},
        {"a pending order placed with me", false, "0", {"拒绝", "同意"}},
        {"an agreed order placed with me", false, "1", {"取消约会"}},
        {"a refused order placed with me", false, "2", {}},
    };
    // The reply disagrees: the list-opened footer keeps what the handed-in status chose.
    api.route("order/queryYueOrderDetail", detailReply(R"("status":1)"));
    api.route("order/queryZuOrderDetail", detailReply(R"("status":1)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = openFromList(c.judge, c.status);
        finishRequests();
        EXPECT_EQ(footerTitles(*detail), c.buttons);
        if (!c.buttons.empty()) {
            EXPECT_EQ(detail->tableView()->tableFooterView()->frame().height(), 350);
        }
        tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

TEST_F(OrderDetail, aNotificationOpenedFooterFollowsCanceledAfterEachReply) {
    struct Case {
        const char* canceled;
        std::vector<std::string> buttons;
        double height;
    };
    // The last value is the JSON text "2": canceled is understood as text too, and a value other
    // than 0 removes the buttons. The footer then shrinks from 130 to 10 points but does not go
    // away.
    const Case cases[] = {{"0", {"拒绝", "同意"}, 130}, {"1", {}, 10}, {"\"2\"", {}, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.canceled);
        // The reply's status is 1 throughout and changes nothing; "拒绝" and "同意" still appear when
        // canceled is 0.
        api.route("order/queryZuOrderDetail", detailReply(std::string(R"("status":1,"canceled":)") + c.canceled));
        auto detail = openFromNotification();
        finishRequests();
        EXPECT_EQ(footerTitles(*detail), c.buttons);
        EXPECT_EQ(detail->tableView()->tableFooterView()->frame().height(), c.height);
        detail->dismissViewController(false);
        ui.settle();
    }
}

TEST_F(OrderDetail, blankReplyValuesShowUnfilledAndUnknownCitiesKeepTheEarlierText) {
    // Covers the different kinds of blank: spaces only, empty text and null all have to read as
    // unfilled.
    api.route("order/queryYueOrderDetail",
              detailReply(R"("wechartAccount":"  ","reservation":"","ask":null,"area":"","skill":"")"));
    auto detail = openFromList(true, "1");
    finishRequests();
    EXPECT_EQ(detail->rowValues()[2], "未填");
    EXPECT_EQ(detail->rowValues()[4], "未填");
    EXPECT_EQ(detail->ask, "未填");
    EXPECT_EQ(detail->area, "未填");
    // An empty skill in the reply clears the tags, although the list handed in "唱歌".
    EXPECT_TRUE(detail->tagArray().empty());
    auto* tags = static_cast<LabelTableViewCell*>(ui.scrollToRow(*detail->tableView(), IndexPath{1, 0}));
    ASSERT_NE(tags, nullptr);
    EXPECT_TRUE(tags->shownTags().empty());  // one empty frame only

    tabBar().personCenterNaVC->popViewController(false);
    ui.settle();
    api.route("order/queryYueOrderDetail", detailReply(R"("area":110100)"));
    detail = openFromList(true, "1");
    finishRequests();
    // The id 110100 is turned into its name through the city list.
    EXPECT_EQ(detail->area, "北京市");
    api.route("order/queryYueOrderDetail", detailReply(R"("area":999999)"));
    // Runs the page's appearance by hand, which loads the order again in the same page. That
    // matters here: the name to be kept is the one this page found before.
    detail->beginAppearanceTransition(true, false);
    detail->endAppearanceTransition();
    finishRequests();
    EXPECT_EQ(detail->area, "北京市");
}

TEST_F(OrderDetail, theDescriptionRowIsAHundredHighWithoutText) {
    // Holding the reply leaves time to measure the row while the page has no description yet.
    auto held = std::make_shared<HeldReply>();
    auto answer = held->future();
    api.routeHandler("order/queryYueOrderDetail", [answer](const platform::test::RecordedRequest&) {
        answer.wait();
        return platform::test::Reply::json(
            R"({"errorCode":0,"data":{"user":{"ask":"一起去唱歌，顺便吃个晚饭，再去江边走走。","useid":31}}})");
    });
    auto detail = openFromList(true, "0");
    EXPECT_EQ(detail->heightForRow(*detail->tableView(), IndexPath{2, 0}), 100);
    held->release();
    finishRequests();
    EXPECT_EQ(detail->ask, "一起去唱歌，顺便吃个晚饭，再去江边走走。");
    // 100 is a minimum: the row grows once the text needs more room.
    EXPECT_GT(detail->heightForRow(*detail->tableView(), IndexPath{2, 0}), 100);
}

TEST_F(OrderDetail, contactOnlyOnMyOrderOnceItIsNotPendingAndItDialsThePhone) {
    api.route("order/queryYueOrderDetail", detailReply());
    auto pending = openFromList(true, "0");
    finishRequests();
    // A pending order offers no contact control, which matches the hint shown in place of the
    // phone number.
    EXPECT_EQ(ui.findByAccessibilityLabel("联系方式"), nullptr);
    tabBar().personCenterNaVC->popViewController(false);
    ui.settle();
    auto agreed = openFromList(true, "1");
    finishRequests();
    auto* contact = ui.findByAccessibilityLabel("联系方式");
    ASSERT_NE(contact, nullptr);
    // The list of opened addresses may already have entries, so only those added after this point
    // are compared.
    const auto before = opened().size();
    ui.tap(*contact);
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    // The tap only asks, with the number as the alert's title; dialling starts with the alert's
    // button.
    EXPECT_EQ(ui.alerts()[0].title, "13800000001");
    ui.tapAlertButton("拨打");
    ui.settle();
    EXPECT_EQ(std::vector<std::string>(opened().begin() + before, opened().end()),
              std::vector<std::string>{"tel:13800000001"});
}

TEST_F(OrderDetail, viewingDetailsOpensTheOtherPartysPageAndComingBackReloadsTheOrder) {
    struct Case {
        const char* name;
        bool judge;
        platform::test::Reply reply;
        const char* person;
    };
    // The first two replies name 44 while the list handed in 31, so the reply wins. The third load
    // is refused, which leaves the list's 31 as the only person known.
    const Case cases[] = {
        {"my order: the person the reply names", true, detailReply(R"("useid":44)"), "44"},
        {"an order placed with me: the person the reply names", false, detailReply(R"("useid":44)"), "44"},
        {"no reply yet: the person the list handed in", true, refused("网络繁忙"), "31"},
    };
    // The same profile is served for every person, so the name on the page does not prove who was
    // asked for; the personId of the request does.
    api.route("user/queryUserInfoByUser", accepted(R"({"user":{"_id":44,"nickname":"阿杰"},"photos":[]})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* path = c.judge ? "order/queryYueOrderDetail" : "order/queryZuOrderDetail";
        api.route(path, c.reply);
        auto detail = openFromList(c.judge, "1", "31");
        finishRequests();
        ui.advance(1.5);  // past the toast of a refused load
        // Counted before leaving, so that the return can be shown to cause exactly one more load.
        const auto loads = api.requestsTo(path).size();
        auto* button = ui.findByAccessibilityLabel("查看详情");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(ui.tap(*button));
        ASSERT_TRUE(ui.settle());
        finishRequests();
        auto* details = ui.top<UserDetailsViewController>();
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->userId(), c.person);
        EXPECT_EQ(api.last("user/queryUserInfoByUser").field("personId"), c.person);
        EXPECT_EQ(details->headView().nameLable->text(), "阿杰");
        EXPECT_TRUE(ui.shows("返回")) << "the details page goes back with \"返回\"";

        // Coming back shows the detail again, loaded anew.
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
        finishRequests();
        EXPECT_EQ(ui.top<AboutSingleViewController>(), detail.get());
        EXPECT_EQ(api.requestsTo(path).size(), loads + 1);
        ui.advance(1.5);
        tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

TEST_F(OrderDetail, theHeadShowsTheOtherPartyInThePeoplePagesHeadView) {
    struct Case {
        const char* name;
        const char* extra;
        bool verified;
    };
    // In the reply, type 2 stands for a verified person and 0 for one who is not.
    const Case cases[] = {
        {"a verified person", R"("type":2)", true},
        {"an unverified person", R"("type":0)", false},
    };
    api.route("order/queryZuOrderDetail", detailReply());  // a verified person first
    // The city list the launch asked for is in: the head names the city, not its id.
    finishRequests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("order/queryYueOrderDetail", detailReply(c.extra));
        auto detail = openFromList(true, "1");
        finishRequests();
        HomeUserHeadView& head = *detail->headView();
        // Compares addresses: the head has to be the table's own header, not a second view with
        // the same content.
        EXPECT_EQ(detail->tableView()->tableHeaderView().get(), &head);
        EXPECT_EQ(head.frame().height(), 130);
        EXPECT_EQ(head.nameLable->text(), "小柚");
        EXPECT_EQ(head.ageLable->text(), "23");
        EXPECT_EQ(head.numberLable->text(), "沐柚号:8001");
        EXPECT_EQ(head.friendLabel->text(), "好友数:4");
        ASSERT_NE(head.sexImg->image(), nullptr);
        EXPECT_EQ(head.sexImg->image()->name(), "男--1");
        EXPECT_EQ(head.addressLable->text(), "北京市");
        // The city is aligned to the right edge with a margin of 10 points; the tolerance allows
        // for rounding in the layout.
        EXPECT_NEAR(head.addressLable->frame().maxX(), head.frame().width() - 10, 1e-9);
        // For an unverified person the label is taken out of the view tree, not merely emptied or
        // hidden.
        EXPECT_EQ(head.statusLabel->superview() != nullptr, c.verified);
        if (c.verified) {
            EXPECT_EQ(head.statusLabel->text(), "身份已认证");
            EXPECT_GT(head.friendImg->frame().origin.x, head.statusLabel->frame().maxX());
        } else {
            // The friend count moves to the line's start.
            EXPECT_EQ(head.friendImg->frame(), head.statusImg->frame());
            EXPECT_EQ(head.friendLabel->frame(), head.statusLabel->frame());
        }
        tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

TEST_F(OrderDetail, anOrderThatCameBeforeTheCityListNamesItsCityOnceTheListIsWritten) {
    // The launch's own request for the list lands first: answered after the removal, it would
    // write the file back before the order's reply. Then the list is gone, as it is for an order
    // that comes before it.
    finishRequests();
    // Makes sure that there was a file to remove; without it the test would pass through its first
    // half without having changed anything.
    ASSERT_TRUE(std::filesystem::exists(ReferenceLists::cityFilePath()));
    std::filesystem::remove(ReferenceLists::cityFilePath());
    api.route("order/queryYueOrderDetail", detailReply());
    auto detail = openFromList(true, "1");
    finishRequests();
    HomeUserHeadView& head = *detail->headView();
    EXPECT_EQ(head.numberLable->text(), "沐柚号:8001");  // the reply is shown
    // Without the list the city cannot be named, so its id is shown and the rest of the reply does
    // not wait.
    EXPECT_EQ(head.addressLable->text(), "110100");

    ReferenceLists::creatPistAndLoadData();  // as the launch asks for it
    finishRequests();
    // The page was neither reopened nor reloaded: writing the list is enough to update the head
    // that is already on screen.
    EXPECT_EQ(head.addressLable->text(), "北京市");
    // The name has another width than the id, so the label and its icon must be laid out again to
    // keep the right margin.
    EXPECT_NEAR(head.addressLable->frame().maxX(), head.frame().width() - 10, 1e-9);
    EXPECT_LT(head.addressImg->frame().maxX(), head.addressLable->frame().minX());

    // A city the written list lacks keeps the text the order list handed over.
    std::filesystem::remove(ReferenceLists::cityFilePath());
    api.route("order/queryYueOrderDetail", detailReply(R"("area":999999)"));
    ui.tapBack();
    ui.settle();
    detail = openFromList(true, "1");
    finishRequests();
    ReferenceLists::creatPistAndLoadData();
    finishRequests();
    // The reply's 999999 is not in the list, so the text stays at the handed-in id 110100, which
    // is not looked up in its place.
    EXPECT_EQ(detail->headView()->addressLable->text(), "110100");
}

TEST_F(OrderDetail, theHeadImageOpensTheFullScreenViewerFromItsPlace) {
    api.route("order/queryYueOrderDetail", detailReply(R"("headPhotoUrl":")" + servePhoto("user3.jpg") + "\""));
    auto detail = openFromList(true, "1");
    finishRequests();
    auto& headImage = *detail->headView()->imageView;
    // Both conditions are needed: loading may end without a picture, and the picture is what the
    // tap depends on.
    ASSERT_TRUE(waitFor([&] { return !platform::isLoadingImage(headImage) && headImage.image(); }));
    ASSERT_TRUE(ui.tap(headImage));
    // Lets the opening animation run to its end, so that the viewer is checked in its final state.
    ui.advance(UserHeaderImageView::kAnimation);
    auto viewer = UserHeaderImageView::shared();
    ASSERT_EQ(viewer->headImgView().window(), platform::Application::shared().keyWindow());
    EXPECT_EQ(viewer->headImgView().image(), headImage.image());  // the picture shown in the head
    // From the head image's place in the window, under the 64-point bar.
    const platform::Rect place = headImage.convertRectTo(headImage.bounds(), nullptr);
    EXPECT_EQ(viewer->lastRect(), place);
    // The 64 points of the bar plus 10 points of space above the picture in the head.
    EXPECT_NEAR(place.origin.y, 74, 1e-9);
    ASSERT_TRUE(ui.tap(viewer->menuView()));  // the dimmed area closes it
    ui.advance(UserHeaderImageView::kAnimation);
    EXPECT_EQ(viewer->headImgView().window(), nullptr);
}

TEST_F(OrderDetail, theHeadImageOpensNothingBeforeAPictureIsShown) {
    api.route("order/queryYueOrderDetail", detailReply());  // no head image
    auto detail = openFromList(true, "1");
    finishRequests();
    ASSERT_EQ(detail->headView()->imageView->image(), nullptr);
    ASSERT_TRUE(ui.tap(*detail->headView()->imageView));
    ui.advance(UserHeaderImageView::kAnimation);
    // The viewer is shared between pages and tests, so what counts is that it is not in the key
    // window.
    EXPECT_NE(UserHeaderImageView::shared()->headImgView().window(), platform::Application::shared().keyWindow());
}

TEST_F(OrderDetail, cancellingAsksThenPopsOnlyWhenTheServiceCancelled) {
    struct Case {
        const char* name;
        bool judge;
        platform::test::Reply reply;
        const char* hud;
        bool popped;
    };
    // A refusal shows the service's own words, while a failed transfer (status 500) shows the
    // fixed network message. Neither closes the page.
    const Case cases[] = {
        {"done, my order", true, accepted("null"), "取消成功!", true},
        {"done, an order placed with me", false, accepted("null"), "取消成功!", true},
        {"refused", true, refused("约单当前状态不能这样操作"), "约单当前状态不能这样操作", false},
        {"failed transfer", true, platform::test::Reply::text("x", "text/plain", 500), "请求失败,请检查网络是否连接", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("order/queryYueOrderDetail", detailReply());
        api.route("order/queryZuOrderDetail", detailReply());
        auto held = std::make_shared<HeldReply>();
        auto answer = held->future();
        // The answer is held so that the loading HUD can be seen between the confirmation and the
        // result.
        api.routeHandler("order/cancelOrder", [answer, reply = c.reply](const platform::test::RecordedRequest&) {
            answer.wait();
            return reply;
        });
        auto detail = openFromList(c.judge, "1");
        finishRequests();
        ui.scrollToText("取消约会");
        ui.tap("取消约会");
        ui.settle();
        ASSERT_EQ(ui.alerts().size(), 1u);
        EXPECT_EQ(ui.alerts()[0].title, "是否确定取消约会?");
        ui.tapAlertButton("确认");
        ui.settle();
        EXPECT_EQ(ui.huds(), std::vector<std::string>{"加载中"});
        held->release();
        finishRequests();
        const auto request = api.last("order/cancelOrder");
        // The type tells the service who cancels: "2" from my own order, "1" from an order placed
        // with me.
        EXPECT_EQ(request.query, (std::vector<std::pair<std::string, std::string>>{
                                     {"token", kToken}, {"orderid", "9"}, {"type", c.judge ? "2" : "1"}}));
        // The list holds one entry, so the result has replaced the loading HUD instead of joining
        // it.
        EXPECT_EQ(ui.huds(), std::vector<std::string>{c.hud});
        ui.settle();
        EXPECT_EQ(ui.top<AboutSingleViewController>() == nullptr, c.popped);
        // Long enough for the result to disappear by itself, which also keeps it out of the next
        // case.
        ui.advance(2.5);
        EXPECT_TRUE(ui.huds().empty());
        // After a success the page has popped itself; another pop would act on whatever lies below
        // it.
        if (!c.popped) tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

TEST_F(OrderDetail, agreeingCountsOnlyWhenTheServiceDidIt) { agreeOrRefuse("同意", accepted("null"), true); }

TEST_F(OrderDetail, refusingCountsOnlyWhenTheServiceDidIt) { agreeOrRefuse("拒绝", accepted("null"), true); }

TEST_F(OrderDetail, anAgreeTheServiceRefusesShowsItsWordsAndStays) {
    agreeOrRefuse("同意", refused("约单当前状态不能这样操作"), false);
}

TEST_F(OrderDetail, agreeingOnANotificationOpenedOrderSendsOnceAndClosesAtOnce) {
    // A notification hands in no user, so the 31 expected as sendId at the end can come only from
    // this reply.
    api.route("order/queryZuOrderDetail", detailReply(R"("canceled":0,"useid":31)"));
    auto held = std::make_shared<HeldReply>();
    auto answer = held->future();
    api.routeHandler("order/updateOrderStatus", [answer](const platform::test::RecordedRequest&) {
        answer.wait();
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"操作成功"})");
    });
    auto detail = openFromNotification();
    // The order has to be loaded before the tap, unlike in agreeOrRefuse: the footer's buttons
    // depend on the reply's canceled.
    finishRequests();
    ui.scrollToText("同意");
    ui.tap("同意");
    ui.settle();
    EXPECT_EQ(ui.top<AboutSingleViewController>(), nullptr);  // closed before the reply
    // No loading HUD is shown while the move is under way.
    EXPECT_TRUE(ui.huds().empty());
    held->release();
    finishRequests();
    // The result is still announced although the page that sent the move has gone.
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"操作成功!"});
    const auto requests = api.requestsTo("order/updateOrderStatus");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("sendId"), "31");
}

}  // namespace
}  // namespace muyou::test
