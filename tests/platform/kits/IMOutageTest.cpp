// The IM client through outages of its service and across log-offs: what I send while the service
// cannot be reached waits in its order and goes once the service is back (only the service's own
// refusal, or an outage longer than the setting, fails it), and a log-off ends a login that is
// still on its way, with everything it would have started.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMServiceLink.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/IMWire.h"
#include "platform/kits/KitJournal.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/HeldReply.h"
#include "platform/testing/LoopbackServer.h"

using namespace platform::kits;
using platform::test::LoopbackServer;
using platform::test::Reply;

namespace {

}  // namespace

namespace platform::kits {
void PrintTo(const IMError& e, std::ostream* os) { *os << e.errorCode() << " " << e.description; }
}  // namespace platform::kits

namespace {

struct SendEar : IMClientDelegate {
    std::vector<std::pair<std::string, std::optional<IMError>>> sent;   // text, outcome
    void didSendMessage(const IMMessageRef& m, const std::optional<IMError>& e) override {
        const auto* body = dynamic_cast<const IMTextMessageBody*>(m->firstBody().get());
        sent.emplace_back(body ? body->text : std::string(), e);
    }
};

std::string textOfWire(const std::string& envelope) {
    const auto json = nlohmann::json::parse(envelope);
    return json.at("message").at("bodies").at(0).at("text").get<std::string>();
}

class IMOutage_ : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        resetAllKits();
        // Every wait its whole length, so the times below are exact; a test of the spread draws.
        IMBackoff::setDraw([] { return 1.0; });
        Reply quiet;
        quiet.silent = true;
        server.route("login", Reply::json(R"({"session":"s1","after":0,"events":[]})"));
        server.route("events", quiet);
        server.routeHandler("send", [this](const platform::test::RecordedRequest&) {
            std::lock_guard lock(mutex);
            return Reply::json(R"({"timestamp":)" + std::to_string(++stamp) + "}");
        });
    }
    void TearDown() override {
        if (remote) remote->reset();
        remote.reset();
        platform::Settings::set("IMSendGiveUpSeconds", std::nullopt);
        platform::Settings::set("IMReconnectMaxSeconds", std::nullopt);
        platform::Settings::set("IMReconnectWhileSendingSeconds", std::nullopt);
        resetAllKits();
        IMBackoff::setDraw(nullptr);
        Fixture::TearDown();
    }

    void logIn() {
        remote = IMClient::makeRemote(server.baseUrl());
        remote->addDelegate(ear);
        bool done = false;
        remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>& e) {
            EXPECT_EQ(e, std::nullopt);
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
        ASSERT_TRUE(remote->isLoggedIn());
    }

    IMMessageRef send(const std::string& text) {
        return remote->asyncSendMessage(
            std::make_shared<IMMessage>("u2", IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{text})}));
    }

    // The texts the service took, in the order it took them.
    std::vector<std::string> taken() const {
        std::vector<std::string> texts;
        for (const auto& request : server.requestsTo("send")) texts.push_back(textOfWire(request.body));
        return texts;
    }

    // Moves the clock on by `seconds`, each login the client tries again answered as it goes.
    void advanceSeconds(double seconds) { (void)advanceUntil([] { return false; }, seconds); }

    // Logs in; a text waits through a service that fails its sends for 18 s of its give-up time
    // (20 s), goes again after a login (one a second), and its send is held on its way, to be
    // answered `answer`, while the give-up time passes. A text `behind` it, when asked for, is
    // sent 10 s into that outage.
    void holdATextOnItsWayPastItsGiveUp(const std::shared_ptr<platform::test::HeldReply>& held, Reply answer,
                                        IMMessageRef& message, IMMessageRef* behind = nullptr) {
        platform::Settings::set("IMSendGiveUpSeconds", "20");
        platform::Settings::set("IMReconnectMaxSeconds", "1");
        logIn();
        server.route("send", Reply::json(R"({"code":6,"description":"restarting"})", 503));
        message = send("路上");
        if (behind) {
            advanceSeconds(10);
            *behind = send("后面");
            advanceSeconds(8);
        } else {
            advanceSeconds(18);
        }
        ASSERT_EQ(message->deliveryState, IMDeliveryState::Delivering);

        server.routeHandler("send", [held, answer](const platform::test::RecordedRequest&) {
            return held->wait(answer);
        });
        ASSERT_TRUE(advanceUntil([&] { return held->asked.load(); }, 3)) << "sent again after a login";
        advance(5);
        loop().runUntilIdle();
    }

    // Each login's poll ends soon (so the many logins never hold every server thread), or says
    // the session is gone while the flag answered is set.
    std::shared_ptr<std::atomic<bool>> pollsThatCanLoseTheSession() {
        auto lost = std::make_shared<std::atomic<bool>>(false);
        server.routeHandler("events", [lost](const platform::test::RecordedRequest&) {
            if (*lost) return Reply::json(R"({"code":5,"description":"not logged in"})", 401);
            Reply poll = Reply::json(R"({"events":[]})");
            poll.delay = platform::Duration(0.2);
            return poll;
        });
        return lost;
    }

    LoopbackServer server;
    std::mutex mutex;
    int stamp = 5000;
    std::shared_ptr<IMClient> remote;
    std::shared_ptr<SendEar> ear = std::make_shared<SendEar>();
};

// The service goes away while the client still holds its session: texts typed in the first
// seconds fail on their way, yet wait, first to last, for the session to come back; the ones
// typed after them wait behind them. Whether the service refuses connections or answers with a
// server error, none of them fails and each reaches it once, in order.
TEST_F(IMOutage_, sendsMadeWhileTheServiceIsAwayWaitAndGoOutInOrderOnceItIsBack) {
    struct Case {
        const char* what;
        bool refuseConnections;
    };
    const Case cases[] = {{"connections refused", true}, {"server errors", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRecord();
        logIn();
        if (c.refuseConnections) server.refuseConnections();
        else server.route("send", Reply::json(R"({"code":6,"description":"restarting"})", 503));

        const std::vector<std::string> texts = {"第9条", "第10条", "第11条"};
        IMMessages messages;
        for (const auto& text : texts) messages.push_back(send(text));
        // The first of them finds the service gone; the client logs in again.
        ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn() || !ear->sent.empty(); }));
        loop().runUntilIdle();
        EXPECT_TRUE(ear->sent.empty()) << "none failed";
        for (const auto& message : messages) EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);
        EXPECT_EQ(remote->loginUser(), "u1");

        // A while later the service is still away: they wait on, and so does the next text.
        if (c.refuseConnections) advanceSeconds(10);
        messages.push_back(send("第12条"));
        loop().runUntilIdle();
        EXPECT_TRUE(ear->sent.empty());

        server.clearRecord();   // what the server errors answered
        if (c.refuseConnections) server.acceptConnections();
        else server.routeHandler("send", [this](const platform::test::RecordedRequest&) {
            std::lock_guard lock(mutex);
            return Reply::json(R"({"timestamp":)" + std::to_string(++stamp) + "}");
        });
        ASSERT_TRUE(advanceUntil([&] { return ear->sent.size() == messages.size(); }, 60));
        for (const auto& [text, outcome] : ear->sent) EXPECT_EQ(outcome, std::nullopt) << text;
        for (const auto& message : messages) EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
        EXPECT_EQ(taken(), (std::vector<std::string>{"第9条", "第10条", "第11条", "第12条"}));
        remote->reset();
        ear->sent.clear();
    }
}

// Only the service's refusal fails a send at once; the messages behind it go on.
TEST_F(IMOutage_, aRefusalByTheServiceFailsThatMessageAloneAtOnce) {
    logIn();
    server.routeSequence("send", {Reply::json(R"({"code":12,"description":"blocked"})", 403),
                                  Reply::json(R"({"timestamp":7000})")});
    auto refused = send("refused");
    auto next = send("next");
    ASSERT_TRUE(runUntil([&] { return ear->sent.size() == 2; }));
    ASSERT_TRUE(ear->sent[0].second.has_value());
    EXPECT_EQ(ear->sent[0].second->code, IMErrorCode::Blocked);
    EXPECT_EQ(refused->deliveryState, IMDeliveryState::Failed);
    EXPECT_EQ(next->deliveryState, IMDeliveryState::Delivered);
    EXPECT_TRUE(remote->isLoggedIn()) << "a refusal is no outage";
}

// A message that waited through an outage for longer than the setting fails, the first first; one
// sent later in the outage waits its own time, and goes once the service is back.
TEST_F(IMOutage_, aMessageWaitingThroughAnOutageLongerThanTheSettingFails) {
    platform::Settings::set("IMSendGiveUpSeconds", "20");
    logIn();
    server.refuseConnections();
    auto first = send("first");
    auto second = send("second");
    ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn(); }));
    advanceSeconds(15);
    auto later = send("later");
    advanceSeconds(4);
    EXPECT_TRUE(ear->sent.empty()) << "within the setting's time they wait";
    advanceSeconds(2);
    ASSERT_EQ(ear->sent.size(), 2u) << ::testing::PrintToString(ear->sent);
    EXPECT_EQ(ear->sent[0].first, "first");
    EXPECT_EQ(ear->sent[1].first, "second");
    for (const auto& [text, outcome] : ear->sent) {
        ASSERT_TRUE(outcome.has_value()) << text;
        EXPECT_EQ(outcome->code, IMErrorCode::ServerNotReachable);
    }
    EXPECT_EQ(first->deliveryState, IMDeliveryState::Failed);
    EXPECT_EQ(remote->store()->message("u1", second->messageId)->deliveryState, IMDeliveryState::Failed);
    EXPECT_EQ(later->deliveryState, IMDeliveryState::Delivering) << "sent 15 s into the outage, it waits on";

    server.acceptConnections();
    ASSERT_TRUE(advanceUntil([&] { return later->deliveryState != IMDeliveryState::Delivering; }, 14));
    EXPECT_EQ(later->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(taken(), std::vector<std::string>{"later"});
}

// An answer held by the service until the test lets it go.
using HeldAnswer = platform::test::HeldReply;
using HeldLogin = platform::test::HeldReply;

// Signing out while the first login is still on its way: the login's answer is dropped, a session
// it opened at the service is logged off (unbinding the token as the log-off asked), and nothing
// is tried again, whether the late answer took the login or said the service was restarting.
TEST_F(IMOutage_, aLogOffEndsTheLoginOnItsWayAndEveryRetry) {
    struct Case {
        const char* what;
        Reply answer;
        bool opensSession;
    };
    const Case cases[] = {
        {"the login is taken", Reply::json(R"({"session":"late","after":0,"events":[]})"), true},
        {"the service is restarting", Reply::json(R"({"code":6,"description":"restarting"})", 503), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::LogCapture log;
        LoopbackServer service;
        auto held = std::make_shared<HeldAnswer>();
        service.routeHandler("login", [held, answer = c.answer](const platform::test::RecordedRequest&) {
            return held->wait(answer);
        });
        service.route("logoff", Reply::json("{}"));
        auto client = IMClient::makeRemote(service.baseUrl());
        bool completed = false;
        client->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>&) { completed = true; });
        ASSERT_TRUE(runUntil([&] { return service.requestsTo("login").size() == 1; }));

        EXPECT_EQ(client->logoff(true), std::nullopt) << "a login on its way is ended";
        held->release();
        ASSERT_TRUE(runUntil([&] { return completed || log.contains("after the log-off"); }))
            << ::testing::PrintToString(log.lines());
        loop().runUntilIdle();
        EXPECT_FALSE(completed) << "the login's answer is not heard after the log-off";
        if (c.opensSession) {
            ASSERT_TRUE(runUntil([&] { return service.requestsTo("logoff").size() == 1; }));
            const auto logoff = nlohmann::json::parse(service.last("logoff").body);
            EXPECT_EQ(logoff, nlohmann::json({{"session", "late"}, {"unbind", true}}));
        }
        EXPECT_FALSE(client->isLoggedIn());
        EXPECT_EQ(client->loginUser(), "");
        EXPECT_EQ(client->store(), nullptr);

        advanceSeconds(130);
        EXPECT_EQ(service.requestsTo("login").size(), 1u) << "not tried again";
        EXPECT_TRUE(service.requestsTo("events").empty());
        EXPECT_EQ(client->logoff(false)->code, IMErrorCode::NotLoggedIn) << "nothing left to end";
        client->reset();
    }
}

// The service keeps failing my message with a server error while its logins go well: the client
// logs in and sends again after waits that double up to the reconnect's cap, as it does while the
// service cannot be reached, not once a second; once the service takes the message, the next
// failure waits the shortest time again.
TEST_F(IMOutage_, aSendTheServiceKeepsFailingGoesAgainAfterWaitsThatGrowToTheCap) {
    platform::Settings::set("IMReconnectWhileSendingSeconds", "8");
    logIn();
    server.route("send", Reply::json(R"({"code":6,"description":"restarting"})", 503));
    server.clearRecord();
    const auto now = [] { return platform::RunLoop::main().clock().nowMillis(); };
    const auto start = now();
    auto message = send("在吗");
    // The clock's time of each login, seen as it moves on (it stands still while one is answered).
    std::vector<std::int64_t> logins;
    const auto noteLogins = [&] {
        while (logins.size() < server.requestsTo("login").size()) logins.push_back(now());
    };
    (void)advanceUntil([&] {
        noteLogins();
        return false;
    }, 60);
    std::vector<double> waits;
    for (std::size_t i = 0; i < logins.size(); ++i)
        waits.push_back(double(logins[i] - (i == 0 ? start : logins[i - 1])) / 1000);
    const std::vector<double> expected = {1, 2, 4, 8, 8, 8, 8, 8, 8};
    ASSERT_EQ(waits.size(), expected.size()) << ::testing::PrintToString(waits);
    for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.2) << "wait " << i;
    EXPECT_EQ(server.requestsTo("send").size(), logins.size() + 1) << "one send after each login";
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering) << "within the give-up time it waits";
    EXPECT_TRUE(ear->sent.empty());

    // The service takes it at last; a later failure starts the waits again from the shortest.
    server.route("send", Reply::json(R"({"timestamp":7000})"));
    ASSERT_TRUE(advanceUntil([&] { return message->deliveryState == IMDeliveryState::Delivered; }, 9));
    server.route("send", Reply::json(R"({"code":6,"description":"restarting"})", 503));
    server.clearRecord();
    logins.clear();
    const auto failedAt = now();
    send("又失败了");
    (void)advanceUntil([&] {
        noteLogins();
        return false;
    }, 4);
    ASSERT_GE(logins.size(), 2u);
    EXPECT_NEAR(double(logins[0] - failedAt) / 1000, 1, 0.2);
    EXPECT_NEAR(double(logins[1] - logins[0]) / 1000, 2, 0.2);
}

// However long an outage has lasted, a text waiting for the service goes within a few seconds of
// its return: while a text waits, the wait between logins stays short (a text waiting from the
// outage's start), and a text typed late in an outage brings a login waiting long nearer. The
// service hears one login a wait meanwhile, not more.
TEST_F(IMOutage_, aTextWaitingThroughALongOutageGoesWithinSecondsOfTheServicesReturn) {
    platform::Settings::set("IMSendGiveUpSeconds", "600");
    struct Case {
        const char* what;
        bool typedLate;   // typed when the outage has lasted long, not at its start
    };
    const Case cases[] = {{"typed as the outage began", false}, {"typed late in the outage", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lost = pollsThatCanLoseTheSession();
        const auto away = Reply::json(R"({"code":6,"description":"restarting"})", 503);
        logIn();
        // The service goes: the session is lost and no login or send is taken.
        *lost = true;
        server.route("login", away);
        server.route("send", away);
        ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn(); }));
        IMMessageRef message;
        if (!c.typedLate) message = send("一直在等");
        server.clearRecord();
        advanceSeconds(150);
        const auto logins = server.requestsTo("login").size();
        if (c.typedLate) {
            EXPECT_LE(logins, 8u) << "with nothing waiting, the logins grow apart";
            message = send("一直在等");
        } else {
            EXPECT_LE(logins, 150u / 5 + 1) << "one login a wait";
        }
        loop().runUntilIdle();
        ASSERT_EQ(message->deliveryState, IMDeliveryState::Delivering);

        // The service is back.
        *lost = false;
        server.route("login", Reply::json(R"({"session":"s1","after":0,"events":[]})"));
        server.routeHandler("send", [this](const platform::test::RecordedRequest&) {
            std::lock_guard lock(mutex);
            return Reply::json(R"({"timestamp":)" + std::to_string(++stamp) + "}");
        });
        EXPECT_TRUE(advanceUntil([&] { return message->deliveryState == IMDeliveryState::Delivered; }, 5.5))
            << "delivered within seconds of the return";
        remote->reset();
        ear->sent.clear();
        server.clearRecord();
    }
}

// The give-up time of a message waiting through an outage runs out while the message itself is
// on its way: its answer decides, so that sender and receiver never tell it differently. Taken,
// it is delivered; failed on its way, it fails then, and is not sent again.
TEST_F(IMOutage_, aMessageOnItsWayWhenItsWaitRunsOutWaitsForItsAnswer) {
    struct Case {
        const char* what;
        Reply answer;
        bool taken;
    };
    const Case cases[] = {
        {"the service takes it", Reply::json(R"({"timestamp":7000})"), true},
        {"a server error", Reply::json(R"({"code":6,"description":"restarting"})", 503), false},
    };
    // Each login's poll ends soon, so the polls of the many logins never hold every server thread.
    Reply poll = Reply::json(R"({"events":[]})");
    poll.delay = platform::Duration(0.2);
    server.route("events", poll);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto held = std::make_shared<HeldAnswer>();
        IMMessageRef message;
        ASSERT_NO_FATAL_FAILURE(holdATextOnItsWayPastItsGiveUp(held, c.answer, message));
        const auto sends = server.requestsTo("send").size();
        EXPECT_TRUE(ear->sent.empty()) << "its answer is waited for";
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);

        held->release();
        ASSERT_TRUE(runUntil([&] { return !ear->sent.empty(); }));
        ASSERT_EQ(ear->sent.size(), 1u);
        if (c.taken) {
            EXPECT_EQ(ear->sent[0].second, std::nullopt);
            EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
        } else {
            ASSERT_TRUE(ear->sent[0].second.has_value());
            EXPECT_EQ(ear->sent[0].second->code, IMErrorCode::ServerNotReachable);
            EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
        }
        EXPECT_EQ(remote->store()->message("u1", message->messageId)->deliveryState, message->deliveryState);
        advanceSeconds(5);
        EXPECT_EQ(server.requestsTo("send").size(), sends) << "not sent again";
        remote->reset();
        ear->sent.clear();
    }
}

// The app logs in again to the account it holds while a text of mine is on its way: the new
// session replaces the old, whose answer no longer comes, so the text goes again on the new one
// (the same id: a receiver that has it drops the repeat) rather than waiting for ever.
TEST_F(IMOutage_, aTextOnItsWayWhenTheAccountLogsInAgainGoesOnTheNewSession) {
    logIn();
    auto held = std::make_shared<HeldAnswer>();
    server.routeHandler("send", [held](const platform::test::RecordedRequest&) {
        return held->wait(Reply::json(R"({"timestamp":7000})"));
    });
    auto message = send("路上");
    ASSERT_TRUE(runUntil([&] { return held->asked.load(); }));

    server.route("send", Reply::json(R"({"timestamp":7001})"));
    bool again = false;
    remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>& e) {
        EXPECT_EQ(e, std::nullopt);
        again = true;
    });
    const bool sentAgain = runUntil([&] { return again && !ear->sent.empty(); });
    held->release();
    ASSERT_TRUE(sentAgain) << "the text waits for an answer the old session will not give";
    ASSERT_EQ(ear->sent.size(), 1u);
    EXPECT_EQ(ear->sent[0].second, std::nullopt);
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(taken(), (std::vector<std::string>{"路上", "路上"}));
    EXPECT_EQ(remote->store()->message("u1", message->messageId)->deliveryState, IMDeliveryState::Delivered);
}

// The give-up time of a text waiting through an outage has run out while its send is on its way,
// and then the poll finds the session gone: the send's answer will not come, yet the service may
// have taken the text. It goes again on the next session, as on a new login, and is delivered
// there rather than failed while the receiver shows it.
TEST_F(IMOutage_, aTextWhoseSendALostSessionCutGoesAgainOnTheNextSession) {
    const auto lose = pollsThatCanLoseTheSession();
    auto held = std::make_shared<HeldAnswer>();
    IMMessageRef message;
    ASSERT_NO_FATAL_FAILURE(holdATextOnItsWayPastItsGiveUp(held, Reply::json(R"({"timestamp":7000})"), message));
    ASSERT_EQ(message->deliveryState, IMDeliveryState::Delivering);

    *lose = true;
    ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn(); })) << "the poll ends the session";
    loop().runUntilIdle();
    EXPECT_TRUE(ear->sent.empty()) << "failed although the service may have taken it";
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);

    const auto sends = server.requestsTo("send").size();
    *lose = false;
    server.route("send", Reply::json(R"({"timestamp":7001})"));
    held->release();
    ASSERT_TRUE(advanceUntil([&] { return !ear->sent.empty(); }, 3));
    ASSERT_EQ(ear->sent.size(), 1u);
    EXPECT_EQ(ear->sent[0].second, std::nullopt);
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(remote->store()->message("u1", message->messageId)->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(server.requestsTo("send").size(), sends + 1) << "sent again once, on the next session";
}

// Lets held answers go when a test ends, however it ends, so that the server can stop.
struct ReleasedAtEnd {
    std::vector<std::shared_ptr<HeldAnswer>> held;
    ~ReleasedAtEnd() {
        for (const auto& answer : held) answer->release();
    }
};

// The poll finds the session gone while a text is on its way, and the service then refuses every
// login: the cut text, whose answer will not come, and the text behind it wait the setting's time
// from the cut, then fail as any other; with nothing left waiting, the logins grow apart again
// rather than coming every few seconds for ever.
TEST_F(IMOutage_, aTextWhoseSendALostSessionCutFailsAtItsGiveUpWhileTheServiceStaysAway) {
    platform::Settings::set("IMSendGiveUpSeconds", "20");
    const auto lose = pollsThatCanLoseTheSession();
    logIn();
    auto held = std::make_shared<HeldAnswer>();
    ReleasedAtEnd releasing{{held}};
    server.routeHandler("send", [held](const platform::test::RecordedRequest&) {
        return held->wait(Reply::json(R"({"timestamp":7000})"));
    });
    auto cut = send("路上");
    auto behind = send("后面");
    ASSERT_TRUE(runUntil([&] { return held->asked.load(); }));

    server.route("login", Reply::json(R"({"code":6,"description":"restarting"})", 503));
    *lose = true;
    ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn(); })) << "the poll ends the session";
    server.clearRecord();
    advanceSeconds(19.5);
    EXPECT_TRUE(ear->sent.empty()) << "within the setting's time they wait";
    EXPECT_EQ(cut->deliveryState, IMDeliveryState::Delivering);
    advanceSeconds(1);
    ASSERT_EQ(ear->sent.size(), 2u) << ::testing::PrintToString(ear->sent);
    EXPECT_EQ(ear->sent[0].first, "路上");
    EXPECT_EQ(ear->sent[1].first, "后面");
    for (const auto& [text, outcome] : ear->sent) {
        ASSERT_TRUE(outcome.has_value()) << text;
        EXPECT_EQ(outcome->code, IMErrorCode::ServerNotReachable) << text;
    }
    EXPECT_EQ(cut->deliveryState, IMDeliveryState::Failed);
    EXPECT_EQ(remote->store()->message("u1", behind->messageId)->deliveryState, IMDeliveryState::Failed);
    EXPECT_GE(server.requestsTo("login").size(), 4u) << "tried every few seconds while they waited";

    server.clearRecord();
    advanceSeconds(120);
    EXPECT_LE(server.requestsTo("login").size(), 3u) << "with nothing waiting, the logins grow apart";
    EXPECT_EQ(remote->loginUser(), "u1") << "the account stays";
}

// Texts wait through an outage, the second one sent later in it. The session is lost while the
// first is on its way past its give-up; once the service is back, that cut text goes again and
// its answer decides, while the one behind it, whose own wait runs out meanwhile, fails as any
// other and never goes.
TEST_F(IMOutage_, aTextBehindACutSendFailsWhenItsOwnWaitIsOver) {
    const auto lose = pollsThatCanLoseTheSession();
    auto held = std::make_shared<HeldAnswer>();
    auto again = std::make_shared<HeldAnswer>();
    ReleasedAtEnd releasing{{held, again}};
    IMMessageRef message;
    IMMessageRef behind;
    ASSERT_NO_FATAL_FAILURE(holdATextOnItsWayPastItsGiveUp(held, Reply::json(R"({"timestamp":7000})"), message, &behind));
    EXPECT_TRUE(ear->sent.empty());

    *lose = true;
    ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn(); })) << "the poll ends the session";
    *lose = false;
    server.routeHandler("send", [again](const platform::test::RecordedRequest&) {
        return again->wait(Reply::json(R"({"timestamp":7001})"));
    });
    ASSERT_TRUE(advanceUntil([&] { return again->asked.load(); }, 3)) << "the cut text goes again on the next session";
    held->release();

    // The text behind it was sent 10 s into the outage: its 20 s are over 30 s into it.
    advance(7);
    loop().runUntilIdle();
    ASSERT_EQ(ear->sent.size(), 1u) << ::testing::PrintToString(ear->sent);
    EXPECT_EQ(ear->sent[0].first, "后面");
    ASSERT_TRUE(ear->sent[0].second.has_value());
    EXPECT_EQ(ear->sent[0].second->code, IMErrorCode::ServerNotReachable);
    EXPECT_EQ(behind->deliveryState, IMDeliveryState::Failed);
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering) << "its answer decides";

    again->release();
    ASSERT_TRUE(runUntil([&] { return ear->sent.size() == 2; }));
    EXPECT_EQ(ear->sent[1].first, "路上");
    EXPECT_EQ(ear->sent[1].second, std::nullopt);
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
    const auto sent = taken();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "后面"), 0) << "a text given up does not go";
}

// The least wait a 503 asks for ("Retry-After", whole seconds) comes before the next login,
// whether the login or a send was answered so, however short the client's own wait; the client
// waits no longer than its longest wait (60 s) whatever the service says, and a value that is not
// a count of seconds, or the header on another answer, changes nothing.
TEST_F(IMOutage_, aRetryAfterOfTheServiceIsTheLeastWaitBeforeTheNextLogin) {
    struct Case {
        const char* what;
        const char* answered;   // "login" or "send"
        int status;
        std::string retryAfter;
        double wait;   // from the answer to the next login, in seconds
    };
    const Case cases[] = {
        {"a login told to wait", "login", 503, "30", 30},
        {"a send told to wait", "send", 503, "30", 30},
        {"longer than the longest wait", "login", 503, "600", 60},
        {"a huge number", "login", 503, "99999999999999999999999999", 60},
        {"negative", "login", 503, "-30", 1},
        {"not a number", "login", 503, "soon", 1},
        {"a fraction", "send", 503, "2.5", 1},
        {"a date", "login", 503, "Wed, 21 Oct 2015 07:28:00 GMT", 1},
        {"on another status", "login", 500, "30", 1},
    };
    const auto now = [] { return platform::RunLoop::main().clock().nowMillis(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply away = Reply::json(R"({"code":6,"description":"restarting"})", c.status);
        away.headers.emplace_back("Retry-After", c.retryAfter);
        const Reply up = Reply::json(R"({"session":"s1","after":0,"events":[]})");
        if (std::string(c.answered) == "login") {
            remote = IMClient::makeRemote(server.baseUrl());
            server.routeSequence("login", {away, up});
            bool answered = false;
            remote->asyncLogin("u1", "p1", [&](const IMLoginInfo&, const std::optional<IMError>&) { answered = true; });
            ASSERT_TRUE(runUntil([&] { return answered; }));
        } else {
            server.route("login", up);
            logIn();
            server.route("send", away);
            send("等一等");
            ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn(); }));
        }
        ASSERT_FALSE(remote->isLoggedIn());
        const auto answeredAt = now();
        const auto logins = server.requestsTo("login").size();
        ASSERT_TRUE(advanceUntil([&] { return server.requestsTo("login").size() > logins; }, 80));
        EXPECT_NEAR(double(now() - answeredAt) / 1000, c.wait, 0.2);
        remote->reset();
        ear->sent.clear();
        server.clearRecord();
    }
}

// A restart of the service cuts off several clients at one moment, each with a text waiting. They
// log in again at instants spread apart, not all together, while the service refuses them; once
// it answers their logins with a 503 and "Retry-After", none comes back sooner than it asked.
TEST_F(IMOutage_, clientsCutOffTogetherLogInAgainSpreadApartAndKeepTheRetryAfter) {
    platform::Settings::set("IMSendGiveUpSeconds", "600");
    auto engine = std::make_shared<std::mt19937>(20240611u);
    IMBackoff::setDraw([engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); });
    constexpr int kRetryAfter = 20;
    const auto lost = pollsThatCanLoseTheSession();
    struct Login {
        std::string user;
        bool toldToWait = false;   // answered 503 with "Retry-After"
        std::int64_t at = 0;       // the clock's time, in ms
    };
    auto logins = std::make_shared<std::vector<Login>>();
    auto tellToWait = std::make_shared<std::atomic<bool>>(false);
    server.routeHandler("login", [this, lost, logins, tellToWait](const platform::test::RecordedRequest& request) {
        if (!*lost) return Reply::json(R"({"session":"s1","after":0,"events":[]})");
        Reply away = Reply::json(R"({"code":6,"description":"restarting"})", 503);
        const bool wait = *tellToWait;
        if (wait) away.headers.emplace_back("Retry-After", std::to_string(kRetryAfter));
        std::lock_guard lock(mutex);
        logins->push_back({nlohmann::json::parse(request.body).at("username").get<std::string>(), wait, 0});
        return away;
    });
    const auto now = [] { return platform::RunLoop::main().clock().nowMillis(); };
    // Each login answered is seen at the clock's time it came (the clock stands still meanwhile).
    std::size_t timed = 0;
    const auto noteLogins = [&] {
        std::lock_guard lock(mutex);
        for (; timed < logins->size(); ++timed) (*logins)[timed].at = now();
        return false;
    };

    constexpr int kClients = 4;
    std::vector<std::shared_ptr<IMClient>> clients;
    for (int i = 1; i <= kClients; ++i) {
        auto client = IMClient::makeRemote(server.baseUrl());
        bool done = false;
        client->asyncLogin(fmt::format("u{}", i), "p", [&](const IMLoginInfo&, const std::optional<IMError>& e) {
            EXPECT_EQ(e, std::nullopt);
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
        clients.push_back(client);
    }
    *lost = true;
    ASSERT_TRUE(runUntil([&] {
        return std::none_of(clients.begin(), clients.end(), [](const auto& c) { return c->isLoggedIn(); });
    }));
    const auto cutAt = now();
    for (const auto& client : clients) {
        client->asyncSendMessage(
            std::make_shared<IMMessage>("u9", IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{"在吗"})}));
    }
    (void)advanceUntil(noteLogins, 30);
    *tellToWait = true;
    (void)advanceUntil(noteLogins, 3 * kRetryAfter);
    noteLogins();
    for (const auto& client : clients) client->reset();
    std::vector<Login> seen;
    {
        std::lock_guard lock(mutex);
        seen.assign(logins->begin(), logins->begin() + std::ptrdiff_t(timed));
    }

    const std::string trace = [&] {
        std::string out;
        for (const auto& login : seen)
            out += login.user + "@" + std::to_string(login.at - cutAt) + (login.toldToWait ? "w " : " ");
        return out;
    }();
    SCOPED_TRACE(trace);
    // The first logins after the cut: within the first wait (1 s), at instants of their own.
    std::map<std::string, std::vector<Login>> byUser;
    for (const auto& login : seen) byUser[login.user].push_back(login);
    ASSERT_EQ(byUser.size(), std::size_t(kClients));
    std::set<std::int64_t> firstInstants;
    for (const auto& [user, theirs] : byUser) {
        const double wait = double(theirs.front().at - cutAt) / 1000;
        EXPECT_GE(wait, 0.7) << user;
        EXPECT_LE(wait, 1.1) << user;
        firstInstants.insert(theirs.front().at);
    }
    EXPECT_GE(firstInstants.size(), std::size_t(kClients) - 1) << "not all at one instant";
    // Over the whole outage, hardly two at one instant.
    std::map<std::int64_t, int> atOnce;
    for (const auto& login : seen) ++atOnce[login.at];
    for (const auto& [at, count] : atOnce) EXPECT_LE(count, 2) << "at " << at - cutAt;
    // Told to wait, each waited at least that long, and was told more than once.
    for (const auto& [user, theirs] : byUser) {
        int told = 0;
        for (std::size_t i = 0; i + 1 < theirs.size(); ++i) {
            if (!theirs[i].toldToWait) continue;
            ++told;
            EXPECT_GE(theirs[i + 1].at - theirs[i].at, kRetryAfter * 1000 - 20) << user << " login " << i;
        }
        EXPECT_GE(told, 2) << user;
    }
}

// A login without a user name is refused on a later turn and never tried again, and the log says so.
TEST_F(IMOutage_, aLoginWithoutAUserNameIsRefusedAndNotTriedAgain) {
    platform::LogCapture log;
    remote = IMClient::makeRemote(server.baseUrl());
    std::optional<std::optional<IMError>> outcome;
    remote->asyncLogin("", "p1", [&](const IMLoginInfo&, const std::optional<IMError>& e) { outcome = e; });
    EXPECT_FALSE(outcome.has_value()) << "never inside the call";
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ((*outcome)->code, IMErrorCode::InvalidUsername);
    advanceSeconds(5);
    EXPECT_TRUE(server.requestsTo("login").empty());
    EXPECT_FALSE(log.contains("trying again")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("without a user name")) << ::testing::PrintToString(log.lines());
}

// Texts the client accepted are kept until they are delivered or plainly failed: one sent before
// the account's first login has answered waits for that login as mine, and what an earlier run
// left on its way (the app ended or was killed during an outage) goes again when the store opens.
class IMSendKept_ : public IMOutage_ {
protected:
    void TearDown() override {
        if (held) held->release();   // a test that stopped early lets the server end
        IMOutage_::TearDown();
    }
    // A new client (as a new run of the app) starts its login to "u1", not waiting for it.
    void startLogin() {
        remote = IMClient::makeRemote(server.baseUrl());
        remote->addDelegate(ear);
        remote->asyncLogin("u1", "p1", nullptr);
    }
    // The messages the service took, as (id, text), in the order it took them.
    std::vector<std::pair<std::string, std::string>> takenWithIds() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& request : server.requestsTo("send")) {
            const auto message = nlohmann::json::parse(request.body).at("message");
            out.emplace_back(message.at("id").get<std::string>(), message.at("bodies").at(0).at("text").get<std::string>());
        }
        return out;
    }
    // The state of my message as the store holds it, read without failing what is left delivering.
    static std::optional<IMDeliveryState> storedState(const std::string& messageId) {
        auto store = IMStore::open(IMStore::folderFor("u1"), 0);
        auto message = store ? store->message("u1", messageId) : nullptr;
        if (!message) return std::nullopt;
        return message->deliveryState;
    }

    std::shared_ptr<HeldLogin> held;
};

// The account is known from the login's call: a text sent while the first login is still on its
// way is stored as mine in the account's store (a chat opened meanwhile reads it there) and waits,
// delivering; it goes once the service takes the login, and fails, to be sent again by hand, when
// the service refuses the login for good (then the account is let go and not tried again).
TEST_F(IMSendKept_, aTextSentBeforeTheFirstLoginAnswersWaitsForItAsMine) {
    struct Case {
        const char* what;
        Reply answer;
        IMDeliveryState ends;
        bool goes;
    };
    const Case cases[] = {
        {"the login is taken", Reply::json(R"({"session":"s1","after":0,"events":[]})"), IMDeliveryState::Delivered, true},
        {"the login is refused", Reply::json(R"({"code":4,"description":"wrong password"})", 403), IMDeliveryState::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(IMStore::folderFor("u1"));
        server.clearRecord();
        ear->sent.clear();
        held = std::make_shared<HeldLogin>();
        server.routeHandler("login", [held = held, answer = c.answer](const platform::test::RecordedRequest&) { return held->wait(answer); });
        startLogin();
        ASSERT_TRUE(runUntil([&] { return server.requestsTo("login").size() == 1; }));

        EXPECT_EQ(remote->loginUser(), "u1");
        EXPECT_FALSE(remote->isLoggedIn());
        const auto conversation = remote->conversationForChatter("u2");
        ASSERT_NE(conversation, nullptr);
        auto message = send("早");
        loop().runUntilIdle();
        EXPECT_TRUE(ear->sent.empty()) << "it waits; nothing failed";
        EXPECT_EQ(message->from, "u1") << "mine";
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);
        EXPECT_EQ(storedState(message->messageId), IMDeliveryState::Delivering);
        const auto shown = conversation->latestMessage();
        ASSERT_NE(shown, nullptr) << "the chat opened before the login reads the account's store";
        EXPECT_EQ(shown->messageId, message->messageId);

        held->release();
        ASSERT_TRUE(runUntil([&] { return ear->sent.size() == 1; }));
        EXPECT_EQ(message->deliveryState, c.ends);
        EXPECT_EQ(storedState(message->messageId), c.ends);
        EXPECT_EQ(ear->sent[0].second.has_value(), !c.goes);
        decltype(takenWithIds()) wanted;
        if (c.goes) wanted.emplace_back(message->messageId, "早");
        EXPECT_EQ(takenWithIds(), wanted);
        EXPECT_EQ(remote->isLoggedIn(), c.goes);
        EXPECT_EQ(remote->loginUser(), c.goes ? "u1" : "");
        if (!c.goes) {
            advanceSeconds(130);
            EXPECT_EQ(server.requestsTo("login").size(), 1u) << "a refused login is not tried again";
        }
        remote->reset();
    }
}

// The app ends (killed, nothing told) while texts wait out an outage. At the next start the
// account's store gives them back to the queue in their order, with their own ids, counted as
// waiting since they were sent: they go once the client has logged in, or fail when the outage
// outlasts the setting from their send; one that had waited longer than the setting already
// fails at once.
TEST_F(IMSendKept_, textsLeftOnTheirWayByAnEarlierRunGoAgainAfterTheRestart) {
    struct Case {
        const char* what;
        bool serviceBack;
    };
    const Case cases[] = {{"the service is back", true}, {"the service is still away", false}};
    platform::Settings::set("IMSendGiveUpSeconds", "60");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(IMStore::folderFor("u1"));
        server.acceptConnections();
        server.clearRecord();
        ear->sent.clear();
        startLogin();
        ASSERT_TRUE(runUntil([&] { return remote->isLoggedIn(); }));
        server.refuseConnections();
        const auto old = send("old");
        ASSERT_TRUE(runUntil([&] { return !remote->isLoggedIn(); }));
        advanceSeconds(40);
        const auto first = send("第9条");
        const auto second = send("第10条");
        loop().runUntilIdle();
        ASSERT_TRUE(ear->sent.empty());
        const std::vector<std::string> ids = {old->messageId, first->messageId, second->messageId};
        remote.reset();   // the app is killed

        advanceSeconds(30);   // "old" has waited 70 s, the other two 30 s
        if (c.serviceBack) server.acceptConnections();
        ear->sent.clear();
        startLogin();
        loop().runUntilIdle();
        EXPECT_EQ(storedState(ids[0]), IMDeliveryState::Failed) << "waited longer than the setting";
        // Given back to the queue, not failed (a service that is back may have taken it already).
        const auto given = storedState(ids[1]);
        EXPECT_TRUE(given == IMDeliveryState::Delivering || (c.serviceBack && given == IMDeliveryState::Delivered))
            << (given ? int(*given) : -1);
        if (c.serviceBack) {
            ASSERT_TRUE(runUntil([&] { return ear->sent.size() == 2; }));
            EXPECT_EQ(takenWithIds(), (decltype(takenWithIds()){{ids[1], "第9条"}, {ids[2], "第10条"}}));
            for (const auto& [text, outcome] : ear->sent) EXPECT_EQ(outcome, std::nullopt) << text;
            EXPECT_EQ(storedState(ids[1]), IMDeliveryState::Delivered);
            EXPECT_EQ(storedState(ids[2]), IMDeliveryState::Delivered);
        } else {
            advanceSeconds(29);
            EXPECT_TRUE(ear->sent.empty()) << "within 60 s of their send they wait";
            advanceSeconds(2);
            ASSERT_EQ(ear->sent.size(), 2u);
            EXPECT_EQ(ear->sent[0].first, "第9条");
            EXPECT_EQ(ear->sent[1].first, "第10条");
            for (const auto& [text, outcome] : ear->sent) {
                ASSERT_TRUE(outcome.has_value()) << text;
                EXPECT_EQ(outcome->code, IMErrorCode::ServerNotReachable);
            }
            EXPECT_EQ(storedState(ids[2]), IMDeliveryState::Failed);
            EXPECT_TRUE(takenWithIds().empty());
        }
        remote->reset();
    }
}

}  // namespace
