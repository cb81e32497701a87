// The WeChat OAuth web client against a loopback server: each call's path and query, every value
// escaped on its own, and what an answer becomes (none, the object, or an empty object).

#include <gtest/gtest.h>

#include "account/WeChatOAuth.h"
#include "app/AppDelegate.h"
#include "platform/core/Settings.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"

namespace muyou::test {
namespace {

using platform::test::Reply;
using Query = std::vector<std::pair<std::string, std::string>>;

class WeChatOAuthTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::Settings::set(WeChatOAuth::kBaseURLSetting, server.baseUrl() + "wechat");  // no trailing "/"
        platform::Settings::set(AppDelegate::kWeChatAppIdSetting, "wx00112233aabbccdd");
        platform::Settings::set(WeChatOAuth::kAppSecretSetting, "0123456789abcdef0123456789abcdef");
    }

    // Runs a call to its answer.
    WeChatOAuth::Answer run(const std::function<void(WeChatOAuth::Handler)>& call) {
        // Two layers of optional: the outer one tells whether the handler has run, the inner one
        // whether the answer carried data. A plain Answer could not tell "still waiting" from
        // "answered with none".
        std::optional<WeChatOAuth::Answer> answer;
        call([&](const WeChatOAuth::Answer& a) { answer = a; });
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }

    platform::test::LoopbackServer server;
};

TEST_F(WeChatOAuthTest, eachCallSendsItsPathAndEveryQueryValueEscapedOnItsOwn) {
    // Holds the characters that have a meaning in a URL, a space and a non-ASCII character, so a
    // value escaped wrongly would change the query.
    const std::string tricky = "a&b=c d?e#f/%+中";
    struct Case {
        const char* name;
        std::function<void(WeChatOAuth::Handler)> call;
        std::string path;
        Query query;
    };
    const Case cases[] = {
        {"check", [&](auto h) { WeChatOAuth::checkToken(tricky, "o&1", h); }, "/wechat/sns/auth",
         {{"access_token", tricky}, {"openid", "o&1"}}},
        {"code", [&](auto h) { WeChatOAuth::accessToken(tricky, h); }, "/wechat/sns/oauth2/access_token",
         {{"appid", "wx00112233aabbccdd"},
          {"secret", "0123456789abcdef0123456789abcdef"},
          {"code", tricky},
          {"grant_type", "authorization_code"}}},
        {"refresh", [&](auto h) { WeChatOAuth::refreshToken(tricky, h); }, "/wechat/sns/oauth2/refresh_token",
         {{"appid", "wx00112233aabbccdd"}, {"grant_type", "refresh_token"}, {"refresh_token", tricky}}},
        {"user info", [&](auto h) { WeChatOAuth::userInfo(tricky, "o=2", h); }, "/wechat/sns/userinfo",
         {{"access_token", tricky}, {"openid", "o=2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the cases; clearing its record lets each one expect exactly one
        // request.
        server.clearRecord();
        server.route(c.path, Reply::json(R"({"errcode":0})"));
        run(c.call);
        ASSERT_EQ(server.requestCount(), 1u);
        const auto request = server.requests().front();
        EXPECT_EQ(request.method, "GET");
        // The base URL was set without a final slash, so a correct path also shows that the client
        // adds one when joining.
        EXPECT_EQ(request.path, c.path);
        // Pairs are compared in order. Unescaped, "o&1" would arrive as an openid of "o" and a
        // second field named "1".
        EXPECT_EQ(request.query, c.query) << "no value spills into another field";
    }
}

TEST_F(WeChatOAuthTest, anAnswerIsNoneWithoutDataAndAnEmptyObjectWhenUnreadable) {
    struct Case {
        const char* name;
        Reply reply;
        WeChatOAuth::Answer expected;
    };
    // Readable JSON that is not an object, such as the list, is treated like the HTML page: both
    // become an empty object. Only the empty body gives none.
    const Case cases[] = {
        {"object", Reply::json(R"({"errcode":40001,"errmsg":"invalid"})"),
         platform::Json{{"errcode", 40001}, {"errmsg", "invalid"}}},
        {"not JSON", Reply::text("<html>busy</html>", "text/html"), platform::Json::object()},
        {"a list", Reply::json("[1,2]"), platform::Json::object()},
        {"empty body", Reply::text("", "application/json"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/wechat/sns/auth", c.reply);
        EXPECT_EQ(run([](auto h) { WeChatOAuth::checkToken("t", "o", h); }), c.expected);
    }
    // A failed connection gives the same none as an empty body, so a caller cannot tell these two
    // apart by the answer.
    platform::Settings::set(WeChatOAuth::kBaseURLSetting, "http://127.0.0.1:1/");
    EXPECT_EQ(run([](auto h) { WeChatOAuth::checkToken("t", "o", h); }), std::nullopt) << "no connection";
}

TEST_F(WeChatOAuthTest, errcodeAndTokensAreReadLeniently) {
    // A missing code and an unreadable one ("x") both read as 0, the value WeChat uses for
    // success, while digits in a text ("40003") are converted.
    EXPECT_EQ(WeChatOAuth::errcodeOf(platform::Json::object()), 0);
    EXPECT_EQ(WeChatOAuth::errcodeOf({{"errcode", 42001}}), 42001);
    EXPECT_EQ(WeChatOAuth::errcodeOf({{"errcode", "40003"}}), 40003);
    EXPECT_EQ(WeChatOAuth::errcodeOf({{"errcode", "x"}}), 0);
    const auto tokens = WeChatOAuth::tokensOf({{"access_token", "A"}, {"openid", 7}, {"refresh_token", "R"}});
    EXPECT_EQ(tokens.accessToken, "A");
    // Tokens are stricter than errcode: the number 7 is not turned into a text but counts as
    // absent, and the other two fields are still read.
    EXPECT_EQ(tokens.openid, std::nullopt) << "not a text";
    EXPECT_EQ(tokens.refreshToken, "R");
}

TEST_F(WeChatOAuthTest, settingsHaveDefaultsOfTheirFormsAndStatesAreFreshHex) {
    // Removes what SetUp stored, so the getters below fall back to their defaults.
    for (const char* key : {WeChatOAuth::kBaseURLSetting, AppDelegate::kWeChatAppIdSetting, WeChatOAuth::kAppSecretSetting}) {
        platform::Settings::set(key, std::nullopt);
    }
    EXPECT_TRUE(WeChatOAuth::baseURL().starts_with("https://"));
    EXPECT_TRUE(WeChatOAuth::baseURL().ends_with("/"));
    // An empty text would pass this test too, so each use comes with a check of the length.
    const auto allOf = [](const std::string& text, const char* set) {
        return text.find_first_not_of(set) == std::string::npos;
    };
    EXPECT_EQ(WeChatOAuth::appSecret().size(), 32u);
    EXPECT_TRUE(allOf(WeChatOAuth::appSecret(), "0123456789abcdef"));
    EXPECT_EQ(WeChatOAuth::qqAppId().size(), 10u);
    EXPECT_TRUE(allOf(WeChatOAuth::qqAppId(), "0123456789"));
    EXPECT_EQ(WeChatOAuth::appId().size(), 18u);
    EXPECT_TRUE(WeChatOAuth::appId().starts_with("wx"));

    const auto first = newOAuthState(), second = newOAuthState();
    // At 4 bits a digit this makes 128 bits, so two equal states would point to a repeating source
    // and not to chance.
    EXPECT_EQ(first.size(), 32u);
    EXPECT_TRUE(allOf(first, "0123456789abcdef"));
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace muyou::test
