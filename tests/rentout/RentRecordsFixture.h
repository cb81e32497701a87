#pragma once
// The records screens' tests: a 375 x 667 window in the app's bar look holding a navigation stack
// whose root is a plain screen, a Shanghai device on the manual clock at 2026-06-15 14:00, a
// signed-in session, "APIBaseURL" at a loopback server (`api`) and, unless a test removes it, the
// skill-tag names in "rentalrange.plist". Deletions can be held at the server (holdDeletions())
// so a test decides in which order their replies come.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateSettings.h"
#include "platform/core/Json.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/TestImages.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"
#include "rentout/RequirementRentRecodeCell.h"
#include "rentout/RequirementRentRecodeViewController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"

namespace muyou::test {

class RentRecordsFixture : public platform::test::UIFixture {
protected:
    static constexpr const char* kToken = "records-token";

    void SetUp() override {
        UIFixture::SetUp();
        platform::DateSettings::reset();
        platform::DateSettings::setLocale("zh-CN");
        platform::DateSettings::setTimeZone("Asia/Shanghai");
        loop().clock().setManualWallTime(at(2026, 6, 15, 14, 0));
        UserPersonalInfo::instance()->clearData();
        UserPersonalInfo::instance()->token = kToken;
        std::make_shared<AppDelegate>()->initAppearance();
        platform::Settings::set("APIBaseURL", api.baseUrl());
        writeTagNames();
        api.route("picture/offer.png", platform::test::Reply::text(platform::test::pngOf(platform::Color::rgb(240, 160, 60), {120, 120}), "image/png"));
        root = std::make_shared<BaseViewController>();
        stack = show(std::make_shared<BaseNavigationViewController>(root));
        ui.settle();
    }

    void TearDown() override {
        releaseAll();
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        UserPersonalInfo::instance()->clearData();
        platform::DateSettings::reset();
        UIFixture::TearDown();
    }

    // A moment by its wall-clock fields in Shanghai.
    static platform::WallTime at(int year, int month, int day, int hour, int minute, int second = 0) {
        return platform::Calendar::gregorian("Asia/Shanghai")
            .date({.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second});
    }
    static std::int64_t millis(platform::WallTime moment) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    }

    static void writeTagNames() {
        ASSERT_TRUE(platform::writePlistFile(ReferenceLists::path(ReferenceLists::kRentalrangeFile),
                                             platform::Json{{"1", "吃饭"}, {"2", "逛街"}, {"12", "看电影"}}));
    }

    // An envelope with `data`, and a refusal.
    static platform::test::Reply ok(const platform::Json& data) {
        return platform::test::Reply::json(platform::Json{{"errorCode", 0}, {"errormsg", ""}, {"data", data}}.dump());
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(platform::Json{{"errorCode", 1}, {"errormsg", message}}.dump());
    }

    // Three offers: made 30 s ago, 5 minutes ago and yesterday at 23:10, the first with a
    // personal image the server serves.
    platform::Json threeOffers() const {
        return platform::Json::array({
            {{"_id", 11}, {"rentalrange", "1,2"}, {"skill", "唱歌"}, {"createTime", millis(at(2026, 6, 15, 13, 59, 30))},
             {"price", 12345}, {"starttime", 600}, {"endtime", 1320}, {"phone", 13800000000LL}, {"wechat", "wx_summer"},
             {"ask", "周末下午有空，可以一起看电影或者逛街。"}, {"personalimages", api.baseUrl() + "picture/offer.png"},
             {"userId", 7}, {"type", 1}},
            {{"_id", 12}, {"rentalrange", ""}, {"skill", "可以租"}, {"createTime", millis(at(2026, 6, 15, 13, 55))},
             {"price", 8800}, {"starttime", 65}, {"endtime", 1290}, {"phone", "13900000000"}, {"wechat", ""}},
            {{"_id", 13}, {"rentalrange", "12"}, {"createTime", std::to_string(millis(at(2026, 6, 14, 23, 10)))},
             {"price", "20000"}, {"starttime", 540}, {"endtime", 1260}, {"phone", 15000000000LL}},
        });
    }

    // Pushes the records screen and lets its list arrive.
    std::shared_ptr<RequirementRentRecodeViewController> openRecords() {
        auto records = std::make_shared<RequirementRentRecodeViewController>();
        stack->pushViewController(records, true);
        ui.settle();
        finishRequests();
        return records;
    }

    // Runs the loop until no request is under way and their handlers have run, lets what they
    // started end, and once more for the requests that started (rows filled in a layout fetch
    // their tag names and images).
    void finishRequests() {
        for (int round = 0; round < 2; ++round) {
            window().layoutIfNeeded();
            ASSERT_TRUE(waitForRequests());
            ui.settle();
        }
    }

    platform::TableView& table(const RequirementRentRecodeViewController& records) { return *records.mainTableView(); }
    RequirementRentRecodeCell& row(RequirementRentRecodeViewController& records, int index) {
        auto* cell = ui.scrollToRow(table(records), {0, index});
        if (!cell) throw std::runtime_error("no row " + std::to_string(index));
        return dynamic_cast<RequirementRentRecodeCell&>(*cell);
    }
    // The ids of the records shown, top to bottom.
    static std::vector<std::int64_t> shownIds(const RequirementRentRecodeViewController& records) {
        std::vector<std::int64_t> ids;
        for (const auto& record : records.dataSource()) ids.push_back(record->_id);
        return ids;
    }

    // From now on each "letoneself/letdel" waits at the server until release() answers it with
    // `reply`. Deletions are told apart by their "id" and, for one id sent again, by turn.
    void holdDeletions(platform::test::Reply reply) {
        api.routeHandler("letoneself/letdel", [this, reply](const platform::test::RecordedRequest& request) {
            std::shared_future<void> gate;
            {
                std::lock_guard lock(gatesMutex_);
                if (allOpen_) return reply;
                const std::string id = request.field("id").value_or("");
                gate = gate_(id + "#" + std::to_string(++arrivals_[id])).get_future().share();
            }
            gate.wait();
            return reply;
        });
    }
    // Lets the `turn`-th deletion of `id` have its reply.
    void release(const std::string& id, int turn = 1) {
        std::lock_guard lock(gatesMutex_);
        gate_(id + "#" + std::to_string(turn)).set_value();
        opened_.push_back(id + "#" + std::to_string(turn));
    }

    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<BaseNavigationViewController> stack;
    platform::test::LoopbackServer api;

private:
    std::promise<void>& gate_(const std::string& key) { return gates_[key]; }
    void releaseAll() {
        std::lock_guard lock(gatesMutex_);
        allOpen_ = true;
        for (auto& [key, gate] : gates_) {
            if (std::find(opened_.begin(), opened_.end(), key) == opened_.end()) gate.set_value();
            opened_.push_back(key);
        }
    }

    std::mutex gatesMutex_;
    std::map<std::string, std::promise<void>> gates_;
    std::map<std::string, int> arrivals_;
    std::vector<std::string> opened_;
    bool allOpen_ = false;  // the test is over: nothing waits any more
};

}  // namespace muyou::test
