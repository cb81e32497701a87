// One account on two phones against the stand-in service (in process). The old phone signed in
// first and then slept, its IM poll held on the way as a suspended phone's is; meanwhile the
// phone in use signed in, through the "我的" form, and its app was killed and started again (each
// launch signs in by itself and logs in to IM; a killed app never logs off), or the stand-in was
// restarted. When the old phone wakes it hears that it was replaced and signs out, as the app
// does on "您的账号在别的手机登陆,已被迫下线,请修改密码!"; it does not log in again, so the phone in
// use, the app on screen, stays signed in and shows no such alert.
//
// One phone alone is never signed out by its own logins: its first IM login held on its way past
// the client's give-up, or the app closed during that slow login and opened again, reaches the
// service after the login the app made next. The phone stays signed in, shows no alert, and its
// texts go both ways.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "chat/DXMessageToolBar.h"
#include "chat/chatListViewController.h"
#include "chat/chatViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/lists/TableView.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

namespace kits = platform::kits;
using platform::test::RecordedRequest;
using platform::test::Reply;

constexpr const char* kReplacedPhone = "13800000002";   // 阿杰
constexpr const char* kReplacedPassword = "secret7";
constexpr const char* kPeerPhone = "13900000006";       // 小满, who texts with 阿杰

// Passes one IM exchange on to the stand-in's service and answers what it answers; a poll waits
// for its answer at most `pollWait`. The service unreachable: 503.
Reply passOn(int port, const std::string& name, const std::string& body, std::chrono::seconds pollWait) {
    const bool poll = name == "events";
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(poll ? pollWait : std::chrono::seconds(30));
    auto result = http.Post(("/im/" + name).c_str(), body, "application/json");
    if (!result && poll) return Reply::json(R"({"events":[]})");
    if (!result) return Reply::json(R"({"code":6,"description":"unreachable"})", 503);
    return Reply::json(result->body, result->status);
}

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
        return passOn(servicePort_(), name, request.body, std::chrono::seconds(1));
    }

    std::function<int()> servicePort_;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool asleep_ = false;
    int held_ = 0;
    platform::test::LoopbackServer server_;   // last: stopped first, while the rest is still there
};

// The phone's slow way to the stand-in's IM service: each exchange is passed on as it comes, but
// for the first login, which is kept on its way: read, and neither answered nor passed on until
// the test says. Polls wait for the service's answer, which a stopping service gives at once.
class SlowFirstLogin {
public:
    explicit SlowFirstLogin(std::function<int()> servicePort) : servicePort_(std::move(servicePort)) {
        for (const std::string name : {"login", "events", "logoff", "token", "send", "receipt"})
            server_.routeHandler(name, [this, name](const RecordedRequest& request) { return pass(name, request); });
    }

    std::string baseUrl() const { return server_.baseUrl(); }
    bool keeping() const {
        std::lock_guard lock(mutex_);
        return kept_.has_value();
    }
    // The logins that came this way, the kept one too.
    int logins() const { return int(server_.requestsTo("login").size()); }
    // The client gives up on the kept login: its exchange ends without an answer, as when the
    // client's silence limit runs out.
    void giveUp() {
        server_.refuseConnections();
        server_.acceptConnections();
    }
    // The kept login reaches the service now; answers the service's status (its reply has no one
    // to go to).
    int passTheKeptLogin() {
        std::string body;
        {
            std::lock_guard lock(mutex_);
            body = kept_.value_or("");
        }
        return passOn(servicePort_(), "login", body, std::chrono::seconds(30)).status;
    }

private:
    Reply pass(const std::string& name, const RecordedRequest& request) {
        if (name == "login") {
            std::lock_guard lock(mutex_);
            if (!kept_) {
                kept_ = request.body;
                platform::RunLoop::main().postFromAnyThread([] {});   // a wait for keeping() looks again
                Reply never;
                never.silent = true;
                return never;
            }
        }
        return passOn(servicePort_(), name, request.body, std::chrono::seconds(30));
    }

    std::function<int()> servicePort_;
    mutable std::mutex mutex_;
    std::optional<std::string> kept_;   // the first login's body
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
        oldPhone->setDeviceId("the-old-phone");   // an installation of the app of its own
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
    // The phone in use finds its session gone with the restart and logs in again: its poll, whose
    // answer the clock does not wait for, and its login take real time; its waits between them
    // take the clock's, a second at a time.
    const auto loggedInAgain = [&] { return standinService()->imLoggedIn(imId); };
    for (int second = 0; second < 30 && !waitFor(loggedInAgain, 2); ++second) finishRequests(1);
    ASSERT_TRUE(loggedInAgain()) << "the phone in use logged in again";
    finishRequests();
    wakeTheOldPhone();
    expectTheOldPhoneSignedOutAndThePhoneInUseSignedIn();
}

// 阿杰's one phone, whose way to the IM service keeps its first login, and 小满, who texts with
// 阿杰 from an IM client of the stand-in.
class LateOwnLoginAgainstStandin : public ReplacedPhoneAgainstStandin {
protected:
    void SetUp() override {
        ReplacedPhoneAgainstStandin::SetUp();
        way = std::make_unique<SlowFirstLogin>([this] { return standinService()->port(); });
        platform::Settings::set("IMServiceURL", way->baseUrl());
        const auto found = standinService()->account(kPeerPhone);
        ASSERT_TRUE(found.has_value());
        peerAccount = *found;
    }
    void TearDown() override {
        if (peer) peer->reset();
        peer.reset();
        ReplacedPhoneAgainstStandin::TearDown();
        way.reset();   // after the stand-in, which answered the polls passed on at its stop
    }

    // 阿杰 signs in on the "我的" form; the app's first IM login goes, and is kept on its way.
    void signInWithTheFirstLoginKept() {
        launch();
        finishRequests();
        signInOnMyTab(kReplacedPhone, kReplacedPassword);
        ASSERT_TRUE(waitFor([&] { return way->keeping(); }));
        ASSERT_FALSE(kits::IMClient::shared().isLoggedIn());
    }

    // The app's next login is in (by the clock's seconds: the client waits between logins).
    void waitForTheNextLogin() {
        ASSERT_TRUE(advanceUntil([] { return kits::IMClient::shared().isLoggedIn(); }, 30));
        finishRequests();
        ASSERT_TRUE(standinService()->imLoggedIn(imId));
        EXPECT_EQ(way->logins(), 2);
    }

    // The kept login reaches the service, late: the phone's own, it signs nothing out. The app,
    // its session gone, logs in again by itself; it shows no alert and stays signed in.
    void passTheKeptLoginAndExpectThePhoneSignedIn() {
        ASSERT_EQ(way->passTheKeptLogin(), 200);
        auto& im = kits::IMClient::shared();
        ASSERT_TRUE(advanceUntil([&] { return !ui.alerts().empty() || (way->logins() == 3 && im.isLoggedIn()); }, 30))
            << "neither signed out nor logged in again";
        finishRequests();
        ASSERT_TRUE(ui.alerts().empty()) << "the only phone was signed out by its own login";
        EXPECT_TRUE(UserPersonalInfo::instance()->token.has_value());
        EXPECT_TRUE(im.isLoggedIn());
        EXPECT_TRUE(standinService()->imLoggedIn(imId));
    }

    // 小满 texts 阿杰, whose conversation list shows it; 阿杰 opens the chat from its row and
    // answers through the input bar, and 小满 gets the answer.
    void expectTextsToGoBothWays() {
        peer = kits::IMClient::makeRemote(standinService()->imBaseURL());
        peer->addDelegate(peerEar);
        bool loggedIn = false;
        peer->asyncLogin(peerAccount.personChatId, peerAccount.chatpwd, [&](const auto&, const auto& error) {
            EXPECT_FALSE(error.has_value());
            loggedIn = true;
        });
        ASSERT_TRUE(waitFor([&] { return loggedIn; }));
        peer->asyncSendMessage(std::make_shared<kits::IMMessage>(
            imId, kits::IMMessageBodies{std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{"在吗"})}));
        ASSERT_TRUE(waitFor([] { return kits::IMClient::shared().totalUnreadCount() == 1; })) << "小满's text came";

        ASSERT_TRUE(ui.tapTab("租友"));
        finishRequests();
        auto& list = *tabBar()._home;
        ASSERT_EQ(list.tableView().numberOfRows(0), 1);
        ASSERT_TRUE(ui.tapRow(list.tableView(), {0, 0}));
        finishRequests();
        auto* chat = ui.top<chatViewController>();
        ASSERT_NE(chat, nullptr);
        ASSERT_EQ(chat->chatter(), peerAccount.personChatId);
        ui.tap(chat->chatToolBar().inputTextView());
        ui.typeText("在的");
        ui.pressReturn();
        ASSERT_TRUE(waitFor([&] { return !peerEar->texts.empty(); })) << "小满 got the answer";
        EXPECT_EQ(peerEar->texts, std::vector<std::string>{"在的"});
        EXPECT_TRUE(ui.alerts().empty());
    }

    struct PeerEar : kits::IMClientDelegate {
        std::vector<std::string> texts;
        void didReceiveMessage(const kits::IMMessageRef& message) override {
            if (auto text = std::dynamic_pointer_cast<kits::IMTextMessageBody>(message->firstBody())) texts.push_back(text->text);
        }
    };

    std::unique_ptr<SlowFirstLogin> way;
    standin::AccountView peerAccount;
    std::shared_ptr<kits::IMClient> peer;
    std::shared_ptr<PeerEar> peerEar = std::make_shared<PeerEar>();
};

TEST_F(LateOwnLoginAgainstStandin, theFirstLoginReachingTheServiceAfterTheAppsRetryLeavesThePhoneSignedIn) {
    ASSERT_NO_FATAL_FAILURE(signInWithTheFirstLoginKept());
    way->giveUp();   // the app tries again
    ASSERT_NO_FATAL_FAILURE(waitForTheNextLogin());
    ASSERT_NO_FATAL_FAILURE(passTheKeptLoginAndExpectThePhoneSignedIn());
    expectTextsToGoBothWays();
}

TEST_F(LateOwnLoginAgainstStandin, theAppClosedDuringASlowFirstLoginAndOpenedAgainStaysSignedIn) {
    ASSERT_NO_FATAL_FAILURE(signInWithTheFirstLoginKept());
    relaunch();   // killed, without a log-off; the launch signs in by itself
    finishRequests();
    ASSERT_NO_FATAL_FAILURE(waitForTheNextLogin());
    ASSERT_NO_FATAL_FAILURE(passTheKeptLoginAndExpectThePhoneSignedIn());
    expectTextsToGoBothWays();
}

}  // namespace
}  // namespace muyou::test
