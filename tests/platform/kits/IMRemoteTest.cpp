// The link to a remote IM service, against a loopback server scripted with the service's replies:
// hostile or broken replies never stop the session, a lost session comes back by itself with
// what waited for it, and the service's time and receipts are kept as it answered them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Database.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMRemote.h"
#include "platform/kits/IMServiceLink.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/IMWire.h"
#include "platform/kits/KitJournal.h"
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
        // Every wait its whole length, so the times below are exact.
        IMBackoff::setDraw([] { return 1.0; });
        server.route("login", Reply::json(R"({"session":"s1","after":0,"events":[]})"));
        quiet.silent = true;
    }
    void TearDown() override {
        if (remote) remote->reset();
        remote.reset();
        resetAllKits();
        IMBackoff::setDraw(nullptr);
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
    platform::LogCapture log;
    logIn();
    // The answer is in when the client has read it (and so set its wait). Anything pending on
    // the loop is no sign of that: the server wakes the loop with a task of its own as it takes
    // the request, before the client has the answer.
    const auto answered = [&](std::size_t count) {
        const auto read = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
            return line.find("the events poll's answer cannot be read") != std::string::npos;
        });
        return polls() == count && std::size_t(read) == count;
    };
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

// A poll the service refuses with a 503 and "Retry-After" goes again no sooner than it asked,
// however short the link's own wait.
TEST_F(IMRemote_, aPollRefusedWithARetryAfterWaitsThatLong) {
    Reply busy = Reply::json(R"({"code":6,"description":"busy"})", 503);
    busy.headers.emplace_back("Retry-After", "7");
    scriptEvents({busy});
    platform::LogCapture log;
    logIn();
    ASSERT_TRUE(runUntil([&] { return polls() == 1 && log.contains("the events poll was refused"); }));
    loop().runUntilIdle();
    advance(6.9);
    loop().runUntilIdle();
    EXPECT_EQ(polls(), 1u) << "not before the wait it asked for";
    advance(0.1);
    ASSERT_TRUE(runUntil([&] { return polls() == 2; }));
    EXPECT_TRUE(remote->isLoggedIn());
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

namespace {

// Makes the account's store refuse to write messages whose id starts with "bad" (as a full disk
// would refuse them), or lifts that again.
void refuseBadMessages(const std::string& account, bool refuse) {
    auto store = IMStore::open(IMStore::folderFor(account));   // made with its tables
    ASSERT_NE(store, nullptr);
    auto opening = platform::Database::open(store->folder() / "messages.sqlite");
    ASSERT_NE(opening.database, nullptr);
    const auto failed = opening.database->execute(
        refuse ? "CREATE TRIGGER refuse_bad BEFORE INSERT ON messages WHEN NEW.id LIKE 'bad%' "
                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"
               : "DROP TRIGGER refuse_bad");
    ASSERT_FALSE(failed.has_value());
}

}  // namespace

// A message the store could not write is not confirmed: the cursor stays before it (the ones
// before it are confirmed), the link asks again only after a wait, and once the store takes it,
// it arrives, and what was stored already is not shown twice.
TEST_F(IMRemote_, aMessageThatCouldNotBeStoredIsNotConfirmedAndComesAgainAfterAWait) {
    struct Case {
        const char* what;
        std::string loginEvents;   // what the login brings
        std::string firstPoll;     // what the first poll brings
        std::int64_t kept;         // the cursor the next poll confirms (a login's batch goes back whole)
        std::int64_t last;         // the seq of the last event
    };
    const std::string badThenGood = messageEvent(5, wireText("bad5", "lost?")) + "," + messageEvent(6, wireText("g6", "after"));
    const Case cases[] = {
        {"by a poll", "", messageEvent(2, wireText("g2", "before")) + R"(,{"seq":3,"kind":"receipt","chatId":"m0","from":"u2"},)" + badThenGood, 3, 6},
        {"with the login", messageEvent(2, wireText("g2", "before")) + "," + badThenGood, "", 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetAllKits();
        std::filesystem::remove_all(IMStore::folderFor("u1"));
        refuseBadMessages("u1", true);
        ear = std::make_shared<RemoteEar>();
        LoopbackServer service;
        service.route("login", Reply::json(R"({"session":"s1","after":)" + std::to_string(c.loginEvents.empty() ? 0 : c.last) +
                                           R"(,"events":[)" + c.loginEvents + "]}"));
        std::vector<Reply> polls;
        if (!c.firstPoll.empty()) polls.push_back(Reply::json(R"({"events":[)" + c.firstPoll + "]}"));
        polls.push_back(Reply::json(R"({"events":[)" + badThenGood + "]}"));   // brought again
        polls.push_back(quiet);
        const std::size_t again = polls.size() - 1;   // the poll that confirms the cursor it stands at
        service.routeSequence("events", std::move(polls));
        const auto pollCount = [&] { return service.requestsTo("events").size(); };
        logIn(service);

        // The failure is handled when the client has set its wait.
        const std::size_t failedAt = c.firstPoll.empty() ? 0 : 1;
        ASSERT_TRUE(runUntil([&] { return pollCount() == failedAt && remote->store()->message("u2", "g6") && loop().pendingCount() > 0; }));
        EXPECT_EQ(remote->store()->message("u2", "bad5"), nullptr);
        loop().runUntilIdle();
        EXPECT_EQ(pollCount(), failedAt) << "no poll before the wait is over";

        refuseBadMessages("u1", false);
        advance(1);
        // The poll after the wait is answered at once and the next follows it, possibly before
        // the loop looks again: wait for "at least".
        ASSERT_TRUE(runUntil([&] { return pollCount() >= again; }));
        EXPECT_EQ(afterOf(service.requestsTo("events")[again - 1]), c.kept) << "the unstored message is not confirmed";
        ASSERT_TRUE(runUntil([&] { return pollCount() >= again + 1; }));
        EXPECT_EQ(afterOf(service.requestsTo("events")[again]), c.last) << "confirmed once stored";
        ASSERT_NE(remote->store()->message("u2", "bad5"), nullptr);
        std::vector<std::string> shown;
        for (const auto& m : ear->received) shown.push_back(m->messageId);
        for (const auto& m : ear->offline) shown.push_back(m->messageId);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "g6"), 1) << "stored already the first time";
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "bad5"), 1);
        remote->reset();
        remote.reset();
    }
}

// A block-list call asked while the client logs in again waits for the session, then goes to the
// service on it; one whose session does not come back in the setting's time (real time) fails
// and is not made later; a log-off ends the wait; without an account it fails, never inside the
// call.
TEST_F(IMRemote_, aBlockAskedWhileLoggingInAgainWaitsForTheSessionInTheSettingsTime) {
    using Outcome = std::optional<std::optional<IMError>>;   // empty: not heard yet
    const Reply down = Reply::json(R"({"code":6,"description":"restarting"})", 503);
    const Reply up = Reply::json(R"({"session":"s2","after":0,"events":[]})");
    const auto ask = [&](const std::string& call, Outcome& outcome) {
        auto done = [&outcome](const std::optional<IMError>& e) { outcome = e; };
        if (call == "block") remote->blockUser("u2", true, done);
        else remote->unblockUser("u2", done);
    };
    // A client of `service` whose first login could not get through: it is logging in again.
    const auto reconnecting = [&](LoopbackServer& service) {
        remote = IMClient::makeRemote(service.baseUrl());
        bool done = false;
        remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        ASSERT_FALSE(remote->isLoggedIn());
        ASSERT_EQ(remote->loginUser(), "u1");
    };
    for (const std::string call : {"block", "unblock"}) {
        SCOPED_TRACE(call);
        {
            LoopbackServer service;
            service.routeSequence("login", {down, up});
            service.route("events", quiet);
            service.route(call, Reply::json("{}"));
            reconnecting(service);
            Outcome outcome;
            ask(call, outcome);
            loop().runUntilIdle();
            EXPECT_FALSE(outcome.has_value()) << "it waits for the session";
            EXPECT_TRUE(service.requestsTo(call).empty());
            advance(1);
            ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
            EXPECT_EQ(*outcome, std::nullopt);
            EXPECT_TRUE(remote->isLoggedIn());
            ASSERT_EQ(service.requestsTo(call).size(), 1u);
            EXPECT_NE(service.last(call).body.find("s2"), std::string::npos) << "on the new session";
            remote->reset();
        }
        {
            LoopbackServer service;
            service.route("login", down);
            service.route("events", quiet);
            service.route(call, Reply::json("{}"));
            platform::Settings::set("IMBlockTimeoutSeconds", "0.2");
            reconnecting(service);
            Outcome late;
            ask(call, late);
            ASSERT_TRUE(runUntil([&] { return late.has_value(); }));
            ASSERT_TRUE(late->has_value());
            EXPECT_EQ((*late)->code, IMErrorCode::ServerNotReachable);
            service.route("login", up);
            advance(1);
            ASSERT_TRUE(runUntil([&] { return remote->isLoggedIn(); }));
            loop().runUntilIdle();
            EXPECT_TRUE(service.requestsTo(call).empty()) << "a call that failed is not made later";
            platform::Settings::set("IMBlockTimeoutSeconds", "");
            remote->reset();
        }
    }

    LoopbackServer service;
    service.route("login", down);
    reconnecting(service);
    Outcome ended;
    ask("block", ended);
    ASSERT_EQ(remote->logoff(false), std::nullopt);
    loop().runUntilIdle();
    ASSERT_TRUE(ended.has_value() && ended->has_value());
    EXPECT_EQ((*ended)->code, IMErrorCode::NotLoggedIn) << "a log-off ends the wait";

    Outcome loggedOut;
    ask("block", loggedOut);
    EXPECT_FALSE(loggedOut.has_value()) << "never inside the call";
    loop().runUntilIdle();
    ASSERT_TRUE(loggedOut.has_value() && loggedOut->has_value());
    EXPECT_EQ((*loggedOut)->code, IMErrorCode::NotLoggedIn);
    EXPECT_TRUE(service.requestsTo("block").empty());
}

namespace {

struct SilentLinkEar : IMLinkEvents {
    bool linkReceived(std::vector<std::string>) override { return true; }
    void linkReceipt(const IMReceipt&) override {}
    void linkKicked() override {}
};

}  // namespace

// A send carries the message's wire text whole in its envelope, with the session; a text that is
// not one JSON object fails the send at once and never reaches the service.
TEST_F(IMRemote_, aSendCarriesItsWireInTheEnvelopeAndRefusesWhatIsNotOneObject) {
    server.route("send", Reply::json(R"({"timestamp":5000})"));
    server.route("events", quiet);
    auto link = makeRemoteLink(server.baseUrl(), std::make_shared<SilentLinkEar>());
    bool loggedIn = false;
    link->login("u1", "p1", "", "", [&](const IMLoginResult&) { loggedIn = true; });
    ASSERT_TRUE(runUntil([&] { return loggedIn; }));

    struct Case {
        const char* what;
        std::string wire;
    };
    const Case bad[] = {
        {"empty", ""},
        {"a list", R"([{"id":"a"}])"},
        {"a text", R"("hello")"},
        {"cut short", R"({"id":"a","bodies":[)"},
        {"an object with more after it", R"({"id":"a"} {"id":"b"})"},
        {"not UTF-8", "{\"id\":\"\xff\"}"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        std::optional<IMSendResult> outcome;
        link->send(c.wire, [&](const IMSendResult& result) { outcome = result; });
        EXPECT_FALSE(outcome.has_value()) << "never inside the call";
        loop().runUntilIdle();
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->error.has_value());
        EXPECT_EQ(outcome->error->code, IMErrorCode::InvalidMessage);
    }
    EXPECT_TRUE(server.requestsTo("send").empty());

    const auto wire = wireText("m1", R"(第一条 \"quoted\")", "u1");
    std::optional<IMSendResult> outcome;
    link->send(" " + wire, [&](const IMSendResult& result) { outcome = result; });
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->error, std::nullopt);
    EXPECT_EQ(outcome->timestamp, 5000);
    const auto envelope = nlohmann::json::parse(server.last("send").body);
    EXPECT_EQ(envelope, nlohmann::json({{"session", "s1"}, {"message", nlohmann::json::parse(wire)}}));
    link->cancelAll();
}
