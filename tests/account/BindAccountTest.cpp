// The account-binding screen, driven as a person would: rows from the session, a tap on an
// unbound row through the other app and the grant to the stand-in, and the toast of each outcome.

#include <gtest/gtest.h>

#include "account/bindAccountViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "SocialAppFixture.h"

namespace muyou::test {
namespace {

namespace kits = platform::kits;
using kits::OtherApp;
using kits::OtherAppAnswer;

class BindAccountTest : public SocialAppFixture {
protected:
    void SetUp() override {
        SocialAppFixture::SetUp();
        launch();
    }

    // Signs in at the stand-in with the social account of `grant` at `loginPath` and fills the
    // session.
    void signInAs(const std::string& loginPath, const OtherAppAnswer& grant) {
        // The request is made with a client of its own, so the session gets a real token and user
        // record without running a login screen.
        httplib::Client client("127.0.0.1", service().port());
        const auto result = client.Post(("/muyou/" + loginPath).c_str(),
                                        httplib::Params{{"openid", grant.openId}, {"accessToken", grant.accessToken}});
        // The ASSERT macros return from the enclosing function, so this helper must return void.
        // The check comes first because a failed connection leaves no response for result->body to
        // read.
        ASSERT_TRUE(result);
        const auto reply = platform::Json::parse(result->body);
        ASSERT_EQ(reply["errorCode"], 0) << result->body;
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(reply["data"]["user"]);
    }

    // The returned reference outlives the local pointer because the navigation stack holds the
    // screen while it is pushed.
    bindAccountViewController& open() {
        auto screen = std::make_shared<bindAccountViewController>();
        tabBar().homeNaVC->pushViewController(screen, true);
        ui.settle();
        return *screen;
    }

    std::string status(bindAccountViewController& screen, int row) {
        ui.settle();
        // dynamic_cast gives null both for a missing cell and for one of another class. Either
        // then reads as "(no row)", which fails the comparison with a clear text instead of
        // crashing.
        auto* cell = dynamic_cast<bindAccountTableViewCell*>(screen.tableView->cellForRow({0, row}));
        return cell ? cell->statusLabel->text() : "(no row)";
    }

    void tapRow(bindAccountViewController& screen, int row) { ui.tapRow(*screen.tableView, {0, row}); }
};

// Being bound depends on whether an id is present, not on what it contains: the empty WeChat id
// shows as bound and the absent Weibo id as unbound.
TEST_F(BindAccountTest, rowsShowTheSessionsIdsAndABoundRowDoesNothing) {
    auto session = UserPersonalInfo::instance();
    session->wechatOpenid = "";  // an empty id still counts as bound
    session->xinLangUid = std::nullopt;
    session->qqOpenid = "QQ-1";
    auto& screen = open();
    EXPECT_TRUE(ui.shows("账号绑定"));
    const char* names[] = {"微信", "微博", "QQ"};
    const char* expected[] = {"已绑定", "绑定", "已绑定"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(names[row]);
        EXPECT_TRUE(ui.shows(names[row]));
        EXPECT_EQ(status(screen, row), expected[row]);
    }
    tapRow(screen, 0);
    tapRow(screen, 2);
    // Anything the two taps had started is given time to arrive before the checks for nothing;
    // otherwise a late request would go unnoticed.
    finishRequests();
    EXPECT_TRUE(otherApps().requests().empty());
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("bindAccount").has_value());
    EXPECT_TRUE(asked().empty());
}

TEST_F(BindAccountTest, aGrantedQQBindsWithTheSessionTokenAndTheRowTurnsBound) {
    // Signing in through Weibo gives the session a token to send while the QQ row is still
    // unbound.
    signInAs("xinLangLogin.do", weiboGrant("wb-me"));
    auto& screen = open();
    const auto qq = qqGrant();
    // The answer is scripted before the tap, since the tap is what sends the user to the other
    // app.
    otherApps().script(OtherApp::QQ, qq);
    tapRow(screen, 2);
    settleUntil([&] { return wasAsked("QQGrant.do"); });
    ui.expectToast("QQ绑定成功");
    EXPECT_EQ(api.last("QQGrant.do").field("token"), UserPersonalInfo::instance()->token);
    EXPECT_EQ(UserPersonalInfo::instance()->qqOpenid, qq.openId);
    EXPECT_EQ(status(screen, 2), "已绑定");
    // The grant's values reach the service and the session, but nothing may stay behind in the
    // user defaults under these keys.
    for (const char* key : {"token", "userName", "openId"}) {
        EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(key).has_value()) << key;
    }
}

TEST_F(BindAccountTest, qqRefusalsAndFailuresShowTheirToastAndLeaveTheRowUnbound) {
    // The first sign-in makes the service tie "qq-held" to one account. Clearing the session and
    // signing in through Weibo then makes the current user a second account, so binding the same
    // QQ user is refused by the service itself and needs no scripted reply.
    signInAs("QQLogin.do", qqGrant("qq-held"));  // another account holds the QQ user "qq-held"
    UserPersonalInfo::instance()->clearData();
    signInAs("xinLangLogin.do", weiboGrant("wb-me"));
    struct Case {
        const char* name;
        OtherAppAnswer answer;
        std::string toast;
    };
    const auto held = qqGrant("qq-held");
    const Case cases[] = {
        {"held by another account", held, "QQ绑定失败"},
        {"cancelled", OtherAppAnswer::cancel(), "用户取消"},
        {"failed", OtherAppAnswer::fail(), "登录失败"},
        {"no network", OtherAppAnswer::noNetwork(), "无网络连接，请设置网络"},
    };
    auto& screen = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        otherApps().script(OtherApp::QQ, c.answer);
        tapRow(screen, 2);
        // Both conditions matter: before the first request goes out pending() is empty too, so on
        // its own it could end the wait before the tap had any effect.
        settleUntil([&] { return !otherApps().requests().empty() && otherApps().pending().empty(); });
        ui.expectToast(c.toast);
        EXPECT_EQ(status(screen, 2), "绑定");
        // A second is enough for the toast to go, so the next row starts without it.
        advance(1);
    }
}

TEST_F(BindAccountTest, weChatBindsThroughTheAppAndAFailedGrantSaysSo) {
    signInAs("QQLogin.do", qqGrant("qq-me"));
    auto& screen = open();
    otherApps().script(OtherApp::WeChat, OtherAppAnswer::grant());
    tapRow(screen, 0);
    settleUntil([&] { return wasAsked("wechatGrant.do"); });
    ui.expectToast("绑定成功");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("bindAccount"), "1");
    // The profile travels as JSON text in a field whose name is spelled `jsonObejct` on the wire,
    // so the test has to use that spelling. If the field is missing, "null" still gives the parser
    // valid text.
    const auto grant = platform::Json::parse(api.last("wechatGrant.do").field("jsonObejct").value_or("null"));
    EXPECT_EQ(UserPersonalInfo::instance()->wechatOpenid, grant["openid"]);
    EXPECT_EQ(status(screen, 0), "已绑定");

    // The stored token is reused; a grant that fails in transport leaves the row unbound.
    advance(1);
    // Only the session's id is dropped, so the row is unbound again while the WeChat tokens from
    // the first pass remain. The row shows this once the table is reloaded.
    UserPersonalInfo::instance()->wechatOpenid = std::nullopt;
    screen.tableView->reloadData();
    api.route("wechatGrant.do", platform::test::Reply::text("busy", "text/plain", 502));
    // The first pass has already asked for wechatGrant.do. Without clearing the record the wait
    // below would end at once, and asked() would list the calls of both passes.
    api.clearRecord();
    tapRow(screen, 0);
    settleUntil([&] { return wasAsked("wechatGrant.do"); });
    // The order is the rule being tested: the stored token is checked, the profile is fetched with
    // it, and only then does the grant go to the service.
    EXPECT_EQ(asked(), (std::vector<std::string>{"wechat/sns/auth", "wechat/sns/userinfo", "wechatGrant.do"}));
    ui.expectToast("绑定失败");
    EXPECT_EQ(status(screen, 0), "绑定");
}

TEST_F(BindAccountTest, weiboWithoutUserInformationIsACancelAndAGrantBindsIt) {
    signInAs("QQLogin.do", qqGrant("qq-me"));
    auto& screen = open();
    otherApps().script(OtherApp::Weibo, OtherAppAnswer::cancel());
    tapRow(screen, 1);
    settleUntil([&] { return otherApps().pending().empty(); });
    ui.expectToast("用户取消绑定");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("XLlogin"), "0");
    // A cancelled authorisation must end before the service is involved.
    EXPECT_TRUE(asked().empty());
    advance(1);

    const auto weibo = weiboGrant();
    otherApps().script(OtherApp::Weibo, weibo);
    tapRow(screen, 1);
    settleUntil([&] { return wasAsked("xinLangGrant.do"); });
    ui.expectToast("绑定成功");
    EXPECT_EQ(UserPersonalInfo::instance()->xinLangUid, weibo.openId);
    // The two halves of the grant part here: the user id goes into the session, which decides what
    // the row shows, and the access token goes into the keychain.
    EXPECT_EQ(platform::Keychain::get("xinLangToken"), weibo.accessToken);
    EXPECT_EQ(status(screen, 1), "已绑定");
}

}  // namespace
}  // namespace muyou::test
