// The automatic sign-in when the home list loads: with the stored phone number and password the
// app signs in by itself, without navigating, after the list's first request went out.

#include <algorithm>

#include <gtest/gtest.h>

#include "HomeAppFixture.h"
#include "account/StoredCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/PushKit.h"

namespace muyou::test {
namespace {

// Each test stores a phone number and password, scripts the "user/login" reply, starts the app and
// lets its requests run, then reads what the sign-in left behind. Values and routes must be in
// place before the start, because the home list's load sets off the sign-in. Results are read from
// the session object, the stored credentials, the kit journal, the toasts and a counter of posted
// notifications. Tests that loop over cases share one fixture, so they clear per case whatever the
// previous one could have left to be counted.
class HomeAutoSignIn : public HomeAppFixture {
protected:
    void SetUp() override {
        HomeAppFixture::SetUp();
        // Registered before any launch, so a signal posted during start-up is counted too. `this`
        // is the key by which TearDown removes the observer.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "changeTabBarLastItemColor", [this](const platform::Notification&) { ++signals; });
    }
    void TearDown() override {
        // The observer's lambda writes to this fixture and the center is a shared one, so it is
        // taken out before the fixture goes away.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        HomeAppFixture::TearDown();
    }
    // An empty optional erases the value instead of leaving it alone, so what an earlier case
    // stored does not survive into the next start.
    static void store(const std::optional<std::string>& phone, const std::optional<std::string>& password) {
        if (phone) StoredCredentials::setPhone(*phone);
        else platform::UserDefaults::standard().setObject(std::nullopt, StoredCredentials::phoneKey);
        if (password) StoredCredentials::setPassword(*password);
        else StoredCredentials::removePassword();
    }
    std::size_t imLogins() const {
        const auto im = journal("im");
        return static_cast<std::size_t>(std::count(im.begin(), im.end(), "im.asyncLogin"));
    }

    // Posts of "changeTabBarLastItemColor" since the last reset; a loop that expects a signal must
    // zero it for each case.
    int signals = 0;
};

TEST_F(HomeAutoSignIn, nothingIsSentWhenEitherStoredValueIsMissing) {
    const struct {
        const char* name;
        std::optional<std::string> phone, password;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt},
        {"only the phone (after a sign-out from the settings)", "13800000000", std::nullopt},
        {"only the password", std::nullopt, "pass123"},
    };
    // The first case launches the app; the later ones find it running and restart it, so each case
    // goes through the start-up again.
    bool launched = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.phone, c.password);
        api.clearRecord();
        launched ? relaunch() : launch();
        launched = true;
        finishRequests();
        EXPECT_TRUE(api.requestsTo("user/login").empty());
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_EQ(signals, 0);
    }
}

TEST_F(HomeAutoSignIn, acceptedCredentialsFillTheSessionSignalOnceAndStartTheIMLoginWithItsPassword) {
    // The account's name and password equal personChatId and chatpwd in the first record below, so
    // the IM login uses values that the kit knows.
    platform::kits::IMService::shared()->registerAccount("im1024", "impw");
    const struct {
        const char* name;
        const char* record;
        std::size_t imLogins;
    } cases[] = {
        {"with IM values", R"({"_id":1024,"token":"tok-1024","personChatId":"im1024","chatpwd":"impw"})", 1},
        {"without an IM password", R"({"_id":1024,"token":"tok-1024","personChatId":"im1024"})", 0},
    };
    bool launched = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signals = 0;
        store("13800000000", "pass123");
        api.route("user/login", accepted(c.record));
        api.clearRecord();
        // Opened before the launch and scoped to one case, so it catches the log lines of this
        // sign-in.
        platform::LogCapture log;
        launched ? relaunch() : launch();
        launched = true;
        finishRequests();

        const auto requests = api.requests();
        // Recorded paths begin with a slash while routes are named without one, hence the added
        // "/".
        const auto firstOf = [&](const std::string& path) {
            return std::find_if(requests.begin(), requests.end(), [&](const auto& r) { return r.path == "/" + path; });
        };
        // These two must stop the test on failure, since the found iterator is dereferenced below.
        ASSERT_NE(firstOf("user/login"), requests.end());
        ASSERT_NE(firstOf("user/homepage"), requests.end());
        // The list's first request left before the sign-in: it carries no token.
        EXPECT_EQ(firstOf("user/homepage")->field("token").value_or(""), "");
        EXPECT_EQ(api.last("user/login").field("phone"), "13800000000");
        EXPECT_EQ(api.last("user/login").field("pwd"), "pass123");

        EXPECT_EQ(UserPersonalInfo::instance()->token, "tok-1024");
        // The push alias is the record's _id written as text.
        EXPECT_EQ(platform::kits::PushKit::shared().alias(), "1024");
        EXPECT_EQ(signals, 1);
        EXPECT_EQ(imLogins(), c.imLogins);
        EXPECT_EQ(StoredCredentials::phone(), "13800000000");
        EXPECT_EQ(StoredCredentials::password(), "pass123");
        EXPECT_EQ(&home(), ui.topController());  // no navigation
        // The record is logged without its secrets.
        EXPECT_TRUE(log.contains("1024"));
        EXPECT_FALSE(log.contains("tok-1024"));
        EXPECT_FALSE(log.contains("impw"));
    }
}

TEST_F(HomeAutoSignIn, aRefusalShowsTheServiceTextForHalfASecondAndKeepsBothValues) {
    store("13800000000", "oldpass");
    api.route("user/login", refused("账号或密码错误"));
    launch();
    // The clock moves 0.3 s here and 0.5 s below, 0.8 s in all: the first look falls within the
    // toast's half second, the second after it.
    finishRequests(0.3);
    ui.expectToast("账号或密码错误");
    advance(0.5);
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
    EXPECT_EQ(StoredCredentials::phone(), "13800000000");
    EXPECT_EQ(StoredCredentials::password(), "oldpass");
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(imLogins(), 0u);
}

TEST_F(HomeAutoSignIn, anAcceptedReplyWithoutAUserRecordSignsNothingIn) {
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"no data", R"({"errorCode":0,"errormsg":"成功"})"},
        {"a null", R"({"errorCode":0,"errormsg":"成功","data":null})"},
        {"a text", R"({"errorCode":0,"errormsg":"成功","data":"ok"})"},
        {"a list", R"({"errorCode":0,"errormsg":"成功","data":[{"_id":1024,"token":"tok"}]})"},
    };
    bool launched = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signals = 0;
        // The journal outlives a case, so it is emptied to let the push and IM checks below speak
        // for this reply alone.
        platform::kits::KitJournal::shared().clear();
        store("13800000000", "pass123");
        api.route("user/login", platform::test::Reply::json(c.body));
        api.clearRecord();
        launched ? relaunch() : launch();
        launched = true;
        finishRequests();
        // Proves that the sign-in was really sent; otherwise the checks below would also pass if
        // nothing had happened.
        ASSERT_EQ(api.requestsTo("user/login").size(), 1u);

        EXPECT_FALSE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_EQ(platform::kits::PushKit::shared().alias(), "");  // no alias "0"
        EXPECT_TRUE(platform::kits::KitJournal::shared().callsNamed("push.setTags").empty());
        EXPECT_EQ(signals, 0);  // "我的" keeps its signed-out look
        EXPECT_EQ(imLogins(), 0u);
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_EQ(StoredCredentials::phone(), "13800000000");
        EXPECT_EQ(StoredCredentials::password(), "pass123");
    }
}

}  // namespace
}  // namespace muyou::test
