// Two people book, answer, call, cancel and delete one order end to end against the stand-in,
// each on a device (home folder) of their own.

#include <httplib.h>

#include <gtest/gtest.h>

#include "OrdersFixture.h"
#include "orders/HomeAppointmentViewController.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

using platform::IndexPath;

struct Person {
    std::string phone, token;
    std::int64_t id = 0;
};

class OrdersAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The stand-in judges expiry on the real clock: the app's starts from it too.
        loop().clock().setManualWallTime(
            std::chrono::floor<platform::WallTime::duration>(std::chrono::system_clock::now()));
        useStandin();
        launch();
        booker = signUp("13912340001");
        booked = signUp("13912340002");
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    Person signUp(const std::string& phone) {
        auto& standin = *standinService();
        httplib::Client client("127.0.0.1", standin.port());
        client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "1"}});
        const auto code = standin.issuedCodes().at(phone).code;
        client.Post("/muyou/user/signup", httplib::Params{{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", code}});
        const auto login = client.Post("/muyou/user/login", httplib::Params{{"phone", phone}, {"pwd", "secret1"}});
        const auto user = platform::Json::parse(login->body)["data"];
        return {.phone = phone, .token = user["token"].get<std::string>(), .id = user["_id"].get<std::int64_t>()};
    }
    // A device of the person's own, signed in, on the fourth tab.
    void onDeviceOf(const Person& person) {
        relaunch(true);
        UserPersonalInfo::instance()->token = person.token;
        UserPersonalInfo::instance()->_id = person.id;
        UserPersonalInfo::instance()->phone = std::stod(person.phone);
        tabBar().setSelectedIndex(3);
        ui.settle();
    }
    template <class List>
    std::shared_ptr<List> openList() {
        auto list = std::make_shared<List>();
        list->setHidesBottomBarWhenPushed(true);
        tabBar().personCenterNaVC->pushViewController(list, true);
        ui.settle();
        finishRequests();
        return list;
    }
    OrderListCell& row(OrderListViewController& list, int index) {
        return static_cast<OrderListCell&>(*ui.scrollToRow(*list.tableView(), IndexPath{0, index}));
    }

    Person booker, booked;
};

TEST_F(OrdersAgainstStandin, bookAgreeCallCancelAndDeleteFromBothSides) {
    // The booker books the booked user's offer with two tags.
    onDeviceOf(booker);
    auto form = std::make_shared<HomeAppointmentViewController>();
    form->setUserId(std::to_string(booked.id));
    form->set_id("5");
    form->setPrice("150");
    form->setSelectLabelArray({"唱歌", "跑步", "看电影"});
    form->setHidesBottomBarWhenPushed(true);
    tabBar().personCenterNaVC->pushViewController(form, true);
    ui.settle();
    ui.scrollToRow(*form->tableView(), IndexPath{1, 0});
    ui.tap(ui.within(*form->tagCell()).find("跑步"));
    ui.tap(ui.within(*form->tagCell()).find("唱歌"));
    ui.scrollToText("确认预约");
    ui.tap("确认预约");
    finishRequests();
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"预约成功"});
    ui.settle();

    // The booked user finds it pending and agrees from the row.
    onDeviceOf(booked);
    auto rent = openList<MyReceiptsViewController>();
    ui.tap("待确认");
    ASSERT_EQ(rent->shownOrders().size(), 1u);
    const auto orderid = textOf(rent->shownOrders()[0].orderid);
    EXPECT_EQ(row(*rent, 0).iconLabel().text(), "跑步,唱歌  150/小时");
    const auto& pending = rent->shownOrders()[0];
    ASSERT_FALSE(row(*rent, 0).agrdeButton()->isHidden())
        << dateAndTimeText(pending) << " endtime " << textOf(pending.endtime) << " canceled " << textOf(pending.canceled);
    ui.tap(*row(*rent, 0).agrdeButton());
    finishRequests();
    EXPECT_EQ(rent->selectedTabTitle(), "已同意");
    // The reload raced the answer; the next appearance shows the service's state.
    rent->requestQueryYueOrder();
    finishRequests();
    ASSERT_EQ(rent->shownOrders().size(), 1u);

    // The booker sees it agreed, with the booked user's phone, calls, then cancels.
    onDeviceOf(booker);
    auto mine = openList<MyCovenantViewController>();
    ASSERT_EQ(mine->shownOrders().size(), 1u);
    ui.tapRow(*mine->tableView(), IndexPath{0, 0});
    ui.settle();
    finishRequests();
    auto* detail = ui.top<AboutSingleViewController>();
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->rowValues().size(), 6u);
    EXPECT_EQ(detail->rowValues()[3], booked.phone);
    EXPECT_EQ(detail->rowValues()[4], "未填");  // no WeChat account on record
    ui.tap(*ui.findByAccessibilityLabel("联系方式"));
    ui.settle();
    const auto before = platform::Application::shared().openedURLs().size();
    ui.tapAlertButton("拨打");
    ui.settle();
    ASSERT_EQ(platform::Application::shared().openedURLs().size(), before + 1);
    EXPECT_EQ(platform::Application::shared().openedURLs().back(), "tel:" + booked.phone);
    ui.scrollToText("取消约会");
    ui.tap("取消约会");
    ui.settle();
    ui.tapAlertButton("确认");
    ui.settle();
    finishRequests();
    ui.settle();
    finishRequests();
    ASSERT_EQ(ui.top<MyCovenantViewController>(), mine.get());
    ASSERT_EQ(mine->shownOrders().size(), 1u);
    EXPECT_FALSE(row(*mine, 0).deleteImage().isHidden());  // "已取消"
    ui.tapRow(*mine->tableView(), IndexPath{0, 0});
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    finishRequests();
    EXPECT_TRUE(ui.shows("删除成功")) << "删除成功";
    EXPECT_TRUE(mine->shownOrders().empty());

    // The booked user sees it cancelled, deletes it, and a notification opens its detail.
    onDeviceOf(booked);
    rent = openList<MyReceiptsViewController>();
    ASSERT_EQ(rent->shownOrders().size(), 1u);
    EXPECT_FALSE(row(*rent, 0).deleteImage().isHidden());
    ui.tapRow(*rent->tableView(), IndexPath{0, 0});
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    finishRequests();
    EXPECT_TRUE(ui.shows("删除成功!")) << "删除成功!";
    EXPECT_TRUE(rent->shownOrders().empty());

    platform::Application::shared().deliverRemoteNotification(
        platform::Json{{"type", 0}, {"status", 0}, {"_id", std::stoll(orderid)}}, platform::ApplicationState::Inactive);
    ui.settle();
    finishRequests();
    auto* pushed = ui.top<AboutSingleViewController>();
    ASSERT_NE(pushed, nullptr);
    EXPECT_TRUE(pushed->isPop);
    EXPECT_EQ(pushed->canceled, "2");
    ASSERT_NE(pushed->tableView()->tableFooterView(), nullptr);
    EXPECT_EQ(pushed->tableView()->tableFooterView()->frame().height(), 10);
    EXPECT_FALSE(ui.shows("同意"));
}

}  // namespace
}  // namespace muyou::test
