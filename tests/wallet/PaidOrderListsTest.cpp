/*
 * Opens two order screens for a signed-in user and checks their tabs. The list screen queries the
 * server as it opens and spreads the one reply over three tabs by status, or shows the server's
 * message when the query is refused. The appointments screen sends no order query; its tab bar is
 * all there is to check.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "wallet/PaidOrderLists.h"

namespace muyou::test {

namespace {

using platform::test::Reply;

class PaidOrderListsTest : public AppFixture {
protected:
    // The token must be set before a test opens a screen, because the order query goes out on
    // opening and carries it.
    void SetUp() override {
        AppFixture::SetUp();
        launch();
        UserPersonalInfo::instance()->token = "paid-token";
        tabBar().setSelectedIndex(3);
        ui.settle();
    }
    // Returns once the requests sent on opening have been answered, so the screen already holds
    // its data. A test must therefore set its route before calling this.
    template <class Screen>
    std::shared_ptr<Screen> open() {
        auto screen = std::make_shared<Screen>();
        screen->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(screen, false);
        ui.settle();
        finishRequests();
        return screen;
    }
    // The id also forms the name, so order(2, 0) is 人2 with status 0 and a name is enough to tell
    // which order a tab holds. Doubled braces are fmt's escape for the JSON's own.
    static std::string order(int id, int status) {
        return fmt::format(R"({{"orderid":{0},"status":{1},"canceled":0,"endtime":0,"nickname":"人{0}","gender":1,)"
                           R"("age":22,"skill":"唱歌","willing":15000,"reservation":"西湖","reservationdate":"2026-12-20",)"
                           R"("reservationtime":"18:30","headPhotoUrl":""}})",
                           id, status);
    }
    std::vector<std::string> shownNames(PersonalRentCovenantController& list) {
        std::vector<std::string> names;
        for (const auto& record : list.dataSource()) names.push_back(record.nickname.value_or(""));
        return names;
    }
};

}  // namespace

TEST_F(PaidOrderListsTest, eachStateHasItsTabAndAgreedComesFirst) {
    api.route("order/queryZuOrder", Reply::json(R"({"errorCode":0,"errormsg":"","data":[)" + order(1, 1) + "," +
                                                order(2, 0) + "," + order(3, 2) + "," + order(4, 3) + "]}"));
    auto list = open<PersonalRentCovenantController>();
    const auto sent = api.requestsTo("order/queryZuOrder");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("token"), "paid-token");
    EXPECT_EQ(sent[0].field("from"), "0");
    EXPECT_EQ(sent[0].field("pageSize"), "10");

    EXPECT_EQ(shownNames(*list), std::vector<std::string>{"人1"});
    struct Case {
        const char* tab;
        const char* name;
    };
    // 已同意 was already showing when the screen opened; it comes last here to check that its list
    // returns after the other two tabs.
    for (const Case& c : {Case{"待确认", "人2"}, Case{"已拒绝", "人3"}, Case{"已同意", "人1"}}) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(ui.tap(c.tab));
        ui.settle();
        EXPECT_EQ(shownNames(*list), std::vector<std::string>{c.name});
        EXPECT_EQ(list->mainTableView->numberOfRows(0), 1);
    }
    EXPECT_FALSE(ui.shows("人4")) << "status 3 is under no tab";
}

TEST_F(PaidOrderListsTest, aRefusalShowsTheServersWordsAndTheListsStayEmpty) {
    api.route("order/queryZuOrder", Reply::json(R"({"errorCode":9,"errormsg":"token错误"})"));
    auto list = open<PersonalRentCovenantController>();
    EXPECT_TRUE(ui.shows("token错误"));
    EXPECT_TRUE(list->dataSource().empty());
    // The message is a passing one: 1.5 seconds on, it must be gone.
    ui.advance(1.5);
    EXPECT_FALSE(ui.shows("token错误"));
}

TEST_F(PaidOrderListsTest, theAppointmentsScreenIsTheTabBarAlone) {
    auto screen = open<PersonalAppointmentController>();
    EXPECT_TRUE(api.requestsTo("order/queryYueOrder").empty());
    ASSERT_TRUE(ui.tap("已拒绝"));
    ui.settle();
    // With no list to look at, the tap is checked through the bar itself: its selected style and
    // the left edge of its underline.
    EXPECT_EQ(screen->covernView->style, 2);
    EXPECT_EQ(screen->covernView->bottonLine->frame().minX(), 250);
    EXPECT_TRUE(ui.matchesReference("wallet-paid-appointments"));
}

}  // namespace muyou::test
