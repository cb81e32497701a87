// The stand-in's social side over HTTP: its open platforms of WeChat, QQ and Weibo (under
// "/wechat/", "/qq/" and "/weibo/") and the grants and social sign-ins of the API, as the app's
// sign-in and binding screens and the other apps' stand-in use them; and the platforms' tokens
// themselves (expiry, what is kept), asked directly on a clock of the test's own.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"
#include "standin/StandinSocial.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// Starts a real service on a local port for each social test and talks to it as the apps would: a
// code is exchanged at a platform for a token and an open id, a grant posts the profile, and a
// sign-in turns the pair into an account and session. The service's clock reads a counter the test
// advances, so tokens expire without waiting. A second fixture skips HTTP and asks the platform
// objects directly, passing the time with each call. Tables run the same checks over several
// platforms, so a platform added to a table gets them all.
class StandinSocialTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        start();
    }
    void TearDown() override {
        // The service goes before the base fixture is torn down, so nothing is still serving or
        // using the test's folder while that is cleaned up.
        service_.reset();
        Fixture::TearDown();
    }

    void start(std::optional<std::filesystem::path> dataDir = std::nullopt) {
        // The old service must be gone before the new one is built. Assigning alone would
        // construct the new one first, and in a restart both would then have the same data folder
        // open at once.
        service_.reset();
        StandinOptions options;
        // The service calls this from its own threads while the test thread moves the time, which
        // is why the counter is atomic. Capturing `this` is sound only as long as the service does
        // not outlive the fixture.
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
        // No result means that no HTTP answer came at all. ADD_FAILURE is used because the fatal
        // ASSERT macros need a function returning void; the caller gets a JSON null.
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        // The platform's refusals also come with status 200, so the default fits them too and
        // callers have to look at the errcode. A body that is not JSON makes parse throw, which
        // fails the test.
        EXPECT_EQ(result->status, expectedStatus) << path;
        return json::parse(result->body);
    }

    // A form post to the service: an API path below "/muyou/" unless `path` begins with "/".
    json post(const std::string& path, const httplib::Params& fields, int expectedStatus = 200) {
        httplib::Client client("127.0.0.1", service_->port());
        // "user/login" becomes "/muyou/user/login", while "/qq/nothing" is sent as it is. The
        // joined string is a temporary that lives until the end of this statement, so its c_str()
        // stays valid during the call.
        const auto result = client.Post((path.starts_with('/') ? path : "/muyou/" + path).c_str(), fields);
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        EXPECT_EQ(result->status, expectedStatus) << path;
        return json::parse(result->body);
    }

    // What the QQ and Weibo apps get for the user `code` stands for: {"access_token", "openid"}
    // from QQ's platform, {"access_token", "uid"} from Weibo's.
    json qqTokens(const std::string& code) {
        // QQ's exchange is a GET outside "/wechat/", so neither helper above fits. The status is
        // not checked here; a refusal shows up as missing keys in the caller.
        httplib::Client client("127.0.0.1", service_->port());
        const auto result = client.Get("/qq/oauth2.0/token", {{"grant_type", "authorization_code"}, {"code", code}},
                                       httplib::Headers{});
        if (!result) {
            ADD_FAILURE() << "no answer from the QQ platform";
            return nullptr;
        }
        return json::parse(result->body);
    }
    json weiboTokens(const std::string& code) {
        return post("/weibo/oauth2/access_token", {{"grant_type", "authorization_code"}, {"code", code}});
    }

    json exchange(const std::string& code) {
        return wechat("sns/oauth2/access_token",
                      {{"appid", "wx0123456789abcdef"}, {"secret", "s"}, {"code", code}, {"grant_type", "authorization_code"}});
    }

    // A phone account signed in: its session token.
    std::string phoneSession(const std::string& phone) {
        // The code has to be requested before the sign-up that presents it, and the sign-up sends
        // the same "246810" that start() gives the service as its SMS code.
        EXPECT_EQ(post("user/getphonecode", {{"phone", phone}, {"isSingn", "1"}})["errorCode"], 0);
        EXPECT_EQ(post("user/signup", {{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", "246810"}})["errorCode"], 0);
        const auto reply = post("user/login", {{"phone", phone}, {"pwd", "secret1"}});
        // A phone login answers its token directly under "data", unlike the social sign-ins, which
        // put it in "data.user". A missing token gives an empty string.
        return reply["data"].value("token", std::string());
    }

    platform::WallTime start_{std::chrono::seconds(1'800'000'000)};
    // Seconds since start_. start() does not reset it, so a restarted service goes on at the time
    // the previous one had reached.
    std::atomic<int> seconds_{0};
    // Declared after the clock's two fields, so that it is destroyed before them and its clock
    // never reads a dead member.
    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinSocialTest, aCodeBuysTokensThatHoldUntilTheyExpireAndARefreshReplacesThem) {
    const auto tokens = exchange("code-1");
    ASSERT_TRUE(tokens.contains("access_token")) << tokens.dump();
    const std::string access = tokens["access_token"], refresh = tokens["refresh_token"], openid = tokens["openid"];
    // A code is not used up by its exchange: the same code can be exchanged again and leads to the
    // same user, which the later tests rely on to get fresh tokens.
    EXPECT_EQ(exchange("code-1")["openid"], openid) << "a code stands for one WeChat user";
    EXPECT_NE(exchange("code-2")["openid"], openid);

    EXPECT_EQ(wechat("sns/auth", {{"access_token", access}, {"openid", openid}})["errcode"], 0);
    const auto info = wechat("sns/userinfo", {{"access_token", access}, {"openid", openid}});
    EXPECT_EQ(info["openid"], openid);
    EXPECT_TRUE(info["nickname"].is_string());
    EXPECT_EQ(info["sex"], 1);
    // The token is valid here, so the refusal comes from the open id alone: the two are checked as
    // a pair.
    EXPECT_NE(wechat("sns/auth", {{"access_token", access}, {"openid", "someone-else"}})["errcode"], 0);

    // Exactly 7200 seconds after the exchange the token is already refused, so the end of the
    // lifetime is exclusive.
    seconds_ += 7200;
    EXPECT_NE(wechat("sns/auth", {{"access_token", access}, {"openid", openid}})["errcode"], 0) << "expired";
    EXPECT_FALSE(wechat("sns/userinfo", {{"access_token", access}, {"openid", openid}}).contains("nickname"));

    const auto renewed = wechat("sns/oauth2/refresh_token",
                                {{"appid", "wx0123456789abcdef"}, {"grant_type", "refresh_token"}, {"refresh_token", refresh}});
    ASSERT_TRUE(renewed.contains("access_token")) << renewed.dump();
    EXPECT_EQ(renewed["openid"], openid);
    // The refresh token outlives the access token and comes back unchanged, so a client may go on
    // using the one it stored.
    EXPECT_EQ(renewed["refresh_token"], refresh);
    EXPECT_EQ(wechat("sns/auth", {{"access_token", renewed["access_token"]}, {"openid", openid}})["errcode"], 0);
}

TEST_F(StandinSocialTest, refusedOAuthCallsCarryAnErrcodeAndNoToken) {
    struct Case {
        const char* name;
        std::string path;
        httplib::Params query;
    };
    // Each access_token row spoils one part of an otherwise complete request, so a refusal can be
    // traced to that part.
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
        // value() yields 0 when "errcode" is absent, so an answer that leaves it out fails here
        // just as one that reports success does.
        EXPECT_NE(answer.value("errcode", 0), 0);
        EXPECT_FALSE(answer.contains("access_token"));
    }
    EXPECT_EQ(wechat("sns/nothing", {}, 404)["errcode"], 404);
}

TEST_F(StandinSocialTest, aFirstSocialSignInMakesAnAccountFromTheGrantsProfileAndTheNextFindsIt) {
    const auto qq = qqTokens("qq-user-1");
    const auto weibo = weiboTokens("weibo-user-1");
    struct Case {
        const char* name;
        std::string grantPath, loginPath;
        json jsonObejct;
        std::string openid, accessToken;
        std::optional<int> gender;  // none: the record has no "gender"
    };
    // Weibo's user id travels as "uid" in the grant but as "openid" in the sign-in. QQ's gender
    // "女" is expected as 1 in the record, and the Weibo grant sends no gender, so its record must
    // have none.
    const Case cases[] = {
        {"QQ", "QQGrant.do", "QQLogin.do",
         {{"nickname", "小企鹅"}, {"gender", "女"}, {"access_token", qq["access_token"]}, {"openid", qq["openid"]}},
         qq["openid"], qq["access_token"], 1},
        {"Weibo", "xinLangGrant.do", "xinLangLogin.do",
         {{"access_token", weibo["access_token"]}, {"uid", weibo["uid"]}, {"token", weibo["access_token"]}},
         weibo["uid"], weibo["access_token"], std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The grant carries no session, so there is no account to bind yet. It has to come before
        // the first sign-in, which takes the new account's profile from it.
        EXPECT_EQ(post(c.grantPath, {{"jsonObejct", c.jsonObejct.dump()}})["errorCode"], 0);
        const auto first = post(c.loginPath, {{"openid", c.openid}, {"accessToken", c.accessToken}});
        ASSERT_EQ(first["errorCode"], 0) << first.dump();
        const auto& user = first["data"]["user"];
        EXPECT_TRUE(user["token"].is_string());
        EXPECT_TRUE(user["personChatId"].is_string());
        EXPECT_FALSE(user.contains("phone"));
        // Presence is compared before the value is read, because operator[] on a const JSON object
        // must not be given a key that is missing.
        EXPECT_EQ(user.contains("gender"), c.gender.has_value());
        if (c.gender) {
            EXPECT_EQ(user["gender"], *c.gender);
        }
        const auto again = post(c.loginPath, {{"openid", c.openid}, {"accessToken", c.accessToken}});
        EXPECT_EQ(again["data"]["user"]["_id"], user["_id"]);
        // Both sign-ins reach one account, but each opens a session of its own with a different
        // token.
        EXPECT_NE(again["data"]["user"]["token"], user["token"]);
    }
}

TEST_F(StandinSocialTest, weChatGrantsAndSignInsTakeOnlyTokensTheOpenPlatformIssued) {
    const auto tokens = exchange("code-7");
    const std::string access = tokens["access_token"], openid = tokens["openid"];
    const json info = {{"nickname", "阿微"}, {"sex", 2}, {"access_token", access}, {"openid", openid}};
    json forged = info;
    forged["access_token"] = "forged";

    // The open id is genuine in both forged calls and only the token is made up, so knowing
    // someone's open id is not enough for a grant or a sign-in.
    EXPECT_EQ(post("wechatGrant.do", {{"jsonObejct", forged.dump()}})["errorCode"], 13);
    EXPECT_EQ(post("wechatLogin.do", {{"openid", openid}, {"accessToken", "forged"}})["errorCode"], 13);
    EXPECT_EQ(post("wechatGrant.do", {{"jsonObejct", info.dump()}})["errorCode"], 0);
    const auto reply = post("wechatLogin.do", {{"openid", openid}, {"accessToken", access}});
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    EXPECT_EQ(reply["data"]["user"]["wechatOpenid"], openid);
    // The sex 2 that was sent is stored as gender 1, the same value that QQ's "女" leads to, so
    // records agree whichever platform they came from.
    EXPECT_EQ(reply["data"]["user"]["gender"], 1);
    EXPECT_EQ(reply["data"]["user"]["nickname"], "阿微");
}

TEST_F(StandinSocialTest, aGrantWithASessionBindsTheOpenIdToThatAccountOnce) {
    const auto mine = phoneSession("13911112222");
    const auto theirs = phoneSession("13933334444");
    const auto tokens = qqTokens("qq-bind");
    const std::string openid = tokens["openid"], access = tokens["access_token"];
    // One serialized grant serves for the first binding, its repetition and the other account's
    // attempt, so those calls differ only in the session.
    const std::string qq = json{{"nickname", "n"}, {"access_token", access}, {"openid", openid}}.dump();

    EXPECT_EQ(post("QQGrant.do", {{"token", mine}, {"jsonObejct", qq}})["errorCode"], 0);
    EXPECT_EQ(post("QQGrant.do", {{"token", mine}, {"jsonObejct", qq}})["errorCode"], 0) << "binding again is fine";
    const auto signIn = post("QQLogin.do", {{"openid", openid}, {"accessToken", access}});
    // The phone was posted as text but the record holds a number, and 13911112222 does not fit in
    // 32 bits.
    EXPECT_EQ(signIn["data"]["user"]["phone"], 13911112222LL) << "the QQ sign-in reaches the bound account";

    struct Case {
        const char* name;
        std::string token, jsonObejct;
        int errorCode;
    };
    // The first row depends on the binding made above: repeating a grant is accepted for the
    // account that holds the open id, but answers 12 for another one. An unknown session answers
    // 9, and a jsonObejct that cannot be used answers 11.
    const Case refusals[] = {
        {"held by another account", theirs, qq, 12},
        {"unknown session", "no-such-session", qq, 9},
        {"no open id", mine, json{{"access_token", access}}.dump(), 11},
        {"no access token", mine, json{{"openid", openid}}.dump(), 11},
        {"not JSON", mine, "nickname=n", 11},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post("QQGrant.do", {{"token", c.token}, {"jsonObejct", c.jsonObejct}})["errorCode"], c.errorCode);
    }
    // An empty form field counts as missing and answers 1, before any question of whether the
    // token is valid.
    EXPECT_EQ(post("xinLangLogin.do", {{"openid", ""}, {"accessToken", "t"}})["errorCode"], 1) << "missing field";
}

TEST_F(StandinSocialTest, socialAccountsSurviveARestartWithTheDataFolder) {
    const auto dataDir = home() / "standin-data";
    start(dataDir);
    // Each call exchanges the code anew and reads service_ at that moment, so after the restart it
    // talks to the new service on its new port and does not depend on a token from before.
    const auto signIn = [&] {
        const auto tokens = weiboTokens("weibo-5099");
        return post("xinLangLogin.do", {{"openid", tokens["uid"]}, {"accessToken", tokens["access_token"]}});
    };
    const auto first = signIn();
    ASSERT_EQ(first["errorCode"], 0) << first.dump();
    start(dataDir);
    const auto again = signIn();
    EXPECT_EQ(again["data"]["user"]["_id"], first["data"]["user"]["_id"]) << "the uid's account, with a new token";
}


TEST_F(StandinSocialTest, theQQAndWeiboPlatformsGiveEachCodeOneUserAndFreshTokensThatHoldUntilTheyExpire) {
    const auto qq = qqTokens("code-a");
    ASSERT_TRUE(qq.contains("access_token")) << qq.dump();
    const std::string qqOpenid = qq["openid"];
    EXPECT_EQ(qqOpenid.size(), 32u);
    EXPECT_EQ(qq["expires_in"], 7'776'000);
    EXPECT_EQ(qqTokens("code-a")["openid"], qqOpenid) << "a code stands for one QQ user";
    // Only the open id is tied to the code; the token differs with each exchange even though the
    // clock stands still.
    EXPECT_NE(qqTokens("code-a")["access_token"], qq["access_token"]) << "each exchange issues a token";
    EXPECT_NE(qqTokens("code-b")["openid"], qqOpenid);

    const auto weibo = weiboTokens("code-a");
    ASSERT_TRUE(weibo.contains("access_token")) << weibo.dump();
    const std::string uid = weibo["uid"];
    EXPECT_EQ(uid.size(), 10u);
    EXPECT_EQ(weiboTokens("code-a")["uid"], uid);
    EXPECT_NE(weiboTokens("code-b")["uid"], uid);

    const auto me = [&](const json& token) {
        httplib::Client client("127.0.0.1", service_->port());
        const auto result = client.Get("/qq/oauth2.0/me", {{"access_token", token}}, httplib::Headers{});
        // Without an answer this gives a JSON null, so the comparison with the open id fails
        // instead of the lambda crashing.
        return result ? json::parse(result->body) : json();
    };
    const auto tokenInfo = [&](const json& token) {
        return post("/weibo/oauth2/get_token_info", {{"access_token", token}});
    };
    EXPECT_EQ(me(qq["access_token"])["openid"], qqOpenid);
    EXPECT_EQ(tokenInfo(weibo["access_token"])["uid"], uid);
    EXPECT_EQ(tokenInfo(weibo["access_token"])["expire_in"], 2'592'000);

    // 2'592'000 seconds are 30 days of 86'400. At that very second Weibo's token has ended, while
    // QQ's, issued at the same time, still has 60 days to go.
    seconds_ += 2'592'000;
    EXPECT_FALSE(tokenInfo(weibo["access_token"]).contains("uid")) << "a Weibo token lasts thirty days";
    EXPECT_EQ(me(qq["access_token"])["openid"], qqOpenid);
    // Adds only the remaining 5'184'000 seconds, which brings the clock to 7'776'000 after the
    // exchange, the end of QQ's token.
    seconds_ += 7'776'000 - 2'592'000;
    EXPECT_FALSE(me(qq["access_token"]).contains("openid")) << "a QQ token lasts ninety days";
}

TEST_F(StandinSocialTest, refusedQQAndWeiboCallsCarryThePlatformsErrorAndNoToken) {
    struct Case {
        const char* name;
        std::string path;
        httplib::Params fields;
        const char* errorKey;  // present in the refusal
    };
    const Case cases[] = {
        {"QQ: no code", "/qq/oauth2.0/token", {{"grant_type", "authorization_code"}}, "error_description"},
        {"QQ: wrong grant type", "/qq/oauth2.0/token", {{"grant_type", "password"}, {"code", "c"}}, "error_description"},
        {"QQ: unknown token", "/qq/oauth2.0/me", {{"access_token", "never-issued"}}, "error_description"},
        {"Weibo: no code", "/weibo/oauth2/access_token", {{"grant_type", "authorization_code"}}, "error_code"},
        {"Weibo: wrong grant type", "/weibo/oauth2/access_token", {{"grant_type", "x"}, {"code", "c"}}, "error_code"},
        {"Weibo: unknown token", "/weibo/oauth2/get_token_info", {{"access_token", "never-issued"}}, "error_code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The QQ rows are posted as well, although the tests above reach those paths by GET; the
        // platform has to refuse them in the same way.
        const auto answer = post(c.path, c.fields);
        EXPECT_TRUE(answer.contains(c.errorKey)) << answer.dump();
        EXPECT_FALSE(answer.contains("access_token"));
        EXPECT_FALSE(answer.contains("openid") || answer.contains("uid"));
    }
    EXPECT_TRUE(post("/qq/nothing", {}, 404).contains("error"));
    EXPECT_TRUE(post("/weibo/nothing", {}, 404).contains("error_code"));
}

// Each platform's grant and sign-in, for the tables below.
struct SocialPlatform {
    const char* name;
    std::string grantPath, loginPath, recordKey, idField;
    platform::Duration lifetime;
};
const SocialPlatform kQQAndWeibo[] = {
    {"QQ", "QQGrant.do", "QQLogin.do", "qqOpenid", "openid", platform::Duration(7'776'000)},
    {"Weibo", "xinLangGrant.do", "xinLangLogin.do", "xinLangUid", "uid", platform::Duration(2'592'000)},
};

TEST_F(StandinSocialTest, qqAndWeiboGrantsAndSignInsTakeOnlyATokenIssuedForTheirOpenId) {
    for (const auto& p : kQQAndWeibo) {
        SCOPED_TRACE(p.name);
        const auto issue = [&](const std::string& code) {
            // The name is a C string, so one side is made a std::string to compare the text and
            // not the pointers.
            const auto tokens = p.name == std::string("QQ") ? qqTokens(code) : weiboTokens(code);
            return std::pair<std::string, std::string>(tokens[p.idField], tokens["access_token"]);
        };
        // The victim holds an account; someone else holds a token of their own.
        const auto expired = issue("victim").second;
        // The token taken just before this line is now exactly one lifetime old and so expired.
        // Exchanging the same code again then gives the same open id with a valid token.
        seconds_ += static_cast<int>(p.lifetime.count());
        const auto [victim, victimsToken] = issue("victim");
        const auto othersToken = issue("someone-else").second;
        const auto victimsAccount = post(p.loginPath, {{"openid", victim}, {"accessToken", victimsToken}});
        ASSERT_EQ(victimsAccount["errorCode"], 0) << victimsAccount.dump();
        // The service and its accounts last through the whole loop, so each platform needs a phone
        // number that has not signed up yet.
        const auto mine = phoneSession(p.name == std::string("QQ") ? "13955550001" : "13955550002");
        // Counted once the victim's and the phone account both exist, so any account made by a
        // forged call below would show.
        const auto accounts = service_->accounts().size();

        struct Case {
            const char* name;
            std::string token;
        };
        // Each token fails for a different reason: it was never issued, it belongs to another open
        // id, or its time is over.
        const Case forged[] = {
            {"a made-up token", "made-up"},
            {"another user's token", othersToken},
            {"an expired token", expired},
        };
        for (const auto& c : forged) {
            SCOPED_TRACE(c.name);
            const auto signIn = post(p.loginPath, {{"openid", victim}, {"accessToken", c.token}});
            EXPECT_EQ(signIn["errorCode"], 13);
            EXPECT_TRUE(signIn["data"].is_null()) << "no session, no record";
            const json info = {{p.idField, victim}, {"access_token", c.token}, {"nickname", "冒名"}};
            // The forged token is tried both with a session, which would bind the victim's open id
            // to `mine`, and without one, which would leave a profile for the victim.
            EXPECT_EQ(post(p.grantPath, {{"token", mine}, {"jsonObejct", info.dump()}})["errorCode"], 13);
            EXPECT_EQ(post(p.grantPath, {{"jsonObejct", info.dump()}})["errorCode"], 13);
        }
        EXPECT_EQ(service_->accounts().size(), accounts);

        // The victim's open id still reaches the victim's account, bound to no other.
        const auto fresh = issue("victim").second;
        const auto again = post(p.loginPath, {{"openid", victim}, {"accessToken", fresh}});
        ASSERT_EQ(again["errorCode"], 0);
        EXPECT_EQ(again["data"]["user"]["_id"], victimsAccount["data"]["user"]["_id"]);
        // The refused grants all carried a nickname, so finding one here would mean that a refused
        // profile had been stored.
        EXPECT_FALSE(again["data"]["user"].contains("nickname"));
    }
}

TEST_F(StandinSocialTest, aQQOrWeiboGrantWithoutAnAccessTokenChangesNothing) {
    for (const auto& p : kQQAndWeibo) {
        SCOPED_TRACE(p.name);
        const bool isQQ = p.name == std::string("QQ");
        const auto tokens = isQQ ? qqTokens("newcomer") : weiboTokens("newcomer");
        const std::string openid = tokens[p.idField], access = tokens["access_token"];
        const auto mine = phoneSession(isQQ ? "13966660001" : "13966660002");
        const json withoutToken = {{p.idField, openid}, {"nickname", "不该留下"}, {"gender", "女"}};

        // Sent both without and with a session, since the first could leave a profile behind and
        // the second a binding. The valid sign-in below is what would bring either to light.
        EXPECT_EQ(post(p.grantPath, {{"jsonObejct", withoutToken.dump()}})["errorCode"], 11);
        EXPECT_EQ(post(p.grantPath, {{"token", mine}, {"jsonObejct", withoutToken.dump()}})["errorCode"], 11);

        const auto signIn = post(p.loginPath, {{"openid", openid}, {"accessToken", access}});
        ASSERT_EQ(signIn["errorCode"], 0) << signIn.dump();
        const auto& user = signIn["data"]["user"];
        EXPECT_FALSE(user.contains("phone")) << "a new account: the open id was not bound to mine";
        EXPECT_FALSE(user.contains("nickname")) << "no profile was kept";
        EXPECT_FALSE(user.contains("gender"));
    }
}


// --- The issuer platforms' token books, on a clock of the test's own ---

// One issuer platform's code exchange, for the tables below.
struct PlatformUnderTest {
    const char* name;
    // Makes a new issuer with an empty book for each test, so token counts do not carry over from
    // one test to another.
    std::function<std::unique_ptr<OpenPlatform>()> make;
    std::string exchangePath, idKey;
    OpenPlatform::Query exchangeQuery;     // without the code
    platform::Duration longestLifetime;    // after this every token it issued has expired
};

// WeChat also issues refresh tokens, which outlast its access tokens, so its longest lifetime is
// theirs; for QQ and Weibo it is the access token's.
const PlatformUnderTest kPlatforms[] = {
    {"WeChat", [] { return std::make_unique<WeChatOpenPlatform>(); }, "sns/oauth2/access_token", "openid",
     {{"appid", "wx1"}, {"secret", "s"}, {"grant_type", "authorization_code"}}, WeChatOpenPlatform::kRefreshTokenLifetime},
    {"QQ", [] { return std::make_unique<QQOpenPlatform>(); }, "oauth2.0/token", "openid",
     {{"grant_type", "authorization_code"}}, QQOpenPlatform::kAccessTokenLifetime},
    {"Weibo", [] { return std::make_unique<WeiboOpenPlatform>(); }, "oauth2/access_token", "uid", {{"grant_type", "authorization_code"}}, WeiboOpenPlatform::kAccessTokenLifetime},
};

// Holds the time that is passed to every call on an issuer. The issuers have no clock of their own
// here, so a test moves time by changing `now`.
class OpenPlatformTokens : public ::testing::Test {
protected:
    // {access token, issuer id} for `code`.
    std::pair<std::string, std::string> exchange(const PlatformUnderTest& p, OpenPlatform& issuer,
                                                 const std::string& code) {
        // Works on a copy, because the table's query is shared by all tests and must stay without
        // a code.
        auto query = p.exchangeQuery;
        query.emplace("code", code);
        const auto answer = issuer.answer(p.exchangePath, query, now);
        // There are two ways to get no tokens: no answer at all, or an answer with a nonzero
        // error. Both fail the test and return an empty pair.
        if (!answer || answer->error != 0) {
            ADD_FAILURE() << "no tokens for " << code;
            return {};
        }
        return {answer->body["access_token"].get<std::string>(), answer->body[p.idKey].get<std::string>()};
    }
    // Whether the platform takes the token as its user's, as a sign-in asks it.
    bool takes(OpenPlatform& issuer, const std::pair<std::string, std::string>& tokens) const {
        return issuer.isValid(tokens.first, tokens.second, now);
    }

    platform::WallTime now{std::chrono::seconds(1'800'000'000)};
};

TEST_F(OpenPlatformTokens, expiredTokensAreRefusedAndDroppedAsNewOnesComeIn) {
    for (const auto& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        const auto issuer = p.make();
        std::vector<std::pair<std::string, std::string>> early;
        for (int i = 0; i < 500; ++i) early.push_back(exchange(p, *issuer, "early-" + std::to_string(i)));
        EXPECT_TRUE(takes(*issuer, early.front()));

        now += std::chrono::duration_cast<platform::WallTime::duration>(p.longestLifetime);
        // This exchange is also what clears the book: expired tokens are dropped when new ones
        // come in, so the count below is taken only after it.
        const auto late = exchange(p, *issuer, "late");
        EXPECT_TRUE(takes(*issuer, late));
        for (const auto& tokens : {early.front(), early.back()}) EXPECT_FALSE(takes(*issuer, tokens)) << "expired";
        // Of more than 500 exchanges only the last may remain, which is two tokens for WeChat,
        // access and refresh, and one for the others.
        EXPECT_LE(issuer->tokensKept(), 2u) << "the expired ones are gone";
    }
}

TEST_F(OpenPlatformTokens, aFloodOfExchangesKeepsABoundedBookAndEachUsersNewestTokens) {
    for (const auto& p : kPlatforms) {
        SCOPED_TRACE(p.name);
        const auto issuer = p.make();
        // Many users within one lifetime: the oldest tokens end before their time.
        const auto first = exchange(p, *issuer, "user-0");
        std::pair<std::string, std::string> last;
        // Goes on to twice kTokensKept users while `now` stands still, so a token that is refused
        // afterwards was pushed out by newer ones and did not expire.
        for (std::size_t i = 1; i <= 2 * OpenPlatform::kTokensKept; ++i) last = exchange(p, *issuer, "user-" + std::to_string(i));
        EXPECT_LE(issuer->tokensKept(), 2 * OpenPlatform::kTokensKept) << "an access and a refresh token a user at most";
        EXPECT_TRUE(takes(*issuer, last));
        EXPECT_FALSE(takes(*issuer, first));

        // One user exchanging again and again keeps only the newest few.
        const auto before = issuer->tokensKept();
        std::vector<std::pair<std::string, std::string>> mine;
        for (int i = 0; i < 50; ++i) mine.push_back(exchange(p, *issuer, "again"));
        // Fifty more exchanges may add at most two tokens to the book, so a single user cannot
        // make it grow by coming back.
        EXPECT_LE(issuer->tokensKept(), before + 2);
        for (std::size_t i = 0; i < mine.size(); ++i) {
            SCOPED_TRACE(i);
            // True for the last kTokensPerUser exchanges only. With a limit of 3, for example, the
            // 50 tokens at i = 0 to 46 would be refused and those at 47, 48 and 49 taken.
            EXPECT_EQ(takes(*issuer, mine[i]), i + OpenPlatform::kTokensPerUser >= mine.size());
        }
    }
}

TEST_F(OpenPlatformTokens, aWeChatRefreshTokenLastsThirtyDaysAndTheNextExchangeGivesANewOne) {
    WeChatOpenPlatform wechat;
    const OpenPlatform::Query exchangeQuery = {{"appid", "wx1"}, {"secret", "s"}, {"code", "c"}, {"grant_type", "authorization_code"}};
    const auto refreshWith = [&](const std::string& token) {
        return wechat.answer("sns/oauth2/refresh_token",
                             {{"appid", "wx1"}, {"grant_type", "refresh_token"}, {"refresh_token", token}}, now);
    };
    const auto first = wechat.answer("sns/oauth2/access_token", exchangeQuery, now);
    ASSERT_TRUE(first && first->error == 0);
    const std::string refresh = first->body["refresh_token"];

    now += std::chrono::days(29);
    const auto renewed = refreshWith(refresh);
    ASSERT_TRUE(renewed && renewed->error == 0);
    EXPECT_EQ(renewed->body["refresh_token"], refresh) << "a refresh keeps the refresh token";

    now += std::chrono::days(1);
    // The refresh a day earlier did not extend the token: its thirty days count from the exchange,
    // and the end is exclusive here too.
    EXPECT_EQ(refreshWith(refresh)->error, 40030) << "thirty days after the exchange that issued it";
    const auto again = wechat.answer("sns/oauth2/access_token", exchangeQuery, now);
    ASSERT_TRUE(again && again->error == 0);
    // The same code is exchanged again, but the refresh token that ended is replaced by a new one
    // and not revived.
    EXPECT_NE(again->body["refresh_token"], refresh);
    EXPECT_EQ(refreshWith(again->body["refresh_token"])->error, 0);
}

}  // namespace
}  // namespace muyou::standin
