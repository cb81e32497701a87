// The automatic sign-in with the stored credentials: no navigation, the tab bar's signal before
// the IM login, the tags left alone.

#include <algorithm>

#include <gtest/gtest.h>

#include "account/SignInSequence.h"
#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/PushKit.h"
#include "AccountAppFixture.h"

namespace muyou::test {
namespace {

class AutoLoginTest : public AccountAppFixture {
protected:
    void SetUp() override {
        AccountAppFixture::SetUp();
        // The launch comes before the push, because the tab bar and its stacks belong to the
        // running app.
        launch();
        screen = std::make_shared<BaseViewController>();
        tabBar().homeNaVC->pushViewController(screen, false);
        ui.settle();
    }

    std::shared_ptr<BaseViewController> screen;
};

// The first call finds neither value and the second only the phone; both must return false.
// Requests are finished before they are counted, so that one sent late would still be seen.
TEST_F(AutoLoginTest, withoutBothStoredValuesNothingIsSent) {
    EXPECT_FALSE(autoLogin(screen));
    StoredCredentials::setPhone("13800000000");
    EXPECT_FALSE(autoLogin(screen));
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(AutoLoginTest, storedCredentialsSignInWithoutNavigatingAndSignalBeforeTheIMLogin) {
    platform::kits::IMService::shared()->registerAccount("im1234", "impw");
    StoredCredentials::setPhone("13800000000");
    StoredCredentials::setPassword("pass123");
    // A tag set beforehand makes the check below meaningful: finding "earlier" again shows that
    // the sign-in neither replaced nor cleared the tags, although it did set the alias from the
    // record's _id.
    platform::kits::PushKit::shared().setTags(std::set<std::string>{"earlier"}, std::nullopt);
    api.route("user/login", accepted(userRecord()));
    std::vector<std::string> imCallsAtSignal;
    // The journal is copied at the moment of the signal, because read afterwards it would show
    // that both things happened but not which came first. The observer is registered under `this`,
    // so TearDown removes it before the next test, along with the fixture's own.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "changeTabBarLastItemColor", [&](const platform::Notification&) { imCallsAtSignal = journal("im"); });
    auto* root = app().window()->rootViewController().get();

    ASSERT_TRUE(autoLogin(screen));
    EXPECT_EQ(screen->waitingIcon(), nullptr);  // no waiting indicator of its own
    finishRequests();

    EXPECT_EQ(api.last("user/login").field("phone"), "13800000000");
    EXPECT_EQ(api.last("user/login").field("pwd"), "pass123");
    EXPECT_EQ(UserPersonalInfo::instance()->token, "tok-1234");
    EXPECT_EQ(platform::kits::PushKit::shared().alias(), "1234");
    EXPECT_EQ(platform::kits::PushKit::shared().tags(), std::set<std::string>{"earlier"});
    // This also guards the count below: had no signal gone out, imCallsAtSignal would be empty and
    // a count of zero would prove nothing.
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].name, "changeTabBarLastItemColor");
    EXPECT_EQ(std::count(imCallsAtSignal.begin(), imCallsAtSignal.end(), "im.asyncLogin"), 0);
    const auto im = journal("im");
    EXPECT_EQ(std::count(im.begin(), im.end(), "im.asyncLogin"), 1);
    EXPECT_EQ(app().window()->rootViewController().get(), root);
    EXPECT_EQ(ui.topController(), screen.get());
    EXPECT_EQ(StoredCredentials::phone(), "13800000000");
    EXPECT_EQ(StoredCredentials::password(), "pass123");
}

TEST_F(AutoLoginTest, aRefusalShowsTheServersTextAndKeepsTheStoredValues) {
    StoredCredentials::setPhone("13800000000");
    StoredCredentials::setPassword("changed-elsewhere");
    api.route("user/login", refused("账号或密码错误"));
    ASSERT_TRUE(autoLogin(screen));
    finishRequests();
    ui.expectToast("账号或密码错误");  // for half a second, then it fades
    advance(0.4);
    EXPECT_TRUE(ui.toasts().empty());
    // A refusal leaves the session without a token but does not erase the stored password, so a
    // later automatic sign-in would send the same values again.
    EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
    EXPECT_EQ(StoredCredentials::password(), "changed-elsewhere");
    EXPECT_TRUE(signals.empty());
    EXPECT_TRUE(setTagsCalls().empty());
}

// The envelope says success, but its data is an array, a string or a number, from which no token
// can be taken. autoLogin still returns true: its result tells that a request was started, not
// that the sign-in succeeded.
TEST_F(AutoLoginTest, anAcceptedReplyWhoseUserRecordIsNoRecordEndsTheSignInUnchanged) {
    StoredCredentials::setPhone("13800000000");
    StoredCredentials::setPassword("pass123");
    for (const char* data : {"[1,2]", "\"text\"", "7"}) {
        SCOPED_TRACE(data);
        api.route("user/login", accepted(data));
        ASSERT_TRUE(autoLogin(screen));
        finishRequests();
        EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_TRUE(setTagsCalls().empty());
        EXPECT_TRUE(signals.empty());
        EXPECT_EQ(ui.topController(), screen.get());
    }
}

}  // namespace
}  // namespace muyou::test
