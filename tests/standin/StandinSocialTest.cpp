// The stand-in's social side over HTTP: its WeChat open platform (GETs under "/wechat/") and the
// grants and social sign-ins of the API, as the app's sign-in and binding screens use them.

#include <httplib.h>

#include <atomic>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

class StandinSocialTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        start();
    }
    void TearDown() override {
        service_.reset();
        Fixture::TearDown();
    }

    void start(std::optional<std::filesystem::path> dataDir = std::nullopt) {
        service_.reset();
        StandinOptions options;
        options.clock = [this] { return start_ + std::chrono::seconds(seconds_.load()); };
        options.smsCode = "246810";
        options.dataDir = std::move(dataDir);
        service_ = std::make_unique<StandinService>(options);
        service_->start();
    }

    // A GET of the WeChat open platform; the answer must be JSON.
    json wechat(const std::string& path, const httplib::Params& query, int expectedStatus = 200) {
        httplib::Client client("127.0.0.1", service_->port());
        const auto result = client.Get(("/wechat/" + path).c_str(), query, httplib::Headers{});
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        EXPECT_EQ(result->status, expectedStatus) << path;
        return json::parse(result->body);
    }

    json post(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", service_->port());
        const auto result = client.Post(("/muyou/" + path).c_str(), fields);
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        return json::parse(result->body);
    }

    json exchange(const std::string& code) {
        return wechat("sns/oauth2/access_token",
                      {{"appid", "wx0123456789abcdef"}, {"secret", "s"}, {"code", code}, {"grant_type", "authorization_code"}});
    }

    // A phone account signed in: its session token.
    std::string phoneSession(const std::string& phone) {
        EXPECT_EQ(post("user/getphonecode", {{"phone", phone}, {"isSingn", "1"}})["errorCode"], 0);
        EXPECT_EQ(post("user/signup", {{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", "246810"}})["errorCode"], 0);
        const auto reply = post("user/login", {{"phone", phone}, {"pwd", "secret1"}});
        return reply["data"].value("token", std::string());
    }

    platform::WallTime start_{std::chrono::seconds(1'800'000'000)};
    std::atomic<int> seconds_{0};
    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinSocialTest, aCodeBuysTokensThatHoldUntilTheyExpireAndARefreshReplacesThem) {
    const auto tokens = exchange("code-1");
    ASSERT_TRUE(tokens.contains("access_token")) << tokens.dump();
    const std::string access = tokens["access_token"], refresh = tokens["refresh_token"], openid = tokens["openid"];
    EXPECT_EQ(exchange("code-1")["openid"], openid) << "a code stands for one WeChat user";
    EXPECT_NE(exchange("code-2")["openid"], openid);

    EXPECT_EQ(wechat("sns/auth", {{"access_token", access}, {"openid", openid}})["errcode"], 0);
    const auto info = wechat("sns/userinfo", {{"access_token", access}, {"openid", openid}});
    EXPECT_EQ(info["openid"], openid);
    EXPECT_TRUE(info["nickname"].is_string());
    EXPECT_EQ(info["sex"], 1);
    EXPECT_NE(wechat("sns/auth", {{"access_token", access}, {"openid", "someone-else"}})["errcode"], 0);

    seconds_ += 7200;
    EXPECT_NE(wechat("sns/auth", {{"access_token", access}, {"openid", openid}})["errcode"], 0) << "expired";
    EXPECT_FALSE(wechat("sns/userinfo", {{"access_token", access}, {"openid", openid}}).contains("nickname"));

    const auto renewed = wechat("sns/oauth2/refresh_token",
                                {{"appid", "wx0123456789abcdef"}, {"grant_type", "refresh_token"}, {"refresh_token", refresh}});
    ASSERT_TRUE(renewed.contains("access_token")) << renewed.dump();
    EXPECT_EQ(renewed["openid"], openid);
    EXPECT_EQ(renewed["refresh_token"], refresh);
    EXPECT_EQ(wechat("sns/auth", {{"access_token", renewed["access_token"]}, {"openid", openid}})["errcode"], 0);
}

TEST_F(StandinSocialTest, refusedOAuthCallsCarryAnErrcodeAndNoToken) {
    struct Case {
        const char* name;
        std::string path;
        httplib::Params query;
    };
    const Case cases[] = {
        {"no code", "sns/oauth2/access_token", {{"appid", "wx1"}, {"secret", "s"}, {"grant_type", "authorization_code"}}},
        {"no secret", "sns/oauth2/access_token", {{"appid", "wx1"}, {"code", "c"}, {"grant_type", "authorization_code"}}},
        {"wrong grant type", "sns/oauth2/access_token", {{"appid", "wx1"}, {"secret", "s"}, {"code", "c"}, {"grant_type", "x"}}},
        {"unknown refresh token", "sns/oauth2/refresh_token",
         {{"appid", "wx1"}, {"grant_type", "refresh_token"}, {"refresh_token", "never-issued"}}},
        {"unknown access token", "sns/userinfo", {{"access_token", "never-issued"}, {"openid", "o1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = wechat(c.path, c.query);
        EXPECT_NE(answer.value("errcode", 0), 0);
        EXPECT_FALSE(answer.contains("access_token"));
    }
    EXPECT_EQ(wechat("sns/nothing", {}, 404)["errcode"], 404);
}

TEST_F(StandinSocialTest, aFirstSocialSignInMakesAnAccountFromTheGrantsProfileAndTheNextFindsIt) {
    struct Case {
        const char* name;
        std::string grantPath, loginPath, jsonObejct, openid;
        std::optional<int> gender;  // none: the record has no "gender"
    };
    const Case cases[] = {
        {"QQ", "QQGrant.do", "QQLogin.do",
         R"({"nickname":"小企鹅","gender":"女","access_token":"qq-token","openid":"QQ-OPEN-1"})", "QQ-OPEN-1", 1},
        {"Weibo", "xinLangGrant.do", "xinLangLogin.do",
         R"({"access_token":"wb-token","uid":"5012345678","token":"wb-token"})", "5012345678", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(c.grantPath, {{"jsonObejct", c.jsonObejct}})["errorCode"], 0);
        const auto first = post(c.loginPath, {{"openid", c.openid}, {"accessToken", "any"}});
        ASSERT_EQ(first["errorCode"], 0) << first.dump();
        const auto& user = first["data"]["user"];
        EXPECT_TRUE(user["token"].is_string());
        EXPECT_TRUE(user["personChatId"].is_string());
        EXPECT_FALSE(user.contains("phone"));
        EXPECT_EQ(user.contains("gender"), c.gender.has_value());
        if (c.gender) {
            EXPECT_EQ(user["gender"], *c.gender);
        }
        const auto again = post(c.loginPath, {{"openid", c.openid}, {"accessToken", "any"}});
        EXPECT_EQ(again["data"]["user"]["_id"], user["_id"]);
        EXPECT_NE(again["data"]["user"]["token"], user["token"]);
    }
}

TEST_F(StandinSocialTest, weChatGrantsAndSignInsTakeOnlyTokensTheOpenPlatformIssued) {
    const auto tokens = exchange("code-7");
    const std::string access = tokens["access_token"], openid = tokens["openid"];
    const json info = {{"nickname", "阿微"}, {"sex", 2}, {"access_token", access}, {"openid", openid}};
    json forged = info;
    forged["access_token"] = "forged";

    EXPECT_EQ(post("wechatGrant.do", {{"jsonObejct", forged.dump()}})["errorCode"], 13);
    EXPECT_EQ(post("wechatLogin.do", {{"openid", openid}, {"accessToken", "forged"}})["errorCode"], 13);
    EXPECT_EQ(post("wechatGrant.do", {{"jsonObejct", info.dump()}})["errorCode"], 0);
    const auto reply = post("wechatLogin.do", {{"openid", openid}, {"accessToken", access}});
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    EXPECT_EQ(reply["data"]["user"]["wechatOpenid"], openid);
    EXPECT_EQ(reply["data"]["user"]["gender"], 1);
    EXPECT_EQ(reply["data"]["user"]["nickname"], "阿微");
}

TEST_F(StandinSocialTest, aGrantWithASessionBindsTheOpenIdToThatAccountOnce) {
    const auto mine = phoneSession("13911112222");
    const auto theirs = phoneSession("13933334444");
    const std::string qq = R"({"nickname":"n","access_token":"t","openid":"QQ-BIND"})";

    EXPECT_EQ(post("QQGrant.do", {{"token", mine}, {"jsonObejct", qq}})["errorCode"], 0);
    EXPECT_EQ(post("QQGrant.do", {{"token", mine}, {"jsonObejct", qq}})["errorCode"], 0) << "binding again is fine";
    const auto signIn = post("QQLogin.do", {{"openid", "QQ-BIND"}, {"accessToken", "t"}});
    EXPECT_EQ(signIn["data"]["user"]["phone"], 13911112222LL) << "the QQ sign-in reaches the bound account";

    struct Case {
        const char* name;
        std::string token, jsonObejct;
        int errorCode;
    };
    const Case refusals[] = {
        {"held by another account", theirs, qq, 12},
        {"unknown session", "no-such-session", qq, 9},
        {"no open id", mine, R"({"access_token":"t"})", 11},
        {"no access token", mine, R"({"openid":"QQ-2"})", 11},
        {"not JSON", mine, "nickname=n", 11},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post("QQGrant.do", {{"token", c.token}, {"jsonObejct", c.jsonObejct}})["errorCode"], c.errorCode);
    }
    EXPECT_EQ(post("xinLangLogin.do", {{"openid", ""}, {"accessToken", "t"}})["errorCode"], 1) << "missing field";
}

TEST_F(StandinSocialTest, socialAccountsSurviveARestartWithTheDataFolder) {
    const auto dataDir = home() / "standin-data";
    start(dataDir);
    const auto first = post("xinLangLogin.do", {{"openid", "5099"}, {"accessToken", "t"}});
    ASSERT_EQ(first["errorCode"], 0);
    start(dataDir);
    const auto again = post("xinLangLogin.do", {{"openid", "5099"}, {"accessToken", "t"}});
    EXPECT_EQ(again["data"]["user"]["_id"], first["data"]["user"]["_id"]);
}

}  // namespace
}  // namespace muyou::standin
