#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/IMKit.h"
#include "platform/core/Json.h"
#include "platform/core/Settings.h"
#include "platform/kits/KitJournal.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"

using namespace platform::kits;

namespace {

// Writes down what it hears, in order.
struct Listener : IMClientDelegate {
    std::vector<std::string> heard;
    std::vector<int> listSizes;
    void didUpdateConversationList(const IMConversations& list) override {
        heard.push_back("list");
        listSizes.push_back(static_cast<int>(list.size()));
    }
    void didUnreadMessagesCountChanged() override { heard.push_back("unread"); }
    void didFinishedReceiveOfflineMessages() override { heard.push_back("offline"); }
    void didFinishedReceiveOfflineCmdMessages() override { heard.push_back("offlineCmd"); }
    void didLoginFromOtherDevice() override { heard.push_back("otherDevice"); }
};

struct LoginResult {
    bool done = false;
    std::optional<IMError> error;
    std::string username;
};

class IMClientTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        resetAllKits();
        service->registerAccount("u1", "p1");
    }
    void TearDown() override {
        resetAllKits();
        Fixture::TearDown();
    }

    LoginResult& login(IMClient& client, const std::string& user, const std::string& pwd) {
        auto& result = results.emplace_back();
        client.asyncLogin(user, pwd, [&result](const IMLoginInfo& info, const std::optional<IMError>& error) {
            result.done = true;
            result.error = error;
            result.username = info.username;
        });
        return result;
    }
    // Logs the shared client in to "u1" and lets the loop deliver what the login brings.
    void loggedIn() {
        login(client, "u1", "p1");
        loop().runUntilIdle();
        ASSERT_TRUE(client.isLoggedIn());
    }

    // The texts of the shared client's only conversation, oldest first.
    std::vector<std::string> textsOfTheOneConversation() {
        const auto conversations = client.conversations();
        EXPECT_EQ(conversations.size(), 1u);
        std::vector<std::string> texts;
        if (conversations.empty()) return texts;
        for (const auto& message : conversations[0]->loadAllMessages()) {
            const auto* body = dynamic_cast<const IMTextMessageBody*>(message->firstBody().get());
            texts.push_back(body ? body->text : "<no text>");
        }
        return texts;
    }

    std::shared_ptr<IMService> service = IMService::shared();
    IMClient& client = IMClient::shared();
    std::deque<LoginResult> results;
};

TEST_F(IMClientTest, loginCompletesOnALaterTurnOfTheMainLoop) {
    auto& result = login(client, "u1", "p1");
    EXPECT_FALSE(result.done);
    EXPECT_FALSE(client.isLoggedIn());

    loop().runUntilIdle();
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.username, "u1");
    EXPECT_TRUE(client.isLoggedIn());
    EXPECT_EQ(client.loginUser(), "u1");
    EXPECT_TRUE(service->isLoggedIn("u1"));
}

TEST_F(IMClientTest, refusedLoginsReportAnErrorAndStayLoggedOut) {
    struct Case {
        std::string user, pwd;
        IMErrorCode code;
    };
    const Case cases[] = {
        {"u1", "wrong", IMErrorCode::AuthenticationFailed},
        {"u1", "", IMErrorCode::AuthenticationFailed},
        {"", "p1", IMErrorCode::InvalidUsername},
    };
    // A service of its own knows only the accounts made on it.
    auto own = IMService::make();
    own->registerAccount("u1", "p1");
    auto ownClient = IMClient::make(own);
    for (const auto& c : cases) {
        for (auto* each : {&client, ownClient.get()}) {
            SCOPED_TRACE(c.user + " / " + c.pwd + (each == &client ? " (shared)" : " (own)"));
            auto& result = login(*each, c.user, c.pwd);
            loop().runUntilIdle();
            ASSERT_TRUE(result.done);
            ASSERT_TRUE(result.error.has_value());
            EXPECT_EQ(result.error->code, c.code);
            EXPECT_FALSE(result.error->description.empty());
            EXPECT_FALSE(each->isLoggedIn());
            EXPECT_FALSE(each->loginInfo().has_value());
        }
    }
    auto& unknown = login(*ownClient, "nobody", "p1");
    loop().runUntilIdle();
    ASSERT_TRUE(unknown.error.has_value());
    EXPECT_EQ(unknown.error->code, IMErrorCode::UserNotFound);
    EXPECT_FALSE(ownClient->isLoggedIn());
}

// The app's own service (no IM service named) has no one to make its accounts: the signed-in
// user's account is opened at its first login, and its password holds from then on.
TEST_F(IMClientTest, theAppsOwnServiceOpensTheAccountOfItsFirstLogin) {
    auto& first = login(client, "newcomer", "secret");
    loop().runUntilIdle();
    ASSERT_TRUE(first.done);
    EXPECT_EQ(first.error, std::nullopt);
    EXPECT_TRUE(client.isLoggedIn());
    EXPECT_TRUE(service->hasAccount("newcomer"));
    ASSERT_EQ(client.logoff(false), std::nullopt);

    auto& wrong = login(client, "newcomer", "guess");
    loop().runUntilIdle();
    ASSERT_TRUE(wrong.error.has_value());
    EXPECT_EQ(wrong.error->code, IMErrorCode::AuthenticationFailed);
    EXPECT_FALSE(client.isLoggedIn());
}

TEST_F(IMClientTest, aResetDropsALoginOnItsWay) {
    auto& result = login(client, "u1", "p1");
    resetAllKits();
    loop().runUntilIdle();
    EXPECT_FALSE(result.done);
    EXPECT_FALSE(client.isLoggedIn());
}

// A sign-out while the account's login is still on its way: the messages that waited for the
// account are not lost with the login it let go; the next login brings them, in their order.
TEST_F(IMClientTest, messagesThatWaitedForALoginASignOutLetGoComeWithTheNextLogin) {
    service->registerAccount("u2", "p2");
    ASSERT_TRUE(service->deliverUnread("u1", "u2", 3));
    ASSERT_EQ(service->offlineCount("u1"), 3u);
    auto& abandoned = login(client, "u1", "p1");
    EXPECT_EQ(client.logoff(false), std::nullopt);
    loop().runUntilIdle();
    EXPECT_FALSE(abandoned.done);
    EXPECT_FALSE(service->isLoggedIn("u1"));
    EXPECT_EQ(service->offlineCount("u1"), 3u) << "they wait for the next login";

    loggedIn();
    EXPECT_EQ(textsOfTheOneConversation(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(service->offlineCount("u1"), 0u);
}

// A login to another account overtakes the account's login on its way: the messages that waited
// for the first account are not lost with the login it dropped; its next login brings them.
TEST_F(IMClientTest, messagesThatWaitedForALoginAnotherAccountOvertookComeWithTheNextLogin) {
    service->registerAccount("u2", "p2");
    ASSERT_TRUE(service->deliverUnread("u1", "u2", 3));
    auto& overtaken = login(client, "u1", "p1");
    auto& other = login(client, "u2", "p2");
    loop().runUntilIdle();
    EXPECT_FALSE(overtaken.done);
    ASSERT_TRUE(other.done);
    EXPECT_EQ(other.error, std::nullopt);
    EXPECT_EQ(service->offlineCount("u1"), 3u) << "they wait for the next login";

    EXPECT_EQ(client.logoff(false), std::nullopt);
    loggedIn();
    EXPECT_EQ(textsOfTheOneConversation(), (std::vector<std::string>{"1", "2", "3"}));
}

// A remote client let go of while its service has not answered the login: the login's request
// goes with it. (Its answer once held the link that owns the request, a cycle the leak check at
// the end of the test program reported.)
TEST_F(IMClientTest, aRemoteClientLetGoOfDuringItsLoginTakesTheLoginWithIt) {
    platform::test::LoopbackServer service;
    platform::test::Reply silent;
    silent.silent = true;
    service.route("login", silent);
    auto remote = IMClient::makeRemote(service.baseUrl());
    bool answered = false;
    remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>&) { answered = true; });
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == 1; })) << "the login never went out";
    std::weak_ptr<IMClient> weak = remote;
    remote.reset();
    loop().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(answered);
}

// Messages go to a remote service one at a time, so they reach it in the order they were sent:
// with the first one's answer slow, the second waits for it rather than racing it.
TEST_F(IMClientTest, aRemoteClientSendsItsMessagesOneAtATimeInOrder) {
    platform::test::LoopbackServer service;
    service.route("login", platform::test::Reply::json(R"({"session":"s1","offline":[]})"));
    platform::test::Reply silent;
    silent.silent = true;
    service.route("events", silent);
    platform::test::Reply slow = platform::test::Reply::json(R"({"timestamp":1})");
    slow.delay = platform::Duration(0.3);
    service.routeSequence("send", {slow, platform::test::Reply::json(R"({"timestamp":2})")});
    auto remote = IMClient::makeRemote(service.baseUrl());
    bool loggedIn = false;
    remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>& e) { loggedIn = !e; });
    ASSERT_TRUE(runUntil([&] { return loggedIn; }));
    const auto text = [](const std::string& words) {
        return std::make_shared<IMMessage>("u2", IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{words})});
    };
    remote->asyncSendMessage(text("first"));
    remote->asyncSendMessage(text("second"));
    ASSERT_TRUE(runUntil([&] { return service.requestsTo("send").size() == 2 && service.inFlight() <= 1; }));
    const auto sends = service.requestsTo("send");
    EXPECT_NE(sends[0].body.find("first"), std::string::npos);
    EXPECT_NE(sends[1].body.find("second"), std::string::npos);
    EXPECT_EQ(service.maxInFlight(), 2) << "the events poll and one message at a time";
    remote->reset();
}

TEST_F(IMClientTest, unreadChangesReachTheDelegatesOnTheMainLoop) {
    loggedIn();
    auto listener = std::make_shared<Listener>();
    client.addDelegate(listener);
    client.addDelegate(listener);  // a second add changes nothing: one call per change

    service->deliverUnread("u1", "a", 3);
    service->deliverUnread("u1", "b", 4);
    EXPECT_TRUE(listener->heard.empty()) << "delegates are called on a later turn, not inside the change";
    loop().runUntilIdle();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"list", "unread", "list", "unread"}));
    EXPECT_EQ(listener->listSizes, (std::vector<int>{1, 2})) << "each call carries the list as it was after its change";
    EXPECT_EQ(client.totalUnreadCount(), 7);
    auto conversations = client.conversations();
    ASSERT_EQ(conversations.size(), 2u);
    EXPECT_EQ(conversations[0]->chatter(), "a");
    EXPECT_EQ(conversations[0]->unreadMessagesCount(), 3);
    EXPECT_EQ(conversations[1]->chatter(), "b");
    EXPECT_EQ(conversations[1]->unreadMessagesCount(), 4);

    // More in a known conversation: the count changes, the list does not.
    listener->heard.clear();
    service->deliverUnread("u1", "a", 1);
    loop().runUntilIdle();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"unread"}));
    EXPECT_EQ(client.totalUnreadCount(), 8);

    listener->heard.clear();
    service->markAllRead("u1");
    service->markAllRead("u1");  // nothing left unread: no second call
    loop().runUntilIdle();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"unread"}));
    EXPECT_EQ(client.totalUnreadCount(), 0);
}

TEST_F(IMClientTest, removedAndDestroyedDelegatesAreNotCalled) {
    loggedIn();
    auto kept = std::make_shared<Listener>();
    auto removed = std::make_shared<Listener>();
    auto destroyed = std::make_shared<Listener>();
    std::weak_ptr<Listener> destroyedWeak = destroyed;
    client.addDelegate(kept);
    client.addDelegate(removed);
    client.addDelegate(destroyed);

    service->deliverUnread("u1", "a", 1);
    // Both go after the change was announced but before the loop delivers it.
    client.removeDelegate(removed);
    destroyed.reset();
    loop().runUntilIdle();

    EXPECT_EQ(kept->heard, (std::vector<std::string>{"list", "unread"}));
    EXPECT_TRUE(removed->heard.empty());
    EXPECT_TRUE(destroyedWeak.expired());
}

TEST_F(IMClientTest, changesOfAnotherAccountStayWithIt) {
    service->registerAccount("u2", "p2");
    loggedIn();
    auto listener = std::make_shared<Listener>();
    client.addDelegate(listener);

    EXPECT_TRUE(service->deliverUnread("u2", "a", 5));
    EXPECT_FALSE(service->deliverUnread("ghost", "a", 1)) << "no such account";
    EXPECT_FALSE(service->deliverUnread("u1", "a", -1)) << "a negative count";
    loop().runUntilIdle();
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_EQ(client.totalUnreadCount(), 0);

    // Logging in to the other account brings its conversations, announced as offline messages.
    auto& result = login(client, "u2", "p2");
    loop().runUntilIdle();
    ASSERT_TRUE(result.done);
    EXPECT_EQ(client.loginUser(), "u2");
    EXPECT_FALSE(service->isLoggedIn("u1"));
    EXPECT_EQ(client.totalUnreadCount(), 5);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"offline"}));
}

TEST_F(IMClientTest, aLoginOnAnotherDeviceLogsThisClientOut) {
    loggedIn();
    auto listener = std::make_shared<Listener>();
    client.addDelegate(listener);

    service->loginFromOtherDevice("u1");
    EXPECT_FALSE(client.isLoggedIn());
    loop().runUntilIdle();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"otherDevice"}));

    // The same when a second client of the service logs in to the account.
    loggedIn();
    listener->heard.clear();
    auto secondDevice = IMClient::make(service);
    auto& result = login(*secondDevice, "u1", "p1");
    loop().runUntilIdle();
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(secondDevice->isLoggedIn());
    EXPECT_FALSE(client.isLoggedIn());
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"otherDevice"}));
}

TEST_F(IMClientTest, logoffUnbindsTheDeviceTokenWhenAsked) {
    for (bool unbind : {true, false}) {
        SCOPED_TRACE(unbind ? "unbind" : "keep");
        client.bindDeviceToken("device-1");
        loggedIn();
        EXPECT_EQ(service->boundDeviceToken("u1"), "device-1");

        EXPECT_EQ(client.logoff(unbind), std::nullopt);
        EXPECT_FALSE(client.isLoggedIn());
        EXPECT_FALSE(service->isLoggedIn("u1"));
        EXPECT_EQ(service->boundDeviceToken("u1"),
                  unbind ? std::nullopt : std::optional<std::string>("device-1"));
        EXPECT_EQ(KitJournal::shared().last("im.logoff")->args,
                  (std::vector<std::string>{unbind ? "true" : "false"}));
    }
    auto error = client.logoff(true);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, IMErrorCode::NotLoggedIn);
}

TEST_F(IMClientTest, thePasswordIsNeverJournalled) {
    login(client, "u1", "p1-secret");
    loop().runUntilIdle();
    auto call = KitJournal::shared().last("im.asyncLogin");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->args, (std::vector<std::string>{"u1", kMasked}));
    for (const auto& c : KitJournal::shared().calls())
        for (const auto& arg : c.args) EXPECT_EQ(arg.find("p1-secret"), std::string::npos) << c.name();
}

}  // namespace

// --- The block list of a remote service that does not answer ---

namespace {

class IMBlockTimeout : public platform::test::Fixture {};

TEST_F(IMBlockTimeout, aBlockTheServiceLeavesUnansweredGivesUpAfterTheSettingsTime) {
    platform::test::LoopbackServer service;
    service.route("im/login", platform::test::Reply::json(R"({"session":"s1","offline":[]})"));
    platform::test::Reply silent;
    silent.silent = true;
    service.route("im/events", silent);
    service.route("im/block", silent);
    service.route("im/unblock", platform::test::Reply::json(R"({"code":3,"description":"no such IM account"})", 404));
    auto client = IMClient::makeRemote(service.baseUrl() + "im/");
    bool done = false;
    client->asyncLogin("me", "pw", [&](const IMLoginInfo&, const std::optional<IMError>& e) {
        EXPECT_FALSE(e.has_value());
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));

    platform::Settings::set("IMBlockTimeoutSeconds", "0.2");
    const auto started = std::chrono::steady_clock::now();
    const auto error = client->blockUser("you", true);
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, IMErrorCode::ServerNotReachable);
    EXPECT_GE(waited, std::chrono::milliseconds(150)) << "it waited for the answer";
    EXPECT_LT(waited, std::chrono::seconds(4)) << "and gave up at the setting's time, not the default 5 s";
    const auto sent = service.last("im/block");
    EXPECT_EQ(platform::Json::parse(sent.body), platform::Json::parse(R"({"session":"s1","imId":"you","bothWays":true})"));

    // A refusal is answered with the service's code.
    const auto refused = client->unblockUser("you");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, IMErrorCode::UserNotFound);
    client->reset();
}

}  // namespace
