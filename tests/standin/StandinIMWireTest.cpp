// The stand-in's IM service as a client on the wire sees it, spoken in raw JSON: durable events
// confirmed by the poll's cursor, seqs that outlive a restart, the service's own timestamps, and
// requests of the wrong shape refused with 400 while everyone else's messages keep arriving.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Database.h"
#include "platform/core/Settings.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinIM.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

struct Answer {
    int status = 0;   // 0: no answer
    json body;
};

struct Account {
    std::string imId, password;
};

class StandinIMWireTest : public platform::test::Fixture {
protected:
    static constexpr platform::WallTime kNow{std::chrono::milliseconds(1'800'000'123'456)};
    static constexpr std::int64_t kNowMillis = 1'800'000'123'456;

    void SetUp() override {
        Fixture::SetUp();
        platform::Settings::set("StandinIMRefusedWords", "违禁");
        start();
        for (const auto& account : service->accounts()) {
            if (!account.personChatId.empty()) accounts.push_back({account.personChatId, account.chatpwd});
        }
        ASSERT_GE(accounts.size(), 3u);
        a = accounts[0];
        b = accounts[1];
        c = accounts[2];
    }
    void TearDown() override {
        service.reset();
        Fixture::TearDown();
    }

    // The stand-in on the same data folder, started anew: sessions are gone, the rest is kept.
    void start(const std::filesystem::path& data = {}) {
        StandinOptions options;
        options.dataDir = data.empty() ? home() / "data" : data;
        options.clock = [this] { return kNow + std::chrono::seconds(passed.load()); };
        service = std::make_unique<StandinService>(options);
        service->start();
    }
    void restart() {
        service.reset();
        start();
    }

    Answer im(const std::string& name, const std::string& body) {
        httplib::Client http("127.0.0.1", service->port());
        http.set_read_timeout(std::chrono::seconds(30));
        auto result = http.Post(("/im/" + name).c_str(), body, "application/json");
        if (!result) return {};
        return {result->status, json::parse(result->body, nullptr, false)};
    }
    Answer im(const std::string& name, const json& body) { return im(name, body.dump()); }

    // A login's whole reply, which must be a success.
    json login(const Account& account) {
        auto answer = im("login", json{{"username", account.imId}, {"password", account.password}, {"deviceToken", ""}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.body;
    }
    std::string session(const Account& account) { return login(account).value("session", ""); }
    // A poll of a session that ended (one still open waits for an event).
    Answer poll(const std::string& session) { return im("events", json{{"session", session}, {"after", 0}}); }
    static bool heardKicked(const Answer& answer) {
        return answer.status == 200 && answer.body["events"].size() == 1 && answer.body["events"][0]["kind"] == "kicked";
    }

    static json text(const Account& from, const Account& to, const std::string& id, const std::string& words) {
        return {{"id", id},           {"from", from.imId}, {"to", to.imId},      {"chatType", 0},
                {"timestamp", 1},     {"encrypted", false}, {"bodies", {{{"type", "txt"}, {"text", words}}}}};
    }
    Answer send(const std::string& session, const json& message) {
        return im("send", json{{"session", session}, {"message", message}});
    }

    // The texts of the message events of a list, in order.
    static std::vector<std::string> textsOf(const json& events) {
        std::vector<std::string> texts;
        for (const auto& event : events) {
            if (event.value("kind", "") == "message") texts.push_back(event["message"]["bodies"][0].value("text", ""));
        }
        return texts;
    }

    std::atomic<int> passed{0};   // seconds on the service's clock after kNow
    std::unique_ptr<StandinService> service;
    std::vector<Account> accounts;
    Account a, b, c;
};

TEST_F(StandinIMWireTest, aMessageIsStoredBeforeItsAnswerAndKeptUntilTheCursorConfirmsIt) {
    const auto fromA = session(a);
    const auto fromB = session(b);   // b is online: a device that never polls
    ASSERT_EQ(send(fromA, text(a, b, "m1", "one")).status, 200);
    ASSERT_EQ(send(fromA, text(a, b, "m2", "two")).status, 200);
    EXPECT_EQ(service->imOfflineCount(b.imId), 2u) << "stored before the send was answered";

    // The stand-in goes away before b's device hears anything: nothing answered is lost.
    restart();
    EXPECT_EQ(im("events", json{{"session", fromB}, {"after", 0}}).status, 401) << "sessions are not kept";
    auto first = login(b);
    EXPECT_EQ(textsOf(first["events"]), (std::vector<std::string>{"one", "two"}));
    // Seqs are the account's, one after another from where its cursor began.
    const std::int64_t seq1 = first["events"][0]["seq"];
    EXPECT_EQ(first["events"][1]["seq"], seq1 + 1);
    EXPECT_EQ(first["after"], seq1 + 1);

    // A login confirms nothing: a reply the device never read is given again.
    auto again = login(b);
    EXPECT_EQ(textsOf(again["events"]), (std::vector<std::string>{"one", "two"}));

    // A poll after 1 confirms the first only; after 2, both.
    const auto device = again["session"].get<std::string>();
    auto poll = im("events", json{{"session", device}, {"after", seq1}});
    ASSERT_EQ(poll.status, 200);
    EXPECT_EQ(textsOf(poll.body["events"]), std::vector<std::string>{"two"});
    EXPECT_EQ(service->imOfflineCount(b.imId), 1u);
    ASSERT_EQ(send(session(a), text(a, b, "m3", "three")).status, 200);
    poll = im("events", json{{"session", device}, {"after", seq1 + 1}});
    EXPECT_EQ(textsOf(poll.body["events"]), std::vector<std::string>{"three"});
    EXPECT_EQ(poll.body["events"][0]["seq"], seq1 + 2);
    EXPECT_EQ(service->imOfflineCount(b.imId), 1u);

    // Seqs go on across a restart, also when every event was confirmed before it (by a poll
    // that the stopping service ends).
    auto held = std::async(std::launch::async, [&] { return im("events", json{{"session", device}, {"after", seq1 + 2}}); });
    ASSERT_TRUE(runUntil([&] { return service->imOfflineCount(b.imId) == 0; }));
    restart();
    held.wait();
    auto empty = login(b);
    EXPECT_TRUE(empty["events"].empty());
    EXPECT_EQ(empty["after"], seq1 + 2) << "the confirmed cursor when nothing waits";
    ASSERT_EQ(send(session(a), text(a, b, "m4", "four")).status, 200);
    auto later = login(b);
    ASSERT_EQ(later["events"].size(), 1u);
    EXPECT_EQ(later["events"][0]["seq"], seq1 + 3);
}

// A device keeps its cursor across logins. A stand-in started afresh, without the data of the one
// before, numbers events above that cursor, so the device's polls neither skip nor confirm them.
TEST_F(StandinIMWireTest, aStandinStartedAfreshNumbersEventsAboveADevicesEarlierCursor) {
    ASSERT_EQ(send(session(a), text(a, b, "m1", "before")).status, 200);
    auto before = login(b);
    const std::int64_t cursor = before["after"];
    service.reset();
    start(home() / "other-data");
    for (auto& account : accounts) {
        for (const auto& now : service->accounts()) {
            if (now.personChatId == account.imId) account.password = now.chatpwd;   // a new state gives new ones
        }
    }
    a = accounts[0];
    b = accounts[1];
    auto reply = login(b);
    const auto device = reply["session"].get<std::string>();
    const std::int64_t kept = std::max<std::int64_t>(cursor, reply["after"]);
    ASSERT_EQ(send(session(a), text(a, b, "m2", "after")).status, 200);
    auto poll = im("events", json{{"session", device}, {"after", kept}});
    ASSERT_EQ(poll.status, 200);
    EXPECT_EQ(textsOf(poll.body["events"]), std::vector<std::string>{"after"});
}

TEST_F(StandinIMWireTest, aReadReceiptWaitsForASenderWhoIsNotConnected) {
    const auto fromB = session(b);
    ASSERT_EQ(im("receipt", json{{"session", fromB}, {"chatId", "m1"}, {"to", a.imId}}).status, 200);
    restart();
    auto reply = login(a);
    ASSERT_EQ(reply["events"].size(), 1u);
    const auto& receipt = reply["events"][0];
    EXPECT_EQ(receipt["kind"], "receipt");
    EXPECT_EQ(receipt["chatId"], "m1");
    EXPECT_EQ(receipt["from"], b.imId) << "the reader is the session's account";
    EXPECT_EQ(im("receipt", json{{"session", session(b)}, {"chatId", "m1"}, {"to", "nobody-here"}}).status, 404);
}

TEST_F(StandinIMWireTest, theServiceStampsEachMessageWithItsOwnTime) {
    const auto fromA = session(a);
    auto message = text(a, b, "m1", "from the future");
    message["timestamp"] = 4'102'444'800'000;   // 2100-01-01
    auto answer = send(fromA, message);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["timestamp"], kNowMillis);
    auto arrived = login(b)["events"];
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]["message"]["timestamp"], kNowMillis);
    EXPECT_EQ(arrived[0]["message"]["id"], "m1");
}

TEST_F(StandinIMWireTest, aWaitingPollHearsTheMessageAndAReplacedSessionHearsItWasKicked) {
    const auto first = login(b);
    const auto device = first["session"].get<std::string>();
    const std::int64_t start = first["after"];
    auto waiting = std::async(std::launch::async, [&] { return im("events", json{{"session", device}, {"after", start}}); });
    ASSERT_EQ(send(session(a), text(a, b, "m1", "while you wait")).status, 200);
    auto heard = waiting.get();
    ASSERT_EQ(heard.status, 200);
    EXPECT_EQ(textsOf(heard.body["events"]), std::vector<std::string>{"while you wait"});

    const std::int64_t seen = heard.body["events"][0]["seq"];
    auto held = std::async(std::launch::async, [&] { return im("events", json{{"session", device}, {"after", seen}}); });
    ASSERT_TRUE(runUntil([&] { return service->imOfflineCount(b.imId) == 0; })) << "the held poll confirmed it";
    const auto other = login(b);   // elsewhere
    auto kicked = held.get();
    ASSERT_EQ(kicked.status, 200);
    ASSERT_EQ(kicked.body["events"].size(), 1u);
    EXPECT_EQ(kicked.body["events"][0]["kind"], "kicked");
    EXPECT_EQ(kicked.body["events"][0]["seq"], seen) << "a kicked device's cursor skips nothing";
    EXPECT_TRUE(heardKicked(im("events", json{{"session", device}, {"after", seen}}))) << "and again if it asks again";
    EXPECT_EQ(im("send", json{{"session", device}, {"message", text(b, a, "x", "x")}}).body["code"], 1);
}

// A replaced device hears so at its next poll however long it slept meanwhile, and as often as
// it asks, also after the service restarted: it signs out, and does not sign in again to replace
// the device in use.
TEST_F(StandinIMWireTest, aReplacedDeviceHearsItWasKickedHoweverLongItSlept) {
    const auto asleep = session(b);
    session(b);   // the device in use
    passed = 24 * 3600;
    session(a);   // the service goes on: other accounts log in
    session(c);
    EXPECT_TRUE(heardKicked(poll(asleep))) << "a day later";
    EXPECT_TRUE(heardKicked(poll(asleep))) << "and again if it asks again";
    EXPECT_TRUE(service->imLoggedIn(b.imId));
    restart();
    EXPECT_TRUE(heardKicked(poll(asleep))) << "after a restart";
}

// However often an account logs in, every session a later login replaced hears it: those the
// device in use left behind signing in again and logging its earlier session off (as the app
// does once its new login is answered), and those it left without a log-off (its app killed and
// started again), before and after a restart. The service keeps nothing of them: the state holds
// one row for the account however many logins it made. The session open before the restart, and
// one logged off while it was the account's last, get 401 and log in again.
TEST_F(StandinIMWireTest, everySessionALaterLoginReplacedHearsItHoweverOftenTheAccountLoggedIn) {
    std::vector<std::string> replaced{session(b)};   // the first: a device asleep
    auto inUse = session(b);
    for (int i = 0; i < 20; ++i) {
        const auto next = session(b);
        ASSERT_EQ(im("logoff", json{{"session", inUse}}).status, 200);
        replaced.push_back(inUse);
        inUse = next;
    }
    for (int i = 0; i < 20; ++i) {
        replaced.push_back(inUse);
        inUse = session(b);
    }
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(heardKicked(poll(replaced[i])));
    }
    EXPECT_TRUE(service->imLoggedIn(b.imId));

    restart();
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(heardKicked(poll(replaced[i])));
    }
    EXPECT_EQ(poll(inUse).status, 401) << "open before the restart";
    const auto loggedOff = session(b);
    ASSERT_EQ(im("logoff", json{{"session", loggedOff}}).status, 200);
    EXPECT_EQ(poll(loggedOff).status, 401);
    EXPECT_FALSE(service->imLoggedIn(b.imId));

    service.reset();
    auto db = platform::Database::open(home() / "data" / "standin.db");
    ASSERT_FALSE(db.error);
    const auto rows = db.database->query("SELECT count(*) AS n FROM im_generations");
    ASSERT_FALSE(rows.error);
    EXPECT_EQ(rows.rows[0].integer("n"), 1) << "b's last generation only";
}

// A session that a later login replaced hears "kicked" when that login came from another device,
// or when either login named none (as every login did before devices were named); one that its
// own device's later login replaced gets 401, so that device logs in again quietly. The same
// after a restart.
TEST_F(StandinIMWireTest, aSessionItsOwnDevicesLaterLoginReplacedGets401AndAnyOtherHearsKicked) {
    const std::string longest(StandinIM::kLongestDevice, 'd');
    struct Case {
        const char* what;
        std::optional<std::string> replaced, replacing;   // the devices the two logins named
        bool kicked;
    };
    const std::vector<Case> cases = {
        {"the same device", "phone-1", "phone-1", false},
        {"the same device, its longest name", longest, longest, false},
        {"another device", "phone-1", "phone-2", true},
        {"neither named one", std::nullopt, std::nullopt, true},
        {"only the replaced login named one", "phone-1", std::nullopt, true},
        {"only the later login named one", std::nullopt, "phone-1", true},
        {"both named an empty one", "", "", true},
    };
    ASSERT_GE(accounts.size(), cases.size());
    const auto sessionOn = [&](const Account& account, const std::optional<std::string>& device) {
        auto body = json{{"username", account.imId}, {"password", account.password}, {"deviceToken", ""}};
        if (device) body["device"] = *device;
        auto answer = im("login", body);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.body.value("session", "");
    };
    std::vector<std::string> replaced;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        replaced.push_back(sessionOn(accounts[i], cases[i].replaced));
        sessionOn(accounts[i], cases[i].replacing);
    }
    for (const bool restarted : {false, true}) {
        if (restarted) restart();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].what) + (restarted ? ", after a restart" : ""));
            const auto answer = poll(replaced[i]);
            if (cases[i].kicked) EXPECT_TRUE(heardKicked(answer)) << answer.status << " " << answer.body;
            else EXPECT_EQ(answer.status, 401) << answer.body;
        }
    }
}

// Only the service makes a session token: one that names a replaced session's account with an
// earlier generation, or another account, or is cut or changed anywhere, gets 401, never
// "kicked" (which would sign a device out) and never a session.
TEST_F(StandinIMWireTest, aSessionTokenTheServiceNeverMadeGets401) {
    const auto replaced = session(b);
    session(b);
    ASSERT_TRUE(heardKicked(poll(replaced)));
    const auto first = replaced.find('-');
    const auto second = replaced.find('-', first + 1);
    ASSERT_NE(second, std::string::npos) << "the generation and the account lead the token";
    const auto rest = replaced.substr(first);   // "-ACCOUNT-NONCE-MAC"
    std::string otherAccount;
    for (const unsigned char ch : a.imId) otherAccount += fmt::format("{:02x}", ch);
    auto flipped = replaced;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // A token of a device, which its own later login replaced, with the device left out.
    const auto onPhone = [&] {
        return im("login", json{{"username", this->c.imId}, {"password", this->c.password}, {"device", "phone-1"}}).body.value("session", "");
    };
    const auto ownReplaced = onPhone();
    onPhone();
    const auto deviceStart = ownReplaced.find('-', ownReplaced.find('-') + 1);
    const auto deviceEnd = ownReplaced.find('-', deviceStart + 1);
    ASSERT_EQ(poll(ownReplaced).status, 401);
    struct Case {
        const char* what;
        std::string token;
    };
    const std::vector<Case> cases = {
        {"an earlier generation", "0" + rest},
        {"a later one", "99" + rest},
        {"another account", replaced.substr(0, first + 1) + otherAccount + replaced.substr(second)},
        {"a changed signature", flipped},
        {"cut short", replaced.substr(0, replaced.size() - 1)},
        {"one part more", replaced + "-00"},
        {"its device left out", ownReplaced.substr(0, deviceStart) + ownReplaced.substr(deviceEnd)},
        {"random", "0123456789abcdef0123456789abcdef"},
        {"empty", ""},
        {"long", std::string(100'000, '1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(poll(c.token).status, 401);
        EXPECT_EQ(send(c.token, text(b, a, "x", "x")).status, 401);
    }
    EXPECT_TRUE(service->imLoggedIn(b.imId));
}

// A login whose reply never reaches the device (it hung up before reading) gives away nothing:
// the next login carries what waits.
TEST_F(StandinIMWireTest, aLoginReplyCutOffUnreadLosesNothing) {
    ASSERT_EQ(send(session(a), text(a, b, "m1", "still here")).status, 200);
    const auto body = json{{"username", b.imId}, {"password", b.password}}.dump();
    const auto request = "POST /im/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(service->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    ::close(fd);   // gone before a byte of the reply
    ASSERT_TRUE(runUntil([&] { return service->imLoggedIn(b.imId); })) << "the cut-off login was served";

    EXPECT_EQ(textsOf(login(b)["events"]), std::vector<std::string>{"still here"});
}

// Requests of the wrong shape are refused with 400 and a text, never a 500; after each, an online
// and an offline receiver still get the next message.
TEST_F(StandinIMWireTest, requestsOfTheWrongShapeAre400AndEveryoneElseGoesOn) {
    const auto fromA = session(a);
    const auto fromB = session(b);
    const auto good = text(a, b, "g", "fine");
    auto with = [&](const char* key, json value) {
        auto message = good;
        message[key] = std::move(value);
        return json{{"session", fromA}, {"message", message}}.dump();
    };
    auto withBody = [&](const char* key, json value) {
        auto message = good;
        message["bodies"][0][key] = std::move(value);
        return json{{"session", fromA}, {"message", message}}.dump();
    };
    struct Case {
        const char* name;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"events", json{{"session", fromB}, {"after", "abc"}}.dump()},
        {"events", json{{"session", fromB}, {"after", -1}}.dump()},
        {"events", json{{"session", fromB}, {"after", 1.5}}.dump()},
        {"events", json{{"session", fromB}}.dump()},
        {"events", json{{"session", 7}, {"after", 0}}.dump()},
        {"login", json{{"username", 5}, {"password", "x"}}.dump()},
        {"login", json{{"username", a.imId}, {"password", nullptr}}.dump()},
        {"login", json{{"username", a.imId}, {"password", a.password}, {"deviceToken", 3}}.dump()},
        {"login", json{{"username", a.imId}, {"password", a.password}, {"device", 3}}.dump()},
        {"login", json{{"username", a.imId}, {"password", a.password}, {"device", json::object()}}.dump()},
        {"login", json{{"username", a.imId}, {"password", a.password}, {"device", std::string(StandinIM::kLongestDevice + 1, 'd')}}.dump()},
        {"send", json{{"session", fromA}, {"message", "hello"}}.dump()},
        {"send", with("id", 5)},
        {"send", with("to", json::array())},
        {"send", with("bodies", "text")},
        {"send", with("bodies", json::array())},
        {"send", with("bodies", json::array({5}))},
        {"send", with("timestamp", "now")},
        {"send", with("ext", "x")},
        {"send", with("chatType", "0")},
        {"send", with("chatType", 1)},   // groups and rooms are not hosted
        {"send", with("chatType", 2)},
        {"send", with("chatType", -1)},
        {"send", withBody("text", 5)},
        {"send", withBody("type", nullptr)},
        {"send", withBody("latitude", "north")},
        {"receipt", json{{"session", fromB}, {"chatId", 5}, {"to", a.imId}}.dump()},
        {"receipt", json{{"session", fromB}, {"chatId", "m"}, {"to", json::object()}}.dump()},
        {"block", json{{"session", fromA}, {"imId", c.imId}, {"bothWays", "yes"}}.dump()},
        {"unblock", json{{"session", fromA}, {"imId", 5}}.dump()},
        {"file", json{{"session", fromA}, {"remotePath", 1}}.dump()},
        {"token", json{{"session", fromA}, {"deviceToken", 1}}.dump()},
        {"logoff", json{{"session", fromA}, {"unbind", "no"}}.dump()},
        {"send", "[]"},
        {"send", "5"},
        {"send", "not json"},
        {"send", R"({"session": ")"},
        {"send", "\xff\xfe{}"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.body);
        auto answer = im(c.name, c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.body.is_object() && answer.body.value("description", "") != "") << answer.body;
        const auto words = "after " + std::to_string(round++);
        ASSERT_EQ(send(fromA, text(a, b, "ok" + words, words)).status, 200);
        ASSERT_EQ(send(fromA, text(a, this->c, "ok" + words, words)).status, 200);
    }
    auto online = im("events", json{{"session", fromB}, {"after", 0}});
    EXPECT_EQ(online.body["events"].size(), cases.size());
    EXPECT_EQ(login(this->c)["events"].size(), cases.size());
}

// Nesting is refused at the edge, before any value is built: 256 levels pass, 257 do not, and a
// message 200,000 levels deep leaves the stand-in answering.
TEST_F(StandinIMWireTest, nestingDeeperThan256LevelsIsRefusedAndTheServiceGoesOn) {
    const auto fromA = session(a);
    const auto fromB = session(b);
    // The request's object is level 1, its message level 2, the message's "ext" level 3.
    auto nested = [&](int levels) {
        const auto prefix = R"({"session":")" + fromA + R"(","message":{"id":"deep","from":")" + a.imId + R"(","to":")" +
                            b.imId + R"(","bodies":[{"type":"txt","text":"deep"}],"ext":{"x":)";
        const int inner = levels - 3;
        return prefix + std::string(std::size_t(inner), '[') + std::string(std::size_t(inner), ']') + "}}}";
    };
    struct Case {
        int levels;
        int status;
    };
    for (const auto& c : {Case{256, 200}, Case{257, 400}, Case{200'000, 400}}) {
        SCOPED_TRACE(c.levels);
        auto answer = im("send", nested(c.levels));
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status == 400) {
            EXPECT_NE(answer.body.value("description", "").find("deeper than 256"), std::string::npos);
        }
        auto deepPoll = "{\"session\":\"" + fromB + "\",\"after\":" + std::string(std::size_t(c.levels), '[') +
                        std::string(std::size_t(c.levels), ']') + "}";
        if (c.levels > 256) {
            EXPECT_EQ(im("events", deepPoll).status, 400);
        }
        ASSERT_EQ(send(fromA, text(a, b, "after", "after " + std::to_string(c.levels))).status, 200);
        ASSERT_EQ(send(fromA, text(a, this->c, "after", "after " + std::to_string(c.levels))).status, 200);
    }
    auto online = im("events", json{{"session", fromB}, {"after", 0}});
    EXPECT_EQ(textsOf(online.body["events"]), (std::vector<std::string>{"deep", "after 256", "after 257", "after 200000"}));
    EXPECT_EQ(textsOf(login(this->c)["events"]), (std::vector<std::string>{"after 256", "after 257", "after 200000"}));
}

TEST_F(StandinIMWireTest, aRequestLargerThanTheMessageLimitIs400) {
    platform::Settings::set("StandinIMMaxMessageBytes", "2000");
    restart();
    const auto fromA = session(a);
    auto answer = send(fromA, text(a, b, "big", std::string(3000, 'x')));
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.value("description", "").find("larger than 2000 bytes"), std::string::npos);
    EXPECT_EQ(send(fromA, text(a, b, "small", "small")).status, 200);
    platform::Settings::set("StandinIMMaxMessageBytes", std::nullopt);
}

// A reply carries the oldest waiting events up to about a megabyte of them, not hundreds of the
// largest messages at once: the rest come with the next polls, in order, none lost or repeated;
// a message larger than that comes alone.
TEST_F(StandinIMWireTest, largeMessagesComeOverSeveralRepliesInOrder) {
    const auto fromA = session(a);
    std::vector<std::string> sent;
    for (const char letter : std::string("abcdef")) {
        sent.push_back(std::string(letter == 'e' ? 1'500'000 : 300'000, letter));
        ASSERT_EQ(send(fromA, text(a, b, std::string(1, letter), sent.back())).status, 200);
    }
    auto reply = login(b);
    const auto device = reply["session"].get<std::string>();
    std::vector<std::size_t> counts{reply["events"].size()};
    auto heard = textsOf(reply["events"]);
    std::int64_t after = reply["after"];
    while (heard.size() < sent.size() && counts.size() < 10) {
        auto poll = im("events", json{{"session", device}, {"after", after}});
        ASSERT_EQ(poll.status, 200);
        ASSERT_FALSE(poll.body["events"].empty());
        after = poll.body["events"].back()["seq"];
        counts.push_back(poll.body["events"].size());
        for (auto& words : textsOf(poll.body["events"])) heard.push_back(std::move(words));
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{4, 1, 1}));
    EXPECT_EQ(heard, sent);
}

}  // namespace
}  // namespace muyou::standin
