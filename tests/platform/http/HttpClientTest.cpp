#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "ScriptedServer.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"

using namespace httptest;

class HttpClientTest : public HttpTest {};

TEST(HttpEncoding, contentTypeComesFromTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.jpg", "image/jpeg"},   {"B.JPEG", "image/jpeg"},  {"shot.png", "image/png"},
        {"voice.amr", "audio/amr"}, {"clip.mp4", "video/mp4"}, {"noextension", "application/octet-stream"},
        {"x.unknown", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(contentTypeForFileName(name), type) << name;
}

// A program that shows its first screen first defers the library: requests started meanwhile
// wait in their client's queue, nothing running, until it says to load the library, then while
// the library loads on its thread, and go out once it has loaded. In a process of its own, where
// nothing has loaded the library yet; its exit code has a bit for each check that failed.
TEST(HttpLibrary, requestsWaitInTheQueueWhileTheLibraryIsDeferredAndLoadingThenGoOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LoopbackServer server;
            server.route("ping", Reply::json("{}"));
            auto& loop = platform::RunLoop::main();
            Client::deferLibraryLoading();
            Client client;
            auto request = Request::get(server.baseUrl() + "ping");
            const auto outcome = watch(*request);
            request->start(client);
            const auto waiting = [&] {
                loop.runUntilIdle();
                return client.queuedCount() == 1 && client.runningCount() == 0 && !outcome->done();
            };
            int failed = waiting() ? 0 : 1;
            std::promise<void> go;
            Client::loadLibraryInBackground([gate = go.get_future().share()] { gate.wait(); });
            if (!waiting()) failed |= 2;
            go.set_value();
            loop.runUntil([&] { return outcome->done(); });
            if (!outcome->response || outcome->response->status != 200) failed |= 4;
            if (server.requestsTo("ping").size() != 1) failed |= 8;
            std::_Exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HttpClientTest, formPostKeepsFieldOrderAndASetFieldReplacesItsName) {
    server.route("form", Reply::json("{}"));
    auto request = Request::formPost(url("form"));
    request->setField("token", "");
    request->setField("name", "张 三&co=1+1");
    request->setField("token", "t/k");
    EXPECT_EQ(request->encodedForm(), "name=%E5%BC%A0%20%E4%B8%89%26co%3D1%2B1&token=t%2Fk");
    EXPECT_EQ(request->fields(), (Pairs{{"name", "张 三&co=1+1"}, {"token", "t/k"}}));

    ASSERT_TRUE(waitFor({run(request)}));
    const auto got = server.last("form");
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.contentType, "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(got.form, (Pairs{{"name", "张 三&co=1+1"}, {"token", "t/k"}}));
}

TEST_F(HttpClientTest, multipartSendsTextFieldsThenFilesAsTheServerRecordsThem) {
    server.route("upload", Reply::json("{}"));
    const std::string jpeg("\xFF\xD8\0\r\n--boundary\r\n\xFF\xD9", 17);
    auto request = Request::formPost(url("upload"));
    request->setField("uid", "7");
    request->addFile({"photo", "头像.JPG", "", bytes(jpeg)});
    request->addFile({"voice", "v.amr", "audio/x-custom", bytes("#!AMR")});
    request->setField("note", "你好");
    EXPECT_EQ(request->kind(), Request::Kind::MultipartPost);

    ASSERT_TRUE(waitFor({run(request)}));
    const auto got = server.last("upload");
    EXPECT_TRUE(got.contentType.starts_with("multipart/form-data; boundary="));
    EXPECT_LT(got.body.find("name=\"note\""), got.body.find("filename="));
    EXPECT_EQ(got.form, (Pairs{{"uid", "7"}, {"note", "你好"}}));
    ASSERT_EQ(got.files.size(), 2u);
    EXPECT_EQ(got.files[0].name, "photo");
    EXPECT_EQ(got.files[0].fileName, "头像.JPG");
    EXPECT_EQ(got.files[0].contentType, "image/jpeg");
    EXPECT_EQ(got.files[0].content, jpeg);
    EXPECT_EQ(got.files[1].name, "voice");
    EXPECT_EQ(got.files[1].contentType, "audio/x-custom");
    EXPECT_EQ(got.files[1].content, "#!AMR");
}

TEST_F(HttpClientTest, getPercentEncodesEveryKeyAndValueOfTheQuery) {
    server.route("search", Reply::json("[]"));
    auto request = Request::get(url("search"));
    request->setField("q", "a b&c=d");
    request->setField("城市", "北京");
    EXPECT_EQ(request->fullUrl(), url("search") + "?q=a%20b%26c%3Dd&%E5%9F%8E%E5%B8%82=%E5%8C%97%E4%BA%AC");

    ASSERT_TRUE(waitFor({run(request)}));
    const auto got = server.last("search");
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.path, "/search");
    EXPECT_EQ(got.query, (Pairs{{"q", "a b&c=d"}, {"城市", "北京"}}));
}

TEST_F(HttpClientTest, rawPostSendsItsBodyContentTypeAndHeaders) {
    server.route("json", Reply::json("{}"));
    auto request = Request::rawPost(url("json"), bytes(R"({"a":1})"), "application/json");
    request->addHeader("X-Client", "muyou");

    ASSERT_TRUE(waitFor({run(request)}));
    const auto got = server.last("json");
    EXPECT_EQ(got.body, R"({"a":1})");
    EXPECT_EQ(got.contentType, "application/json");
    EXPECT_EQ(got.header("x-client"), "muyou");
}

TEST_F(HttpClientTest, everyAnswerGoesToTheCompletionWhateverItsStatus) {
    Reply ok = Reply::json(R"({"errorCode":0})");
    ok.headers = {{"X-Extra", "yes"}};
    server.route("ok", ok);
    server.route("broken", Reply::text("oops", "text/plain", 500));
    Reply moved = Reply::text("", "text/html", 302);
    moved.headers = {{"Location", "/new"}};
    server.route("old", moved);
    server.route("new", Reply::json(R"({"moved":true})"));

    struct Case {
        const char* path;
        long status;
        const char* contentType;
        const char* body;
    } cases[] = {
        {"ok", 200, "application/json", R"({"errorCode":0})"},
        {"missing", 404, "text/html", "<!DOCTYPE html>"},
        {"broken", 500, "text/plain", "oops"},
        {"old", 200, "application/json", R"({"moved":true})"},
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const auto& c : cases) outcomes.push_back(run(Request::formPost(url(c.path))));
    ASSERT_TRUE(waitFor(outcomes));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& outcome = *outcomes[i];
        ASSERT_TRUE(outcome.response) << c.path;
        EXPECT_EQ(outcome.response->status, c.status) << c.path;
        EXPECT_EQ(outcome.response->header("content-type"), c.contentType) << c.path;
        EXPECT_TRUE(outcome.response->bodyText().starts_with(c.body)) << c.path;
    }
    EXPECT_EQ(outcomes[0]->response->header("x-extra"), "yes");
    EXPECT_EQ(outcomes[3]->response->effectiveUrl, url("new"));
}

TEST_F(HttpClientTest, aClosedPortOrABadUrlIsATransportFailure) {
    const platform::test::ClosedPort closed;
    const int closedPort = closed.port();
    for (const auto& target : {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", std::string("not a url")}) {
        const auto outcome = run(Request::formPost(target));
        ASSERT_TRUE(waitFor({outcome})) << target;
        EXPECT_TRUE(outcome->failedWith(FailureKind::Transport)) << target;
        EXPECT_FALSE(outcome->response) << target;
        EXPECT_EQ(outcome->calls, 1) << target;
    }
}

// The limit counts silence. A request that asks for the first-buffer grace gets one and a half
// times the setting while its body is still within the first send buffer (every small form); a
// request without it, a GET, or a body sent beyond that buffer, gets the setting itself.
TEST_F(HttpClientTest, silenceTimesOutAfterTheSettingOrWithTheGraceOneAndAHalfTimesIt) {
    // The silent routes note when they had the whole request: the last byte moved then.
    std::mutex mutex;
    std::map<std::string, Steady::time_point> receivedAt;
    for (const char* path : {"form", "graced", "get", "upload"}) {
        server.routeHandler(path, [&](const platform::test::RecordedRequest& request) {
            std::lock_guard lock(mutex);
            receivedAt[request.path] = Steady::now();
            return silentReply();
        });
    }
    const double setting = 0.6;
    struct Case {
        const char* path;
        std::shared_ptr<Request> request;
        bool grace;
        double factor;
    } cases[] = {
        {"/form", Request::formPost(url("form")), false, 1.0},
        {"/graced", Request::formPost(url("graced")), true, 1.5},
        {"/get", Request::get(url("get")), true, 1.0},
        {"/upload", Request::rawPost(url("upload"), std::vector<std::uint8_t>(512 * 1024, 'x'), "text/plain"), true,
         1.0},
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (auto& c : cases) {
        c.request->setTimeout(Duration(setting));
        c.request->setFirstBufferGrace(c.grace);
        outcomes.push_back(run(c.request));
    }
    ASSERT_TRUE(waitFor(outcomes));

    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        const double limit = setting * cases[i].factor;
        const auto& outcome = *outcomes[i];
        const double silence = std::chrono::duration<double>(outcome.at - receivedAt[cases[i].path]).count();
        EXPECT_TRUE(outcome.failedWith(FailureKind::TimedOut));
        EXPECT_GE(outcome.seconds, limit);
        // Loose, for a loaded machine, yet short of the step between the two limits.
        EXPECT_LT(silence, limit + setting * 0.4);
    }
}

// A large body goes out right after its head, beyond the first send buffer, and its grace ends
// there: an upload to a server that stops reading after the head fails at the setting itself,
// counted from then, while a small graced form to a silent server keeps one and a half times it.
TEST_F(HttpClientTest, anUploadBeyondTheFirstSendBufferLosesItsGraceAsItGoesOut) {
    ScriptedServer peers;
    const double setting = 1.0;
    auto multipart = Request::formPost(peers.url("/multipart"));
    multipart->setField("kind", "video");
    multipart->addFile({"file", "clip.mp4", "", std::vector<std::uint8_t>(48 << 20, 'v')});
    auto form = Request::formPost(peers.url("/form"));
    form->setField("kind", "note");
    struct Case {
        const char* path;
        std::shared_ptr<Request> request;
        double factor;
    } cases[] = {
        {"/raw", Request::rawPost(peers.url("/raw"), std::vector<std::uint8_t>(48 << 20, 'x'), "video/mp4"), 1.0},
        {"/multipart", multipart, 1.0},
        {"/form", form, 1.5},
    };
    peers.script("/raw", {ScriptedServer::stopReading()});
    peers.script("/multipart", {ScriptedServer::stopReading()});
    peers.script("/form", {});  // reads the form, answers nothing
    for (auto& c : cases) {  // one at a time: each body goes out as soon as it starts
        SCOPED_TRACE(c.path);
        c.request->setTimeout(Duration(setting));
        c.request->setFirstBufferGrace(true);
        const auto ran = run(c.request);
        ASSERT_TRUE(waitFor({ran}));
        const double limit = setting * c.factor;
        const auto& outcome = *ran;
        const auto record = peers.record(c.path);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->head.find("Expect:"), std::string::npos);  // the body went out without asking first
        EXPECT_TRUE(outcome.failedWith(FailureKind::TimedOut));
        EXPECT_GE(outcome.seconds, limit);
        // Loose, for a loaded machine, yet short of the step between the two limits.
        EXPECT_LT(std::chrono::duration<double>(outcome.at - record->headAt).count(), limit + setting * 0.3);
    }
}

// Network time-outs are real time: moving the test clock neither times a request out nor
// waits for the network.
TEST_F(HttpClientTest, theManualClockNeitherTimesOutNorWaitsForAnExchange) {
    server.route("silent", silentReply());
    auto request = Request::formPost(url("silent"));
    request->setTimeout(Duration(0.5));
    const auto outcome = run(request);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));

    const auto start = Steady::now();
    advance(3600);
    loop().runUntilIdle();
    EXPECT_LT(std::chrono::duration<double>(Steady::now() - start).count(), 0.4);
    EXPECT_FALSE(outcome->done());
    EXPECT_EQ(client.runningCount(), 1);

    ASSERT_TRUE(waitFor({outcome}));
    EXPECT_TRUE(outcome->failedWith(FailureKind::TimedOut));
}

// A wait on the manual clock (advanceUntil) holds the clock while an exchange is under way, so a
// reply comes at the same moment of the clock however slow the machine; a standing exchange (a
// long poll) does not hold it, and a reply that never comes holds it only for the real limit.
TEST_F(HttpClientTest, aWaitOnTheManualClockHoldsTheClockWhileAReplyIsUnderWay) {
    Reply late = Reply::text("done", "text/plain");
    late.delay = Duration(0.3);  // far longer than a second of the clock takes alone
    server.route("late", late);
    server.route("silent", silentReply());
    const auto since = [start = loop().clock().monotonic(), this] {
        return std::chrono::duration_cast<Duration>(loop().clock().monotonic() - start).count();
    };

    const auto outcome = run(Request::get(url("late")));
    EXPECT_EQ(loop().pendingWork(), 1u);
    EXPECT_TRUE(loop().advanceUntil([&] { return outcome->done(); }, Duration(1)));
    ASSERT_TRUE(outcome->response);
    EXPECT_EQ(outcome->response->bodyText(), "done");
    EXPECT_EQ(since(), 0.0) << "the clock stood still while the reply was under way";
    EXPECT_EQ(loop().pendingWork(), 0u);

    auto poll = Request::get(url("silent"));
    poll->setStanding(true);
    const auto polled = run(poll);
    EXPECT_EQ(loop().pendingWork(), 0u);
    EXPECT_FALSE(loop().advanceUntil([&] { return polled->done(); }, Duration(1)));
    EXPECT_DOUBLE_EQ(since(), 1.0);

    const auto stuck = run(Request::get(url("silent")));
    const auto realStart = Steady::now();
    EXPECT_FALSE(loop().advanceUntil([&] { return stuck->done(); }, Duration(1), Duration(1.0 / 60), Duration(0.2)));
    EXPECT_GE(std::chrono::duration<double>(Steady::now() - realStart).count(), 0.2);
    EXPECT_DOUBLE_EQ(since(), 2.0);
    client.cancelAll();
    EXPECT_EQ(loop().pendingWork(), 0u);
}

TEST_F(HttpClientTest, anAnswerTricklingInWithShortGapsNeverTimesOut) {
    Reply trickle = Reply::text("0123456789abcdef", "text/plain");
    trickle.trickleChunk = 2;
    trickle.trickleGap = Duration(0.1);
    server.route("trickle", trickle);
    auto request = Request::formPost(url("trickle"));
    request->setTimeout(Duration(0.35));  // 0.35 s of silence allowed; the whole answer takes 0.7 s

    const auto outcome = run(request);
    ASSERT_TRUE(waitFor({outcome}));
    ASSERT_TRUE(outcome->response);
    EXPECT_EQ(outcome->response->bodyText(), "0123456789abcdef");
    EXPECT_GT(outcome->seconds, 0.45);
}

// A reply body longer than the setting ends the exchange, whether the server announces its
// length or it shows only while reading (chunked); a body of exactly the limit is read whole.
TEST_F(HttpClientTest, aReplyLongerThanTheLimitFailsAsTooLarge) {
    struct Case {
        const char* name;
        std::size_t size;
        bool chunked;
        std::size_t piece;  // chunk size; 0 for one piece
        bool tooLarge;
    };
    const Case cases[] = {
        {"exactly the limit", 1000, false, 0, false},
        {"exactly the limit, chunked", 1000, true, 0, false},
        {"one byte over, announced", 1001, false, 0, true},
        {"one byte over, chunked", 1001, true, 0, true},
        {"far over, chunked in small pieces", 100000, true, 300, true},
    };
    const auto runCases = [&](const std::string& limit, bool limited) {
        platform::Settings::set("MaxReplyBytes", limit);
        std::vector<std::shared_ptr<Outcome>> outcomes;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            Reply reply = Reply::text(std::string(cases[i].size, 'x'), "text/plain");
            reply.chunked = cases[i].chunked;
            reply.trickleChunk = cases[i].piece;
            const auto path = "case/" + std::to_string(i);
            server.route(path, reply);
            outcomes.push_back(run(Request::get(url(path))));
        }
        ASSERT_TRUE(waitFor(outcomes));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const auto& outcome = *outcomes[i];
            if (limited && cases[i].tooLarge) {
                EXPECT_TRUE(outcome.failedWith(FailureKind::TooLarge));
                EXPECT_FALSE(outcome.response);
            } else {
                ASSERT_TRUE(outcome.response);
                EXPECT_EQ(outcome.response->body.size(), cases[i].size);
            }
        }
    };
    {
        SCOPED_TRACE("limit 1000");
        runCases("1000", true);
        EXPECT_EQ(client.maxReplyBytes(), 1000u);
    }
    {
        SCOPED_TRACE("a setting that is no number of bytes: the default, said in the log");
        platform::LogCapture log;
        runCases("lots", false);
        EXPECT_TRUE(log.contains("MaxReplyBytes"));
        EXPECT_EQ(client.maxReplyBytes(), kDefaultMaxReplyBytes);
    }
}

// The client keeps connections for the next exchange where the server allows it.
TEST_F(HttpClientTest, aKeptAliveConnectionCarriesTheNextExchanges) {
    LoopbackServer keeping(LoopbackServer::Connections::KeepAlive);
    keeping.route("ok", Reply::json("{}"));
    server.route("ok", Reply::json("{}"));
    Client own;  // goes before `keeping`, closing the connections it keeps
    for (const auto* target : {&keeping, &server}) {
        for (int i = 0; i < 3; ++i) {
            auto request = Request::formPost(target->baseUrl() + "ok");
            const auto outcome = watch(*request);
            request->start(own);
            ASSERT_TRUE(waitFor({outcome}));
            ASSERT_TRUE(outcome->response);
        }
    }
    std::set<int> keptPorts, closedPorts;
    for (const auto& request : keeping.requests()) keptPorts.insert(request.remotePort);
    for (const auto& request : server.requests()) closedPorts.insert(request.remotePort);
    EXPECT_EQ(keptPorts.size(), 1u);
    EXPECT_EQ(closedPorts.size(), 3u);  // that server closes each connection after its answer
}

TEST_F(HttpClientTest, cancelStopsQueuedAndRunningExchangesAndReportsCancelled) {
    server.route("silent", silentReply());
    Client single(1);
    auto running = Request::formPost(url("silent"));
    auto queued = Request::formPost(url("silent"));
    const auto runningOutcome = watch(*running);
    const auto queuedOutcome = watch(*queued);
    running->start(single);
    queued->start(single);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(single.runningCount(), 1);
    EXPECT_EQ(single.queuedCount(), 1);

    queued->cancel();
    EXPECT_TRUE(queued->isFinished());
    EXPECT_EQ(single.queuedCount(), 0);
    running->cancel();
    ASSERT_TRUE(waitFor({runningOutcome, queuedOutcome}));
    EXPECT_TRUE(runningOutcome->failedWith(FailureKind::Cancelled));
    EXPECT_TRUE(queuedOutcome->failedWith(FailureKind::Cancelled));

    running->cancel();  // once finished, nothing more is reported
    loop().runUntilIdle();
    EXPECT_EQ(runningOutcome->calls, 1);

    // The cancelled exchange gave its place back; the queued one never went out.
    server.route("ok", Reply::json("{}"));
    auto next = Request::formPost(url("ok"));
    const auto nextOutcome = watch(*next);
    next->start(single);
    ASSERT_TRUE(waitFor({nextOutcome}));
    EXPECT_TRUE(nextOutcome->response);
    EXPECT_EQ(server.requestCount(), 2u);
}

// Cleared handlers, and those of exchanges dropped by cancelAll(), are never called and are let go.
TEST_F(HttpClientTest, clearedOrDroppedHandlersAreNeverCalledAndAreReleased) {
    server.route("ok", Reply::json("{}"));
    server.route("silent", silentReply());
    auto answered = Request::formPost(url("ok"));
    auto cancelled = Request::formPost(url("silent"));
    auto dropped = Request::formPost(url("silent"));
    const std::vector<std::shared_ptr<Outcome>> outcomes = {run(answered), run(cancelled), run(dropped)};
    answered->clearHandlers();
    cancelled->clearHandlers();
    cancelled->cancel();

    ASSERT_TRUE(runUntil([&] { return answered->isFinished(); }));
    client.cancelAll();
    loop().runUntilIdle();
    EXPECT_NE(answered->response(), nullptr);
    EXPECT_TRUE(dropped->isFinished());
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome->calls, 0);
        EXPECT_EQ(outcome.use_count(), 1);
    }
}

TEST_F(HttpClientTest, fourRunAtOnceAndTheFifthStartsWhenOneEnds) {
    Reply slow = Reply::json("{}");
    slow.delay = Duration(0.5);
    server.route("slow", slow);
    server.route("fast", Reply::json("{}"));

    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 4; ++i) outcomes.push_back(run(Request::formPost(url("slow"))));
    auto fifth = Request::formPost(url("fast"));
    fifth->setTimeout(Duration(0.2));  // shorter than its wait in the queue: it counts from its own start
    outcomes.push_back(run(fifth));

    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 4; }));
    EXPECT_EQ(client.runningCount(), 4);
    EXPECT_EQ(client.queuedCount(), 1);
    ASSERT_TRUE(waitFor(outcomes));

    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome->response);
        EXPECT_EQ(outcome->response->status, 200);
    }
    EXPECT_EQ(server.maxInFlight(), 4);
    EXPECT_EQ(server.requests().back().path, "/fast");
    EXPECT_GE(outcomes.back()->seconds, 0.5);
}

TEST_F(HttpClientTest, aRequestDroppedByItsCreatorStillCallsItsHandlerOnce) {
    server.route("ok", Reply::json("{}"));
    int calls = 0;
    std::weak_ptr<Request> weak;
    {
        auto request = Request::formPost(url("ok"));
        request->setCompletion([&](const Response&) { ++calls; });
        request->setFailure([&](const Failure&) { ++calls; });
        request->start();  // on the shared queue
        weak = request;
    }
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    loop().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(Client::shared().maxConcurrent(), 4);
}
