// Two seeded people book, answer, call, cancel and delete one order end to end against the
// stand-in, each on a device (home folder) of their own: the booking goes from the home list to
// the person's page and its "我要预约".

#include <httplib.h>

#include <gtest/gtest.h>

#include "OrdersFixture.h"
#include "home/HomeUserHeadView.h"
#include "home/HomeViewController1.h"
#include "home/HomeViewModel.h"
#include "home/UserViewController.h"
#include "orders/HomeAppointmentViewController.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

using platform::IndexPath;

struct Person {
    std::string phone;
    std::int64_t id = 0;
    platform::Json record;  // as the sign-in answered it, with the token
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
        booker = signIn("13800000001");  // 小柚
        booked = signIn("13900000006");  // 小满, who offers time
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    // A seeded person, given a password through the reset and signed in at the stand-in.
    Person signIn(const std::string& phone) {
        auto& standin = *standinService();
        httplib::Client client("127.0.0.1", standin.port());
        client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "0"}});
        const auto code = standin.issuedCodes().at(phone).code;
        client.Post("/muyou/user/findPwd", httplib::Params{{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", code}});
        const auto login = client.Post("/muyou/user/login", httplib::Params{{"phone", phone}, {"pwd", "secret1"}});
        auto user = platform::Json::parse(login->body)["data"];
        return {.phone = phone, .id = user["_id"].get<std::int64_t>(), .record = user};
    }
    // A device of the person's own, signed in, on the fourth tab.
    void onDeviceOf(const Person& person) {
        relaunch(true);
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(person.record);
        tabBar().setSelectedIndex(3);
        ui.settle();
    }
    // Lets the requests of a screen and the ones their replies start end, frame by frame.
    void finishPage() {
        for (double passed = 0; passed < 1.0; passed += 1.0 / 60) {
            ASSERT_TRUE(waitForRequests());
            advance(1.0 / 60);
        }
        ASSERT_TRUE(ui.settle());
    }
    // Taps the home list's row of the person and lets the page load.
    UserViewController* openPerson(std::int64_t id) {
        const auto& rows = tabBar().homeVC->dataSource();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (HomeViewModel::integer(rows[i]->ID) != id) continue;
            EXPECT_TRUE(ui.tapRow(*tabBar().homeVC->mainTableView(), {0, static_cast<int>(i)}));
            finishPage();
            return ui.top<UserViewController>();
        }
        ADD_FAILURE() << "person " << id << " is not in the home list";
        return nullptr;
    }
    template <class List>
    std::shared_ptr<List> openList() {
        auto list = std::make_shared<List>();
        list->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(list, true);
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
    // The booker finds the booked user in the home list, opens the page and books the offer
    // with two of its tags.
    onDeviceOf(booker);
    ASSERT_TRUE(ui.tapTab(0));
    finishPage();
    auto* page = openPerson(booked.id);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui.tap("我要预约"));
    ASSERT_TRUE(ui.settle());
    auto* form = ui.top<HomeAppointmentViewController>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->selectLabelArray(), (std::vector<std::string>{"跑步", "看电影", "陪跑"}));
    ui.scrollToRow(*form->tableView(), IndexPath{1, 0});
    ASSERT_TRUE(ui.tap(ui.within(*form->tagCell()).find("看电影")));
    ASSERT_TRUE(ui.tap(ui.within(*form->tagCell()).find("跑步")));
    ui.scrollToText("确认预约");
    ASSERT_TRUE(ui.tap("确认预约"));
    finishRequests();
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"预约成功"});
    ui.settle();
    EXPECT_EQ(ui.top<HomeViewController1>(), tabBar().homeVC.get());  // back at the root

    // The booked user finds it pending and agrees from the row.
    onDeviceOf(booked);
    auto rent = openList<MyReceiptsViewController>();
    ui.tap("待确认");
    ASSERT_EQ(rent->shownOrders().size(), 1u);
    const auto orderid = textOf(rent->shownOrders()[0].orderid);
    EXPECT_EQ(row(*rent, 0).iconLabel().text(), "看电影,跑步  60/小时");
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
    EXPECT_EQ(detail->headView()->nameLable->text(), "小满");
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

// A seeded person who is not among the first who offered time (米粒, 5) shows a price and hours
// on the page, and the booking from "我要预约" goes through.
TEST_F(OrdersAgainstStandin, anySeededPersonOnTheHomeListCanBeBooked) {
    onDeviceOf(booker);
    ASSERT_TRUE(ui.tapTab(0));
    finishPage();
    auto* page = openPerson(5);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->rowValues().has_value());
    EXPECT_EQ((*page->rowValues())[0], "120元/小时");
    EXPECT_NE((*page->rowValues())[1], "未填");
    EXPECT_FALSE(page->tagNames().empty());
    ASSERT_TRUE(ui.tap("我要预约"));
    ASSERT_TRUE(ui.settle());
    auto* form = ui.top<HomeAppointmentViewController>();
    ASSERT_NE(form, nullptr);
    ui.scrollToText("确认预约");
    ASSERT_TRUE(ui.tap("确认预约"));
    finishRequests();
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"预约成功"});
    EXPECT_FALSE(ui.shows("缺少参数"));
}

}  // namespace
}  // namespace muyou::test
