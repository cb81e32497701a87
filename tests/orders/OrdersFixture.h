#pragma once
// The order screens' tests run in the whole app against the loopback server `api`: the app is
// launched with a session, and a list is opened the way the personal centre opens it (pushed on
// the fourth tab's stack with the bottom bar hidden). Helpers make the orders and envelopes.

#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "orders/AboutSingleViewController.h"
#include "orders/OrderListCell.h"
#include "orders/OrderListViewController.h"
#include "platform/http/HttpClient.h"
#include "platform/views/core/Application.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "ui/base/BaseNavigationViewController.h"

namespace muyou::test {

class OrdersFixture : public AppFixture {
protected:
    static constexpr const char* kToken = "tok&en+1";

    void SetUp() override {
        AppFixture::SetUp();
        launch();
        UserPersonalInfo::instance()->token = kToken;
        UserPersonalInfo::instance()->_id = 7;
        tabBar().setSelectedIndex(3);
        ui.settle();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    // Pushes the list on the fourth tab's stack, bottom bar hidden, and lets its load end.
    template <class List>
    std::shared_ptr<List> openList() {
        auto list = std::make_shared<List>();
        list->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(list, true);
        ui.settle();
        finishRequests();
        return list;
    }

    static platform::test::Reply accepted(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":21,"errormsg":")" + message + R"("})");
    }
    // One order as a list reply carries it; `extra` is added or replaces keys.
    static std::string order(int id, int status, const std::string& extra = {}) {
        return fmt::format(
            R"({{"orderid":{},"status":{},"canceled":0,"endtime":0,"useid":{},"nickname":"人{}","gender":1,"age":22,)"
            R"("skill":"唱歌,跑步","willing":15000,"reservation":"西湖","reservationdate":"2026-12-20",)"
            R"("reservationtime":"18:30","phone":"1380000{:04}","wechartAccount":"wx{}","area":110100,"mivuid":{},)"
            R"("headPhotoUrl":"","type":2,"friendCount":3,"lenId":5,"ask":"一起唱歌"{}}})",
            id, status, 100 + id, id, id, id, 9000 + id, extra.empty() ? "" : "," + extra);
    }

    platform::TableView& table(OrderListViewController& list) { return *list.tableView(); }
    OrderListCell& cell(OrderListViewController& list, int row) {
        auto* found = ui.scrollToRow(table(list), platform::IndexPath{0, row});
        if (!found) throw std::runtime_error("no such row");
        return static_cast<OrderListCell&>(*found);
    }
    std::vector<std::string> shownIds(const OrderListViewController& list) {
        std::vector<std::string> ids;
        for (const auto& r : list.shownOrders()) ids.push_back(textOf(r.orderid));
        return ids;
    }
    // Whether one of the order screens' toasts shows.
    bool anyOrderToast() {
        for (const char* text : {"当前数据为空", "请求失败,请检查网络连接!", "请求失败,请检查网络连接", "删除成功", "删除成功!",
                                 "约单当前状态不能这样操作", "费用不能超过4999元", "请填写愿付费用", "请填写联系手机",
                                 "手机填写不正确", "对方暂不接单"}) {
            if (ui.shows(text)) return true;
        }
        return false;
    }
    const std::vector<std::string>& opened() { return platform::Application::shared().openedURLs(); }
};

}  // namespace muyou::test
