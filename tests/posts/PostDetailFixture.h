#pragma once
// The post detail's tests: a 375 x 667 window holding a navigation stack whose root is a plain
// screen, a signed-in session, "APIBaseURL" at a loopback server (`api`) and helpers that open the
// detail of a post with the replies the test scripts.

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"
#include "posts/SkillsDetailsViewController.h"

namespace muyou::test {

class PostDetailFixture : public platform::test::UIFixture {
protected:
    static constexpr const char* kToken = "detail-token";

    void SetUp() override {
        UIFixture::SetUp();
        UserPersonalInfo::instance()->clearData();
        UserPersonalInfo::instance()->token = kToken;
        std::make_shared<AppDelegate>()->initAppearance();
        platform::Settings::set("APIBaseURL", api.baseUrl());
        root = std::make_shared<BaseViewController>();
        stack = show(std::make_shared<BaseNavigationViewController>(root));
        ui.settle();
    }

    void TearDown() override {
        openGate();
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        UserPersonalInfo::instance()->clearData();
        UIFixture::TearDown();
    }

    static platform::test::Reply ok(const platform::Json& data) {
        return platform::test::Reply::json(platform::Json{{"errorCode", 0}, {"errormsg", "成功"}, {"data", data}}.dump());
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(platform::Json{{"errorCode", 5}, {"errormsg", message}}.dump());
    }

    // An open post of either kind, every value given.
    static platform::Json post(int type = 1) {
        return {{"_id", 31},        {"rentalrange", "唱歌,吃饭"}, {"price", "60"},         {"gender", 1},
                {"age", "24"},      {"datetime", "周一,周三"},    {"timequantum", "10:00~22:00"},
                {"phone", "13800000000"}, {"wechat", "wx_song"},  {"ask", "周末可以一起唱歌"},
                {"type", type},     {"userId", 7},                {"imgurl", ""}};
    }
    // One order of a user of `id` in `status`.
    static platform::Json order(int id, int status, const char* nickname) {
        return {{"_id", id}, {"orderId", 500 + id}, {"status", status}, {"needAccept", 0}, {"nickname", nickname},
                {"gender", 0}, {"age", 22}, {"friendCount", 3}};
    }

    // Scripts a skill post and its orders.
    void routeSkillPost(const platform::Json& spell, const platform::Json& users) {
        api.route("spellingask.do", ok({{"spell", spell}}));
        api.route("querySpellingask.do", ok({{"users", users}}));
    }

    // Pushes the detail of post "31", someone else's when `owner` is given, and lets its replies
    // arrive.
    std::shared_ptr<SkillsDetailsViewController> open(bool skill, std::optional<std::string> owner = std::nullopt) {
        auto detail = std::make_shared<SkillsDetailsViewController>();
        detail->_id = "31";
        detail->isSkillDetail = skill;
        detail->userId = std::move(owner);
        stack->pushViewController(detail, false);
        ui.settle();
        finishRequests();
        return detail;
    }

    void finishRequests() {
        for (int round = 0; round < 3; ++round) {
            window().layoutIfNeeded();
            ASSERT_TRUE(waitForRequests());
            ui.settle();
        }
    }

    // The nicknames of the order rows shown, top to bottom.
    std::vector<std::string> shownOrders(SkillsDetailsViewController& detail) {
        std::vector<std::string> names;
        auto& table = *detail.tableView();
        if (table.numberOfSections() < 2) return names;
        for (int row = 0; row < table.numberOfRows(1); ++row) {
            names.push_back(detail.orderArray().at(std::size_t(row))->nickname.value_or(""));
        }
        return names;
    }

    // From now on `path` waits at the server until openGate(), then answers `reply`.
    void holdReplies(const std::string& path, platform::test::Reply reply) {
        auto gate = gate_.get_future().share();
        api.routeHandler(path, [gate, reply](const platform::test::RecordedRequest&) {
            gate.wait();
            return reply;
        });
    }
    void openGate() {
        std::lock_guard lock(gateMutex_);
        if (!gateOpen_) gate_.set_value();
        gateOpen_ = true;
    }

    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<BaseNavigationViewController> stack;
    platform::test::LoopbackServer api;

private:
    std::mutex gateMutex_;
    std::promise<void> gate_;
    bool gateOpen_ = false;
};

}  // namespace muyou::test
