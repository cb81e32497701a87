// The stand-in's IM service on the wire: IM clients of the app's kit talking through it, in this
// process and through a separately started muyou-standin.

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/testing/StandinProgram.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

using namespace platform::kits;
using muyou::standin::StandinOptions;
using muyou::standin::StandinService;
namespace fs = std::filesystem;

namespace {

// What one IM client hears.
struct WireEar : IMClientDelegate {
    // The lists grow in the order of the callbacks and are not cleared between steps, so tests
    // wait for a size or compare it with an earlier count.
    IMMessages received, offline, sent;
    std::vector<IMReceipt> receipts;
    // Filled together with sent, so the same index speaks of the same message. An empty entry
    // means that the send succeeded.
    std::vector<std::optional<IMError>> sendErrors;
    // Errors reported by message id, such as a refusal for a listed word, come through a callback
    // of their own and not only with the send result.
    std::vector<IMError> reported;
    int kicked = 0;
    void didReceiveMessage(const IMMessageRef& m) override { received.push_back(m); }
    // A login's waiting messages come as a list, and several lists are joined here. Tests can thus
    // tell them from messages that arrive while logged in.
    void didReceiveOfflineMessages(const IMMessages& list) override { offline.insert(offline.end(), list.begin(), list.end()); }
    void didSendMessage(const IMMessageRef& m, const std::optional<IMError>& e) override {
        sent.push_back(m);
        sendErrors.push_back(e);
    }
    void didReceiveMessageId(const std::string&, const std::string&, const IMError& e) override { reported.push_back(e); }
    void didReceiveHasReadResponse(const IMReceipt& r) override { receipts.push_back(r); }
    void didLoginFromOtherDevice() override { ++kicked; }
};

struct ImAccount {
    std::string imId, password;
};

// A missing message or one whose first body is no text gives a marker, so a failed comparison
// prints something instead of following a null pointer.
std::string textOf(const IMMessageRef& message) {
    auto body = message ? std::dynamic_pointer_cast<IMTextMessageBody>(message->firstBody()) : nullptr;
    return body ? body->text : "<no text>";
}

IMMessageRef textTo(const std::string& to, const std::string& text) {
    return std::make_shared<IMMessage>(to, IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{text})});
}

// Two users' IM clients against one stand-in IM service.
class WireFixture : public platform::test::Fixture {
protected:
    // Holding the client and its ear together keeps what was heard readable for as long as the
    // client is in use.
    struct Side {
        std::shared_ptr<IMClient> client;
        std::shared_ptr<WireEar> ear = std::make_shared<WireEar>();
        ImAccount account;
    };

    Side side(const std::string& imBase, const ImAccount& account) {
        Side s{IMClient::makeRemote(imBase), std::make_shared<WireEar>(), account};
        // The ear is attached before the login, because waiting messages can arrive along with it.
        s.client->addDelegate(s.ear);
        return s;
    }

    // Logs in and waits (on real I/O) for the answer; the error, if any.
    std::optional<IMError> login(Side& s) {
        bool done = false;
        std::optional<IMError> error;
        s.client->asyncLogin(s.account.imId, s.account.password, [&](const IMLoginInfo&, const std::optional<IMError>& e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; })) << "no answer to the login";
        // Callbacks already queued behind the login's answer run here. Tests read ear->offline
        // straight after login() and rely on this.
        loop().runUntilIdle();
        return error;
    }

    // Sends and waits for the sender's outcome.
    IMMessageRef send(Side& from, IMMessageRef message) {
        // The count is taken before sending, so results of earlier messages do not end the wait
        // and a result that comes at once is not missed.
        const auto heard = from.ear->sent.size();
        auto sent = from.client->asyncSendMessage(message);
        EXPECT_TRUE(runUntil([&] { return from.ear->sent.size() > heard; })) << "no send result";
        loop().runUntilIdle();
        // This is the client's own message object, whose deliveryState has been settled by the
        // time it is returned. The callers read it directly.
        return sent;
    }
};

class StandinIMTest : public WireFixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Two words, separated by a comma. A text is refused when it contains one: "这里有违禁内容" is
        // caught by "违禁".
        platform::Settings::set("StandinIMRefusedWords", "违禁,禁词");
        StandinOptions options;
        options.smsCode = "246810";
        service_ = std::make_unique<StandinService>(options);
        service_->start();
        std::vector<ImAccount> accounts;
        for (const auto& account : service_->accounts()) {
            // Accounts lacking an IM id or chat password cannot log in to the IM service, so they
            // are passed over.
            if (!account.personChatId.empty() && !account.chatpwd.empty())
                accounts.push_back({account.personChatId, account.chatpwd});
        }
        // Both entries are read below, so a shorter list must stop the setup here.
        ASSERT_GE(accounts.size(), 2u) << "the seeded users have IM identities";
        a = side(service_->imBaseURL(), accounts[0]);
        b = side(service_->imBaseURL(), accounts[1]);
        // Both sides are online when a test begins. A test that needs b away has to log it off
        // first.
        ASSERT_EQ(login(a), std::nullopt);
        ASSERT_EQ(login(b), std::nullopt);
    }
    void TearDown() override {
        // The clients go before the service that they poll, and both go before the base fixture is
        // taken down.
        a = {};
        b = {};
        service_.reset();
        Fixture::TearDown();
    }

    std::unique_ptr<StandinService> service_;
    Side a, b;
};

TEST_F(StandinIMTest, aTextArrivesAtOnceAndItsReceiptComesBack) {
    auto sent = send(a, textTo(b.account.imId, "你好[):]"));
    EXPECT_EQ(sent->deliveryState, IMDeliveryState::Delivered);
    ASSERT_TRUE(runUntil([&] { return !b.ear->received.empty(); }));
    auto arrived = b.ear->received[0];
    EXPECT_EQ(textOf(arrived), "你好[):]");
    EXPECT_EQ(arrived->from, a.account.imId);
    // Both sides know the message by the same id, and the receipt below names it by that id.
    EXPECT_EQ(arrived->messageId, sent->messageId);

    b.client->sendReadAckForMessage(arrived);
    ASSERT_TRUE(runUntil([&] { return !a.ear->receipts.empty(); }));
    EXPECT_EQ(a.ear->receipts[0].chatId, sent->messageId);
    EXPECT_EQ(a.ear->receipts[0].from, b.account.imId);
    // The receipt also marks the copy that a's client has stored, not just the callback's
    // argument.
    EXPECT_TRUE(a.client->conversationForChatter(b.account.imId)->loadMessageWithId(sent->messageId)->isReadAcked);
}

TEST_F(StandinIMTest, aMessageToSomeoneLoggedOutWaitsForTheirNextLogin) {
    ASSERT_FALSE(b.client->logoff(false).has_value());
    // The log-off reaches the service on its own; the next message then waits.
    ASSERT_TRUE(runUntil([&] { return !service_->imLoggedIn(b.account.imId); }));
    auto sent = send(a, textTo(b.account.imId, "are you back?"));
    // Delivered means that the service took the message. Nobody has it yet, as the count of one
    // waiting message shows.
    EXPECT_EQ(sent->deliveryState, IMDeliveryState::Delivered);
    ASSERT_TRUE(runUntil([&] { return service_->imOfflineCount(b.account.imId) == 1; }));

    ASSERT_EQ(login(b), std::nullopt);
    ASSERT_EQ(b.ear->offline.size(), 1u);
    EXPECT_EQ(textOf(b.ear->offline[0]), "are you back?");
    EXPECT_TRUE(b.ear->received.empty()) << "offline messages come as such, not as arrivals";
    // The login confirms nothing; the device's next poll confirms what the login brought.
    EXPECT_TRUE(runUntil([&] { return service_->imOfflineCount(b.account.imId) == 0u; }));
    // Having come as an offline message, it still counts as unread in the conversation.
    EXPECT_EQ(b.client->conversationForChatter(a.account.imId)->unreadMessagesCount(), 1);
}

TEST_F(StandinIMTest, listedWordsAreRefusedWith1014AndNeverDelivered) {
    auto refused = send(a, textTo(b.account.imId, "这里有违禁内容"));
    // The sender hears of the refusal in two ways: the message fails, and the error is reported
    // with its code.
    EXPECT_EQ(refused->deliveryState, IMDeliveryState::Failed);
    ASSERT_EQ(a.ear->reported.size(), 1u);
    EXPECT_EQ(a.ear->reported[0].errorCode(), 1014);
    // The second text makes the first one's absence certain. It was sent later, so once it has
    // arrived and is alone, the refused one is not merely slow.
    auto fine = send(a, textTo(b.account.imId, "正常内容"));
    EXPECT_EQ(fine->deliveryState, IMDeliveryState::Delivered);
    ASSERT_TRUE(runUntil([&] { return !b.ear->received.empty(); }));
    ASSERT_EQ(b.ear->received.size(), 1u);
    EXPECT_EQ(textOf(b.ear->received[0]), "正常内容");
}

TEST_F(StandinIMTest, aMessageClaimingAnotherSenderIsRefused) {
    // A session of a's, with a message that says it is b's.
    httplib::Client http("127.0.0.1", service_->port());
    // Posting by hand lets the test set "from" freely while holding a genuine session. This login
    // also ends the session of a's client, which the test does not use again.
    auto loginReply = http.Post("/im/login",
                                nlohmann::json{{"username", a.account.imId}, {"password", a.account.password}}.dump(),
                                "application/json");
    ASSERT_TRUE(loginReply);
    ASSERT_EQ(loginReply->status, 200);
    const auto session = nlohmann::json::parse(loginReply->body)["session"].get<std::string>();
    nlohmann::json message = {{"id", "forged-1"},
                              {"from", b.account.imId},
                              {"to", a.account.imId},
                              {"chatType", 0},
                              {"timestamp", 1},
                              {"bodies", {{{"type", "txt"}, {"text", "I am b"}}}}};
    auto forged = http.Post("/im/send", nlohmann::json{{"session", session}, {"message", message}}.dump(), "application/json");
    ASSERT_TRUE(forged);
    // A valid session with another's name is 403, while an unknown session further down is 401.
    EXPECT_EQ(forged->status, 403);
    EXPECT_EQ(nlohmann::json::parse(forged->body)["code"], 9);

    message["from"] = a.account.imId;
    message["to"] = b.account.imId;
    auto honest = http.Post("/im/send", nlohmann::json{{"session", session}, {"message", message}}.dump(), "application/json");
    ASSERT_TRUE(honest);
    EXPECT_EQ(honest->status, 200);
    auto noSession = http.Post("/im/send", nlohmann::json{{"session", "made-up"}, {"message", message}}.dump(), "application/json");
    ASSERT_TRUE(noSession);
    EXPECT_EQ(noSession->status, 401);
    ASSERT_TRUE(runUntil([&] { return !b.ear->received.empty(); }));
    EXPECT_EQ(textOf(b.ear->received[0]), "I am b");
    EXPECT_EQ(b.ear->received[0]->from, a.account.imId);
}

TEST_F(StandinIMTest, aMessageToADeviceThatWentWithoutLoggingOffReachesTheNextLogin) {
    // b's own client leaves first, so that the session made by hand below is the account's only
    // one.
    ASSERT_FALSE(b.client->logoff(false).has_value());
    ASSERT_TRUE(runUntil([&] { return !service_->imLoggedIn(b.account.imId); }));
    // A device of b's logs in and goes away, never polling and never logging off.
    httplib::Client http("127.0.0.1", service_->port());
    auto gone = http.Post("/im/login", nlohmann::json{{"username", b.account.imId}, {"password", b.account.password}}.dump(),
                          "application/json");
    ASSERT_TRUE(gone);
    ASSERT_EQ(gone->status, 200);
    // The service counts the account as logged in, yet accepting a message must not depend on the
    // device ever fetching it.
    EXPECT_EQ(send(a, textTo(b.account.imId, "first"))->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(send(a, textTo(b.account.imId, "second"))->deliveryState, IMDeliveryState::Delivered);

    ASSERT_EQ(login(b), std::nullopt);
    // The new login takes over what the silent session never fetched, in the order sent and as
    // offline messages.
    ASSERT_EQ(b.ear->offline.size(), 2u);
    EXPECT_EQ(textOf(b.ear->offline[0]), "first");
    EXPECT_EQ(textOf(b.ear->offline[1]), "second");
    EXPECT_EQ(b.client->conversationForChatter(a.account.imId)->unreadMessagesCount(), 2);
}

TEST_F(StandinIMTest, aMessageALoggedOffDeviceNeverTookWaitsForTheNextLogin) {
    ASSERT_FALSE(b.client->logoff(false).has_value());
    ASSERT_TRUE(runUntil([&] { return !service_->imLoggedIn(b.account.imId); }));
    httplib::Client http("127.0.0.1", service_->port());
    auto other = http.Post("/im/login", nlohmann::json{{"username", b.account.imId}, {"password", b.account.password}}.dump(),
                           "application/json");
    ASSERT_TRUE(other);
    ASSERT_EQ(other->status, 200);
    // The message is now held for a session that has not polled and does not know of it.
    EXPECT_EQ(send(a, textTo(b.account.imId, "just missed"))->deliveryState, IMDeliveryState::Delivered);
    // That device logs off before polling.
    const auto session = nlohmann::json::parse(other->body)["session"].get<std::string>();
    auto off = http.Post("/im/logoff", nlohmann::json{{"session", session}}.dump(), "application/json");
    ASSERT_TRUE(off);
    ASSERT_EQ(off->status, 200);
    // Logging off hands the untaken message back to the account. If it went with the session, this
    // count would be 0 and the message lost.
    EXPECT_EQ(service_->imOfflineCount(b.account.imId), 1u);

    ASSERT_EQ(login(b), std::nullopt);
    ASSERT_EQ(b.ear->offline.size(), 1u);
    EXPECT_EQ(textOf(b.ear->offline[0]), "just missed");
}

TEST_F(StandinIMTest, aLoginElsewhereLogsTheFirstClientOut) {
    // A second client with a's account. Its login is what ends the first client's session.
    Side elsewhere = side(service_->imBaseURL(), a.account);
    ASSERT_EQ(login(elsewhere), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return a.ear->kicked == 1; }));
    EXPECT_FALSE(a.client->isLoggedIn());
    send(b, textTo(a.account.imId, "which one?"));
    ASSERT_TRUE(runUntil([&] { return !elsewhere.ear->received.empty(); }));
    // Checked only after the new client has the message, so the first one is known to have been
    // passed over.
    EXPECT_TRUE(a.ear->received.empty());
}

// The same device signing in again (an automatic sign-in after a typed one): its new session ends
// the earlier one on the service, and the device goes on, logged in, hearing of no other device.
TEST_F(StandinIMTest, aSecondLoginOfTheSameClientIsNoLoginElsewhere) {
    ASSERT_EQ(login(a), std::nullopt);
    EXPECT_TRUE(a.client->isLoggedIn());
    // A message sent after the second login comes after any word of the first one's end.
    send(b, textTo(a.account.imId, "still there?"));
    ASSERT_TRUE(runUntil([&] { return !a.ear->received.empty(); }));
    EXPECT_EQ(textOf(a.ear->received[0]), "still there?");
    // Were the end of the earlier session taken for another device, it would have been counted
    // before the message arrived, and the client would be logged out.
    EXPECT_EQ(a.ear->kicked, 0);
    EXPECT_TRUE(a.client->isLoggedIn());
}

TEST_F(StandinIMTest, textsSentOneAfterAnotherArriveInTheOrderTheyWereSent) {
    // None of the sends waits for the one before, so the client has up to twenty on its hands and
    // must keep their order itself.
    for (int i = 0; i < 20; ++i) a.client->asyncSendMessage(textTo(b.account.imId, "第" + std::to_string(i) + "条"));
    // On failure the number that did arrive is printed, which tells a lost message from a silent
    // service.
    ASSERT_TRUE(runUntil([&] { return b.ear->received.size() == 20; })) << b.ear->received.size();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(textOf(b.ear->received[i]), "第" + std::to_string(i) + "条");
}

TEST_F(StandinIMTest, refusedLoginsSayWhy) {
    struct Case {
        ImAccount account;
        IMErrorCode code;
    };
    // The two refusals must stay distinct: a known account with a wrong password, and an account
    // that does not exist.
    const Case cases[] = {
        {{a.account.imId, "wrong"}, IMErrorCode::AuthenticationFailed},
        {{"nobody-here", "x"}, IMErrorCode::UserNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account.imId);
        // A client of its own for each case leaves the logged-in a alone.
        Side s = side(service_->imBaseURL(), c.account);
        auto error = login(s);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, c.code);
        EXPECT_FALSE(s.client->isLoggedIn());
    }
}

TEST_F(StandinIMTest, aMessageSentWhileTheStandinIsDownWaitsForItAndFailsOnlyAfterTheGiveUpTime) {
    // The limit is 5. The first wait of 4 must end without a result, and 3 more make 7, which is
    // past it.
    platform::Settings::set("IMSendGiveUpSeconds", "5");
    service_->stop();
    const auto heard = a.ear->sent.size();
    auto sent = a.client->asyncSendMessage(textTo(b.account.imId, "anyone?"));
    EXPECT_FALSE(advanceUntil([&] { return a.ear->sent.size() > heard; }, 4)) << "it waits for the service";
    EXPECT_EQ(sent->deliveryState, IMDeliveryState::Delivering);
    ASSERT_TRUE(advanceUntil([&] { return a.ear->sent.size() > heard; }, 3)) << "no send result after the give-up time";
    // The setting is taken back so that later sends use the usual limit.
    platform::Settings::set("IMSendGiveUpSeconds", std::nullopt);
    loop().runUntilIdle();
    EXPECT_EQ(sent->deliveryState, IMDeliveryState::Failed);
    ASSERT_TRUE(a.ear->sendErrors.back().has_value());
    // The failure reaches the stored row as well, so the conversation shows it and not only the
    // object that was sent.
    EXPECT_EQ(a.client->conversationForChatter(b.account.imId)->latestMessage()->deliveryState, IMDeliveryState::Failed);
}

// A file larger than the service takes (20 MB against its 8 MB): its refusal comes from the
// request's head and is read before the file goes, every time, never cut off by a broken pipe;
// the message fails at once with that reason, and the client neither logs in again nor sends
// the file again.
TEST_F(StandinIMTest, aFileLargerThanTheServiceTakesFailsAtOnceWithoutBeingSent) {
    const auto path = home() / "large.dat";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string megabyte(1 << 20, 'x');
        // Twenty times 1,048,576 bytes make 20,971,520, well over the limit.
        for (int i = 0; i < 20; ++i) out << megabyte;
    }
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        auto body = std::make_shared<IMFileMessageBody>();
        body->displayName = "large.dat";
        body->localPath = path.string();
        // The service's counter runs on over the attempts, so each one is measured from its own
        // starting value.
        const auto received = service_->bytesReceived();
        auto message = send(a, std::make_shared<IMMessage>(b.account.imId, IMMessageBodies{body}));
        ASSERT_TRUE(a.ear->sendErrors.back().has_value());
        // The exact reason matters: an error of the connection here would mean that the refusal
        // was lost while the file was going out.
        EXPECT_EQ(a.ear->sendErrors.back()->code, IMErrorCode::TooLarge) << a.ear->sendErrors.back()->description;
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
        // Less than one megabyte may have reached the service, which leaves room for the request's
        // head but not for the file.
        EXPECT_LT(service_->bytesReceived() - received, 1u << 20) << "the file itself did not go";
        EXPECT_TRUE(a.client->isLoggedIn()) << "a refusal is no outage";
    }
}

TEST_F(StandinIMTest, aBlockAnswersInTheCallAndTheSendersRowFailsUntilItIsLifted) {
    ASSERT_EQ(a.client->blockUser(b.account.imId, true), std::nullopt);
    struct Refusal {
        std::string imId;
        bool bothWays;
        IMErrorCode code;
    };
    // Blocking again is refused whichever way is asked for, so a block cannot be changed in place.
    // One's own id and an empty one are invalid names, and only a well-formed unknown name is
    // looked up in vain. None of these calls may disturb the block already made, which the
    // messages below rely on.
    const Refusal refusals[] = {
        {b.account.imId, true, IMErrorCode::AlreadyBlocked},
        {b.account.imId, false, IMErrorCode::AlreadyBlocked},
        {a.account.imId, true, IMErrorCode::InvalidUsername},
        {"", true, IMErrorCode::InvalidUsername},
        {"nobody-here", true, IMErrorCode::UserNotFound},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.imId);
        auto error = a.client->blockUser(r.imId, r.bothWays);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, r.code);
    }

    // Blocked both ways: each side's row fails and nothing arrives.
    auto fromB = send(b, textTo(a.account.imId, "hello?"));
    auto fromA = send(a, textTo(b.account.imId, "hi"));
    // Pointers to the two sides are paired with their messages, so both directions go through the
    // same checks.
    for (const auto& [side, message] : {std::pair{&b, fromB}, std::pair{&a, fromA}}) {
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
        ASSERT_TRUE(side->ear->sendErrors.back().has_value());
        EXPECT_EQ(side->ear->sendErrors.back()->code, IMErrorCode::Blocked);
    }

    // Lifted (twice: a second lift is no error), then narrowed to one way: only b's side fails.
    ASSERT_EQ(a.client->unblockUser(b.account.imId), std::nullopt);
    ASSERT_EQ(a.client->unblockUser(b.account.imId), std::nullopt);
    // The lift had to come first, since narrowing a standing block would be answered with
    // AlreadyBlocked.
    ASSERT_EQ(a.client->blockUser(b.account.imId, false), std::nullopt);
    // The false in blockUser makes the block one way: a, who set it, can still write to b.
    EXPECT_EQ(send(a, textTo(b.account.imId, "one way")).get()->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(send(b, textTo(a.account.imId, "still no")).get()->deliveryState, IMDeliveryState::Failed);
    ASSERT_EQ(a.client->unblockUser(b.account.imId), std::nullopt);
    EXPECT_EQ(send(b, textTo(a.account.imId, "now?")).get()->deliveryState, IMDeliveryState::Delivered);
    ASSERT_TRUE(runUntil([&] { return !a.ear->received.empty(); }));
    EXPECT_EQ(textOf(a.ear->received.back()), "now?");
    ASSERT_TRUE(runUntil([&] { return !b.ear->received.empty(); }));
    // Only "one way" is there. The earlier "hi" failed under the block and was not kept for later.
    ASSERT_EQ(b.ear->received.size(), 1u);
    EXPECT_EQ(textOf(b.ear->received[0]), "one way");

    // Without the service, the calls give up with an error.
    service_->stop();
    // The result is read without a check, so these lines also need the calls to return an error
    // and not come back empty.
    EXPECT_EQ(a.client->blockUser(b.account.imId, true)->code, IMErrorCode::ServerNotReachable);
    EXPECT_EQ(a.client->unblockUser(b.account.imId)->code, IMErrorCode::ServerNotReachable);
}

TEST_F(StandinIMTest, theAppsClientSpeaksToTheStandinWhenTheSettingNamesIt) {
    // The shared client belongs to the process, so the pointer gets a deleter that does nothing.
    // With the usual one, the end of the test would destroy an object it does not own.
    Side app{std::shared_ptr<IMClient>(&IMClient::shared(), [](IMClient*) {}), std::make_shared<WireEar>(), a.account};
    app.client->addDelegate(app.ear);
    // The shared client was not given an address as the others were, so the setting must be in
    // place before its login.
    platform::Settings::set("IMServiceURL", service_->imBaseURL());
    ASSERT_EQ(login(app), std::nullopt);
    EXPECT_TRUE(app.ear->kicked == 0);
    // The app's client could also be logged in somewhere else. That a's own client is sent off
    // proves that the login reached this service.
    ASSERT_TRUE(runUntil([&] { return a.ear->kicked == 1; })) << "the stand-in's account, logged in from the app";
    send(b, textTo(a.account.imId, "to the app"));
    ASSERT_TRUE(runUntil([&] { return !app.ear->received.empty(); }));
    // The shared client outlives the test, so its state and then the setting are put back for the
    // tests that follow.
    IMClient::shared().reset();
    platform::Settings::set("IMServiceURL", std::nullopt);
}

// --- Through a separately started muyou-standin ---

using muyou::test::StandinProgram;

class StandinIMProgramTest : public WireFixture {
protected:
    // Signs a phone up and in through the API, as the app does, for its IM identity.
    static ImAccount signUp(StandinProgram& program, const std::string& phone) {
        // The "123456" is the value that the tests hand to the program as StandinSmsCode. A
        // program started without it would not be sure to accept this sign-up.
        const auto identity = program.signUp(phone, "123456");
        return {identity.imId, identity.imPassword};
    }
};

TEST_F(StandinIMProgramTest, twoClientsExchangeATextAnImageAndAReceipt) {
    if (!StandinProgram::built()) GTEST_SKIP() << "muyou-standin is not built";
    // Port 0 lets the system choose a free one, so the address is asked of the program afterwards.
    StandinProgram program({"--port", "0"}, {"StandinSmsCode=123456"});
    const auto api = program.url();
    ASSERT_TRUE(api.ends_with("/muyou/")) << api;
    const auto base = program.root();
    const auto first = signUp(program, "13911110001");
    const auto second = signUp(program, "13911110002");
    ASSERT_FALSE(first.imId.empty());
    ASSERT_FALSE(second.imId.empty());

    // The IM service answers below the program's root, beside the API and not under /muyou/.
    Side a = side(base + "im/", first);
    Side b = side(base + "im/", second);
    ASSERT_EQ(login(a), std::nullopt);
    ASSERT_EQ(login(b), std::nullopt);

    auto text = send(a, textTo(second.imId, "你好[):]"));
    EXPECT_EQ(text->deliveryState, IMDeliveryState::Delivered);
    auto picture = platform::Image::solid(platform::Color{30, 160, 90, 255}, {400, 300});
    auto imageBody = std::make_shared<IMImageMessageBody>(IMChatImage{picture, "image.jpg", std::make_shared<IMImageOptions>()});
    auto image = send(a, std::make_shared<IMMessage>(second.imId, IMMessageBodies{imageBody}));
    EXPECT_EQ(image->deliveryState, IMDeliveryState::Delivered);

    ASSERT_TRUE(runUntil([&] { return b.ear->received.size() == 2; }));
    EXPECT_EQ(textOf(b.ear->received[0]), "你好[):]");
    auto arrivedImage = b.ear->received[1];
    auto body = std::dynamic_pointer_cast<IMImageMessageBody>(arrivedImage->firstBody());
    ASSERT_NE(body, nullptr);
    // The thumbnail comes without being asked for. The full file is fetched only on the call
    // below.
    ASSERT_TRUE(runUntil([&] { return body->thumbnailDownloadStatus == IMDownloadStatus::Successed; }));
    b.client->asyncFetchMessage(arrivedImage);
    ASSERT_TRUE(runUntil([&] { return body->attachmentDownloadStatus == IMDownloadStatus::Successed; }));
    std::ifstream sentFile(imageBody->localPath, std::ios::binary), gotFile(body->localPath, std::ios::binary);
    const std::string sentBytes{std::istreambuf_iterator<char>(sentFile), {}}, gotBytes{std::istreambuf_iterator<char>(gotFile), {}};
    // Two files that cannot be opened would both read as empty and compare equal, so the copy must
    // first be shown to have content.
    EXPECT_FALSE(gotBytes.empty());
    EXPECT_EQ(gotBytes, sentBytes);
    // The picture lies in the folder of b's own store, so the comparison did not read a's file
    // twice.
    EXPECT_EQ(fs::path(body->localPath).parent_path(), b.client->store()->filesFolder());

    b.client->sendReadAckForMessage(b.ear->received[0]);
    ASSERT_TRUE(runUntil([&] { return !a.ear->receipts.empty(); }));
    EXPECT_EQ(a.ear->receipts[0].chatId, text->messageId);
}

}  // namespace

namespace {

// What waits for a signed-out account (a text and an image with its file) is kept in the
// stand-in's state: a restart on the same data folder loses none of it.
TEST_F(StandinIMProgramTest, whatWaitsForASignedOutAccountAndBlocksOutliveARestart) {
    if (!StandinProgram::built()) GTEST_SKIP() << "muyou-standin is not built";
    // Both programs get this same folder, and it is the only thing that the second learns from the
    // first.
    const auto data = (home() / "standin-data").string();
    ImAccount first, second;
    // Declared outside the block because the path of the sent file is needed for the comparison
    // after the first program has gone.
    std::shared_ptr<IMImageMessageBody> imageBody;
    {
        // The block ends the first program's life before the second opens the folder.
        StandinProgram program({"--port", "0", "--data", data}, {"StandinSmsCode=123456"});
        ASSERT_FALSE(program.url().empty());
        first = signUp(program, "13911110003");
        second = signUp(program, "13911110004");
        ASSERT_FALSE(second.imId.empty());
        Side a = side(program.imUrl(), first);
        ASSERT_EQ(login(a), std::nullopt);
        // The second account has never logged in to the IM service, so the text can only wait.
        EXPECT_EQ(send(a, textTo(second.imId, "等你上线"))->deliveryState, IMDeliveryState::Delivered);
        auto picture = platform::Image::solid(platform::Color{200, 90, 40, 255}, {300, 400});
        imageBody = std::make_shared<IMImageMessageBody>(IMChatImage{picture, "image.jpg", std::make_shared<IMImageOptions>()});
        auto image = send(a, std::make_shared<IMMessage>(second.imId, IMMessageBodies{imageBody}));
        EXPECT_EQ(image->deliveryState, IMDeliveryState::Delivered);
        // The block comes after both messages, so it does not stop them. It goes one way, from the
        // first account against the second, and is tried at the very end.
        ASSERT_EQ(a.client->blockUser(second.imId, false), std::nullopt);
        a.client->logoff(false);
        // Lets the log-off's remaining callbacks run before the service is stopped.
        loop().runUntilIdle();
        // An exit code of 0 shows that the program ended by itself on the signal, and the state it
        // leaves is what the next one starts from.
        EXPECT_EQ(program.stop(SIGTERM), 0);
    }
    // No SMS code is given this time, since nobody signs up: the login below works only if the
    // accounts were kept as well.
    StandinProgram program({"--port", "0", "--data", data});
    ASSERT_FALSE(program.url().empty());
    Side b = side(program.imUrl(), second);
    ASSERT_EQ(login(b), std::nullopt);
    ASSERT_EQ(b.ear->offline.size(), 2u);
    EXPECT_EQ(textOf(b.ear->offline[0]), "等你上线");
    EXPECT_EQ(b.ear->offline[0]->from, first.imId);
    auto body = std::dynamic_pointer_cast<IMImageMessageBody>(b.ear->offline[1]->firstBody());
    ASSERT_NE(body, nullptr);
    b.client->asyncFetchMessage(b.ear->offline[1]);
    // Failed ends the wait too, so a lost file is reported at once by the next assertion and not
    // as a timeout.
    ASSERT_TRUE(runUntil([&] {
        return body->attachmentDownloadStatus == IMDownloadStatus::Successed ||
               body->attachmentDownloadStatus == IMDownloadStatus::Failed;
    }));
    ASSERT_EQ(body->attachmentDownloadStatus, IMDownloadStatus::Successed) << "the file outlived the restart";
    std::ifstream sentFile(imageBody->localPath, std::ios::binary), gotFile(body->localPath, std::ios::binary);
    const std::string sentBytes{std::istreambuf_iterator<char>(sentFile), {}}, gotBytes{std::istreambuf_iterator<char>(gotFile), {}};
    // As in the exchange above, this keeps two unreadable files from passing as equal.
    EXPECT_FALSE(gotBytes.empty());
    EXPECT_EQ(gotBytes, sentBytes);

    // Given once: the next login brings nothing again.
    b.client->logoff(false);
    loop().runUntilIdle();
    // The ear still holds the two messages of the first login, which would otherwise be taken for
    // a second delivery.
    b.ear->offline.clear();
    ASSERT_EQ(login(b), std::nullopt);
    EXPECT_TRUE(b.ear->offline.empty());
    // So did the first account's block of the second.
    EXPECT_EQ(send(b, textTo(first.imId, "blocked?"))->deliveryState, IMDeliveryState::Failed);
}

}  // namespace
