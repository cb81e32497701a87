#pragma once
// The app's IM client logging in again: the shared client is pointed at a loopback IM service
// whose login answers "restarting" (then, when `comesBack`, takes the next login), and its first
// login has failed, so the client tries again after a second on the loop's clock. Block-list calls
// are taken at once. When the session does not come back, block-list calls give up after 0.2 s.

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/LoopbackServer.h"

namespace muyou::test {

struct ReconnectingIM {
    explicit ReconnectingIM(bool comesBack) {
        using platform::test::Reply;
        const Reply down = Reply::json(R"({"code":6,"description":"restarting"})", 503);
        const Reply up = Reply::json(R"({"session":"s2","after":0,"events":[]})");
        Reply quiet;
        quiet.silent = true;
        if (comesBack) service.routeSequence("login", {down, up});
        else service.route("login", down);
        service.route("events", quiet);
        service.route("block", Reply::json("{}"));
        service.route("unblock", Reply::json("{}"));
        platform::Settings::set("IMServiceURL", service.baseUrl());
        platform::Settings::set("IMBlockTimeoutSeconds", comesBack ? "" : "0.2");
    }
    ~ReconnectingIM() {
        platform::kits::IMClient::shared().reset();
        platform::Settings::set("IMServiceURL", "");
        platform::Settings::set("IMBlockTimeoutSeconds", "");
    }
    // Starts the shared client's login to `account` and waits for its first (failed) answer.
    void logIn(const std::string& account) {
        auto& client = platform::kits::IMClient::shared();
        bool answered = false;
        client.asyncLogin(account, "pw", [&](const platform::kits::IMLoginInfo&, const std::optional<platform::kits::IMError>&) {
            answered = true;
        });
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return answered; }));
        ASSERT_FALSE(client.isLoggedIn());
    }

    platform::test::LoopbackServer service;
};

}  // namespace muyou::test
