/*
 * Drives the HTTP engine end to end and piece by piece. Requests go from a request package through
 * the shared client to a loopback server, and the reply that comes back is compared with what the
 * server recorded. Further down, replies are built from literal bytes, parsed into a response and
 * then judged against the package that asked for them, with alerts, toasts and stored sign-in
 * entries as the visible outcome. The server address, the shared client and the stored entries are
 * global state, so fixtures set them up before a test body runs. Cache keys, identifiers and
 * tokens are checked as plain text results without a server.
 */
#include "net/engine/JJHTTPClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJHTTPResponse.h"
#include "net/engine/JJRequestPackage.h"
#include "platform/core/Keychain.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "ui/base/CommonUtil.h"

namespace muyou {
namespace {

using platform::Json;
using platform::test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

using platform::test::bytesOf;

// Fills in just the path and parameters, so the other fields keep the defaults that
// startsWithTheDocumentedDefaults pins down. The result is a shared pointer because several tests
// change further fields before sending.
std::shared_ptr<JJRequestPackage> package(std::string path, Json params = Json::object()) {
    auto package = JJRequestPackage::newInstance();
    package->path = std::move(path);
    package->params = std::move(params);
    return package;
}

// The engine's sender against a loopback server, on a window so failures can show.
class JJHTTPClientTest : public platform::test::UIFixture {
protected:
    // The port is known only once the server member exists, so the address is built here at run
    // time. It is static state of the helper, shared by whatever sends next.
    void SetUp() override {
        UIFixture::SetUp();
        JJHTTPHelper::setServerAddress("127.0.0.1:" + std::to_string(server.port()));
    }
    // Puts back an address without a port. Some tests point the helper at port 1, and that setting
    // would otherwise outlast them.
    void TearDown() override {
        JJHTTPHelper::setServerAddress("127.0.0.1");
        UIFixture::TearDown();
    }

    // Has no trailing slash, so expected URLs show exactly which slashes the client adds or leaves
    // out.
    std::string server_() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

    // Sends through the shared client and runs the loop until the callback has run, once.
    JJFinishedRequest send(const JJRequestPackage& package, bool post) {
        // The callback writes to these two locals by reference, so the loop has to run before this
        // function returns.
        int calls = 0;
        JJFinishedRequest finished;
        auto callback = [&](const JJFinishedRequest& request) {
            ++calls;
            finished = request;
        };
        auto& client = JJHTTPClient::sharedHTTPClient();
        post ? client.postWithRequestPackage(package, callback) : client.getWithRequestPackage(package, callback);
        // A timeout is recorded but does not stop the test. The caller then gets a default-built
        // result, and its own checks fail as well.
        EXPECT_TRUE(runUntil([&] { return calls > 0; }));
        // Waiting stops at the first call, so the loop is drained here to let a second, unwanted
        // call arrive and be counted below.
        loop().runUntilIdle();
        EXPECT_EQ(calls, 1);
        return finished;
    }

    platform::test::LoopbackServer server;
};

// --- What goes out ---------------------------------------------------------------------------

TEST_F(JJHTTPClientTest, getURLsEncodeEachKeyAndValueThenJoinTheServerAddress) {
    // Parameters are JSON, so a row can mix texts, numbers and booleans and fix the text form of
    // each.
    struct Case {
        const char* name;
        const char* path;
        Json params;
        std::string url;  // after the server address, unless it begins with "http"
    };
    // Keys and values are encoded before they are joined, which is why a&b=c in a value becomes
    // a%26b%3Dc while the joining & and = stay bare. A value of 100% becomes 100%25; encoding the
    // joined text again would give 100%2525. The number 1.5 stays 1.5 and true becomes 1. In the
    // path, the space turns into %20 but / and ; are left alone.
    const Case cases[] = {
        {"no parameters: no question mark", "/x", Json::object(), "/x"},
        {"one parameter", "/x", {{"a", "1"}}, "/x?a=1"},
        {"parameters in the order they were added", "/x", {{"b", 2}, {"a", 1.5}, {"t", true}}, "/x?b=2&a=1.5&t=1"},
        {"delimiters inside a value stay data", "/x", {{"q", "a&b=c?d+e#f"}}, "/x?q=a%26b%3Dc%3Fd%2Be%23f"},
        {"delimiters inside a key stay data", "/x", {{"k&=", "v"}}, "/x?k%26%3D=v"},
        {"a percent sign in a value is encoded once", "/x", {{"p", "100%"}}, "/x?p=100%25"},
        {"Chinese as UTF-8", "/x", {{"name", "中文"}}, "/x?name=%E4%B8%AD%E6%96%87"},
        {"a space in the path is escaped, its delimiters stay", "/a b/c;d", {{"s", " "}}, "/a%20b/c;d?s=%20"},
        {"no slash is added", "x", Json::object(), "x"},
        {"a full URL is used as it is", "http://feedback.example/f?x=1", {{"c", "好"}},
         "http://feedback.example/f?x=1?c=%E5%A5%BD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows with a relative path are prefixed at run time, because the port differs from run to
        // run.
        const std::string expected = c.url.starts_with("http") ? c.url : server_() + c.url;
        EXPECT_EQ(JJHTTPClient::getURL(*package(c.path, c.params)), expected);
    }
}

TEST_F(JJHTTPClientTest, postURLsPutASlashBetweenTheServerAndARelativePath) {
    // Unlike the GET rule, a slash is put in front of any path that is not a full URL, so GET
    // tests pass "/x" where POST tests pass "x". The space in "api/a b" is still unescaped at this
    // stage.
    const std::pair<const char*, std::string> cases[] = {
        {"x", server_() + "/x"},
        {"/x", server_() + "//x"},
        {"api/a b", server_() + "/api/a b"},
        {"https://other.example/p", "https://other.example/p"},
    };
    for (const auto& [path, url] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(JJHTTPClient::postURL(*package(path)), url);
    }
}

TEST_F(JJHTTPClientTest, aGetCarriesTheQueryTheServerReadsBackValueForValue) {
    // Routes are named without the leading slash, although the recorded path below has one.
    server.route("x", Reply::json(R"({"code":200})"));
    // The second value holds & and =, which would split it into extra pairs if it went out
    // unencoded. The number 10 has to come back as the text "10".
    const auto finished = send(*package("/x", {{"a", "1"}, {"q", "x&y=z"}, {"zh", "中文 空格"}, {"n", 10}}), false);
    EXPECT_FALSE(finished.error);
    EXPECT_EQ(finished.statusCode, 200);
    EXPECT_EQ(finished.responseData, bytesOf(R"({"code":200})"));

    // An assertion rather than an expectation, since the lines after it read the recorded request.
    ASSERT_EQ(server.requestsTo("x").size(), 1u);
    const auto recorded = server.last("x");
    EXPECT_EQ(recorded.method, "GET");
    EXPECT_EQ(recorded.path, "/x");
    // Pairs are compared as a list, so their order counts as well as their contents.
    EXPECT_EQ(recorded.query, (Pairs{{"a", "1"}, {"q", "x&y=z"}, {"zh", "中文 空格"}, {"n", "10"}}));
    EXPECT_TRUE(recorded.body.empty());
}

TEST_F(JJHTTPClientTest, aGetToAFullURLIgnoresTheServerAddress) {
    server.route("feedback", Reply::json(R"({"code":200})"));
    JJHTTPHelper::setServerAddress("127.0.0.1:1");  // nothing listens there
    // The full URL takes the real port from the server itself, so the request can arrive only if
    // the unusable address set above is left out of it.
    const auto finished = send(*package(server.baseUrl() + "feedback", {{"content", "很好"}}), false);
    EXPECT_FALSE(finished.error);
    ASSERT_EQ(server.requestsTo("feedback").size(), 1u);
    EXPECT_EQ(server.last("feedback").query, (Pairs{{"content", "很好"}}));
}

TEST_F(JJHTTPClientTest, aPostSendsTheParametersAsAnEncodedFormInTheirOrder) {
    server.route("api/save", Reply::json(R"({"code":200})"));
    // The keys are deliberately not in alphabetical order, so a sender that sorted them would fail
    // the comparison of form and body.
    const auto finished = send(*package("api/save", {{"b", "x&y=z"}, {"a", 1}, {"zh", "中文"}}), true);
    EXPECT_FALSE(finished.error);
    ASSERT_EQ(server.requestsTo("api/save").size(), 1u);
    const auto recorded = server.last("api/save");
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.path, "/api/save");
    // Parameters of a POST travel in the body alone; a copy in the URL would show up here.
    EXPECT_TRUE(recorded.query.empty());
    EXPECT_TRUE(recorded.contentType.starts_with("application/x-www-form-urlencoded")) << recorded.contentType;
    EXPECT_EQ(recorded.form, (Pairs{{"b", "x&y=z"}, {"a", "1"}, {"zh", "中文"}}));
    // The decoded form could hide differences in encoding, so the raw bytes are checked too: & and
    // = inside the value are escaped, and Chinese goes out as the percent-encoded UTF-8 bytes.
    EXPECT_EQ(recorded.body, "b=x%26y%3Dz&a=1&zh=%E4%B8%AD%E6%96%87");
    // This header belongs to uploads; a form without post data must not carry it.
    EXPECT_EQ(recorded.header("Content-Disposition"), "");
}

TEST_F(JJHTTPClientTest, aPostWithDataSendsAMultipartFormWithThePostDataPartLast) {
    server.route("upload", Reply::json(R"({"code":200})"));
    auto upload = package("upload", {{"kind", "avatar"}, {"n", 2}});
    // Setting this field is what switches the POST from an encoded form to multipart. The bytes
    // include a zero, a non-ASCII byte and a line break, which text handling could cut short or
    // alter.
    upload->postData = std::vector<std::uint8_t>{0x00, 0xFF, 'a', '\r', '\n'};
    EXPECT_FALSE(send(*upload, true).error);
    const auto recorded = server.last("upload");
    EXPECT_TRUE(recorded.contentType.starts_with("multipart/form-data")) << recorded.contentType;
    // Ordinary parameters stay form fields beside the file part, with the number 2 sent as text.
    EXPECT_EQ(recorded.form, (Pairs{{"kind", "avatar"}, {"n", "2"}}));
    ASSERT_EQ(recorded.files.size(), 1u);
    EXPECT_EQ(recorded.files[0].name, "PostData");
    // The length is given because the text starts with a zero byte and would otherwise end there.
    // The literal is split after \xFF because the letter a is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(recorded.files[0].content, std::string("\0\xFF" "a\r\n", 5));
    EXPECT_EQ(recorded.files[0].contentType, "application/octet-stream");
    // Checks the header of the request as a whole, not the one inside the file part.
    EXPECT_EQ(recorded.header("Content-Disposition"), "form-data; name=PostData; filename=multipart/form-data");
}

TEST_F(JJHTTPClientTest, aPostToAPathWithALeadingSlashGoesToTheDoubledSlash) {
    // The route is found for the doubled slash as well, so the path that really arrived has to be
    // read from the record.
    server.route("x", Reply::json(R"({"code":200})"));
    EXPECT_FALSE(send(*package("/x"), true).error);
    EXPECT_EQ(server.last("x").path, "//x");
}

TEST_F(JJHTTPClientTest, everyStatusIsAnAnswerAndAFailedConnectionIsAnError) {
    // A 500 with an HTML body still counts as an answer: the engine reports the status and hands
    // over the bytes, and judging them is left to the later response step.
    server.route("gone", Reply::text("<html>", "text/html", 500));
    const auto answered = send(*package("/gone"), false);
    EXPECT_FALSE(answered.error);
    EXPECT_EQ(answered.statusCode, 500);
    EXPECT_EQ(answered.responseData, bytesOf("<html>"));

    JJHTTPHelper::setServerAddress("127.0.0.1:1");
    const auto failed = send(*package("/x"), false);
    // The error is an optional that is read on the next line, so the test stops here if it is
    // empty.
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->kind, platform::http::FailureKind::Transport);
    // Callers tell a broken connection from a cancelled request by this, so a transport failure
    // must not look cancelled.
    EXPECT_FALSE(failed.isCancelled());
    EXPECT_TRUE(failed.responseData.empty());
}

// --- Identifiers and cancelling --------------------------------------------------------------

TEST(JJRequestPackage, startsWithTheDocumentedDefaults) {
    const auto p = JJRequestPackage::newInstance();
    EXPECT_TRUE(p->reloginWhileTokenExpire);
    EXPECT_TRUE(p->showMsg);
    EXPECT_FALSE(p->showTokenExpireMsg);
    EXPECT_EQ(p->responseFormat, JJResponseFormatJSON);
    // Path, post data, caller and cache key start out absent, which is a different state from an
    // empty text. The parameters, in contrast, start as an empty object.
    EXPECT_FALSE(p->path);
    EXPECT_EQ(p->params, Json::object());
    EXPECT_FALSE(p->postData);
    EXPECT_FALSE(p->callerIdentifer);
    EXPECT_FALSE(p->cacheKey);
    // The strategy is reached through a pointer in the following lines, so its absence ends the
    // test.
    ASSERT_TRUE(p->cacheStrategy);
    EXPECT_TRUE(p->cacheStrategy->cacheEnable);
    EXPECT_TRUE(p->cacheStrategy->needFetchCallback);
    EXPECT_EQ(p->cacheStrategy->dueDuration, 604800);
    EXPECT_EQ(p->cacheStrategy->cacheFreshDuration, 300);
    EXPECT_EQ(p->defaultErrorMsg, "请求失败，请重试");
    EXPECT_FALSE(p->tokenRenewCompletionBlock);
}

// The identifier is the caller, a plus sign and the path. An absent part counts as empty text, so
// with both missing the plus sign alone remains.
TEST(JJRequestPackage, identifiersJoinCallerAndPathAndRebuildingCopiesTheParameters) {
    auto p = package("/api/x", {{"a", 1}});
    p->callerIdentifer = "1A2B";
    EXPECT_EQ(p->reqeustPathIdentifer(), "1A2B+/api/x");
    EXPECT_EQ(JJRequestPackage::buildRequestPathIdentifer(std::nullopt, std::nullopt), "+");

    p->rebuildParams();
    EXPECT_EQ(p->params, (Json{{"a", 1}}));
    // Parameters that are not an object, such as null here or the array below, are rebuilt as an
    // empty object, so later code can add and list keys without checking the type.
    p->params = nullptr;
    p->rebuildParams();
    EXPECT_EQ(p->params, Json::object());
    EXPECT_EQ(JJHTTPHelper::rebuildParameter(Json::array({1})), Json::object());
}

TEST(JJHTTPHelper, identifiersAreTheWholeAddressInUpperCaseHex) {
    // The text has no 0x prefix and no leading zeros. The last two addresses share the low 32 bits
    // 12345678 and differ only above them, so an identifier cut to 32 bits would make the two
    // callers equal and let one cancel the other's requests.
    const std::pair<std::uintptr_t, const char*> cases[] = {
        {0, "0"},
        {0xABCD, "ABCD"},
        {0xDEADBEEF, "DEADBEEF"},
        // Callers 4 GiB apart keep apart.
        {static_cast<std::uintptr_t>(0x7F0012345678ULL), "7F0012345678"},
        {static_cast<std::uintptr_t>(0x7F0112345678ULL), "7F0112345678"},
    };
    for (const auto& [address, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(JJHTTPHelper::identifierFromObject(reinterpret_cast<const void*>(address)), text);
    }
}

TEST_F(JJHTTPClientTest, cancellingMatchesTheExactIdentifierAndEndsWithTheCancelledError) {
    server.route("a", Reply::json(R"({"code":200})"));
    server.route("b", Reply::json(R"({"code":200})"));
    // One request and its outcome; finished stays empty until the callback has run, which the wait
    // below relies on.
    struct Sent {
        const char* caller;
        const char* path;
        std::optional<JJFinishedRequest> finished;
    };
    // The list is complete before the first request goes out, because each callback keeps a
    // reference to its element and growing the vector could move the elements.
    std::vector<Sent> sent = {
        {"1A2B", "/a", {}},
        {"1A2B", "/b", {}},
        {"1A2B3C", "/a", {}},  // shares the leading digits
        {"1A", "/b", {}},      // a prefix of the first
    };
    auto& client = JJHTTPClient::sharedHTTPClient();
    for (auto& s : sent) {
        auto p = package(s.path);
        p->callerIdentifer = s.caller;
        client.getWithRequestPackage(*p, [&s](const JJFinishedRequest& request) { s.finished = request; });
    }
    // The loop has not run since the requests were sent, so all four are still pending.
    EXPECT_EQ(client.requestsInFlight(), 4u);
    EXPECT_EQ(client.cancelRequestWithIdentifier("1A2"), 0) << "a prefix matches nothing";
    EXPECT_EQ(client.cancelRequestWithIdentifier("nobody"), 0);
    // Matches the first two rows, which have this caller and different paths. Neither 1A2B3C nor
    // 1A is touched, as the caller must be equal in full.
    EXPECT_EQ(client.cancelRequestWithIdentifier("1A2B"), 2);
    EXPECT_EQ(client.cancelRequestWithIdentifier("1A2B"), 0) << "cancelled ones are not counted twice";
    // Caller and path together pick out a single request, the fourth row.
    EXPECT_EQ(client.cancelRequestWithIdentifier("1A+/b"), 1) << "a whole request identifier";
    // Four sent less two and one cancelled leaves one. The count already excludes cancelled
    // requests before the loop runs below.
    EXPECT_EQ(client.requestsInFlight(), 1u);

    // Cancelled requests have to call back too, otherwise their callers would wait forever; the
    // wait ends only when each row has an outcome.
    ASSERT_TRUE(runUntil([&] {
        for (const auto& s : sent) {
            if (!s.finished) return false;
        }
        return true;
    }));
    for (const auto& s : sent) {
        SCOPED_TRACE(std::string(s.caller) + s.path);
        // The one request that no cancel call matched must finish with its normal reply.
        const bool kept = std::string(s.caller) == "1A2B3C";
        EXPECT_EQ(s.finished->isCancelled(), !kept);
        EXPECT_EQ(s.finished->identifier, std::string(s.caller) + "+" + s.path);
        if (kept) {
            EXPECT_EQ(s.finished->responseData, bytesOf(R"({"code":200})"));
        }
    }
    EXPECT_EQ(client.requestsInFlight(), 0u);
}

// --- Cache key -------------------------------------------------------------------------------

TEST(JJHTTPHelper, theCacheKeySortsTheKeysLeavesOutReqNoAndRandomAndEndsWithAnAmpersand) {
    struct Case {
        const char* name;
        Json params;
        const char* key;
    };
    // Each remaining pair is written as key=value followed by &, so {b:2, a:1, random:9} gives p?
    // then a=1& then b=2&. With no pairs left the key is just p?. Sorting goes by byte, which puts
    // B before a. Nothing is percent-encoded, so Chinese and quotes appear as they are.
    const Case cases[] = {
        {"sorted, random left out", {{"b", 2}, {"a", 1}, {"random", 9}}, "p?a=1&b=2&"},
        {"no parameters", Json::object(), "p?"},
        {"nothing at all", nullptr, "p?"},
        {"only ReqNo and random", {{"ReqNo", "77"}, {"random", "0.5"}}, "p?"},
        {"byte order: capitals first", {{"b", "x"}, {"B", "y"}, {"a", "z"}}, "p?B=y&a=z&b=x&"},
        {"values as texts", {{"n", 1.5}, {"t", true}, {"s", "中"}}, "p?n=1.5&s=中&t=1&"},
        {"a quote is kept as it is", {{"q", "it's"}}, "p?q=it's&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JJHTTPHelper::generateHTTPCacheKey("p", c.params), c.key);
    }
    // The same request sent again with another ReqNo, a random value and a different order must
    // give the same key, or a stored reply would not be found again.
    EXPECT_EQ(JJHTTPHelper::generateHTTPCacheKey("p", {{"a", 1}, {"ReqNo", 1}, {"b", 2}}),
              JJHTTPHelper::generateHTTPCacheKey("p", {{"b", 2}, {"ReqNo", 2}, {"a", 1}, {"random", 3}}));
}

// --- Parsing and judging replies -------------------------------------------------------------

TEST(JJHTTPResponse, parsesTheEnginesReplyFormat) {
    struct Case {
        const char* name;
        std::string body;
        std::int32_t format;
        bool success;
        // Empty means the response carries no result at all, while a JSON null is a result that is
        // present. The two must not compare equal.
        std::optional<Json> result;
        std::int32_t errorCode;
        std::optional<std::string> errorMessage;
        std::string raw;
    };
    // Format 1 parses JSON and leaves the raw bytes empty; formats 2 and 3 keep the bytes and
    // parse nothing. A result is taken over only with code 200, so the row with code 500 drops its
    // result of 1. The code 4294967496 is 2^32 + 200, which would become 200 if cut to 32 bits; it
    // is held at the 32-bit maximum 2147483647 instead. A reply without a code gives error 0 and
    // its message is ignored, whereas a null code keeps the message.
    const Case cases[] = {
        {"success with a result", R"({"code":200,"result":{"id":7}})", 1, true, Json{{"id", 7}}, 0, {}, ""},
        {"success without a result", R"({"code":200})", 1, true, {}, 0, {}, ""},
        {"a null result is a value", R"({"code":200,"result":null})", 1, true, Json(nullptr), 0, {}, ""},
        {"code as text", R"({"code":"200","result":[1]})", 1, true, Json::array({1}), 0, {}, ""},
        {"an error with its message", R"({"code":500,"msg":"服务器忙","result":1})", 1, false, {}, 500, "服务器忙", ""},
        {"an error without a message", R"({"code":404})", 1, false, {}, 404, {}, ""},
        {"a numeric message as text", R"({"code":1,"msg":42})", 1, false, {}, 1, "42", ""},
        {"a code past 32 bits never passes for 200", R"({"code":4294967496})", 1, false, {}, 2147483647, {}, ""},
        {"a null code is the code 0", R"({"code":null,"msg":"x"})", 1, false, {}, 0, "x", ""},
        {"no code", R"({"result":1,"msg":"x"})", 1, false, {}, 0, {}, ""},
        {"a list", R"([{"code":200}])", 1, false, {}, 0, {}, ""},
        {"not JSON", "<html>", 1, false, {}, 0, {}, ""},
        {"no bytes", "", 1, false, {}, 0, {}, ""},
        {"raw bytes", R"({"code":200})", 3, false, {}, 0, {}, R"({"code":200})"},
        {"the parsed format keeps bytes too", "abc", 2, false, {}, 0, {}, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JJHTTPResponse response(bytesOf(c.body), c.format);
        EXPECT_EQ(response.success, c.success);
        EXPECT_EQ(response.responseBody, c.result);
        EXPECT_EQ(response.errorCode, c.errorCode);
        EXPECT_EQ(response.errorMessage, c.errorMessage);
        EXPECT_EQ(response.rawData, bytesOf(c.raw));
        EXPECT_FALSE(response.isCache);
        EXPECT_FALSE(response.hasWrongToken);
    }
}

// Judging on a window, with the stored entries of a signed-in user.
class JJHTTPJudgingTest : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Judging is tested by what happens to these entries: a login timeout has to remove the
        // first two and leave the third.
        ASSERT_TRUE(CommonUtil::saveDataWithKey("kSavingKeyP", "secret1"));
        ASSERT_TRUE(CommonUtil::saveDataWithKey("SavingKeyUserInfor", "{\"id\":7}"));
        ASSERT_TRUE(CommonUtil::saveDataWithKey("kSavingKeyA", "13800000000"));
        // Counts the logout notices and checks that they name no sender.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, JJHTTPHelper::logoutNotification, [this](const platform::Notification& n) {
                ++logouts;
                EXPECT_EQ(n.object, nullptr);
            });
    }

    // Parses the body in the package's own format, passes the response to the error handling and
    // returns whether it may be used.
    bool judge(const std::string& body, const JJRequestPackage& package) {
        JJHTTPResponse response(bytesOf(body), package.responseFormat);
        const bool usable = JJHTTPHelper::responseErrorHandle(response, package);
        // Copied after judging, because the handling can replace the text that came from the
        // reply, as it does for a login timeout.
        message = response.errorMessage;
        // Lets time pass so that an alert or toast has come up before the caller looks for it.
        ui.advance(0.5);
        return usable;
    }

    // Checks title and button along the way, so the tests need to compare only the messages.
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const auto& alert : ui.alerts()) {
            EXPECT_EQ(alert.title, "提示");
            EXPECT_EQ(alert.buttons, std::vector<std::string>{"确认"});
            texts.push_back(alert.message);
        }
        return texts;
    }

    bool signedInEntriesKept() {
        return CommonUtil::getDataWithKey("kSavingKeyP") && CommonUtil::getDataWithKey("SavingKeyUserInfor");
    }

    // Raised by the observer set up above; a test expects 1 after a login timeout and 0 after
    // other failures.
    int logouts = 0;
    std::optional<std::string> message;
};

TEST_F(JJHTTPJudgingTest, aLoginTimeoutClearsTheStoredEntriesPostsTheLogoutAndShowsItsText) {
    auto p = JJRequestPackage::newInstance();
    // Code 401 stands for the login timeout. The reply's own text differs from the expected one on
    // purpose, to show that it is replaced.
    EXPECT_FALSE(judge(R"({"code":401,"msg":"token expired"})", *p));
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(message, "登录超时，请重新登录");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"登录超时，请重新登录"});
    EXPECT_TRUE(ui.toasts().empty());

    EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP"));
    EXPECT_FALSE(CommonUtil::getDataWithKey("SavingKeyUserInfor"));
    // Without this the next read could be answered from memory and would not prove that the stored
    // entry was deleted.
    platform::Keychain::forgetCache();  // as a new process would read it
    EXPECT_FALSE(platform::Keychain::get("DATA_CACHE_kSavingKeyP")) << "the password is gone from the keychain";
    // The two entries live in different places, the password in the keychain and the user
    // information in the user defaults, both under the key with DATA_CACHE_ in front.
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("DATA_CACHE_SavingKeyUserInfor"));
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyA"), platform::PlistValue("13800000000"));
}

// The showMsg flag silences the screen and nothing else: the entries are cleared and the notice is
// posted just as with messages on.
TEST_F(JJHTTPJudgingTest, withShowMsgOffALoginTimeoutStillClearsAndPostsButShowsNothing) {
    auto p = JJRequestPackage::newInstance();
    p->showMsg = false;
    EXPECT_FALSE(judge(R"({"code":401})", *p));
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP"));
    EXPECT_FALSE(CommonUtil::getDataWithKey("SavingKeyUserInfor"));
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(JJHTTPJudgingTest, failuresShowTheRepliesMessageInAnAlertOrTheDefaultInATransientMessage) {
    struct Case {
        const char* name;
        std::string body;
        bool showMsg;
        std::vector<std::string> alerts, toasts;
    };
    // A reply with a message of its own raises an alert, which the user must confirm. An empty
    // message is treated like a missing one and gives the package's default text as a toast. With
    // showMsg off neither appears.
    const Case cases[] = {
        {"a message of its own", R"({"code":500,"msg":"库存不足"})", true, {"库存不足"}, {}},
        {"an empty message", R"({"code":500,"msg":""})", true, {}, {"换个说法"}},
        {"no message", R"({"code":500})", true, {}, {"换个说法"}},
        {"not JSON", "<html>", true, {}, {"换个说法"}},
        {"shown nothing when showMsg is off", R"({"code":500,"msg":"库存不足"})", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = JJRequestPackage::newInstance();
        p->showMsg = c.showMsg;
        // Differs from the built-in default, so a toast with this text proves that it was taken
        // from the package.
        p->defaultErrorMsg = "换个说法";
        EXPECT_FALSE(judge(c.body, *p));
        EXPECT_EQ(alertTexts(), c.alerts);
        EXPECT_EQ(ui.toasts(), c.toasts);
        // The screen is shared by the rows, so an alert left open would be counted again in the
        // next one.
        for (const auto& alert : c.alerts) ASSERT_TRUE(ui.tapAlertButton("确认")) << alert;
        ui.advance(3);  // the alert and the toast are gone
    }
    // None of these failures is a login timeout, so the user stays signed in throughout.
    EXPECT_EQ(logouts, 0);
    EXPECT_TRUE(signedInEntriesKept());
}

// JSON is judged by its success flag, raw bytes by whether there are any, and an unknown format is
// refused whatever the body says.
TEST_F(JJHTTPJudgingTest, eachFormatHasItsOwnTestOfUsefulness) {
    struct Case {
        const char* name;
        std::int32_t format;
        std::string body;
        bool usable;
    };
    const Case cases[] = {
        {"JSON success", 1, R"({"code":200})", true},
        {"raw bytes", 3, "x", true},
        {"raw without bytes", 3, "", false},
        {"parsed format: no parse step fills a body", 2, R"({"code":200,"result":1})", false},
        {"unknown format", 4, R"({"code":200})", false},
        {"no format", 0, R"({"code":200})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = JJRequestPackage::newInstance();
        p->responseFormat = c.format;
        EXPECT_EQ(judge(c.body, *p), c.usable);
    }
    EXPECT_TRUE(ui.alerts().empty()) << "only the JSON format shows failures";
    EXPECT_TRUE(ui.toasts().empty());
}

// --- Access token ----------------------------------------------------------------------------

TEST(JJHTTPHelper, theAccessTokenSignsTheEncodedEmptyTextWithTheSecretKey) {
    // Signatures: the URL-safe base64 of the HMAC-SHA1 of "" (the encoding of an empty text).
    const JJHTTPHelper helper;
    EXPECT_EQ(helper.makeToken("AK", "secret"), "AK:Ja9hdKD87MTTRmgKcrfOZEuaiOg=:");
    // A key outside ASCII has to work too. This signature contains a minus sign where ordinary
    // base64 would have a plus, so it also pins the URL-safe alphabet.
    EXPECT_EQ(helper.makeToken("AK", "密钥"), "AK:uTgwzBdzHQoAbqPJOXTZ5g9-pP8=:");
    EXPECT_EQ(JJHTTPHelper::interfaceUrlWithFunction("f", "d", "c"), "");
}

}  // namespace
}  // namespace muyou
