/*
 * Sends requests through the WeChat, QQ and Weibo kits and checks what the app hears back; Alipay
 * is given result URLs directly. OtherApps plays the apps on the far side: it takes a scripted
 * answer, one given later by hand, or asks a responder. The answer to a sign-in, share or payment
 * returns on a later turn as a URL, which the application delegate offers to the kits until one
 * takes it and calls its own delegate. Hence the usual order: script, send, settle(), check. Kits,
 * scripts and journal are shared state, reset around each test of the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Settings.h"
#include "platform/kits/AlipayKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/OtherApps.h"
#include "platform/kits/SocialKits.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/core/Application.h"

using namespace platform;
using namespace platform::kits;

namespace {

// The kits know their own URLs by schemes made from these: the WeChat id as it is, "wb" before the
// Weibo key and "tencent" before the QQ id.
constexpr const char* kWeChatId = "wx7c0d3a91b5e26f48";
constexpr const char* kWeiboKey = "2045436852";
constexpr const char* kQQId = "1105247811";

// An app delegate as the marketplace's: each URL goes to the kits in turn, the first that takes
// it wins; the answers are written down.
struct App : ApplicationDelegate, wechat::ResponseDelegate, weibo::ResponseDelegate {
    std::vector<std::string> urls;
    std::vector<wechat::Response> wechat;
    std::vector<weibo::Response> weibo;
    bool openURL(Application&, const std::string& url, const std::string&) override {
        // Written down before the kits are asked, so a URL that no kit takes is counted as well.
        urls.push_back(url);
        // The kits are asked from left to right and the asking stops at the first that says yes.
        // QQ gets no delegate here because its answers go to the QQAuth object that asked.
        return WeChatKit::handleOpenURL(url, this) || QQKit::handleOpenURL(url) || WeiboKit::handleOpenURL(url, this);
    }
    void onResp(const wechat::Response& response) override { wechat.push_back(response); }
    void didReceiveWeiboResponse(const weibo::Response& response) override { weibo.push_back(response); }
};

// A screen signing in with QQ.
struct QQScreen : qq::SessionDelegate {
    std::vector<std::string> heard;
    std::vector<qq::UserInfoResponse> userInfo;
    void tencentDidLogin() override { heard.push_back("didLogin"); }
    void tencentDidNotLogin(bool cancelled) override { heard.push_back(cancelled ? "cancelled" : "failed"); }
    void tencentDidNotNetWork() override { heard.push_back("noNetwork"); }
    void getUserInfoResponse(const qq::UserInfoResponse& response) override { userInfo.push_back(response); }
};

class SocialKitsTest : public test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        resetAllKits();
        Application::shared().reset();
        Application::shared().setDelegate(app);
        // Registration comes after the resets, because a kit that was reset refuses to send until
        // it is registered again. QQ is left out here: creating a QQAuth registers its app id.
        WeChatKit::registerApp(kWeChatId, "weixin");
        WeiboKit::registerApp(kWeiboKey);
    }
    void TearDown() override {
        resetAllKits();
        Application::shared().reset();
        Fixture::TearDown();
    }
    // Runs the loop until nothing is left to do, which brings in answers already given. A request
    // that nobody has answered stays pending.
    void settle() { loop().runUntilIdle(); }

    // A page that can be sent: it has a link, without which sendReq() refuses it.
    static wechat::SendMessageRequest webPage(wechat::Scene scene) {
        return {wechat::WebPageMessage{"沐柚", "来看看", "", "https://muyou.example/u/7"}, scene};
    }

    std::shared_ptr<App> app = std::make_shared<App>();
    OtherApps& others = OtherApps::shared();
};

TEST_F(SocialKitsTest, weChatAnswersComeBackAsTheirKindWithTheirCodes) {
    using Kind = wechat::Response::Kind;
    struct Case {
        const char* name;
        wechat::Request request;
        OtherAppAnswer answer;
        Kind kind;
        int errCode;
        std::string code;
    };
    OtherAppAnswer ownCode;
    // The "&" and the space would break the answer URL if they were not escaped, so this code
    // shows that it is escaped on the way out and restored on the way in.
    ownCode.authCode = "0a1b&c d";
    // The same refusal turns into a different code by kind: kErrAuthDeny for a sign-in,
    // kErrSentFail for a message. A cancel is kErrUserCancel for both, and a number the kit has no
    // name for, such as 5, passes through unchanged.
    const Case cases[] = {
        {"auth granted", wechat::AuthRequest{"snsapi_userinfo,snsapi_base", "7351"}, OtherAppAnswer::grant(), Kind::Auth,
         0, kStandinWeChatCode},
        {"auth with a code of its own", wechat::AuthRequest{"snsapi_userinfo", "1"}, ownCode, Kind::Auth, 0, "0a1b&c d"},
        {"auth cancelled", wechat::AuthRequest{"snsapi_userinfo", "1"}, OtherAppAnswer::cancel(), Kind::Auth,
         wechat::kErrUserCancel, ""},
        {"auth refused", wechat::AuthRequest{"snsapi_userinfo", "1"}, OtherAppAnswer::fail(), Kind::Auth,
         wechat::kErrAuthDeny, ""},
        {"web page to a chat", webPage(wechat::Scene::Session), OtherAppAnswer::grant(), Kind::SendMessage, 0, ""},
        {"web page to the moments, cancelled", webPage(wechat::Scene::Timeline), OtherAppAnswer::cancel(),
         Kind::SendMessage, wechat::kErrUserCancel, ""},
        {"image, failed", wechat::SendMessageRequest{wechat::ImageMessage{"", "", "", "\x89PNG"}, wechat::Scene::Session},
         OtherAppAnswer::fail(), Kind::SendMessage, wechat::kErrSentFail, ""},
        {"share with an odd code", webPage(wechat::Scene::Session), OtherAppAnswer::withCode(5), Kind::SendMessage, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->wechat.clear();
        // A script serves one request, so each round sets its own.
        others.script(OtherApp::WeChat, c.answer);
        ASSERT_TRUE(WeChatKit::sendReq(c.request));
        // The caller must get control back before the delegate is called, otherwise it would hear
        // the answer while still inside sendReq().
        EXPECT_TRUE(app->wechat.empty()) << "answered inside the send call";
        settle();
        ASSERT_EQ(app->wechat.size(), 1u);
        const auto& r = app->wechat.front();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.errCode, c.errCode);
        EXPECT_EQ(r.code, c.code);
        if (const auto* auth = std::get_if<wechat::AuthRequest>(&c.request)) {
            // The state comes back untouched, which lets the app match an answer to the sign-in it
            // started. The message requests have no such field to compare.
            EXPECT_EQ(r.state, auth->state);
        }
    }
}

TEST_F(SocialKitsTest, aWeChatRequestThatCannotLeaveIsRefusedAndNothingAnswers) {
    struct Case {
        const char* name;
        // Puts the kit into the condition that must stop the request. It is empty where the
        // request itself is at fault.
        std::function<void()> arrange;
        wechat::Request request;
    };
    const Case cases[] = {
        {"not registered", [] { WeChatKit::reset(); }, wechat::AuthRequest{"snsapi_userinfo", "1"}},
        {"not installed", [] { WeChatKit::setWXAppInstalled(false); }, wechat::AuthRequest{"snsapi_userinfo", "1"}},
        {"unsupported", [] { WeChatKit::setWXAppSupportApi(false); }, webPage(wechat::Scene::Session)},
        {"web page without a URL", [] {}, wechat::SendMessageRequest{wechat::WebPageMessage{"t", "d", "", ""}}},
        {"image without data", [] {}, wechat::SendMessageRequest{wechat::ImageMessage{"t", "d", "thumb", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the kit unregistered, uninstalled or unsupported, so each
        // round starts from a registered kit and only then applies its own condition.
        WeChatKit::reset();
        WeChatKit::registerApp(kWeChatId);
        c.arrange();
        // An answer is kept ready, so the silence checked below comes from the refusal and not
        // from a lack of anything to say.
        others.script(OtherApp::WeChat, OtherAppAnswer::grant());
        EXPECT_FALSE(WeChatKit::sendReq(c.request));
        settle();
        EXPECT_TRUE(others.requests().empty());
        EXPECT_TRUE(app->urls.empty());
        // Clears away the script that was not used, so it cannot answer a later request.
        others.reset();
    }
}

TEST_F(SocialKitsTest, eachKitTakesOnlyItsOwnURLsAndSkipsWhatItCannotRead) {
    struct Case {
        std::string url;
        bool taken;
    };
    // Taking a URL and answering it are two things. A URL with a kit's own scheme counts as taken
    // even when its host, parameters or escapes make no sense, and then no delegate is called.
    // "tencent" without the app id is not the QQ kit's scheme, so that one is left alone.
    const Case cases[] = {
        {"alipay123://safepay/?resultStatus=9000", false},
        {"wxother://oauth?code=1&state=2&errCode=0", false},
        {"https://muyou.example/", false},
        {"not a url", false},
        {"tencent://auth?result=grant", false},
        {std::string(kWeChatId) + "://oauth?code=1&state=2", true},                  // no errCode
        {std::string(kWeChatId) + "://elsewhere?errCode=0", true},                   // a host it does not answer
        {std::string(kWeChatId) + "://oauth?code=%zz&errCode=0", true},              // broken escape
        {std::string("WX7C0D3A91B5E26F48") + "://sendmsg?errCode=x", true},          // schemes ignore case
        {std::string("tencent") + kQQId + "://auth?request=99&result=grant", true},  // no such authorisation
        {std::string("wb") + kWeiboKey + "://response?kind=auth", true},             // no status
        {std::string("wb") + kWeiboKey + "://response?kind=pay&statusCode=0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Goes in through the application, so App::openURL and the order of the kits are tested
        // along with the parsing.
        EXPECT_EQ(Application::shared().handleOpenURL(c.url), c.taken);
    }
    // Checked once after the whole table: none of the URLs, taken or not, may have led to a
    // response.
    EXPECT_TRUE(app->wechat.empty());
    EXPECT_TRUE(app->weibo.empty());
}

TEST_F(SocialKitsTest, theQQAuthObjectHearsHowTheAuthorisationEnded) {
    struct Case {
        const char* name;
        OtherAppAnswer answer;
        std::vector<std::string> heard;
        bool hasToken;
    };
    // A grant with its own values, so the checks below can tell that they travelled through and
    // were not filled in by the kit.
    OtherAppAnswer own;
    own.accessToken = "A1B2";
    own.openId = "OPEN9";
    own.expiresIn = 3600;
    own.userInfo = Json{{"nickname", "小柚"}, {"gender", "女"}};
    // A missing network has a callback of its own and must not be reported as a failed sign-in.
    const Case cases[] = {
        {"granted", own, {"didLogin"}, true},
        {"cancelled", OtherAppAnswer::cancel(), {"cancelled"}, false},
        {"refused", OtherAppAnswer::fail(), {"failed"}, false},
        {"no network", OtherAppAnswer::noNetwork(), {"noNetwork"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<QQScreen>();
        auto auth = QQAuth::create(kQQId, screen);
        others.script(OtherApp::QQ, c.answer);
        ASSERT_TRUE(auth->authorize({qq::kGetInfo, qq::kGetUserInfo, qq::kGetSimpleUserInfo}, false));
        EXPECT_TRUE(screen->heard.empty());
        settle();
        EXPECT_EQ(screen->heard, c.heard);
        EXPECT_EQ(!auth->accessToken().empty(), c.hasToken);
        // The return value says whether the question was sent. Without a token there is nothing to
        // ask with, so it is false.
        EXPECT_EQ(auth->getUserInfo(), c.hasToken);
        // Run for the failed cases too, to give an unwanted user information answer the chance to
        // appear.
        settle();
        if (!c.hasToken) {
            EXPECT_FALSE(auth->expirationDate());
            EXPECT_TRUE(screen->userInfo.empty());
            continue;
        }
        EXPECT_EQ(auth->accessToken(), "A1B2");
        EXPECT_EQ(auth->openId(), "OPEN9");
        // The equality is exact, so the loop's clock may not move between the grant and this line.
        // An advance() put in between would break it.
        EXPECT_EQ(auth->expirationDate(), loop().clock().now() + std::chrono::seconds(3600));
        EXPECT_TRUE(auth->isSessionValid());
        ASSERT_EQ(screen->userInfo.size(), 1u);
        EXPECT_EQ(screen->userInfo[0].retCode, 0);
        EXPECT_EQ(screen->userInfo[0].jsonResponse, own.userInfo);
    }
}

TEST_F(SocialKitsTest, aQQGrantWithoutValuesCarriesTheStandInsAndExpires) {
    auto screen = std::make_shared<QQScreen>();
    auto auth = QQAuth::create(kQQId, screen);
    // No script is set, so after settle() the request is still pending and the screen has heard
    // nothing.
    auth->authorize({qq::kGetUserInfo});
    settle();
    EXPECT_EQ(others.pending().size(), 1u) << "nobody scripted: the request waits";
    EXPECT_TRUE(screen->heard.empty());

    EXPECT_TRUE(others.answerOldest(OtherApp::QQ, OtherAppAnswer::grant()));
    // The first answer used up the one pending request, so a second finds nothing to answer and
    // returns false.
    EXPECT_FALSE(others.answerOldest(OtherApp::QQ, OtherAppAnswer::grant()));
    settle();
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"didLogin"}));
    // A grant that names no token, id or lifetime is filled in from the kit's constants.
    EXPECT_EQ(auth->accessToken(), kStandinQQAccessToken);
    EXPECT_EQ(auth->openId(), kStandinQQOpenId);
    auth->getUserInfo();
    settle();
    ASSERT_EQ(screen->userInfo.size(), 1u);
    EXPECT_EQ(screen->userInfo[0].jsonResponse["nickname"], kStandinQQNickname);

    // One past the lifetime, so the result does not depend on whether the very moment of expiry
    // still counts as valid.
    advance(kStandinExpiresIn + 1);
    EXPECT_FALSE(auth->isSessionValid());
}

TEST_F(SocialKitsTest, aQQAnswerForAScreenThatIsGoneReachesNobody) {
    auto screen = std::make_shared<QQScreen>();
    auto auth = QQAuth::create(kQQId, screen);
    others.script(OtherApp::QQ, OtherAppAnswer::grant());
    auth->authorize({qq::kGetUserInfo});
    screen.reset();   // the screen left before QQ answered
    settle();
    // The answer belongs to the auth object and not to the screen: the token is stored and user
    // information can still be asked for, with nobody left to tell.
    EXPECT_EQ(auth->accessToken(), kStandinQQAccessToken);
    EXPECT_TRUE(auth->getUserInfo());
    settle();

    // The auth object itself gone: the answer is taken and dropped.
    auto other = std::make_shared<QQScreen>();
    auto second = QQAuth::create(kQQId, other);
    second->authorize({qq::kGetUserInfo});
    second.reset();
    // Returns true because the request outlives the object that made it. The URL is still
    // delivered, and the kit finds no authorisation to give it to.
    EXPECT_TRUE(others.answerOldest(OtherApp::QQ, OtherAppAnswer::grant()));
    settle();
    EXPECT_TRUE(other->heard.empty());
    // One URL for each of the two grants. The user information asked for above came back without
    // passing through the application.
    ASSERT_EQ(app->urls.size(), 2u);

    // A user-information answer still on its way when the screen goes.
    auto third = std::make_shared<QQScreen>();
    auto auth3 = QQAuth::create(kQQId, third);
    others.script(OtherApp::QQ, OtherAppAnswer::grant());
    auth3->authorize({qq::kGetUserInfo});
    settle();
    auth3->getUserInfo();
    // Here the auth object goes while the screen stays alive, so the empty list shows that the
    // answer was dropped along with the object that asked.
    auth3.reset();
    settle();
    EXPECT_TRUE(third->userInfo.empty());
}

TEST_F(SocialKitsTest, qqSharesAreRefusedWhenTheyCannotLeave) {
    const qq::NewsObject news{"https://muyou.example/u/7", "沐柚", "来看看", ""};
    struct Case {
        const char* name;
        bool installed, supported, registered;
        qq::NewsObject news;
        qq::SendResult result;
    };
    // Each refused case breaks one condition and keeps the others, so the result names that
    // condition alone.
    const Case cases[] = {
        {"sent", true, true, true, news, qq::SendResult::Sent},
        {"not installed", false, true, true, news, qq::SendResult::QQNotInstalled},
        {"unsupported", true, false, true, news, qq::SendResult::QQNotSupportApi},
        {"no link", true, true, true, qq::NewsObject{"", "沐柚", "", ""}, qq::SendResult::MessageContentInvalid},
        {"no app id", true, true, false, news, qq::SendResult::AppNotRegistered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QQKit::reset();
        // Empties the list of requests, so the count below covers this round alone.
        others.reset();
        // The object is dropped at once, as only the registration it makes is wanted. That
        // registration stays until QQKit::reset().
        if (c.registered) QQAuth::create(kQQId, {});
        QQKit::setQQInstalled(c.installed);
        QQKit::setQQSupportApi(c.supported);
        EXPECT_EQ(QQKit::isQQInstalledAndSupportApi(), c.installed && c.supported);
        EXPECT_EQ(QQKit::sendNews(c.news), c.result);
        EXPECT_EQ(QQKit::sendNewsToQZone(c.news), c.result);
        // Two requests when sent, one to a chat and one to QZone. A refused share must leave no
        // request behind.
        EXPECT_EQ(others.requests().size(), c.result == qq::SendResult::Sent ? 2u : 0u);
    }
    // The last case left QQ without an app id, so the kit is set up afresh before a share is
    // followed through to its answer URL.
    QQKit::reset();
    QQAuth::create(kQQId, {});
    others.script(OtherApp::QQ, OtherAppAnswer::grant());
    QQKit::sendNews(news);
    settle();
    ASSERT_EQ(app->urls.size(), 1u);
    EXPECT_EQ(app->urls[0], std::string("tencent") + kQQId + "://share?result=0");
}

TEST_F(SocialKitsTest, weiboAnswersCarryTheUserInformationOfAGrantOnly) {
    using Kind = weibo::Response::Kind;
    // One text and one number, to show that the request's own information comes back with its
    // types kept.
    const Json requestInfo = {{"SSO_From", "LoginViewController"}, {"Other_Info_1", 123}};
    const weibo::AuthorizeRequest auth{weibo::kDefaultRedirectURI, "all", requestInfo};
    const weibo::SendMessageRequest message{weibo::Message{"", weibo::ImageObject{"\xff\xd8\xff"}}, nullptr, std::nullopt, {}};
    OtherAppAnswer own;
    own.accessToken = "2.00abc";
    own.openId = "5501";
    own.expiresIn = 60;
    struct Case {
        const char* name;
        weibo::Request request;
        OtherAppAnswer answer;
        Kind kind;
        int status;
        Json userInfo;
    };
    // The lifetime is handed over as text, so 60 becomes "60". Where there is nothing to tell,
    // after a cancel, a refusal or a sent image, the information is an empty object and not null.
    const Case cases[] = {
        {"granted", auth, own, Kind::Authorize, 0, Json{{"access_token", "2.00abc"}, {"uid", "5501"}, {"expires_in", "60"}}},
        {"granted with stand-in values", auth, OtherAppAnswer::grant(), Kind::Authorize, 0,
         Json{{"access_token", kStandinWeiboAccessToken}, {"uid", kStandinWeiboUid},
              {"expires_in", std::to_string(kStandinExpiresIn)}}},
        {"cancelled", auth, OtherAppAnswer::cancel(), Kind::Authorize, weibo::kUserCancel, Json::object()},
        {"refused", auth, OtherAppAnswer::fail(), Kind::Authorize, weibo::kAuthDeny, Json::object()},
        {"image sent", message, OtherAppAnswer::grant(), Kind::SendMessage, 0, Json::object()},
        {"image cancelled", message, OtherAppAnswer::cancel(), Kind::SendMessage, weibo::kUserCancel, Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->weibo.clear();
        others.script(OtherApp::Weibo, c.answer);
        ASSERT_TRUE(WeiboKit::sendRequest(c.request));
        settle();
        ASSERT_EQ(app->weibo.size(), 1u);
        const auto& r = app->weibo[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(r.userInfo, c.userInfo);
        if (c.kind == Kind::Authorize) {
            // Holds for cancelled and refused sign-ins as well, so the app can tell which screen
            // asked, however it ended.
            EXPECT_EQ(r.requestUserInfo, requestInfo);
        }
        // The fields of the response repeat the entries of its user information, and the two must
        // agree. Only a granted sign-in fills them.
        if (c.status == 0 && c.kind == Kind::Authorize) {
            EXPECT_EQ(r.accessToken, c.userInfo["access_token"]);
            EXPECT_EQ(r.userID, c.userInfo["uid"]);
            EXPECT_TRUE(r.expirationDate);
        }
    }
    // A message with nothing in it is refused before it leaves.
    EXPECT_FALSE(WeiboKit::sendRequest(weibo::SendMessageRequest{}));
    WeiboKit::reset();
    // The request is the one that worked above; the missing registration alone stops it.
    EXPECT_FALSE(WeiboKit::sendRequest(auth));
}

TEST_F(SocialKitsTest, alipayResultsAreReadOnTheirOwnHostOnly) {
    struct Case {
        std::string url;
        bool payment;   // processed by the payment road, else by the authorisation road
        bool read;
        Json result;
    };
    // The payment road reads the host "safepay" and the authorisation road "platformapi", in any
    // letter case, and neither reads the other's. Values are unescaped, so the memo becomes 成功. A
    // broken escape such as "%E" makes the whole URL unread instead of giving part of a result.
    const Case cases[] = {
        {"muyou2016://safepay/?resultStatus=9000&memo=%E6%88%90%E5%8A%9F&result=ok", true, true,
         Json{{"resultStatus", "9000"}, {"memo", "成功"}, {"result", "ok"}}},
        {"muyou2016://platformapi/startapp?resultStatus=6001", false, true, Json{{"resultStatus", "6001"}}},
        {"muyou2016://SAFEPAY?resultStatus=4000", true, true, Json{{"resultStatus", "4000"}}},
        {"muyou2016://platformapi?x=1", true, false, nullptr},   // the authorisation host on the payment road
        {"muyou2016://safepay?x=1", false, false, nullptr},
        {"muyou2016://safepay?bad=%E", true, false, nullptr},
        {"safepay", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<Json> heard;
        // Called before the process function returns, which is why there is no settle() before the
        // count is checked.
        auto callback = [&](const Json& result) { heard.push_back(result); };
        const bool read = c.payment ? AlipayKit::processOrderWithPaymentResult(c.url, callback)
                                    : AlipayKit::processAuthResult(c.url, callback);
        EXPECT_EQ(read, c.read);
        // An unread URL must not reach the callback at all, not even with a null result.
        ASSERT_EQ(heard.size(), c.read ? 1u : 0u);
        if (c.read) {
            EXPECT_EQ(heard[0], c.result);
        }
    }
    EXPECT_EQ(AlipayKit::hostOf("muyou2016://safepay/?a=1"), "safepay");
    EXPECT_EQ(AlipayKit::hostOf("no url"), "");
}

TEST_F(SocialKitsTest, theJournalNeverHoldsATokenOrCodeInClear) {
    OtherAppAnswer wx;
    wx.authCode = "SECRETCODE1";
    OtherAppAnswer qqGrant;
    qqGrant.accessToken = "SECRETTOKEN2";
    OtherAppAnswer wb;
    wb.accessToken = "SECRETTOKEN3";
    // Scripts are kept by app, so the three requests below each find their own answer.
    others.script(OtherApp::WeChat, wx);
    others.script(OtherApp::QQ, qqGrant);
    others.script(OtherApp::Weibo, wb);
    WeChatKit::sendReq(wechat::AuthRequest{"snsapi_userinfo", "42"});
    auto screen = std::make_shared<QQScreen>();
    auto auth = QQAuth::create(kQQId, screen);
    auth->authorize({qq::kGetUserInfo});
    WeiboKit::sendRequest(weibo::AuthorizeRequest{weibo::kDefaultRedirectURI, "all", nullptr});
    settle();
    // The callback may be null, and the call is still journaled. This URL goes straight to the
    // kit, which is why the application sees three URLs and not four.
    AlipayKit::processOrderWithPaymentResult("muyou2016://safepay?sign=SECRETSIGN4&resultStatus=9000", nullptr);
    ASSERT_EQ(app->urls.size(), 3u);

    // Looks through all arguments of all journaled calls, so a new call that writes down a secret
    // in clear fails here without a change to the test.
    const auto calls = KitJournal::shared().calls();
    for (const auto& call : calls)
        for (const auto& arg : call.args)
            for (const char* secret : {"SECRETCODE1", "SECRETTOKEN2", "SECRETTOKEN3", "SECRETSIGN4"})
                EXPECT_EQ(arg.find(secret), std::string::npos) << call.name() << ": " << arg;
    const auto opened = KitJournal::shared().last("wechat.handleOpenURL");
    ASSERT_TRUE(opened);
    // Only the value of the code is masked. The state and the error code stay readable, so the
    // journal is still of use when looking into a failed sign-in.
    EXPECT_EQ(opened->args[0], std::string(kWeChatId) + "://oauth?code=***&state=42&errCode=0");
    // The delegates still get the values themselves.
    EXPECT_EQ(app->wechat.at(0).code, "SECRETCODE1");
    EXPECT_EQ(auth->accessToken(), "SECRETTOKEN2");
    EXPECT_EQ(app->weibo.at(0).accessToken, "SECRETTOKEN3");
}

TEST_F(SocialKitsTest, theResponderIsAskedLaterAboutWhatNoScriptDecides) {
    std::vector<OtherAppRequest> asked;
    // Asked about requests that have neither a script nor an answer by the time its turn comes.
    others.setResponder([&](const OtherAppRequest& r) { asked.push_back(r); });
    // One script, so it covers the sign-in below, and the share sent after it is left for the
    // responder.
    others.script(OtherApp::WeChat, OtherAppAnswer::grant());
    WeChatKit::sendReq(wechat::AuthRequest{"snsapi_userinfo", "1"});        // scripted
    WeChatKit::sendReq(webPage(wechat::Scene::Timeline));                    // asked
    // send() returns the id by which this request can be answered later, whatever else is pending.
    const int answeredEarly = others.send(OtherApp::Weibo, "share", "x", [](const OtherAppAnswer&) { return ""; });
    EXPECT_TRUE(others.answer(answeredEarly, OtherAppAnswer::grant()));    // before the responder's turn
    EXPECT_TRUE(asked.empty());
    settle();
    // One question for three requests: the sign-in had its script, and the Weibo share was
    // answered by id before the loop ran.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].app, OtherApp::WeChat);
    EXPECT_EQ(asked[0].kind, "share");
    // Only the scripted sign-in has come back. Being told of a request does not answer it, so the
    // share still waits.
    EXPECT_EQ(app->wechat.size(), 1u);

    EXPECT_TRUE(others.answer(asked[0].id, OtherAppAnswer::cancel()));
    // An id can be answered once. The late grant is turned down, and the cancel given first is
    // what the app hears.
    EXPECT_FALSE(others.answer(asked[0].id, OtherAppAnswer::grant()));
    settle();
    ASSERT_EQ(app->wechat.size(), 2u);
    EXPECT_EQ(app->wechat[1].errCode, wechat::kErrUserCancel);

    // An answer on its way when the kits are reset is dropped.
    WeChatKit::sendReq(webPage(wechat::Scene::Timeline));
    // The answer is accepted but not yet delivered, as the loop has not run. The reset that
    // follows must stop it, so the count stays at two.
    others.answerOldest(OtherApp::WeChat, OtherAppAnswer::grant());
    resetAllKits();
    settle();
    EXPECT_EQ(app->wechat.size(), 2u);
}

TEST_F(SocialKitsTest, withASinkTheAnswersGoThereInsteadOfTheApplication) {
    std::vector<std::string> sunk;
    // The sink gets the URL and the name of the app it comes from, joined here so that one
    // comparison covers both.
    others.setUrlSink([&](const std::string& url, const std::string& source) { sunk.push_back(source + " " + url); });
    others.script(OtherApp::Weibo, OtherAppAnswer::cancel());
    WeiboKit::sendRequest(weibo::AuthorizeRequest{weibo::kDefaultRedirectURI, "all", nullptr});
    settle();
    EXPECT_EQ(sunk, (std::vector<std::string>{std::string("weibo wb") + kWeiboKey + "://response?kind=auth&statusCode=-1"}));
    EXPECT_TRUE(app->urls.empty());
    // The list of delivered URLs counts those that went to the sink too.
    EXPECT_EQ(others.deliveredURLs().size(), 1u);

    // A payment answer nobody asked for, built as WeChat builds it.
    others.setUrlSink(nullptr);
    wechat::Response pay;
    pay.kind = wechat::Response::Kind::Pay;
    pay.errCode = -1;
    pay.errStr = "余额不足";
    // deliver() needs no request before it, so this shows that the kit reads a payment answer by
    // its URL alone. The error text is Chinese and has to survive being escaped and read back.
    others.deliver(weChatAnswerURL(pay), "wechat");
    settle();
    ASSERT_EQ(app->wechat.size(), 1u);
    EXPECT_EQ(app->wechat[0].kind, wechat::Response::Kind::Pay);
    EXPECT_EQ(app->wechat[0].errCode, -1);
    EXPECT_EQ(app->wechat[0].errStr, "余额不足");
}

}  // namespace

namespace {

TEST(WeChatPaySign, sortsKeysWithDigitRunsAsNumbersAndLeavesOutEmptySignAndKey) {
    std::string text;
    // "sign", "key" and the empty value drop out, the rest is sorted and the merchant key is
    // appended. As plain text "b10" would come before "b2"; as numbers 2 comes before 10. The text
    // is checked apart from the signature, so a failure shows whether the sorting or the hashing
    // went wrong.
    const std::string sign =
        wechat::paySign({{"c", "3"}, {"b10", "y"}, {"sign", "S"}, {"empty", ""}, {"b2", "x"}, {"key", "no"}, {"a", "1"}},
                        "K", &text);
    EXPECT_EQ(text, "a=1&b2=x&b10=y&c=3&key=K");
    EXPECT_EQ(sign, "7250A0722EC2E0C16F8724081630A722");

    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // "Z" before "a" shows that letters are compared with their case. A key is not less than
    // itself, as sorting with this comparison requires.
    for (const Case& c : {Case{"b2", "b10", true}, Case{"b10", "b2", false}, Case{"a", "b", true},
                          Case{"b02", "b2", false}, Case{"appid", "body", true}, Case{"Z", "a", true},
                          Case{"x", "x1", true}, Case{"x", "x", false}}) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(wechat::payKeyLess(c.a, c.b), c.less);
    }
}

}  // namespace

TEST_F(SocialKitsTest, aPaymentGoesToWeChatOnlyWhenSignedWithTheMerchantKey) {
    Settings::set(wechat::kPayKeySetting, "k");
    // The last field is the signature over this request, made with the key "k". The values, the
    // key and the signature have to be changed together.
    wechat::PayRequest pay{kWeChatId, "1900000109", "wx201410272009395522657a690389285100", "N1", 1414411784,
                           "Sign=WXPay", "CFE8AF3B778992DA8090BC105D6BD775"};

    others.script(OtherApp::WeChat, OtherAppAnswer::grant());
    ASSERT_TRUE(WeChatKit::sendReq(pay));
    settle();
    ASSERT_EQ(app->wechat.size(), 1u);
    EXPECT_EQ(app->wechat[0].kind, wechat::Response::Kind::Pay);
    EXPECT_EQ(app->wechat[0].errCode, wechat::kSuccess);
    // On success the response names the payment by its prepay id.
    EXPECT_EQ(app->wechat[0].returnKey, pay.prepayId);

    pay.timeStamp += 1;  // no longer what was signed
    others.script(OtherApp::WeChat, OtherAppAnswer::grant());
    // Sending still succeeds, because the signature is checked on WeChat's side. The fault comes
    // back later as a response with kErrCommon.
    ASSERT_TRUE(WeChatKit::sendReq(pay));
    settle();
    ASSERT_EQ(app->wechat.size(), 2u);
    EXPECT_EQ(app->wechat[1].errCode, wechat::kErrCommon);
    EXPECT_EQ(app->wechat[1].errStr, "签名错误");

    pay.prepayId.clear();
    // Without a prepay id the request is refused on the spot, and no response follows.
    EXPECT_FALSE(WeChatKit::sendReq(pay));
    // Takes the key out again, so it does not reach the tests that follow.
    Settings::set(wechat::kPayKeySetting, std::nullopt);
}

// With the WeChat Pay service set, a payment the payer confirms is paid there, and the app hears
// what the service answered: success only when it took the payment, a refusal or no answer as a
// failure, never a success it did not give.
TEST_F(SocialKitsTest, aConfirmedPaymentReportsWhatTheWeChatPayServiceAnswered) {
    Settings::set(wechat::kPayKeySetting, "k");
    const wechat::PayRequest pay{kWeChatId, "1900000109", "wx201410272009395522657a690389285100", "N1", 1414411784,
                                 "Sign=WXPay", "CFE8AF3B778992DA8090BC105D6BD775"};
    platform::test::LoopbackServer service;
    // Supplies an address where nothing listens, for the case in which the service cannot be
    // reached.
    platform::test::ClosedPort closed;
    const auto xml = [](const std::string& body) { return platform::test::Reply::text(body, "text/xml"); };
    struct Case {
        const char* what;
        std::optional<platform::test::Reply> reply;   // none: nothing listens
        int errCode;
        std::string errStr, returnKey;
    };
    // The service's own words are passed on only when its document can be read. A cut document and
    // a status of 500 give the general text, even though the body sent with the 500 says SUCCESS.
    // A failed connection has a text of its own. The prepay id comes back only with a success.
    const Case cases[] = {
        {"taken", xml("<xml><return_code><![CDATA[SUCCESS]]></return_code><return_msg>OK</return_msg></xml>"),
         wechat::kSuccess, "", pay.prepayId},
        {"refused", xml("<xml><return_code><![CDATA[FAIL]]></return_code><return_msg><![CDATA[订单不存在]]></return_msg></xml>"),
         wechat::kErrCommon, "订单不存在", ""},
        {"not the service's document", xml("<xml><return_code>SUCC"), wechat::kErrCommon, "支付失败", ""},
        {"a server error", platform::test::Reply::text("<xml><return_code>SUCCESS</return_code></xml>", "text/xml", 500),
         wechat::kErrCommon, "支付失败", ""},
        {"not reachable", std::nullopt, wechat::kErrCommon, "网络连接出错", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app->wechat.clear();
        if (c.reply) service.route("pay/confirm", *c.reply);
        // Set for each case, so the last one is sent to the closed port and not to the service
        // used before it.
        Settings::set(wechat::kPayServiceSetting, c.reply ? service.baseUrl() : closed.baseUrl());
        // Requests to the service add up over the cases, so the check further down compares with
        // the number before this payment.
        const auto asked = service.requestsTo("pay/confirm").size();
        // The grant is the payer's confirmation. It does not decide the outcome here, as the
        // service still has to take the payment.
        others.script(OtherApp::WeChat, OtherAppAnswer::grant());
        ASSERT_TRUE(WeChatKit::sendReq(pay));
        // The answer now comes over a real connection, which an idle loop does not wait for. So
        // the loop runs until the response is there, and settle() then lets a second, unwanted one
        // show itself.
        ASSERT_TRUE(runUntil([&] { return !app->wechat.empty(); }));
        settle();
        ASSERT_EQ(app->wechat.size(), 1u);
        EXPECT_EQ(app->wechat[0].kind, wechat::Response::Kind::Pay);
        EXPECT_EQ(app->wechat[0].errCode, c.errCode);
        EXPECT_EQ(app->wechat[0].errStr, c.errStr);
        EXPECT_EQ(app->wechat[0].returnKey, c.returnKey);
        if (!c.reply) continue;
        // Exactly one more request: a payment that was refused or met a server error must not be
        // sent again by itself.
        ASSERT_EQ(service.requestsTo("pay/confirm").size(), asked + 1);
        const auto sent = service.last("pay/confirm");
        // The service must get the signed values unchanged, since a signature fits only the values
        // it was made for.
        EXPECT_EQ(sent.field("prepayid"), pay.prepayId);
        EXPECT_EQ(sent.field("partnerid"), pay.partnerId);
        EXPECT_EQ(sent.field("sign"), pay.sign);
        EXPECT_EQ(sent.field("timestamp"), std::to_string(pay.timeStamp));
    }
    // Both settings are cleared. With the service left set, a later payment would go over the
    // network instead of being answered in the process.
    Settings::set(wechat::kPayServiceSetting, std::nullopt);
    Settings::set(wechat::kPayKeySetting, std::nullopt);
}
