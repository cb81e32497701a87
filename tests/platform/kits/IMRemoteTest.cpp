// The link to a remote IM service, against a loopback server scripted with the service's replies:
// hostile or broken replies never stop the session, a lost session comes back by itself with
// what waited for it, and the service's time and receipts are kept as it answered them.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Json.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/IMWire.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"

using namespace platform::kits;
using platform::test::LoopbackServer;
using platform::test::Reply;

namespace {

struct RemoteEar : IMClientDelegate {
    IMMessages received, offline;
    std::vector<IMReceipt> receipts;
    std::vector<std::optional<IMError>> sendOutcomes;
    void didReceiveMessage(const IMMessageRef& m) override { received.push_back(m); }
    void didReceiveOfflineMessages(const IMMessages& ms) override { offline.insert(offline.end(), ms.begin(), ms.end()); }
    void didReceiveHasReadResponse(const IMReceipt& r) override { receipts.push_back(r); }
    void didSendMessage(const IMMessageRef&, const std::optional<IMError>& e) override { sendOutcomes.push_back(e); }
};

std::string wireText(const std::string& id, const std::string& text, const std::string& from = "u2") {
    return R"({"id":")" + id + R"(","from":")" + from +
           R"(","to":"u1","chatType":0,"timestamp":1000,"encrypted":false,"bodies":[{"type":"txt","text":")" + text +
           R"("}]})";
}

std::string messageEvent(int seq, const std::string& wire) {
    return R"({"seq":)" + std::to_string(seq) + R"(,"kind":"message","message":)" + wire + "}";
}

// A message whose extension is nested `depth` lists deep.
std::string deepWire(const std::string& id, int depth) {
    return R"({"id":")" + id + R"(","from":"u2","to":"u1","chatType":0,"timestamp":1000,"bodies":[{"type":"txt","text":"deep"}],"ext":{"x":)" +
           std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']') + "}}";
}

std::optional<std::int64_t> afterOf(const platform::test::RecordedRequest& request) {
    auto body = platform::JSONObject(std::string_view(request.body));
    if (!body || !body->contains("after") || !(*body)["after"].is_number_integer()) return std::nullopt;
    return (*body)["after"].get<std::int64_t>();
}

class IMRemote_ : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        resetAllKits();
        server.route("login", Reply::json(R"({"session":"s1","after":0,"events":[]})"));
        quiet.silent = true;
    }
    void TearDown() override {
        if (remote) remote->reset();
        remote.reset();
        resetAllKits();
        Fixture::TearDown();
    }

    // Polls after the first `answers` get the scripted ones in turn, then no answer at all.
    void scriptEvents(std::vector<Reply> answers) {
        answers.push_back(quiet);
        server.routeSequence("events", std::move(answers));
    }

    void logIn() { logIn(server); }
    void logIn(const LoopbackServer& at) {
        remote = IMClient::makeRemote(at.baseUrl());
        remote->addDelegate(ear);
        bool done = false;
        remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>& e) {
            EXPECT_EQ(e, std::nullopt);
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    std::size_t polls() const { return server.requestsTo("events").size(); }

    LoopbackServer server;
    Reply quiet;
    std::shared_ptr<IMClient> remote;
    std::shared_ptr<RemoteEar> ear = std::make_shared<RemoteEar>();
};

// A reply the app cannot take whole still gives what it can: each event is read on its own, the
// bad ones are skipped and confirmed by the next poll, the good ones arrive.
TEST_F(IMRemote_, anEventThatCannotBeReadIsSkippedAndTheRestOfItsReplyArrives) {
    struct Case {
        const char* what;
        std::string badEvent;
    };
    const Case cases[] = {
        {"kind is a number", R"({"seq":1,"kind":7})"},
        {"kind is a list", R"({"seq":1,"kind":["message"],"message":{}})"},
        {"receipt whose chatId is a number", R"({"seq":1,"kind":"receipt","chatId":12,"from":"u2"})"},
        {"receipt whose from is an object", R"({"seq":1,"kind":"receipt","chatId":"a","from":{}})"},
        {"message that is a text", R"({"seq":1,"kind":"message","message":"hello"})"},
        {"message with an unknown body type", messageEvent(1, R"({"id":"b","from":"u2","to":"u1","chatType":0,"bodies":[{"type":"hologram"}]})")},
        {"message whose id is a number", messageEvent(1, R"({"id":5,"from":"u2","to":"u1","chatType":0,"bodies":[{"type":"txt","text":"x"}]})")},
        {"message nested past the depth limit", messageEvent(1, deepWire("b", 300))},
        {"event that is a list", R"([1,2,3])"},
        {"unknown kind", R"({"seq":1,"kind":"party"})"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new id each round: the store keeps one of each (sender, id), a repeat is not shown.
        const std::string good = "good" + std::to_string(++round);
        LoopbackServer service;   // its own, so the open poll of a case ends with it
        service.route("login", Reply::json(R"({"session":"s1","after":0,"events":[]})"));
        service.routeSequence("events", {Reply::json(R"({"events":[)" + c.badEvent + "," +
                                                     messageEvent(2, wireText(good, "hello")) + "]}"),
                                         quiet});
        ear->received.clear();
        logIn(service);
        ASSERT_TRUE(runUntil([&] { return ear->received.size() == 1 && service.requestsTo("events").size() == 2; }));
        EXPECT_EQ(ear->received[0]->messageId, good);
        EXPECT_EQ(afterOf(service.requestsTo("events")[1]), 2) << "the skipped event is confirmed with the rest";
        EXPECT_TRUE(remote->isLoggedIn());
        remote->reset();
        remote.reset();
    }
}

// At login the waiting messages come with the reply: one that cannot be read costs only itself,
// never the session or the others.
TEST_F(IMRemote_, aLoginReplyHoldingAnUnreadableMessageLogsInWithTheOthers) {
    server.route("login", Reply::json(R"({"session":"s1","after":3,"events":[)" + messageEvent(1, deepWire("deep", 5000)) +
                                      "," + messageEvent(2, wireText("first", "one")) + R"(,{"seq":3,"kind":"receipt","chatId":"m0","from":"u2"}]})"));
    scriptEvents({});
    logIn();
    EXPECT_TRUE(remote->isLoggedIn());
    ASSERT_TRUE(runUntil([&] { return ear->offline.size() == 1 && ear->receipts.size() == 1 && polls() == 1; }));
    EXPECT_EQ(ear->offline[0]->messageId, "first");
    EXPECT_EQ(ear->receipts[0].chatId, "m0");
    EXPECT_EQ(afterOf(server.last("events")), 3) << "the first poll confirms what the login brought";
}

// Answers that cannot be read (or refusals) are asked again after a wait that doubles on the
// loop's clock, not at once over and over.
TEST_F(IMRemote_, pollsAnsweredWithGarbageBackOffOnTheClock) {
    server.route("events", Reply::json("this is not json"));
    logIn();
    // The answer is in when the client has set its wait.
    const auto answered = [&](std::size_t count) { return polls() == count && loop().pendingCount() > 0; };
    ASSERT_TRUE(runUntil([&] { return answered(1); }));
    loop().runUntilIdle();
    EXPECT_EQ(polls(), 1u) << "no poll before the wait is over";
    const double waits[] = {1, 2, 4, 8};
    std::size_t expected = 1;
    for (double wait : waits) {
        SCOPED_TRACE(wait);
        advance(wait - 0.01);
        loop().runUntilIdle();
        EXPECT_EQ(polls(), expected);
        advance(0.01);
        ++expected;
        ASSERT_TRUE(runUntil([&] { return answered(expected); }));
    }
    EXPECT_TRUE(remote->isLoggedIn()) << "garbage is not a lost session";
}

// The service forgot the session (it restarted): the client notices, logs in again after a wait,
// goes on from its cursor, and the message sent meanwhile goes out once the session is back.
TEST_F(IMRemote_, aLostSessionLogsInAgainAndWhatWaitedGoesOut) {
    server.routeSequence("login", {Reply::json(R"({"session":"s1","after":0,"events":[]})"),
                                   Reply::json(R"({"session":"s2","after":0,"events":[]})")});
    Reply lost = Reply::json(R"({"code":1,"description":"not logged in"})", 401);
    scriptEvents({Reply::json(R"({"events":[)" + messageEvent(4, wireText("m4", "before")) + "]}"), lost});
    server.route("send", Reply::json(R"({"timestamp":5000})"));
    logIn();
    ASSERT_TRUE(runUntil([&] { return polls() == 2 && !remote->isLoggedIn(); }));
    EXPECT_EQ(remote->loginUser(), "u1") << "the account stays while the session is away";

    auto message = remote->asyncSendMessage(std::make_shared<IMMessage>(
        "u2", IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{"while away"})}));
    loop().runUntilIdle();
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);
    EXPECT_TRUE(server.requestsTo("send").empty()) << "it waits for the session";

    advance(1);
    ASSERT_TRUE(runUntil([&] { return server.requestsTo("login").size() == 2; }));
    ASSERT_TRUE(runUntil([&] { return message->deliveryState == IMDeliveryState::Delivered; }));
    EXPECT_TRUE(remote->isLoggedIn());
    EXPECT_NE(server.last("send").body.find("s2"), std::string::npos) << "on the new session";
    EXPECT_EQ(message->timestamp, 5000) << "the service's time";
    EXPECT_EQ(remote->store()->message("u1", message->messageId)->timestamp, 5000);
    ASSERT_TRUE(runUntil([&] { return polls() == 3; }));
    EXPECT_EQ(afterOf(server.last("events")), 4) << "the cursor goes on across the new login";
}

// A login that cannot reach the service keeps the account: a chat can be used, and it is tried
// again until it gets through.
TEST_F(IMRemote_, aFirstLoginThatCannotReachTheServiceKeepsTryingAndTheAccountIsUsable) {
    platform::test::ClosedPort closed;
    remote = IMClient::makeRemote(closed.baseUrl());
    std::optional<IMError> outcome;
    bool done = false;
    remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>& e) {
        outcome = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->code, IMErrorCode::ServerNotReachable);
    EXPECT_FALSE(remote->isLoggedIn());
    EXPECT_EQ(remote->loginUser(), "u1");
    ASSERT_NE(remote->conversationForChatter("u2"), nullptr);
    ASSERT_NE(remote->store(), nullptr);
}

// My receipt counts as sent only once the service took it; one that failed goes again after the
// next login.
TEST_F(IMRemote_, aReceiptTheServiceDidNotTakeGoesAgainAfterTheNextLogin) {
    server.routeSequence("login", {Reply::json(R"({"session":"s1","after":1,"events":[)" + messageEvent(1, wireText("r1", "read me")) + "]}"),
                                   Reply::json(R"({"session":"s2","after":1,"events":[]})")});
    server.routeSequence("receipt", {Reply::json(R"({"code":1,"description":"not logged in"})", 401), Reply::json("{}")});
    scriptEvents({});
    logIn();
    ASSERT_TRUE(runUntil([&] { return ear->offline.size() == 1; }));
    remote->sendReadAckForMessage(ear->offline[0]);
    ASSERT_TRUE(runUntil([&] { return server.requestsTo("receipt").size() == 1 && !remote->isLoggedIn(); }));
    EXPECT_EQ(remote->store()->receiptsWanted().size(), 1u);

    advance(1);
    ASSERT_TRUE(runUntil([&] { return server.requestsTo("receipt").size() == 2; }));
    ASSERT_TRUE(runUntil([&] { return remote->store()->receiptsWanted().empty(); }));
    EXPECT_NE(server.last("receipt").body.find("r1"), std::string::npos);
}

}  // namespace
