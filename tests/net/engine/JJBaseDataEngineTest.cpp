/*
 * Sends requests through the engines to a loopback HTTP server and checks what the callback, the
 * alerts and the toasts show for each outcome. The fixture points the global server address at its
 * own server and puts it back afterwards; a test routes a reply, sends a request and pumps the
 * loop through waitFor until the callback has run. The delivery rules and the cache look-up are
 * tested without the network, by handing the engine finished requests or rows stored beforehand.
 * The cache tests work through the shared cache helper and a wall clock set by hand, which decides
 * how old a stored reply is.
 */
#include "net/engine/JJBaseDataEngine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/engine/CommonDataEngine.h"
#include "net/engine/JJCacheDataHelper.h"
#include "net/engine/JJHTTPClient.h"
#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"
#include "net/engine/UserDataEngine.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UnixTime.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "ui/base/CommonUtil.h"

namespace muyou {
namespace {

using platform::Json;
using platform::test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

using platform::test::bytesOf;

// The callbacks one request got.
struct Heard {
    std::vector<JJHTTPResponse> responses;
    // The callback keeps a pointer to this object, so the Heard has to stay alive at its address
    // until the request has called back or been cancelled.
    JJResponseCallback callback() {
        return [this](const JJHTTPResponse& response) { responses.push_back(response); };
    }
};

// The engines on a window, against a loopback server.
class JJBaseDataEngineTest : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The address is global to the helper and has to carry the port this test's server got.
        JJHTTPHelper::setServerAddress("127.0.0.1:" + std::to_string(server.port()));
    }
    void TearDown() override {
        // The setting outlives the fixture, whose server goes away after this method, so it is put
        // back here.
        JJHTTPHelper::setServerAddress("127.0.0.1");
        ScreenFixture::TearDown();
    }

    // Runs the loop until `heard` has a callback, then until idle; the callback ran once.
    const JJHTTPResponse& waitFor(Heard& heard) {
        EXPECT_TRUE(runUntil([&] { return !heard.responses.empty(); }));
        // Draining the loop after the first callback gives a second one time to arrive, so that
        // the count below can catch it.
        loop().runUntilIdle();
        EXPECT_EQ(heard.responses.size(), 1u);
        // EXPECT does not stop the test, so a wait that ran out still has to return something;
        // being static, this empty response outlives the call.
        static const JJHTTPResponse none;
        // The reference points into heard.responses, so it is good only while that Heard lives and
        // gets no further callback.
        return heard.responses.empty() ? none : heard.responses.front();
    }

    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const auto& alert : ui.alerts()) texts.push_back(alert.message);
        return texts;
    }

    platform::test::LoopbackServer server;
};

// --- The road out and back -------------------------------------------------------------------

TEST_F(JJBaseDataEngineTest, aGetAndAPostOfTheCommonEngineComeBackParsed) {
    server.route("e/get", Reply::json(R"({"code":200,"result":{"list":[1,2]}})"));
    // The code is a string here and a number in the reply above; both have to count as success.
    server.route("e/post", Reply::json(R"({"code":"200","result":"ok"})"));
    const int caller = 0;

    Heard got, posted;
    // The value of q holds & and =, so it comes back as one pair only if it is escaped in the
    // query. The number 1 arrives as the text "1".
    CommonDataEngine::getWitUrl("/e/get", {{"page", 1}, {"q", "a&b=c"}}, &caller, got.callback());
    // A POST puts a slash before its path, so this one is written without; the GET path above
    // brings its own.
    CommonDataEngine::postWitUrl("e/post", {{"name", "小柚"}, {"n", 2}}, &caller, posted.callback());

    const auto& get = waitFor(got);
    EXPECT_TRUE(get.success);
    EXPECT_FALSE(get.isCache);
    EXPECT_EQ(get.responseBody, (Json{{"list", {1, 2}}}));
    EXPECT_EQ(server.last("e/get").method, "GET");
    EXPECT_EQ(server.last("e/get").query, (Pairs{{"page", "1"}, {"q", "a&b=c"}}));

    // Both requests went out together, so this reply may already have come in while the first was
    // waited for.
    const auto& post = waitFor(posted);
    EXPECT_TRUE(post.success);
    EXPECT_EQ(post.responseBody, Json("ok"));
    EXPECT_EQ(server.last("e/post").method, "POST");
    EXPECT_EQ(server.last("e/post").path, "/e/post");
    EXPECT_EQ(server.last("e/post").form, (Pairs{{"name", "小柚"}, {"n", "2"}}));
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(JJBaseDataEngineTest, theSignInPostsItsParametersToTheLoginPath) {
    // Routes are named without leading slashes, and this one still matches a request whose path
    // begins with two.
    server.route("api/identify/user/login", Reply::json(R"({"code":200,"result":{"token":"t"}})"));
    const int caller = 0;
    Heard heard;
    UserDataEngine::postLogin({{"phone", "13800000000"}, {"pwd", "secret1"}}, &caller, heard.callback());
    EXPECT_TRUE(waitFor(heard).success);
    const auto recorded = server.last("api/identify/user/login");
    EXPECT_EQ(recorded.path, "//api/identify/user/login") << "the slash of a POST plus the path's own";
    EXPECT_EQ(recorded.form, (Pairs{{"phone", "13800000000"}, {"pwd", "secret1"}}));
}

TEST_F(JJBaseDataEngineTest, theSampleRequestPostsToTheServerRootAndShowsItsOwnFailureText) {
    // A 502 with an HTML body has no JSON code or msg to read, so the text shown can only come
    // from the request itself, not from the server.
    server.route("", Reply::text("<html>", "text/html", 502));
    Heard heard;
    UserDataEngine::demoParam({{"id", 7}}, "caller-1", heard.callback());
    const auto& response = waitFor(heard);
    EXPECT_FALSE(response.success);
    EXPECT_EQ(server.last("").path, "/");
    EXPECT_EQ(server.last("").form, (Pairs{{"id", "7"}}));
    // The clock moves on a little before the toasts are read, so one that appears shortly after
    // the callback is counted too.
    ui.advance(0.3);
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"获取信息失败"});
}

TEST_F(JJBaseDataEngineTest, failuresStillCallBackWithWhatTheReplySaid) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;  // none: nothing listens
        bool showMsg;
        std::int32_t errorCode;
        std::optional<std::string> errorMessage;
        std::vector<std::string> alerts, toasts;
    };
    // A reply with a code and a msg shows that msg as an alert. Without a code, or without a
    // connection, errorCode stays 0, there is no message, and the general text shows as a toast.
    // Turning showMsg off silences both, yet the callback still gets the code 500 and its msg.
    const Case cases[] = {
        {"a server error", Reply::json(R"({"code":500,"msg":"库存不足"})"), true, 500, "库存不足", {"库存不足"}, {}},
        {"a reply without code", Reply::json(R"({"result":1})"), true, 0, {}, {}, {"请求失败，请重试"}},
        {"no connection", std::nullopt, true, 0, {}, {}, {"请求失败，请重试"}},
        {"no connection, quietly", std::nullopt, false, 0, {}, {}, {}},
        {"a server error, quietly", Reply::json(R"({"code":500,"msg":"库存不足"})"), false, 500, "库存不足", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) {
            server.route("f", *c.reply);
            // An earlier case may have left the address on the dead port, so each case with a
            // reply sets it again.
            JJHTTPHelper::setServerAddress("127.0.0.1:" + std::to_string(server.port()));
        } else {
            // Port 1 plays the server that is down: no reply comes, so the request ends with a
            // connection failure.
            JJHTTPHelper::setServerAddress("127.0.0.1:1");
        }
        auto package = JJRequestPackage::newInstance();
        package->path = "/f";
        package->showMsg = c.showMsg;
        Heard heard;
        JJBaseDataEngine::getWithRequestPackage(package, heard.callback());
        const auto& response = waitFor(heard);
        EXPECT_FALSE(response.success);
        EXPECT_EQ(response.errorCode, c.errorCode);
        EXPECT_EQ(response.errorMessage, c.errorMessage);
        ui.advance(0.3);
        EXPECT_EQ(alertTexts(), c.alerts);
        EXPECT_EQ(ui.toasts(), c.toasts);
        // Alerts are tapped away and toasts get three seconds to go, because the next case counts
        // what is on the window and must not find leftovers.
        for (const auto& alert : c.alerts) ASSERT_TRUE(ui.tapAlertButton("确认")) << alert;
        ui.advance(3);
    }
}

TEST_F(JJBaseDataEngineTest, aLoginTimeoutClearsTheStoredKeysPostsTheLogoutAndStillCallsBack) {
    server.route("me", Reply::json(R"({"code":401,"msg":"expired"})"));
    // Both keys are stored first and the stores asserted; otherwise their absence at the end would
    // prove nothing.
    ASSERT_TRUE(CommonUtil::saveDataWithKey("kSavingKeyP", "secret1"));
    ASSERT_TRUE(CommonUtil::saveDataWithKey("SavingKeyUserInfor", "{}"));
    int logouts = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, "NotificationLogoutSuccess",
                                                              [&](const platform::Notification&) { ++logouts; });
    const int caller = 0;
    Heard heard;
    CommonDataEngine::getWitUrl("/me", Json::object(), &caller, heard.callback());
    const auto& response = waitFor(heard);
    EXPECT_FALSE(response.success);
    EXPECT_EQ(response.errorCode, 401);
    // The fixed login text replaces the reply's own msg, "expired", both for the callback and in
    // the alert.
    EXPECT_EQ(response.errorMessage, "登录超时，请重新登录");
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP"));
    EXPECT_FALSE(CommonUtil::getDataWithKey("SavingKeyUserInfor"));
    ui.advance(0.3);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"登录超时，请重新登录"});
}

// --- Cancelling ------------------------------------------------------------------------------

TEST_F(JJBaseDataEngineTest, cancellingByCallerEndsOnlyThatCallersRequestsAndSilently) {
    server.route("a", Reply::json(R"({"code":200})"));
    // Both hold 0, so only their addresses tell the two callers apart.
    const int first = 0, second = 0;
    Heard a1, a2, b;
    CommonDataEngine::getWitUrl("/a", Json::object(), &first, a1.callback());
    CommonDataEngine::postWitUrl("a", Json::object(), &first, a2.callback());
    CommonDataEngine::getWitUrl("/a", Json::object(), &second, b.callback());

    // The loop has not run since the requests were made, so none has called back yet and the count
    // is exactly the GET and the POST of the first caller.
    EXPECT_EQ(JJBaseDataEngine::cancelRequestWithCaller(&first), 2);
    // Waiting for the other caller also drains the loop, which gives a stray callback of the two
    // cancelled requests its chance to show up.
    EXPECT_TRUE(waitFor(b).success);
    EXPECT_TRUE(a1.responses.empty()) << "a cancelled request calls nobody back";
    EXPECT_TRUE(a2.responses.empty());
    ui.advance(0.5);
    EXPECT_TRUE(ui.toasts().empty()) << "and shows nothing, though showMsg is on";
    EXPECT_TRUE(ui.alerts().empty());
    // Cancelling again finds nothing, since a cancelled request no longer belongs to its caller.
    EXPECT_EQ(JJBaseDataEngine::cancelRequestWithCaller(&first), 0);
    EXPECT_EQ(JJHTTPClient::sharedHTTPClient().requestsInFlight(), 0u);
}

TEST_F(JJBaseDataEngineTest, cancellingAnIdentifierSparesACallerWhoseIdentifierSharesItsLeadingDigits) {
    server.route("", Reply::json(R"({"code":200})"));
    Heard short_, long_;
    UserDataEngine::demoParam(Json::object(), "1A2B", short_.callback());
    UserDataEngine::demoParam(Json::object(), "1A2B3C", long_.callback());

    // Comparing only the start of the identifier would end both requests and return 2; it has to
    // match as a whole.
    EXPECT_EQ(JJHTTPClient::sharedHTTPClient().cancelRequestWithIdentifier("1A2B"), 1);
    EXPECT_TRUE(waitFor(long_).success) << "the longer identifier keeps its request";
    EXPECT_TRUE(short_.responses.empty());
    ui.advance(0.5);
    EXPECT_TRUE(ui.toasts().empty());
}

// --- Delivery rules --------------------------------------------------------------------------

TEST_F(JJBaseDataEngineTest, deliveryFollowsTheCachedReplyAndTheStrategy) {
    using platform::http::Failure;
    using platform::http::FailureKind;
    // Builds a finished request by hand, with status 200 and the given body, so that handleRequest
    // can be tested without a server.
    const auto answered = [](std::string_view body) {
        JJFinishedRequest request;
        request.statusCode = 200;
        request.responseData = bytesOf(body);
        return request;
    };
    // A request that failed on the way has an error and neither status nor body set.
    const auto failedWith = [](FailureKind kind) {
        JJFinishedRequest request;
        request.error = Failure{kind, "failed"};
        return request;
    };
    const JJFinishedRequest usable = answered(R"({"code":200,"result":1})");
    // There is no msg to put in an alert, so this refusal shows as a toast.
    const JJFinishedRequest refused = answered(R"({"code":500})");
    const JJFinishedRequest broken = failedWith(FailureKind::TimedOut);
    const JJFinishedRequest cancelled = failedWith(FailureKind::Cancelled);
    struct Case {
        const char* name;
        const JJFinishedRequest* request;
        bool hitSuccess, needFetchCallback;
        bool calledBack, toast;
    };
    // With nothing cached, a fetch calls back whether it worked or not; the flag is off in those
    // cases to show that it does not matter there. After a cached reply, only a usable fetch calls
    // back, and only if wanted, because the caller already has an answer. A failure is then at
    // most a toast, and a failed fetch nobody wanted stays quiet. A cancelled request neither
    // calls back nor shows anything.
    const Case cases[] = {
        {"usable, nothing cached", &usable, false, false, true, false},
        {"refused, nothing cached", &refused, false, false, true, true},
        {"failed, nothing cached", &broken, false, false, true, true},
        {"usable after a cached reply, fetch wanted", &usable, true, true, true, false},
        {"usable after a cached reply, fetch not wanted", &usable, true, false, false, false},
        {"refused after a cached reply", &refused, true, true, false, true},
        {"failed after a cached reply, fetch wanted", &broken, true, true, false, true},
        {"failed after a cached reply, fetch not wanted: quiet", &broken, true, false, false, false},
        {"cancelled", &cancelled, false, true, false, false},
        {"cancelled after a cached reply", &cancelled, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto package = JJRequestPackage::newInstance();
        package->cacheStrategy->needFetchCallback = c.needFetchCallback;
        JJHttpCacheModel model;
        // True plays a look-up that has already served the caller from the cache.
        model.hitSuccess = c.hitSuccess;
        Heard heard;
        JJBaseDataEngine::handleRequest(*c.request, model, *package, heard.callback());
        EXPECT_EQ(heard.responses.size(), c.calledBack ? 1u : 0u);
        ui.advance(0.3);
        EXPECT_EQ(ui.toasts().size(), c.toast ? 1u : 0u);
        ui.advance(3);
        for (const auto& alert : ui.alerts()) ASSERT_TRUE(ui.tapAlertButton("确认")) << alert.message;
        ui.advance(1);
    }
}

// --- Cache look-up ---------------------------------------------------------------------------

class JJCacheHitTest : public JJBaseDataEngineTest {
protected:
    void SetUp() override {
        JJBaseDataEngineTest::SetUp();
        // Stored moments keep whole seconds only, so starting on one makes the ages below exact.
        loop().clock().setManualWallTime(platform::fromUnixSeconds(1772359200));  // a whole second
    }

    // Stores `reply` under `key` now, through the shared cache.
    void store(const std::string& key, std::string_view reply) {
        // The model leaves updateTime unset; the helper stamps the row with the current wall time.
        JJHttpCacheModel model;
        model.url = key;
        model.responseData = bytesOf(reply);
        ASSERT_TRUE(JJCacheDataHelper::sharedCacheDataHelper().updateCacheWithModel(model));
    }

    // The page parameter goes into the generated key and random does not, so this package is
    // cached under "/api/list?page=2&", with the & after the parameter kept.
    std::shared_ptr<JJRequestPackage> listPackage() {
        auto package = JJRequestPackage::newInstance();
        package->path = "/api/list";
        package->params = {{"page", 2}, {"random", "0.31"}};
        return package;
    }
};

TEST_F(JJCacheHitTest, aMissNamesTheGeneratedKeyAndCallsNobody) {
    auto package = listPackage();
    Heard heard;
    const auto model = JJBaseDataEngine::cacheHitWithRequestPackage(*package, heard.callback());
    EXPECT_EQ(package->cacheKey, "/api/list?page=2&") << "written back into the package";
    EXPECT_EQ(model.url, "/api/list?page=2&");
    EXPECT_FALSE(model.responseData);
    EXPECT_FALSE(model.hitSuccess);
    // A miss must leave this off, or the request would be dropped with nobody answered.
    EXPECT_FALSE(model.cancelFetch);
    EXPECT_TRUE(heard.responses.empty());
}

TEST_F(JJCacheHitTest, aStoredReplyIsServedUntilItsDueAgeAndSkipsTheFetchWhileFresh) {
    store("/api/list?page=2&", R"({"code":200,"result":["cached"]})");
    struct Case {
        double age;
        bool served, fresh;
    };
    // 300 s is the first age that no longer counts as fresh: the reply is served but fetched
    // again. 604800 s, seven days, is the last age still served; one second more is a miss.
    const Case cases[] = {
        {0, true, true}, {299, true, true}, {300, true, false}, {604800, true, false}, {604801, false, false},
    };
    double at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // The clock moves by the difference to the case before, such as 1 s from 299 to 300, so
        // the ages in the table have to ascend.
        advance(c.age - at);
        at = c.age;
        auto package = listPackage();
        package->params["random"] = std::to_string(c.age);  // left out of the key
        Heard heard;
        const auto model = JJBaseDataEngine::cacheHitWithRequestPackage(*package, heard.callback());
        EXPECT_EQ(model.hitSuccess, c.served);
        EXPECT_EQ(model.cancelFetch, c.fresh);
        // ASSERT rather than EXPECT, because the first response is read right after.
        ASSERT_EQ(heard.responses.size(), c.served ? 1u : 0u);
        if (c.served) {
            EXPECT_TRUE(heard.responses[0].isCache);
            EXPECT_TRUE(heard.responses[0].success);
            EXPECT_EQ(heard.responses[0].responseBody, Json::array({"cached"}));
        }
    }
    // An old row is not deleted by the look-up.
    EXPECT_TRUE(JJCacheDataHelper::sharedCacheDataHelper().queryCacheWithUrl("/api/list?page=2&").responseData);
}

TEST_F(JJCacheHitTest, nothingIsServedWithoutAnEnabledStrategy) {
    // The stored reply is fresh and usable, so only the strategy can keep it from being served.
    store("/api/list?page=2&", R"({"code":200})");
    struct Case {
        const char* name;
        std::function<void(JJRequestPackage&)> set;
    };
    const Case cases[] = {
        {"cache disabled", [](JJRequestPackage& p) { p.cacheStrategy->cacheEnable = false; }},
        {"no strategy", [](JJRequestPackage& p) { p.cacheStrategy.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto package = listPackage();
        c.set(*package);
        Heard heard;
        const auto model = JJBaseDataEngine::cacheHitWithRequestPackage(*package, heard.callback());
        EXPECT_FALSE(model.hitSuccess);
        EXPECT_FALSE(model.cancelFetch);
        EXPECT_TRUE(heard.responses.empty());
    }
}

TEST_F(JJCacheHitTest, aGivenKeyIsUsedAsItIsAndTheReplyIsParsedByThePackagesFormat) {
    // These bytes are not JSON, so they come back intact only if the look-up follows the raw
    // format of the package.
    store("custom 'key'", "raw bytes");
    auto package = listPackage();
    package->cacheKey = "custom 'key'";
    package->responseFormat = JJResponseFormatRaw;
    Heard heard;
    const auto model = JJBaseDataEngine::cacheHitWithRequestPackage(*package, heard.callback());
    // A key set beforehand is kept; the generated one must not overwrite it.
    EXPECT_EQ(package->cacheKey, "custom 'key'");
    EXPECT_TRUE(model.hitSuccess);
    ASSERT_EQ(heard.responses.size(), 1u);
    EXPECT_EQ(heard.responses[0].rawData, bytesOf("raw bytes"));
    EXPECT_TRUE(heard.responses[0].isCache);

    const auto silent = JJBaseDataEngine::cacheHitWithRequestPackage(*package, nullptr);
    EXPECT_TRUE(silent.hitSuccess) << "served without a callback too";
}

}  // namespace
}  // namespace muyou
