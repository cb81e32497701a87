// The screens no control opens, reached by name as a script's `open` reaches them: each is pushed
// on the stack in front as its presenter would push it, and a wrong name or argument is refused
// with its reason and pushes nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/LoginViewController.h"
#include "app/BaseTabBarViewController.h"
#include "app/UnlinkedScreens.h"
#include "app/testing/AppFixture.h"
#include "chat/friendListViewController.h"
#include "diary/MoodDiaryViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/kits/OtherApps.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "profile/FollowListViewController.h"
#include "posts/RequirementSkillPublishController.h"
#include "posts/SkillsDetailsViewController.h"

using namespace muyou;
using namespace platform;

namespace {

// Drives openUnlinkedScreen in a launched app and checks what lands on the navigation stack of the
// selected tab. An empty string back means the screen was opened, while any other string carries
// the reason for a refusal and the stack stays as it was. front() and top() look the stack up
// again on each call, so they follow a change of tab. Loops that push screens pop back to the root
// before the next round, so that one case's screen is not taken for the next one's.
class UnlinkedScreens : public muyou::test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        launch();
    }
    NavigationController& front() const {
        auto* navigation = dynamic_cast<NavigationController*>(tabBar().selectedViewController());
        EXPECT_NE(navigation, nullptr);
        return *navigation;
    }
    ViewController* top() const { return front().topViewController(); }
};

TEST_F(UnlinkedScreens, eachNameOpensItsScreenOnTheTabInFront) {
    // The names come from the code under test, so a newly registered screen is tried here without
    // a change to the loop. If it refuses an empty argument, it needs a branch of its own in the
    // expression below.
    for (const std::string& name : unlinkedScreenNames()) {
        SCOPED_TRACE(name);
        const std::string argument = name == "RequirementSkillPublishController" ? "demand"
                                     : name == "SkillsDetailsViewController"     ? "5 demand 9"
                                     : name == "LoginViewController"             ? "weibo"
                                                                                 : "";
        ASSERT_EQ(openUnlinkedScreen(name, argument), "");
        ui.settle();
        ASSERT_NE(top(), nullptr);
        // The names are class names: the string that opened the screen must equal the className()
        // of what was pushed.
        EXPECT_EQ(top()->className(), name);
        EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
        front().popToRootViewController(false);
        ui.settle();
    }
}

TEST_F(UnlinkedScreens, argumentsReachTheScreen) {
    // The argument is split at its spaces: "12" becomes _id, "skill" sets isSkillDetail and "7"
    // becomes userId. The new screen is on top as soon as the call returns, so it is read without
    // settling first.
    ASSERT_EQ(openUnlinkedScreen("SkillsDetailsViewController", "12 skill 7"), "");
    auto* detail = dynamic_cast<SkillsDetailsViewController*>(top());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->_id, "12");
    EXPECT_TRUE(detail->isSkillDetail);
    EXPECT_EQ(detail->userId, "7");

    ASSERT_EQ(openUnlinkedScreen("RequirementSkillPublishController", "skill"), "");
    auto* form = dynamic_cast<RequirementSkillPublishController*>(top());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isPublish);
    EXPECT_TRUE(form->isShowBack);  // pushed by hand: it keeps its way back

    ASSERT_EQ(openUnlinkedScreen("MoodDiaryViewController", "42"), "");
    auto* diary = dynamic_cast<MoodDiaryViewController*>(top());
    ASSERT_NE(diary, nullptr);
    EXPECT_EQ(diary->userID(), "42");
}

TEST_F(UnlinkedScreens, wrongNamesAndArgumentsAreRefusedAndPushNothing) {
    struct Case {
        std::string name, argument, reason;
    };
    // The arguments fail in different ways: missing, an unknown word, too few fields ("12"), or
    // one too many ("12 skill 7 8", "qq weibo"). "wechat" is refused although the app is
    // OtherApp::WeChat, because the accepted word is "weixin".
    const std::vector<Case> cases{
        {"NoSuchScreen", "", "no screen is named \"NoSuchScreen\""},
        {"RequirementSkillPublishController", "", "takes \"skill\" or \"demand\""},
        {"RequirementSkillPublishController", "both", "takes \"skill\" or \"demand\""},
        {"SkillsDetailsViewController", "12", "takes a post id"},
        {"SkillsDetailsViewController", "12 other", "takes a post id"},
        {"SkillsDetailsViewController", "12 skill 7 8", "takes a post id"},
        {"LoginViewController", "", "takes \"qq\", \"weixin\" or \"weibo\""},
        {"LoginViewController", "wechat", "takes \"qq\", \"weixin\" or \"weibo\""},
        {"LoginViewController", "qq weibo", "takes \"qq\", \"weixin\" or \"weibo\""},
    };
    ViewController* const root = top();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.argument);
        // The reason need only occur somewhere in the message. An empty result, which means
        // success, contains none of them and fails here too.
        EXPECT_NE(openUnlinkedScreen(c.name, c.argument).find(c.reason), std::string::npos);
        EXPECT_EQ(top(), root);
    }
}

TEST_F(UnlinkedScreens, aSocialSignInStartsOnTheLoginScreenInFrontOrOnANewOne) {
    using kits::OtherApp;
    struct Case {
        std::string argument;
        OtherApp app;
    };
    const std::vector<Case> cases{{"qq", OtherApp::QQ}, {"weixin", OtherApp::WeChat}, {"weibo", OtherApp::Weibo}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ASSERT_TRUE(ui.tapTab(3));  // signed out: the gate pushes a login screen on the home stack
        ui.settle();
        auto* gate = ui.top<LoginViewController>();
        ASSERT_NE(gate, nullptr);
        // Taken after the gate's push, so an equal depth afterwards shows that the sign-in used
        // the screen already there.
        const auto depth = front().viewControllers().size();
        ASSERT_EQ(openUnlinkedScreen("LoginViewController", c.argument), "");
        ui.settle();
        EXPECT_EQ(ui.top<LoginViewController>(), gate) << "no second login screen";
        EXPECT_EQ(front().viewControllers().size(), depth);
        const auto pending = kits::OtherApps::shared().pending();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending.front().app, c.app);
        EXPECT_EQ(pending.front().kind, "auth");
        // The pending list is shared between rounds. Answering the request takes it off the list,
        // without which the next round would find two where it expects one.
        kits::OtherApps::shared().answerOldest(c.app, kits::OtherAppAnswer::cancel());
        // Removes the gate's login screen, so that the next tap on the tab has to push a fresh
        // one.
        front().popToRootViewController(false);
        ui.settle();
    }

    // Nothing in front is a login screen: one is pushed, as the gate pushes it.
    ASSERT_EQ(openUnlinkedScreen("LoginViewController", "qq"), "");
    ui.settle();
    auto* pushed = ui.top<LoginViewController>();
    ASSERT_NE(pushed, nullptr);
    EXPECT_TRUE(pushed->hidesBottomBarWhenPushed());
    EXPECT_FALSE(pushed->isHome);
    EXPECT_EQ(kits::OtherApps::shared().pending().size(), 1u);
}

TEST_F(UnlinkedScreens, aFollowListFromTheFriendListGetsItsFriends) {
    UserPersonalInfo::instance()->token = "token-1";
    // The reply is set up before the friend list is pushed, since showing the list is what sends
    // the request. finishRequests() then lets the answer arrive before friendIds() is read.
    api.route("friendlist/friendList",
              platform::test::Reply::json(R"({"errorCode":0,"data":[{"_id":7,"nickname":"阿宁","headPhotoUrl":"",)"
                                          R"("personChatId":"im7"}]})"));
    auto friends = std::make_shared<friendListViewController>();
    front().pushViewController(friends, false);
    finishRequests();
    // One friend must have loaded, or the comparison below could pass with two empty lists.
    ASSERT_EQ(friends->friendIds().size(), 1u);

    ASSERT_EQ(openUnlinkedScreen("myFansViewController", ""), "");
    ui.settle();
    auto* fans = dynamic_cast<myFansViewController*>(top());
    ASSERT_NE(fans, nullptr);
    EXPECT_EQ(fans->myfriends(), friends->friendIds());
    // As in UIKit, the back button seen on a pushed screen is taken from the item of the screen
    // beneath, so the title is looked for on the friend list.
    EXPECT_EQ(friends->navigationItem().backBarButtonItem()->title(), "返回");  // the friend list's own push
}

}  // namespace
