// Reference pictures (375 x 667) of the booking form with its date card, each list with a row in
// every state, and the detail of both kinds.

#include <fstream>
#include <sstream>
#include <fmt/format.h>

#include <gtest/gtest.h>

#include "OrdersFixture.h"
#include "app/testing/SeedPhotos.h"
#include "home/HomeUserHeadView.h"
#include "orders/HomeAppointmentViewController.h"
#include "platform/core/DateSettings.h"
#include "platform/core/ResourceFolder.h"
#include "platform/views/web/WebImage.h"

namespace muyou::test {
namespace {

// The time zone and wall clock are fixed here because the pictures show dated orders: a row whose
// look depended on the real time would stop matching its reference as days pass. The phone, ids
// and session come from the base fixture.
class OrderSnapshots : public OrdersFixture {
protected:
    void SetUp() override {
        OrdersFixture::SetUp();
        platform::DateSettings::setTimeZone("Asia/Shanghai");
        // The orders made by `order` are for 2026-12-20 at 18:30, so with the clock at 14 December
        // 13:00 they lie six days ahead. Moving this time past that date could change how the rows
        // look.
        loop().clock().setManualWallTime(platform::test::shanghai(2026, 12, 14, 13, 0));
    }
    void TearDown() override {
        // The time zone is set through a static call, so it would outlast this test if it were not
        // reset.
        platform::DateSettings::reset();
        OrdersFixture::TearDown();
    }
    // Each row varies one thing from the defaults: row 2 is cancelled, row 3 has `endtime` 1 and
    // an empty place, row 4 has status 0 and row 5 has status 2.
    static std::string everyState() {
        const std::string rows[] = {order(1, 1), order(2, 1, R"("canceled":1,"nickname":"已取消的","gender":2)"),
                                    order(3, 1, R"("endtime":1,"nickname":"已过期的","reservation":"")"), order(4, 0),
                                    order(5, 2, R"("willing":9999)")};
        return fmt::format("[{}]", fmt::join(rows, ","));
    }
};

TEST_F(OrderSnapshots, theAppointmentListInEveryState) {
    // The route is set before the list opens, because `openList` already waits for the list's
    // requests to end.
    api.route("order/queryYueOrder", accepted(everyState()));
    openList<MyCovenantViewController>();
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("orders-appointment-list"));
}

TEST_F(OrderSnapshots, theRentListWithItsPendingRow) {
    api.route("order/queryZuOrder", accepted(everyState()));
    openList<MyReceiptsViewController>();
    // The route gives the same five orders to whatever request arrives, so a difference between
    // the two pictures comes from the app and not from the server.
    ui.tap("待确认");
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("orders-rent-list-pending"));
    ui.tap("已同意");
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("orders-rent-list-agreed"));
}

TEST_F(OrderSnapshots, theDetailOfBothKinds) {
    // The other party's head image, served as the stand-in serves its seeded photos.
    api.route("photos/user2.jpg", platform::test::Reply::text(seedPhoto("user2.jpg"), "image/jpeg"));
    // One reply serves both routes, so the two pictures differ only through `isJudge` and
    // `status`.
    const auto reply = accepted(
        R"({"user":{"headPhotoUrl":")" + api.baseUrl() + R"(photos/user2.jpg","nickname":"小柚","age":23,)"
        R"("phone":13800000001,"gender":1,"mivuid":8001,)"
        R"("reservationdate":"2026-12-20","reservationtime":"18:30","area":110100,"wechartAccount":"wx_xiaoyou",)"
        R"("willing":15000,"reservation":"西湖音乐喷泉","ask":"一起去唱歌，顺便吃个晚饭。","skill":"唱歌,跑步",)"
        R"("friendCount":4,"useid":31,"orderid":9,"canceled":0,"type":2}})");
    api.route("order/queryYueOrderDetail", reply);
    api.route("order/queryZuOrderDetail", reply);
    for (const bool judge : {true, false}) {
        auto detail = std::make_shared<AboutSingleViewController>();
        detail->isJudge = judge;
        detail->orderid = "9";
        detail->status = judge ? "1" : "0";
        detail->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(detail, false);
        ui.settle();
        finishRequests();
        auto& head = *detail->headView()->imageView;
        // The head image loads apart from the detail request. Without this wait the picture could
        // be taken before the photo is there.
        ASSERT_TRUE(waitFor([&] { return !platform::isLoadingImage(head) && head.image(); }));
        ui.settle();
        EXPECT_TRUE(ui.matchesReference(judge ? "orders-detail-appointment" : "orders-detail-rent"));
        // The detail is popped without animation so that the second pass pushes onto the same
        // stack as the first.
        tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

TEST_F(OrderSnapshots, theBookingFormWithItsDateCard) {
    UserPersonalInfo::instance()->phone = 13900000001;
    auto form = std::make_shared<HomeAppointmentViewController>();
    form->setUserId("2");
    form->set_id("5");
    form->setPrice("150");
    form->setSelectLabelArray({"唱歌", "跑步", "看电影"});
    form->setHidesBottomBarWhenPushed(true);
    pushOnPersonalTab(form, true);
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("orders-booking"));
    ui.tapRow(*form->tableView(), platform::IndexPath{0, 0});
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("orders-booking-date-card"));
}

}  // namespace
}  // namespace muyou::test
