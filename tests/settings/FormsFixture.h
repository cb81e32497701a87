#pragma once
// The feedback and report screens' tests: a 375 x 667 window in the app's bar look holding a
// navigation stack whose root is a plain screen, "APIBaseURL" pointed at a stand-in service on
// the loopback interface, and a user signed up and signed in there (signIn()).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "net/CommonRequestService.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "standin/StandinService.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"

namespace muyou::test {

class FormsFixture : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        UserPersonalInfo::instance()->clearData();
        std::make_shared<AppDelegate>()->initAppearance();
        standin.start();
        pointAPI(standin.baseURL());
        root = std::make_shared<BaseViewController>();
        stack = show(std::make_shared<BaseNavigationViewController>(root));
        ui.settle();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        UserPersonalInfo::instance()->clearData();
        standin.stop();
        UIFixture::TearDown();
    }

    void pointAPI(const std::string& baseURL) { platform::Settings::set("APIBaseURL", baseURL); }
    // An address on the loopback interface where nothing listens.
    std::string deadAPI() const { return closedPort.baseUrl(); }

    // Signs a new account up at the stand-in and puts its session (with its token) in place.
    void signIn(const std::string& phone = "15900000001", const std::string& password = "secret1") {
        const Json code = {{"phone", phone}, {"isSingn", "1"}};
        const Json login = {{"phone", phone}, {"pwd", password}};
        ASSERT_TRUE(call("user/getphonecode", code).has_value());
        // The code the stand-in issued to the phone, fixed by a setting or not.
        const auto issued = standin.issuedCodes();
        ASSERT_TRUE(issued.contains(phone));
        const Json signUp = {{"phone", phone}, {"pwd", password}, {"phoneCode", issued.at(phone).code}};
        ASSERT_TRUE(call("user/signup", signUp).has_value());
        const auto user = call("user/login", login);
        ASSERT_TRUE(user && user->is_object());
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(*user);
        ASSERT_TRUE(UserPersonalInfo::instance()->token.has_value());
    }

    // Pushes `screen` on the stack, animated, and lets the push end.
    template <class Screen>
    std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
        stack->pushViewController(screen, true);
        ui.settle();
        return screen;
    }

    // Runs the loop until no request is under way and their handlers have run, then lets a pop
    // they started end (0.4 s of the clock, frame by frame; a toast or mark they showed stays).
    void finishRequests() {
        auto& client = platform::http::Client::shared();
        ASSERT_TRUE(runUntil([&] { return client.runningCount() == 0 && client.queuedCount() == 0; }));
        loop().runUntilIdle();
        for (double passed = 0; passed < 0.4; passed += 1.0 / 60) advance(1.0 / 60);
    }

    standin::StandinService standin;
    platform::test::ClosedPort closedPort;
    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<BaseNavigationViewController> stack;

private:
    // One request to the stand-in; the reply's data ("null" when it has none), or none.
    std::optional<Json> call(const std::string& path, const Json& params) {
        bool done = false;
        std::optional<Json> result;
        CommonRequestService::create()->getCommonNetworkData(
            params, path, [&](const std::optional<Json>& data, const StatusManager& status) {
                done = true;
                if (status.networkStatus == 0) result = data.value_or(Json());
            });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }
};

}  // namespace muyou::test
