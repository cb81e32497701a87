// One account on two phones against the stand-in service (in process). The old phone signed in
// first and then slept, its IM poll held on the way as a suspended phone's is; meanwhile the
// phone in use signed in, through the "我的" form, and its app was killed and started again (each
// launch signs in by itself and logs in to IM; a killed app never logs off), or the stand-in was
// restarted. When the old phone wakes it hears that it was replaced and signs out, as the app
// does on "您的账号在别的手机登陆,已被迫下线,请修改密码!"; it does not log in again, so the phone in
// use, the app on screen, stays signed in and shows no such alert.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/LoopbackServer.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

namespace kits = platform::kits;
using platform::test::RecordedRequest;
using platform::test::Reply;

constexpr const char* kReplacedPhone = "13800000002";   // 阿杰
constexpr const char* kReplacedPassword = "secret7";

// The old phone's way to the stand-in's IM service: each exchange is passed on. While the phone
// sleeps, what it sends waits here, not at the service, as a suspended phone's poll does, and
// goes on when it wakes. A poll passed on is answered empty after a second at most when nothing
// came, so the poll under way when the phone falls asleep is soon back and the next one waits.
class SleepingPhoneLink {
public:
    explicit SleepingPhoneLink(std::function<int()> servicePort) : servicePort_(std::move(servicePort)) {
        for (const std::string name : {"login", "events", "logoff", "token", "send", "receipt"})
            server_.routeHandler(name, [this, name](const RecordedRequest& request) { return pass(name, request); });
    }
    ~SleepingPhoneLink() { wake(); }

    std::string baseUrl() const { return server_.baseUrl(); }
    void sleep() {
        std::lock_guard lock(mutex_);
        asleep_ = true;
    }
    void wake() {
        std::lock_guard lock(mutex_);
        asleep_ = false;
        woken_.notify_all();
    }
    // Exchanges the sleep holds.
    int held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }

private:
    Reply pass(const std::string& name, const RecordedRequest& request) {
        {
            std::unique_lock lock(mutex_);
            ++held_;
            woken_.wait(lock, [this] { return !asleep_; });
            --held_;
        }
        const bool poll = name == "events";
        httplib::Client http("127.0.0.1", servicePort_());
        http.set_read_timeout(poll ? std::chrono::seconds(1) : std::chrono::seconds(30));
        auto result = http.Post(("/im/" + name).c_str(), request.body, "application/json");
        if (!result && poll) return Reply::json(R"({"events":[]})");
        if (!result) return Reply::json(R"({"code":6,"description":"unreachable"})", 503);
        return Reply::json(result->body, result->status);
    }

    std::function<int()> servicePort_;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool asleep_ = false;
    int held_ = 0;
    platform::test::LoopbackServer server_;   // last: stopped first, while the rest is still there
};

// What the old phone's IM client hears.
struct OldPhoneEar : kits::IMClientDelegate {
    int replaced = 0;
    void didLoginFromOtherDevice() override { ++replaced; }
};

class ReplacedPhoneAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        useStandin(home() / "standin-data");
        platform::Settings::set("IMServiceURL", standinService()->imBaseURL());
        setStandinPassword(kReplacedPhone, kReplacedPassword);
        for (const auto& account : standinService()->accounts()) {
            if (account.phone != kReplacedPhone) continue;
            imId = account.personChatId;
            imPassword = account.chatpwd;
        }
        ASSERT_FALSE(imId.empty());
    }
    void TearDown() override {
        if (oldPhone) oldPhone->reset();
        oldPhone.reset();
        link.reset();
        platform::http::Client::shared().cancelAll();
        kits::IMClient::shared().reset();
        platform::Settings::set("IMServiceURL", std::nullopt);
        AppFixture::TearDown();
    }

    // The old phone logs in to IM, polls, and falls asleep with its session.
    void signInTheOldPhoneAndLetItSleep() {
        link = std::make_unique<SleepingPhoneLink>([this] { return standinService()->port(); });
        oldPhone = kits::IMClient::makeRemote(link->baseUrl());
        oldPhone->addDelegate(ear);
        bool answered = false;
        oldPhone->asyncLogin(imId, imPassword, [&](const kits::IMLoginInfo&, const std::optional<kits::IMError>& error) {
            EXPECT_FALSE(error.has_value());
            answered = true;
        });
        ASSERT_TRUE(waitFor([&] { return answered && oldPhone->isLoggedIn(); }));
        link->sleep();
        ASSERT_TRUE(waitFor([&] { return link->held() == 1; })) << "its next poll waits for it to wake";
    }

    // The phone in use: the app on screen, signed in by hand, its IM client logged in.
    void signInThePhoneInUse() {
        launch();
        finishRequests();
        signInOnMyTab(kReplacedPhone, kReplacedPassword);
        ASSERT_TRUE(waitFor([] { return kits::IMClient::shared().isLoggedIn(); }));
    }

    // The old phone wakes and polls with its session; a few seconds of the clock pass for
    // whatever that starts (a login of its own, the phone in use's poll) to run.
    void wakeTheOldPhone() {
        link->wake();
        ASSERT_TRUE(waitFor([&] { return link->held() == 0; }));
        for (int second = 0; second < 5; ++second) {
            if (!waitFor([&] { return ear->replaced > 0; }, 2)) ADD_FAILURE() << "not told yet, " << second << " s on";
            finishRequests(1);
        }
    }

    void expectTheOldPhoneSignedOutAndThePhoneInUseSignedIn() {
        EXPECT_EQ(ear->replaced, 1) << "the old phone heard it was replaced";
        EXPECT_FALSE(oldPhone->isLoggedIn());
        EXPECT_TRUE(ui.alerts().empty()) << "the phone in use was not signed out";
        EXPECT_TRUE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_TRUE(kits::IMClient::shared().isLoggedIn());
        EXPECT_TRUE(standinService()->imLoggedIn(imId));
    }

    std::string imId, imPassword;
    std::unique_ptr<SleepingPhoneLink> link;
    std::shared_ptr<kits::IMClient> oldPhone;
    std::shared_ptr<OldPhoneEar> ear = std::make_shared<OldPhoneEar>();
};

TEST_F(ReplacedPhoneAgainstStandin, theOldPhoneHearsItAfterThePhoneInUseWasRelaunchedFiveTimes) {
    signInTheOldPhoneAndLetItSleep();
    signInThePhoneInUse();
    for (int launch = 1; launch <= 5; ++launch) {
        SCOPED_TRACE(launch);
        relaunch();   // killed, without a log-off
        finishRequests();
        ASSERT_TRUE(waitFor([] { return kits::IMClient::shared().isLoggedIn(); })) << "the launch signed in by itself";
    }
    wakeTheOldPhone();
    expectTheOldPhoneSignedOutAndThePhoneInUseSignedIn();
}

TEST_F(ReplacedPhoneAgainstStandin, theOldPhoneHearsItAfterTheStandinRestarted) {
    signInTheOldPhoneAndLetItSleep();
    signInThePhoneInUse();
    restartStandin();
    // The phone in use finds its session gone with the restart and logs in again.
    ASSERT_TRUE(advanceUntil([&] { return standinService()->imLoggedIn(imId); }, 30));
    finishRequests();
    wakeTheOldPhone();
    expectTheOldPhoneSignedOutAndThePhoneInUseSignedIn();
}

}  // namespace
}  // namespace muyou::test
