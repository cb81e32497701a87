// A friend request end to end against the stand-in: one user sends it from a person's page with
// a message; on a second device that person finds it among the requests received and agrees,
// and the service then lists the two as friends.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FriendRequestsFixture.h"
#include "home/HomeViewController1.h"
#include "home/HomeViewModel.h"
#include "home/UserViewController.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

// Builds on AppFixture directly because the session here must come from a real sign-in through the
// screens, not from a token written into UserPersonalInfo.
class FriendRequestsAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        useStandin();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    // Moves the clock through about one second in steps of 1/60 s and lets the requests end before
    // each step, so a request started partway, by a callback or a finished transition, is also
    // answered. An ASSERT failing here leaves only this helper; the calling test goes on.
    void finishPage() {
        for (double passed = 0; passed < 1.0; passed += 1.0 / 60) {
            ASSERT_TRUE(waitForRequests());
            advance(1.0 / 60);
        }
        ASSERT_TRUE(ui.settle());
    }
    // Asks the service directly, past the app's own HTTP client. Without a response it returns a
    // null JSON value, whose "data" then has size 0, so the caller's size check fails. A body that
    // isn't JSON makes parse throw.
    nlohmann::json post(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto result = client.Post(("/muyou/" + path).c_str(), fields);
        return result ? nlohmann::json::parse(result->body) : nlohmann::json();
    }
    // Signs in on the "我的" tab of the running app and comes back to the home list.
    void signIn(const std::string& phone) {
        finishPage();
        signInOnMyTab(phone, "pair123");
        finishPage();
        ASSERT_TRUE(ui.tapTab(0));
        finishPage();
    }
    // The index in dataSource is used as the row in section 0, so the two must run in the same
    // order. An id not in the list records a failure and returns null, which the test's
    // ASSERT_TRUE turns into a stop.
    UserViewController* openPerson(std::int64_t id) {
        auto& home = *tabBar().homeVC;
        const auto& rows = home.dataSource();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (HomeViewModel::integer(rows[i]->ID) != id) continue;
            EXPECT_TRUE(ui.tapRow(*home.mainTableView(), {0, static_cast<int>(i)}));
            finishPage();
            return ui.top<UserViewController>();
        }
        ADD_FAILURE() << "person " << id << " is not in the list";
        return nullptr;
    }
};

TEST_F(FriendRequestsAgainstStandin, aRequestSentWithAMessageIsAgreedToOnTheOtherDevice) {
    // Both accounts need the password that signIn types, "pair123", before either of them signs
    // in.
    setStandinPassword("13800000001", "pair123");
    setStandinPassword("13900000006", "pair123");
    launch();
    signIn("13800000001");
    ASSERT_TRUE(openPerson(6));
    ASSERT_TRUE(ui.tap("加租友"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.top<friendVerifyViewController>());
    ASSERT_TRUE(ui.typeInto(ui.find<platform::PlaceholderTextView>(), "你好"));
    ASSERT_TRUE(ui.tap("发送"));
    finishPage();
    EXPECT_TRUE(ui.top<UserViewController>()) << "the form is gone";

    relaunch(true);
    signIn("13900000006");
    ASSERT_TRUE(ui.tapTab(2));
    ASSERT_TRUE(ui.settle());
    auto requests = std::make_shared<friendApplicationViewController>();
    requests->setHidesBottomBarWhenPushed(true);
    tabBar()._messageNaVC->pushViewController(requests, true);
    finishPage();
    ASSERT_EQ(requests->applications().size(), 1u);
    EXPECT_TRUE(ui.shows("小柚"));
    EXPECT_TRUE(ui.shows("你好"));
    ASSERT_TRUE(ui.tap("同意"));
    finishPage();
    EXPECT_TRUE(ui.shows("已同意"));
    // "已同意" contains "同意", so this can hold beside the line above only because shows compares
    // whole texts. It proves the button to agree is gone.
    EXPECT_FALSE(ui.shows("同意"));

    // The token now belongs to the second user, so the list is read from the receiver's side and
    // its one entry must be the sender, id 1.
    const auto friends = post("friendlist/friendList", {{"token", *UserPersonalInfo::instance()->token}})["data"];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["_id"], 1);
    EXPECT_EQ(friends[0]["nickname"], "小柚");
}

}  // namespace
}  // namespace muyou::test
