// The QQ, WeChat and Weibo sign-ins of the login screen, end to end: a script starts one by name
// (no control of the screen does), the other app answers as scripted, the app delegate passes the answer on, and the
// grant and sign-in go to the stand-in service.

#include <algorithm>

#include <gtest/gtest.h>

#include "account/SocialCredentials.h"
#include "app/UnlinkedScreens.h"
#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "SocialAppFixture.h"

namespace muyou::test {
namespace {

namespace kits = platform::kits;
using kits::OtherApp;
using kits::OtherAppAnswer;

// Drives the QQ, WeChat and Weibo sign-ins through the running app and checks what each leaves
// behind: the requests that reached `api`, the session in UserPersonalInfo, the keychain and the
// defaults. The usual order is to script the other app's answer, call startSocial(), wait in
// settleUntil() for the state that ends the flow, and then read the results. That state differs:
// QQ and Weibo present a new tab bar over the login screen, while WeChat swaps the key window's
// root, so its tests wait for a request path instead.
class SocialSignInTest : public SocialAppFixture {
protected:
    // The base SetUp registers the routes on `api` and points the WeChat base URL at it; launch()
    // follows, so the app runs against them from its first request.
    void SetUp() override {
        SocialAppFixture::SetUp();
        launch();
    }

    // Starts one of the sign-ins ("qq", "weixin", "weibo") by name, as a script's `open` does: on
    // a login screen pushed on the home stack (signed in or not).
    LoginViewController& startSocial(const std::string& which) {
        // A second call in one test finds the previous login screen still on the home stack.
        // Popping it first means that the top screen read below is the newly opened one.
        tabBar().homeNaVC->popToRootViewController(false);
        ui.settle();
        EXPECT_EQ(openUnlinkedScreen("LoginViewController", which), "");
        auto* login = dynamic_cast<LoginViewController*>(tabBar().homeNaVC->topViewController());
        EXPECT_NE(login, nullptr) << "no login screen in front";
        ui.settle();
        // The caller gets no ownership, and the next startSocial() pops this screen, so finish
        // with the reference before then.
        return *login;
    }

    // While nothing is presented the cast yields null and the answer is false, which lets
    // settleUntil() poll this as its condition.
    static bool presentsTabBar(const LoginViewController& login) {
        return dynamic_cast<BaseTabBarViewController*>(login.presentedViewController()) != nullptr;
    }
    platform::ViewController* root() const { return platform::Application::shared().keyWindow()->rootViewController().get(); }

    // The grant travels as JSON text inside a single form field. If the field is missing, the text
    // "null" is parsed instead, so the parse itself still succeeds.
    static platform::Json grantObject(const platform::test::RecordedRequest& grant) {
        return platform::Json::parse(grant.field("jsonObejct").value_or("null"));
    }
};

TEST_F(SocialSignInTest, qqGrantsSignsInAndPresentsANewTabBarLeavingTheSessionsOtherSignalsAlone) {
    auto* earlierTabBar = &tabBar();
    // qqGrant() asks the service through its own client and not through `api`, so fetching the
    // token adds nothing to asked().
    const auto qq = qqGrant();
    otherApps().script(OtherApp::QQ, qq);
    auto& login = startSocial("qq");
    settleUntil([&] { return presentsTabBar(login); });

    // Comparing the whole list checks the order and also that no further request was made, apart
    // from the paths asked() filters out.
    EXPECT_EQ(asked(), (std::vector<std::string>{"QQGrant.do", "QQLogin.do"}));
    const auto grant = api.last("QQGrant.do");
    EXPECT_FALSE(grant.hasField("token")) << "signed out: no session token";
    const auto info = grantObject(grant);
    // The scripted grant sets no userInfo, so the nickname expected here is the kit's own
    // constant.
    EXPECT_EQ(info["nickname"], kits::kStandinQQNickname);
    EXPECT_EQ(info["access_token"], qq.accessToken);
    EXPECT_EQ(info["openid"], qq.openId);
    const auto signIn = api.last("QQLogin.do");
    // The exact list of names shows that the sign-in sends the open id and the token and no other
    // field, the nickname included.
    EXPECT_EQ(signIn.fieldNames(), (std::vector<std::string>{"openid", "accessToken"}));
    EXPECT_EQ(signIn.field("accessToken"), qq.accessToken);

    const auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->qqOpenid, qq.openId);
    EXPECT_TRUE(session->token && !session->token->empty());
    EXPECT_EQ(&tabBar(), earlierTabBar) << "the app delegate keeps its tab bar";
    EXPECT_TRUE(signals.empty()) << "no changeTabBarLastItemColor";
    EXPECT_TRUE(setTagsCalls().empty()) << "no alias, no tags";
    const auto im = journal("im");
    EXPECT_EQ(std::count(im.begin(), im.end(), "im.asyncLogin"), 0) << "no IM login";
    // With neither value stored, StoredCredentials::both() has nothing to offer an automatic
    // sign-in after a social one.
    EXPECT_FALSE(StoredCredentials::phone().has_value());
    EXPECT_FALSE(StoredCredentials::password().has_value());
    EXPECT_EQ(platform::Keychain::get("AccessToken"), qq.accessToken);
    auto& defaults = platform::UserDefaults::standard();
    // Keys are case sensitive: "openId" must be absent here while "OpenId", checked below, holds
    // the open id. The access token is expected in the keychain alone.
    for (const char* key : {"AccessToken", "token", "userName", "openId"}) {
        EXPECT_FALSE(defaults.objectForKey(key).has_value()) << key;
    }
    EXPECT_EQ(defaults.stringForKey("OpenId"), qq.openId);
}

TEST_F(SocialSignInTest, genderIsZeroWhenTheRecordHasOneWhateverItsValueAndOneWithout) {
    struct Case {
        const char* name;
        platform::Json qqInfo;
        std::string person, stored;
    };
    // The stored digit says whether the record has a gender, not which one: 男 (0) and 女 (1) both
    // end as "0", and only the person without the key gets "1". Each case signs in a person of its
    // own, so the third does not meet a gender recorded for the first two.
    const Case cases[] = {
        {"a man (record gender 0)", {{"nickname", "甲"}, {"gender", "男"}}, "qq-man", "0"},
        {"a woman (record gender 1)", {{"nickname", "乙"}, {"gender", "女"}}, "qq-woman", "0"},
        {"no gender", {{"nickname", "丙"}}, "qq-unknown", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = qqGrant(c.person);
        answer.userInfo = c.qqInfo;
        otherApps().script(OtherApp::QQ, answer);
        auto& login = startSocial("qq");
        settleUntil([&] { return presentsTabBar(login); });
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey("gender"), c.stored);
        // The tab bar presented in this round has to go before the next startSocial(), which works
        // on the home stack beneath it.
        login.dismissViewController(false);
        UserPersonalInfo::instance()->clearData();  // signed out: the next grant binds nothing
        ui.settle();
    }
}

TEST_F(SocialSignInTest, weChatSignsInThroughTheAppThenAgainWithTheStoredTokenWithoutOpeningIt) {
    otherApps().script(OtherApp::WeChat, OtherAppAnswer::grant());
    startSocial("weixin");
    // The login screen presents nothing in this flow, so the last request is the signal.
    // settleUntil() then finishes the requests, so the sign-in's answer has been handled before
    // the root is read.
    settleUntil([&] { return wasAsked("wechatLogin.do"); });
    EXPECT_EQ(asked(), (std::vector<std::string>{"wechat/sns/oauth2/access_token", "wechat/sns/userinfo",
                                                 "wechatGrant.do", "wechatLogin.do"}));
    // The code in WeChat's answer must arrive unchanged in the exchange for a token.
    EXPECT_EQ(api.last("wechat/sns/oauth2/access_token").field("code"), kits::kStandinWeChatCode);
    auto* newRoot = dynamic_cast<BaseTabBarViewController*>(root());
    ASSERT_NE(newRoot, nullptr);
    EXPECT_NE(newRoot, &tabBar()) << "the key window's root, not the app delegate's tab bar";
    const auto grant = grantObject(api.last("wechatGrant.do"));
    const auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->wechatOpenid, grant["openid"]);
    EXPECT_EQ(grant["access_token"], platform::Keychain::get("WXAccessToken"));
    EXPECT_TRUE(platform::Keychain::get("WXRefreshToken").has_value());
    for (const char* key : {"WXAccessToken", "WXRefreshToken"}) {
        EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(key).has_value()) << key;
    }
    // Kept as a baseline: if the second sign-in opened WeChat, this count would grow.
    const auto wechatRequests = otherApps().requests().size();

    // Without an argument relaunch() keeps the home folder, so the stored tokens survive. The
    // record is cleared after it, so that requests made while starting don't count either.
    relaunch();
    api.clearRecord();
    startSocial("weixin");
    settleUntil([&] { return wasAsked("wechatLogin.do"); });
    // The check of the stored token (sns/auth) takes the place of the code exchange; the remaining
    // three steps are the same as the first time.
    EXPECT_EQ(asked(), (std::vector<std::string>{"wechat/sns/auth", "wechat/sns/userinfo", "wechatGrant.do",
                                                 "wechatLogin.do"}));
    EXPECT_EQ(otherApps().requests().size(), wechatRequests) << "WeChat was not opened";
}

TEST_F(SocialSignInTest, aRefreshAnswerWithoutATokenAsksWeChatAgainAndNothingMore) {
    // These values lead down the longest path: the stored token fails the check, the refresh is
    // tried, and its answer brings no token, so a new grant is needed.
    social::setValue("WXAccessToken", std::string("stale-token"));
    social::setValue("WXOpenId", std::string("o-someone"));
    social::setValue("WXRefreshToken", std::string("never-issued"));
    startSocial("weixin");
    // No answer is scripted for WeChat, so the app's request stays pending, and its appearance
    // ends the wait.
    settleUntil([&] { return !otherApps().pending().empty(); });
    EXPECT_EQ(asked(), (std::vector<std::string>{"wechat/sns/auth", "wechat/sns/oauth2/refresh_token"}));
    EXPECT_EQ(otherApps().pending().front().app, OtherApp::WeChat);
    EXPECT_FALSE(platform::Keychain::get("WXAccessToken").has_value()) << "the absent token is removed";
    EXPECT_FALSE(platform::Keychain::get("WXRefreshToken").has_value());
}

TEST_F(SocialSignInTest, aWeChatAnswerForAnotherRequestOrAnotherScreenIsDropped) {
    auto forged = OtherAppAnswer::grant();
    // newOAuthState() yields 32 hex digits, so this four-character state cannot match one by
    // chance.
    forged.state = "0000";
    otherApps().script(OtherApp::WeChat, forged);
    startSocial("weixin");
    // Nothing is expected to follow, so there is no condition to wait for. The delivered URL
    // checked next proves that the answer did arrive, and that the empty list is not the result of
    // looking too early.
    finishRequests();
    EXPECT_EQ(otherApps().deliveredURLs().size(), 1u) << "WeChat answered";
    EXPECT_TRUE(asked().empty()) << "no code exchange";

    // A screen that sent no request ignores an answer meant for another.
    tabBar().homeNaVC->popToRootViewController(false);
    pushLoginScreen();
    // Storing the code and posting the notification by hand imitates an answer coming in, without
    // this screen having asked for one.
    social::setValue("WXCode", std::string(kits::kStandinWeChatCode));
    platform::NotificationCenter::defaultCenter().post("WeChatLogin");
    finishRequests();
    // The record was not cleared in between, so this covers both halves of the test.
    EXPECT_TRUE(asked().empty());
    EXPECT_FALSE(UserPersonalInfo::instance()->wechatOpenid.has_value());
}

TEST_F(SocialSignInTest, weiboSignsInAndARefusedGrantStopsBeforeTheSignIn) {
    otherApps().script(OtherApp::Weibo, OtherAppAnswer::fail());
    auto& refused = startSocial("weibo");
    // A refused grant presents no tab bar, so the wait is for the grant request, which is sent
    // even when the Weibo app reports failure.
    settleUntil([&] { return wasAsked("xinLangGrant.do"); });
    EXPECT_EQ(asked(), (std::vector<std::string>{"xinLangGrant.do"})) << "no xinLangLogin.do";
    EXPECT_FALSE(presentsTabBar(refused));

    api.clearRecord();
    const auto weibo = weiboGrant();
    otherApps().script(OtherApp::Weibo, weibo);
    auto& login = startSocial("weibo");
    settleUntil([&] { return presentsTabBar(login); });
    EXPECT_EQ(asked(), (std::vector<std::string>{"xinLangGrant.do", "xinLangLogin.do"}));
    const auto info = grantObject(api.last("xinLangGrant.do"));
    // Weibo's grant names the access token "token" where QQ's says "access_token"; the uid then
    // goes into the sign-in as "openid".
    EXPECT_EQ(info["token"], weibo.accessToken);
    EXPECT_EQ(api.last("xinLangLogin.do").field("openid"), weibo.openId);
    EXPECT_EQ(UserPersonalInfo::instance()->xinLangUid, weibo.openId);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("gender"), "1");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("XLlogin"), "1");
    EXPECT_EQ(platform::Keychain::get("xinLangToken"), weibo.accessToken);
}

TEST_F(SocialSignInTest, noTokenSecretOrPasswordReachesTheLogOrTheDefaultsFile) {
    // The capture starts before the first sign-in, so the log lines of all three flows are
    // searched.
    platform::LogCapture log;
    const auto qqAnswer = qqGrant(), weiboAnswer = weiboGrant();
    otherApps().script(OtherApp::QQ, qqAnswer);
    auto& qq = startSocial("qq");
    settleUntil([&] { return presentsTabBar(qq); });
    qq.dismissViewController(false);
    otherApps().script(OtherApp::Weibo, weiboAnswer);
    auto& weibo = startSocial("weibo");
    settleUntil([&] { return presentsTabBar(weibo); });
    weibo.dismissViewController(false);
    otherApps().script(OtherApp::WeChat, OtherAppAnswer::grant());
    startSocial("weixin");
    settleUntil([&] { return wasAsked("wechatLogin.do"); });
    // Brings the file up to date; the search below reads the file and not the values in memory.
    platform::UserDefaults::standard().synchronize();

    // Collected after the sign-ins, because the session token and the two WeChat tokens exist only
    // from then on.
    std::vector<std::string> secrets = {qqAnswer.accessToken, weiboAnswer.accessToken,
                                        WeChatOAuth::appSecret(), UserPersonalInfo::instance()->token.value_or("?")};
    for (const char* key : {"WXAccessToken", "WXRefreshToken"}) {
        const auto value = platform::Keychain::get(key);
        ASSERT_TRUE(value.has_value()) << key;
        secrets.push_back(*value);
    }
    const auto defaultsFile = platform::readWholeFile(platform::UserDefaults::standard().file()).value_or("");
    // An unreadable file becomes an empty text, in which no secret could be found, so the test
    // must stop here instead of passing for nothing.
    ASSERT_FALSE(defaultsFile.empty());
    for (const auto& secret : secrets) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(log.contains(secret));
        EXPECT_EQ(defaultsFile.find(secret), std::string::npos);
    }
}

}  // namespace
}  // namespace muyou::test
