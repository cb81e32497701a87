#pragma once
// The user page's tests: a window holding a navigation stack in the app's bar look, "APIBaseURL"
// (and the share addresses) pointed at the loopback server `api`, a signed-in user, and the
// reference lists in Documents. page() opens a person's page and lets its replies arrive.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "home/UserViewController.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/SocialKits.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"

namespace muyou::test {

class UserPageFixture : public platform::test::UIFixture {
protected:
    static constexpr std::int64_t kSelf = 1;

    void SetUp() override {
        UIFixture::SetUp();
        platform::kits::resetAllKits();
        UserPersonalInfo::instance()->clearData();
        std::make_shared<AppDelegate>()->initAppearance();
        platform::Settings::set("APIBaseURL", api.baseUrl());
        platform::Settings::set("ServiceHomePageURL", api.baseUrl() + "home/");
        platform::Settings::set("ShareLogoURL", api.baseUrl() + "icon_logo.jpg?t1.4.1");
        signIn(std::string("我"));
        writeList(ReferenceLists::kVocationFile, R"({"3": "摄影师", "7": "教师"})");
        writeList(ReferenceLists::kHoroscopeFile, R"({"5": "狮子座", "10": "摩羯座"})");
        writeList(ReferenceLists::kRentalrangeFile, R"({"3": "唱歌", "5": "摄影", "101": "跑步"})");
        api.route("friendlist/friendList", ok("[]"));
        root = std::make_shared<BaseViewController>();
        stack = show(std::make_shared<BaseNavigationViewController>(root));
        ui.settle();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        UserPersonalInfo::instance()->clearData();
        platform::kits::resetAllKits();
        UIFixture::TearDown();
    }

    // The session of user 1, with a nickname or without.
    void signIn(std::optional<std::string> nickname) {
        auto user = UserPersonalInfo::instance();
        user->_id = kSelf;
        user->token = "token-1";
        user->nickname = std::move(nickname);
        user->headPhotoUrl = dead("me.jpg");
    }
    static void writeList(const char* file, const char* json) {
        ASSERT_TRUE(platform::writePlistFile(ReferenceLists::path(file), platform::Json::parse(json)));
    }

    static platform::test::Reply ok(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":9,"errormsg":")" + message + R"("})");
    }
    // The page data of person `id`: a record, an offer of `offer` fields (owner `id`) and photos.
    platform::test::Reply pageOf(int id, const std::string& offer = R"("price":6050,"starttime":540,"endtime":1305,"rentalrange":"3,5","skill":"拍照","ask":"提前一天")",
                                 const std::string& user = R"("nickname":"小满","height":165,"vocation":3,"horoscope":"5","introduction":"爱笑","personChatId":"muyou6")",
                                 std::optional<std::string> photos = std::nullopt) const {
        if (!photos) photos = "[\"" + dead("p1.jpg") + "\"]";
        return ok(R"({"photos":)" + *photos + R"(,"userinfo":{"_id":)" + std::to_string(id) + "," + user +
                  R"(},"rentinfo":{"_id":31,"userId":)" + std::to_string(id) + (offer.empty() ? "" : "," + offer) + "}}");
    }

    // Opens the page of `userId`, lets the push end and the replies arrive.
    std::shared_ptr<UserViewController> openPage(const std::string& userId = "6", bool friendMode = false) {
        auto page = std::make_shared<UserViewController>();
        page->setUserId(userId);
        page->setIsFriendApplicationView(friendMode);
        page->setHidesBottomBarWhenPushed(true);
        stack->pushViewController(page, true);
        finishRequests();
        return page;
    }

    // Runs the loop until no request is under way and their handlers have run, then lets 0.4 s of
    // the clock pass frame by frame.
    void finishRequests(double seconds = 0.4) {
        auto& client = platform::http::Client::shared();
        ASSERT_TRUE(runUntil([&] { return client.runningCount() == 0 && client.queuedCount() == 0; }));
        loop().runUntilIdle();
        for (double passed = 0; passed < seconds; passed += 1.0 / 60) advance(1.0 / 60);
    }

    std::vector<platform::kits::KitCall> kitCalls(const std::string& name) const {
        return platform::kits::KitJournal::shared().callsNamed(name);
    }

    // An address on the loopback interface where nothing listens.
    std::string dead(const std::string& name) const { return closed.baseUrl() + name; }

    platform::test::LoopbackServer api;
    platform::test::ClosedPort closed;
    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<BaseNavigationViewController> stack;
};

}  // namespace muyou::test
