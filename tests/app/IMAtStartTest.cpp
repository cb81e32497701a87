// The IM account at start: an app launched with a stored sign-in whose user record has an IM
// account logs in to it by itself, and messages sent to it arrive without the user doing anything.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "account/StoredCredentials.h"
#include "app/testing/AppFixture.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/LoopbackServer.h"

namespace muyou::test {
namespace {

using platform::kits::IMClient;
using platform::kits::IMService;

class IMAtStart : public AppFixture {
protected:
    static platform::test::Reply accepted(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
};

TEST_F(IMAtStart, aStoredSignInWithAnIMAccountReceivesAMessageSentToItWithoutASignInAction) {
    auto service = IMService::shared();
    service->registerAccount("im1024", "impw");
    service->registerAccount("friend", "fpw");
    StoredCredentials::setPhone("13800000000");
    StoredCredentials::setPassword("pass123");
    api.route("user/homepage", accepted("[]"));
    api.route("cacheData/getHomePageSkillClassList", accepted("[]"));
    api.route("user/login", accepted(R"({"_id":1024,"token":"tok-1024","personChatId":"im1024","chatpwd":"impw"})"));
    launch();
    finishRequests();
    auto& app = IMClient::shared();
    ASSERT_TRUE(waitFor([&] { return app.isLoggedIn(); }));
    EXPECT_EQ(app.loginUser(), "im1024");

    auto sender = IMClient::make(service);
    bool in = false;
    sender->asyncLogin("friend", "fpw", [&](const auto&, const auto&) { in = true; });
    ASSERT_TRUE(waitFor([&] { return in; }));
    sender->asyncSendMessage(std::make_shared<platform::kits::IMMessage>(
        "im1024", platform::kits::IMMessageBodies{
                      std::make_shared<platform::kits::IMTextMessageBody>(platform::kits::IMChatText{"你好"})}));
    ASSERT_TRUE(waitFor([&] { return app.totalUnreadCount() == 1; }));
    const auto latest = app.conversationForChatter("friend")->latestMessage();
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->from, "friend");
    sender->reset();
}

// The IM service cannot be reached at start: the client keeps the account and logs in again by
// itself, and the message that waited for it arrives then.
TEST_F(IMAtStart, anIMLoginThatFailsAtStartIsTriedAgainAndBringsWhatWaited) {
    using platform::test::Reply;
    platform::test::LoopbackServer im;
    const std::string waiting =
        R"({"seq":1,"kind":"message","message":{"id":"w1","from":"friend","to":"im1024","chatType":0,"timestamp":1000,"bodies":[{"type":"txt","text":"你好"}]}})";
    im.routeSequence("login", {Reply::json(R"({"code":6,"description":"restarting"})", 503),
                               Reply::json(R"({"session":"s2","after":1,"events":[)" + waiting + "]}")});
    Reply quiet;
    quiet.silent = true;
    im.route("events", quiet);
    platform::Settings::set("IMServiceURL", im.baseUrl());
    StoredCredentials::setPhone("13800000000");
    StoredCredentials::setPassword("pass123");
    api.route("user/homepage", accepted("[]"));
    api.route("cacheData/getHomePageSkillClassList", accepted("[]"));
    api.route("user/login", accepted(R"({"_id":1024,"token":"tok-1024","personChatId":"im1024","chatpwd":"impw"})"));
    launch();
    finishRequests();
    auto& app = IMClient::shared();
    ASSERT_TRUE(waitFor([&] { return im.requestsTo("login").size() == 1 && app.loginUser() == "im1024"; }));
    EXPECT_FALSE(app.isLoggedIn());
    // The clock moves on only once the refusal has been heard (the account is taken before the
    // login answers), so the second try comes a second after it.
    ASSERT_TRUE(advanceUntil([&] { return app.isLoggedIn() && app.totalUnreadCount() == 1; }, 2));
    EXPECT_EQ(app.conversationForChatter("friend")->latestMessage()->messageId, "w1");
    app.reset();
    platform::Settings::set("IMServiceURL", "");
}

}  // namespace
}  // namespace muyou::test
