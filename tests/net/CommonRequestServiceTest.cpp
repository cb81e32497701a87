/*
 * Runs CommonRequestService over real sockets on the loopback interface and checks the forms it
 * posts, how a reply's envelope becomes a status, a message and data, when silence ends a request,
 * and how long a service lives. A test sets up routes or a peer, starts a request, then drives the
 * event loop with runUntil() until the handler has noted its result in local variables. Requests
 * share the HTTP client, the settings, the signed-in user and the request time-out, so the fixture
 * sets or resets these around each test. Server code can block on other threads, which is why the
 * gate and the hand-written peer use locks while the handlers' counters are plain integers.
 */
#include "net/CommonRequestService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"

namespace muyou {
namespace {

using platform::Duration;
using platform::Json;
using platform::test::Reply;
using ::testing::ElementsAre;

// Expected when no usable answer arrived: a dead port, a time-out or a reply over the size limit.
// A reply that arrives but cannot be read as an envelope has no message at all, so the two kinds
// of failure stay distinguishable.
constexpr const char* kNetworkErrorText = "当前网络不好，请稍后再试一试";

// Holds the answers of a route until the test lets them go, one at a time.
class Gate {
public:
    // Blocks the calling server thread until a permit is there and uses it up. Permits are
    // counted, so an open() that comes before pass() is not lost.
    Reply pass() {
        std::unique_lock lock(mutex_);
        // The condition is checked again on each wake-up: after open(1) with four waiters, one
        // takes the permit and the other three find 0 and go back to sleep.
        changed_.wait(lock, [&] { return open_ > 0; });
        --open_;
        return Reply::json(R"({"errorCode": 0})");
    }
    void open(int count) {
        std::lock_guard lock(mutex_);
        open_ += count;
        // Wakes every waiter because count may be more than one; those left without a permit just
        // wait again.
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Permits not yet used, guarded by mutex_; it does not go below 0 because pass() waits for a
    // positive value first.
    int open_ = 0;
};

// Copies of what a handler was given, so that a test can look at them after the handler has
// returned.
struct Outcome {
    std::optional<Json> data;
    StatusManager status;
};

class CommonRequestServiceTest : public platform::test::Fixture {
protected:
    // The user's data and the settings are reached through process-wide calls, so each test starts
    // signed out and with the base URL of its own server, which is already constructed at this
    // point.
    void SetUp() override {
        Fixture::SetUp();
        UserPersonalInfo::instance()->clearData();
        platform::Settings::set("APIBaseURL", server.baseUrl());
    }

    // The order matters: answers held at the gate are let go first, so that no server thread stays
    // blocked in pass() while the requests are cancelled and the server is later destroyed.
    void TearDown() override {
        gate.open(1000);  // lets go of any answer still held
        platform::http::Client::shared().cancelAll();
        // The limit is set by a static call and not on one service, so a short one from a time-out
        // test would otherwise carry over to later tests.
        CommonRequestService::setRequestTimeout(Duration(10));
        UserPersonalInfo::instance()->clearData();
        Fixture::TearDown();
    }

    static void signIn(const std::string& token) {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary({{"token", token}});
    }

    // Starts one request on a service nobody keeps, runs the loop until its handler has run and
    // checks that it ran exactly once.
    Outcome request(const std::string& path, const Json& params = nullptr) {
        int calls = 0;
        Outcome outcome;
        CommonRequestService::create()->getCommonNetworkData(
            params, path, [&](const std::optional<Json>& data, const StatusManager& status) {
                ++calls;
                outcome = {data, status};
            });
        // A plain EXPECT, because the fatal ASSERT macros return without a value and cannot be
        // used in a function that returns an Outcome.
        EXPECT_TRUE(runUntil([&] { return calls > 0; }));
        // Lets work that is still queued run, so that a second call of the handler would be
        // counted before the check below.
        loop().runUntilIdle();
        EXPECT_EQ(calls, 1);
        return outcome;
    }

    Gate gate;  // outlives the server, whose threads may wait on it
    platform::test::LoopbackServer server;
};

// --- What goes out ---------------------------------------------------------------------------

struct TokenCase {
    const char* name;
    std::optional<std::string> sessionToken;
    const char* params;
    FormFields expected;
};

// Signed out, the token field is still sent but empty. A token among the parameters takes the
// place of the session's: with session token T and parameter P, only P goes out. Values become
// text, so 10 is sent as "10", 1.5 as "1.5" and true as "1".
TEST_F(CommonRequestServiceTest, formCarriesExactlyOneTokenThenTheParameters) {
    const TokenCase cases[] = {
        {"signed out", std::nullopt, R"({"a": "1"})", {{"token", ""}, {"a", "1"}}},
        {"no parameters", "T", "null", {{"token", "T"}}},
        {"empty parameters", "T", "{}", {{"token", "T"}}},
        {"a token parameter replaces the session's",
         "T",
         R"({"a": "1", "token": "P", "b": "2"})",
         {{"a", "1"}, {"token", "P"}, {"b", "2"}}},
        {"numbers as decimal text",
         "T",
         R"({"n": 10, "neg": -3, "x": 1.5, "yes": true, "text": "中 &=+"})",
         {{"token", "T"}, {"n", "10"}, {"neg", "-3"}, {"x", "1.5"}, {"yes", "1"}, {"text", "中 &=+"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the token of the case before, since signIn() is skipped for a case without one.
        UserPersonalInfo::instance()->clearData();
        if (c.sessionToken) signIn(*c.sessionToken);
        server.route("user/info", Reply::json(R"({"errorCode": 0})"));
        request("user/info", Json::parse(c.params));

        const auto sent = server.last("user/info");
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, "/user/info");
        EXPECT_THAT(sent.contentType, ::testing::StartsWith("application/x-www-form-urlencoded"));
        // Compares the fields as the server received them, so a value holding &, = and +, which
        // have a meaning of their own in a form body, must survive encoding and decoding.
        EXPECT_EQ(sent.form, c.expected);
    }
}

TEST_F(CommonRequestServiceTest, baseUrlGainsItsMissingSlash) {
    auto base = server.baseUrl();
    // The server's base URL ends in a slash; dropping it gives the setting that APIBaseURL() has
    // to complete, as request paths such as "user/info" are given without a leading one.
    base.pop_back();
    platform::Settings::set("APIBaseURL", base);
    EXPECT_EQ(APIBaseURL(), server.baseUrl());
}

TEST_F(CommonRequestServiceTest, postFormSendsFilesAsMultipartAfterTheTextFields) {
    server.route("upload", Reply::json(R"({"errorCode": 0, "data": "http://img/1.jpg"})"));
    std::optional<Json> reply;
    // postForm() takes a whole URL and ready-made fields, the token among them, whereas
    // getCommonNetworkData() takes a path and adds the token itself.
    CommonRequestService::create()->postForm(
        server.baseUrl() + "upload", {{"token", "T"}, {"kind", "head"}},
        [&](RequestOutcome outcome) { reply = std::move(outcome.reply); },
        {{"file", "head.jpg", "", {0xff, 0xd8, 0xff}}});
    ASSERT_TRUE(runUntil([&] { return reply.has_value(); }));

    // The handler gets the whole envelope here, so the test picks out "data" itself.
    EXPECT_EQ((*reply)["data"], "http://img/1.jpg");
    const auto sent = server.last("upload");
    EXPECT_EQ(sent.form, (FormFields{{"token", "T"}, {"kind", "head"}}));
    // Fatal on a mismatch, because the lines below index the first file.
    ASSERT_EQ(sent.files.size(), 1u);
    EXPECT_EQ(sent.files[0].name, "file");
    EXPECT_EQ(sent.files[0].fileName, "head.jpg");
    EXPECT_EQ(sent.files[0].contentType, "image/jpeg");
    // These bytes are not valid UTF-8, so a match shows that file contents are sent as raw bytes
    // and not treated as text.
    EXPECT_EQ(sent.files[0].content, "\xff\xd8\xff");
}

// --- What comes back -------------------------------------------------------------------------

struct ReplyCase {
    const char* name;
    Reply reply;
    int networkStatus;
    std::optional<std::string> errDesc;
    std::optional<Json> data;
};

// A body that is not JSON, with a choice of HTTP status, to show that a 200 does not make it
// acceptable.
Reply html(int status) {
    return Reply::text("<html><body><h1>Not Found</h1></body></html>", "text/html", status);
}

// Status 0 is success and 2 is failure. A missing errorCode counts as success, and the HTTP status
// does not decide: a 500 with code 0 succeeds. A refusal keeps its message but loses its data.
// When the envelope cannot be used, as with malformed JSON, a top-level list or a code that is
// null, a list or an object, even a message that is present is left out.
TEST_F(CommonRequestServiceTest, replyEnvelopeDecidesTheOutcome) {
    // Codes are reduced to whole numbers: "  -3abc" reads as -3 and fails, "ok" has no number and
    // counts as 0, 1.5 becomes 1 and 0.5 becomes 0. 4294967296 is there because cutting it to 32
    // bits would give 0 and turn a failure into success.
    const ReplyCase cases[] = {
        {"code 0 with message and data", Reply::json(R"({"errorCode": 0, "errormsg": "好的", "data": {"k": 1}})"), 0,
         "好的", Json{{"k", 1}}},
        {"only data", Reply::json(R"({"data": [1, 2]})"), 0, std::nullopt, Json{1, 2}},
        {"no data", Reply::json(R"({"errorCode": 0})"), 0, std::nullopt, std::nullopt},
        {"null data", Reply::json(R"({"errorCode": 0, "data": null})"), 0, std::nullopt, std::nullopt},
        {"text 0", Reply::json(R"({"errorCode": "0", "data": "x"})"), 0, std::nullopt, Json("x")},
        {"text 5", Reply::json(R"({"errorCode": "5", "errormsg": "不行", "data": 1})"), 2, "不行", std::nullopt},
        {"text with leading spaces and junk", Reply::json(R"({"errorCode": "  -3abc"})"), 2, std::nullopt,
         std::nullopt},
        {"text without a number", Reply::json(R"({"errorCode": "ok", "data": 1})"), 0, std::nullopt, Json(1)},
        {"1.5 counts as 1", Reply::json(R"({"errorCode": 1.5})"), 2, std::nullopt, std::nullopt},
        {"0.5 counts as 0", Reply::json(R"({"errorCode": 0.5, "data": 3})"), 0, std::nullopt, Json(3)},
        {"2^32 is no success", Reply::json(R"({"errorCode": 4294967296})"), 2, std::nullopt, std::nullopt},
        {"true is 1", Reply::json(R"({"errorCode": true, "errormsg": "m"})"), 2, "m", std::nullopt},
        {"false is 0", Reply::json(R"({"errorCode": false, "data": 1})"), 0, std::nullopt, Json(1)},
        {"token refused", Reply::json(R"({"errorCode": 7, "errormsg": "token错误", "data": {"k": 1}})"), 2,
         "token错误", std::nullopt},
        {"numeric message", Reply::json(R"({"errorCode": 3, "errormsg": 404})"), 2, "404", std::nullopt},
        {"null code", Reply::json(R"({"errorCode": null, "errormsg": "m", "data": 1})"), 2, std::nullopt,
         std::nullopt},
        {"object code", Reply::json(R"({"errorCode": {}, "errormsg": "m"})"), 2, std::nullopt, std::nullopt},
        {"list code", Reply::json(R"({"errorCode": [0], "errormsg": "m"})"), 2, std::nullopt, std::nullopt},
        {"top-level list", Reply::json(R"([{"errorCode": 0, "data": 1}])"), 2, std::nullopt, std::nullopt},
        {"500 with code 0", Reply::json(R"({"errorCode": 0, "data": "ok"})", 500), 0, std::nullopt, Json("ok")},
        {"404 page", html(404), 2, std::nullopt, std::nullopt},
        {"HTML with 200", html(200), 2, std::nullopt, std::nullopt},
        {"empty body", Reply::json(""), 2, std::nullopt, std::nullopt},
        {"bare number", Reply::json("0"), 2, std::nullopt, std::nullopt},
        {"malformed", Reply::json(R"({"errorCode": 0, "data": )"), 2, std::nullopt, std::nullopt},
        {"invalid UTF-8", Reply::json("{\"errorCode\": 0, \"data\": \"\xff\xfe\"}"), 2, std::nullopt, std::nullopt},
        {"huge unterminated", Reply::json(R"({"errorCode": 0, "data": ")" + std::string(6 << 20, 'a')), 2,
         std::nullopt, std::nullopt},
        {"deeply nested", Reply::json(std::string(100000, '[') + std::string(100000, ']')), 2, std::nullopt,
         std::nullopt},
        // Accepted envelopes whose "data" nests deeper than any reply needs: once decoded, handing
        // such a value on used to overflow the stack.
        {"deeply nested data", Reply::json(R"({"errorCode": 0, "data": )" + std::string(200000, '[') +
                                               std::string(200000, ']') + "}"),
         2, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // A path of its own for each case, so that no case can be answered with the reply set up
        // for another.
        const auto path = "case/" + std::to_string(i);
        server.route(path, c.reply);
        const auto outcome = request(path);
        EXPECT_EQ(outcome.status.networkStatus, c.networkStatus);
        EXPECT_EQ(outcome.status.errDesc, c.errDesc);
        EXPECT_EQ(outcome.data, c.data);
    }
}

TEST_F(CommonRequestServiceTest, postFormClassifiesEachReplyOnce) {
    server.route("ok", Reply::json(R"({"errorCode": 0, "user": {"token": "t"}})"));
    server.route("no", Reply::json(R"({"errorCode": 9, "errormsg": "m"})"));
    server.route("bad", Reply::json(R"([1])"));
    // Keyed by path because the three requests run at the same time and may end in any order.
    std::map<std::string, RequestOutcome> outcomes;
    for (const char* path : {"ok", "no", "bad"}) {
        CommonRequestService::create()->postForm(server.baseUrl() + path, {{"token", ""}},
                                                 [&outcomes, path](RequestOutcome outcome) {
                                                     outcomes[path] = std::move(outcome);
                                                 });
    }
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == 3; }));
    using Kind = RequestOutcome::Kind;
    EXPECT_EQ(outcomes["ok"].kind, Kind::Accepted);
    EXPECT_EQ(outcomes["ok"].reply, Json::parse(R"({"errorCode": 0, "user": {"token": "t"}})"));
    EXPECT_EQ(outcomes["no"].kind, Kind::Refused);
    EXPECT_EQ(outcomes["no"].reply, Json::parse(R"({"errorCode": 9, "errormsg": "m"})"));
    EXPECT_EQ(outcomes["no"].message, "m");
    // [1] is valid JSON but not an object, so it is no envelope: there is no reply to hand over,
    // while a refusal still delivers its whole reply.
    EXPECT_EQ(outcomes["bad"].kind, Kind::Undecodable);
    EXPECT_EQ(outcomes["bad"].reply, std::nullopt);
}

TEST_F(CommonRequestServiceTest, transportFailureShowsTheNetworkText) {
    // Gives an address where the connection fails, so the request ends without any reply to
    // classify.
    const platform::test::ClosedPort closed;
    const std::string deadUrl = closed.baseUrl() + "user/info";
    int calls = 0;
    Outcome outcome;
    CommonRequestService::create()->getData(nullptr, deadUrl, [&](const auto& data, const auto& status) {
        ++calls;
        outcome = {data, status};
    });
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    loop().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(outcome.status.networkStatus, 2);
    EXPECT_EQ(outcome.status.errDesc, kNetworkErrorText);
    EXPECT_EQ(outcome.data, std::nullopt);
}

TEST_F(CommonRequestServiceTest, refusalLogsTheUrlAndTheMessageButNeverTheToken) {
    signIn("secret-session-token");
    server.route("user/info", Reply::json(R"({"errorCode": 7, "errormsg": "token错误"})"));
    server.route("user/other", Reply::json(R"({"errorCode": 7})"));
    // Capturing starts after the set-up and before the requests, so the list below holds just what
    // these two requests log.
    platform::LogCapture log;
    request("user/info", {{"token", "secret-param-token"}});
    request("user/other");
    // The list must match exactly, so an extra line showing either token would fail it. Each
    // refusal logs three lines, and a reply without a message is logged as "(null)".
    EXPECT_THAT(log.lines(), ElementsAre("url=" + server.baseUrl() + "user/info\n", "webservice error!",
                                         "st error msg:token错误", "url=" + server.baseUrl() + "user/other\n",
                                         "webservice error!", "st error msg:(null)"));
}

// --- Time-out ------------------------------------------------------------------------------

TEST_F(CommonRequestServiceTest, silentServerTimesOutAfterOneAndAHalfTimesTheLimit) {
    CommonRequestService::setRequestTimeout(Duration(0.2));
    Reply silent;
    silent.silent = true;
    server.route("quiet", silent);

    const auto start = std::chrono::steady_clock::now();
    const auto outcome = request("quiet");
    const Duration elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(outcome.status.networkStatus, 2);
    EXPECT_EQ(outcome.status.errDesc, kNetworkErrorText);
    // The limit of 0.2 s times one and a half is 0.3 s. The lower bound leaves 0.01 s for clock
    // differences, and the upper one leaves room for a slow machine.
    EXPECT_GE(elapsed.count(), 0.29);
    EXPECT_LT(elapsed.count(), 2.0);
}

// A peer that takes one connection, reads the request's head and then nothing more, noting when
// it had the head.
class HeadOnlyPeer {
public:
    using Steady = std::chrono::steady_clock;

    HeadOnlyPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address has port 0, so the system picks a free port and getsockname() reads it back.
        // As the socket is listening before the constructor returns, a client can connect even if
        // the thread has not yet reached accept4().
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("head-only peer: no listening socket");
        }
        port_ = ntohs(address.sin_port);
        // Started last, when the socket and the port are set, because the thread uses the listener
        // without a lock.
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined before the sockets are closed, so it cannot poll a closed descriptor,
    // and connection_ can then be read without a lock. The join takes about 50 ms at most if the
    // thread is waiting in ready().
    ~HeadOnlyPeer() {
        stopping_ = true;
        thread_.join();
        if (connection_ >= 0) ::close(connection_);
        ::close(listener_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Empty until a whole head has arrived. It locks because the serving thread sets the time.
    std::optional<Steady::time_point> headAt() const {
        std::lock_guard lock(mutex_);
        return headAt_;
    }

private:
    // Waits a little at a time, so the peer stops when it is told to.
    bool ready(int fd) const {
        pollfd wait{fd, POLLIN, 0};
        while (!stopping_) {
            // Sleeps for 50 ms at most before looking at stopping_ again. poll() also reports a
            // hang-up or an error as ready, which the recv() that follows then sees.
            if (::poll(&wait, 1, 50) > 0) return true;
        }
        return false;
    }
    // Ends once the blank line after the headers has been seen, but leaves the connection open.
    // The client therefore sees a peer that takes no more data, not one that has closed.
    void serve() {
        if (!ready(listener_)) return;
        connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string head;
        char buffer[1024];
        // Searches all the text gathered so far, because the blank line may be split between two
        // reads.
        while (connection_ >= 0 && head.find("\r\n\r\n") == std::string::npos) {
            if (!ready(connection_)) return;
            const auto got = ::recv(connection_, buffer, sizeof buffer, 0);
            // 0 means that the client closed the connection and a negative value is an error; in
            // both cases headAt_ stays empty.
            if (got <= 0) return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        std::lock_guard lock(mutex_);
        headAt_ = Steady::now();
    }

    int listener_ = -1;
    int port_ = 0;
    int connection_ = -1;  // the serving thread's until it ends
    // Atomic because the destructor sets it while the serving thread reads it.
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::optional<Steady::time_point> headAt_;
    std::thread thread_;
};

// The grace is for small forms: a large upload goes beyond its first send buffer at once, so a
// server that takes no more of it ends the request after the plain limit of silence.
TEST_F(CommonRequestServiceTest, largeUploadToAServerThatStopsReadingFailsAfterThePlainLimit) {
    // The upper bound below tells the two limits apart: the plain one is 2 s, with the grace it
    // would be 3 s, and 1.25 times 2 s is 2.5 s, which lies between them. That bound counts from
    // the arrival of the head, so time spent preparing and connecting does not count against it.
    const double limit = 2.0;
    CommonRequestService::setRequestTimeout(Duration(limit));
    HeadOnlyPeer peer;
    std::optional<RequestOutcome> outcome;
    std::chrono::steady_clock::time_point endedAt;
    const auto start = std::chrono::steady_clock::now();
    CommonRequestService::create()->postForm(
        peer.url("/upload"), {{"token", "T"}},
        [&](RequestOutcome got) {
            // Taken inside the handler, so the time the loop needs to notice the outcome is not
            // measured.
            endedAt = std::chrono::steady_clock::now();
            outcome = std::move(got);
        },
        {{"file", "clip.mp4", "", std::vector<std::uint8_t>(48 << 20, 'v')}});
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }, 10));

    EXPECT_EQ(outcome->kind, RequestOutcome::Kind::Unreachable);
    EXPECT_GE(Duration(endedAt - start).count(), limit);
    // Fatal if the peer never got a whole head, because the next check dereferences the time.
    ASSERT_TRUE(peer.headAt());
    // One and a half times the limit with the grace; loose, for a loaded machine.
    EXPECT_LT(Duration(endedAt - *peer.headAt()).count(), 1.25 * limit);
}

TEST_F(CommonRequestServiceTest, replyTooLongToReadShowsTheNetworkText) {
    // The long body is 128 bytes: 26 before the text, 100 of text and 2 after it. The short one is
    // 29 bytes and fits within 64.
    platform::Settings::set("MaxReplyBytes", "64");
    server.route("long", Reply::json(R"({"errorCode": 0, "data": ")" + std::string(100, 'x') + R"("})"));
    server.route("short", Reply::json(R"({"errorCode": 0, "data": "x"})"));

    const auto tooLong = request("long");
    EXPECT_EQ(tooLong.status.networkStatus, 2);
    // A reply over the limit is reported like a failed connection and not like an unreadable
    // envelope, which would have no message.
    EXPECT_EQ(tooLong.status.errDesc, kNetworkErrorText);
    EXPECT_EQ(tooLong.data, std::nullopt);
    EXPECT_EQ(request("short").data, Json("x"));
}

TEST_F(CommonRequestServiceTest, tricklingAnswerWithShortGapsNeverTimesOut) {
    CommonRequestService::setRequestTimeout(Duration(0.4));  // 0.6 s with the grace: the answer takes longer
    // The body is 48 bytes, 26 before the text, 20 of text and 2 after it, so chunks of 4 make 12
    // pieces. The request can only succeed if the time-out measures the silence between pieces and
    // not the whole duration.
    auto trickle = Reply::json(R"({"errorCode": 0, "data": ")" + std::string(20, 'x') + R"("})");
    trickle.trickleChunk = 4;
    trickle.trickleGap = Duration(0.1);  // about 1 s in all, 0.1 s at a time
    server.route("slow", trickle);

    const auto outcome = request("slow");
    EXPECT_EQ(outcome.status.networkStatus, 0);
    EXPECT_EQ(outcome.data, Json(std::string(20, 'x')));
}

// --- Lifetime --------------------------------------------------------------------------------

TEST_F(CommonRequestServiceTest, droppedServiceStillCallsItsHandlerOnceThenGoes) {
    server.route("ok", Reply::json(R"({"errorCode": 0})"));
    server.route("no", Reply::json(R"({"errorCode": 1})"));
    server.route("bad", html(200));
    const platform::test::ClosedPort closed;
    const std::string deadUrl = closed.baseUrl() + "x";
    // One URL for each way a request can end: accepted, refused, unreadable and unreachable. The
    // service has to be released after each of them.
    for (const auto& url : {server.baseUrl() + "ok", server.baseUrl() + "no", server.baseUrl() + "bad", deadUrl}) {
        SCOPED_TRACE(url);
        int calls = 0;
        std::weak_ptr<CommonRequestService> weak;
        {
            auto service = CommonRequestService::create();
            weak = service;
            service->getData(nullptr, url, [&](const auto&, const auto&) { ++calls; });
        }
        EXPECT_FALSE(weak.expired());  // its request holds it
        ASSERT_TRUE(runUntil([&] { return calls > 0; }));
        // Lets the request finish its clean-up after the handler has returned, before the test
        // checks that the service is gone.
        loop().runUntilIdle();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(CommonRequestServiceTest, handlerMayChainTheNextRequestOnTheSameServiceAfterSuccess) {
    server.route("grant", Reply::json(R"({"errorCode": 0, "data": "g"})"));
    server.route("login", Reply::json(R"({"errorCode": 0, "data": "l"})"));
    std::vector<Json> seen;
    auto service = CommonRequestService::create();
    // Captures a raw pointer because the service holds its handlers: a shared pointer in here
    // would make it keep itself alive. The pointer is valid inside the handler, as the running
    // request still holds the service.
    service->getCommonNetworkData(nullptr, "grant", [&, raw = service.get()](const auto& data, const auto&) {
        seen.push_back(*data);
        raw->getCommonNetworkData(nullptr, "login", [&](const auto& next, const auto&) { seen.push_back(*next); });
    });
    // From here only requests keep the service alive, so the second one must take hold of it
    // before the first lets go.
    service.reset();
    ASSERT_TRUE(runUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<Json>{"g", "l"}));
}

TEST_F(CommonRequestServiceTest, requestStartedFromARefusalHandlerIsStoppedUnreported) {
    server.route("no", Reply::json(R"({"errorCode": 7, "errormsg": "token错误"})"));
    server.route("next", Reply::json(R"({"errorCode": 0})"));
    int calls = 0;
    std::weak_ptr<CommonRequestService> weak;
    {
        auto service = CommonRequestService::create();
        weak = service;
        // Same chain as after a success, but here the first reply is a refusal, so the inner
        // handler must not run and calls stays at 1.
        service->getCommonNetworkData(nullptr, "no", [&, raw = service.get()](const auto&, const auto&) {
            ++calls;
            raw->getCommonNetworkData(nullptr, "next", [&](const auto&, const auto&) { ++calls; });
        });
    }
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    // Gives the follow-up every chance to report before the count is checked.
    loop().runUntilIdle();
    // The follow-up's handlers were dropped with the service: nothing can report it any more.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(calls, 1);
}

TEST_F(CommonRequestServiceTest, fifthOfFiveRequestsWaitsForAFreePlace) {
    // Runs on a server thread and blocks there, which keeps the request in flight until the test
    // opens the gate.
    server.routeHandler("held", [&](const platform::test::RecordedRequest&) {
        loop().postFromAnyThread([] {});  // wakes runUntil() to look at the server
        return gate.pass();
    });
    int done = 0;
    for (int i = 0; i < 5; ++i) {
        // Each request has a service of its own, so the limit of four seen below belongs to the
        // shared client and not to a single service.
        CommonRequestService::create()->getCommonNetworkData({{"n", i}}, "held",
                                                             [&](const auto&, const auto&) { ++done; });
    }
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 4; }));
    EXPECT_EQ(server.inFlight(), 4);
    EXPECT_EQ(platform::http::Client::shared().queuedCount(), 1);

    gate.open(1);
    // One permit ends one request and frees its place, so the fifth reaches the server. Both
    // conditions are awaited because the handler's call and that arrival happen on different
    // threads.
    ASSERT_TRUE(runUntil([&] { return done == 1 && server.requestCount() == 5; }));
    // Four more permits make five in all, one for each request.
    gate.open(4);
    ASSERT_TRUE(runUntil([&] { return done == 5; }));
    // The highest count over the whole run, which shows that the fifth request did not overlap
    // with all four others.
    EXPECT_EQ(server.maxInFlight(), 4);
}

}  // namespace
}  // namespace muyou
