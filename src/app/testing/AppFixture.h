#pragma once
// The whole-app test fixture: the base fixture (temp home, manual clock) with the application
// object, the kits, the session and the settings overrides reset, "APIBaseURL" pointed at a
// loopback server of its own (`api`) or, when the test asks for it before launching, at a
// stand-in service on the loopback interface, and the driver `ui`.
//
// launch() does what the system does at start: makes the AppDelegate the application's
// delegate and launches it (the launch hold moves the manual clock on), leaving the tab bar on
// screen in the delegate's window: the device has been through the guide pages ("firstLaunch"
// is stored before the launch when missing) unless the test clears `guideSeen`. Before it the test may put files in the home folder, set
// settings and script `api`. relaunch() throws the running app away and starts a new one, on
// the same home folder or on a fresh one (a second device in the same process).

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/core/Json.h"
#include "platform/core/Color.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/Driver.h"

namespace muyou {
class AppDelegate;
class BaseTabBarViewController;
}  // namespace muyou

namespace muyou::standin {
class StandinService;
}

namespace muyou::test {

// An answer a loopback route holds until release() (or the end of the test), so the test can
// look at the screen while its request is under way.
class HeldReply {
public:
    void release() {
        if (!released_) answer_.set_value();
        released_ = true;
    }
    ~HeldReply() { release(); }
    std::shared_future<void> future() { return answer_.get_future().share(); }
    // Whether the held request has reached its route and waits there. A request the server
    // counts in flight may not have yet: another one to the same path, sent after it, can
    // overtake it on its way to the route and be the one held.
    bool holding() const { return *holding_; }
    const std::shared_ptr<std::atomic<bool>>& holdingFlag() const { return holding_; }

private:
    std::promise<void> answer_;
    bool released_ = false;
    std::shared_ptr<std::atomic<bool>> holding_ = std::make_shared<std::atomic<bool>>(false);
};

class AppFixture : public platform::test::Fixture {
protected:
    AppFixture();
    ~AppFixture() override;

    void SetUp() override;
    void TearDown() override;

    // Replies that let a launch on a fresh home folder fetch the four reference lists: a city,
    // an industry group, the horoscopes and a skill-tag group. SetUp scripts them on `api`.
    void routeReferenceLists();

    // Starts a stand-in service (once) on the loopback interface and points "APIBaseURL" at it
    // instead of `api`. Call before launch(). `dataDir`, given to the call that starts it: the
    // folder it keeps its state in (else a temporary one of its own), for restartStandin().
    standin::StandinService& useStandin(const std::filesystem::path& dataDir = {});
    standin::StandinService* standinService() const { return standin_.get(); }
    // Stops the stand-in and starts it again on the same port and data folder, as a person
    // restarts it: its open sessions are gone, its state is kept. Needs a data folder.
    void restartStandin();

    // Launches the app as the system would, with `options` as the launch options; returns the
    // delegate. The tab bar is on screen, laid out, when it returns, and the home list's first
    // load has had its reply (its wait no longer covers the window).
    AppDelegate& launch(const platform::Json& options = nullptr);
    // Ends the running app (terminate; its window and screens dropped) and launches a new one,
    // on a fresh, empty home folder when asked. The API server (or stand-in) stays.
    AppDelegate& relaunch(bool freshHome = false);

    // Whether launch() marks the guide pages as seen when the home holds no "firstLaunch";
    // false launches as the very first launch, on the guide.
    bool guideSeen = true;

    AppDelegate& app() const;
    BaseTabBarViewController& tabBar() const;
    // Pushes `screen` on the fourth tab's stack as the personal centre's rows do: the navigation
    // bar, which the centre hides, shows again above it.
    void pushOnPersonalTab(const std::shared_ptr<platform::ViewController>& screen, bool animated);

    // A picture of one colour and size, served by `api` at "pics/<name>"; answers its URL.
    std::string servePicture(const std::string& name, platform::Size size,
                             platform::Color color = platform::Color::rgb(240, 160, 60));

    // Runs the loop until `done` holds, handling the loopback replies (real I/O, clock still).
    bool waitFor(const std::function<bool()>& done, double timeout = kRealTimeout) { return runUntil(done, timeout); }
    // Runs the loop until no request is under way and what their replies started has run,
    // including requests started by those replies (waitForRequests() up to ten rounds), then lets
    // `seconds` of the clock pass frame by frame, so a push, pop or HUD the replies started ends
    // (a toast of one second is still up after 0.4).
    void finishRequests(double seconds = 0.4);

    // The next request to `path` on `api` to reach its route waits for release() of the answer
    // returned; later ones get `after` at once.
    std::unique_ptr<HeldReply> holdNext(const std::string& path, platform::test::Reply held,
                                        platform::test::Reply after);

    // With the stand-in (AppFixtureStandin.cpp): gives a seeded account `password` through the
    // service's own reset, and signs in through the "我的" tab's form of the running app.
    void setStandinPassword(const std::string& phone, const std::string& password);
    void signInOnMyTab(const std::string& phone, const std::string& password);

    platform::test::LoopbackServer api;
    platform::test::Driver ui;

private:
    void resetAppState();
    void pointAPI();

    // Shared so that only the tests that use a stand-in link its code (AppFixtureStandin.cpp).
    std::shared_ptr<standin::StandinService> standin_;
    std::filesystem::path standinData_;
    std::string standinURL_;
    std::shared_ptr<AppDelegate> app_;
    std::filesystem::path extraHome_;  // a fresh home made by relaunch(true), removed at the end
};

}  // namespace muyou::test
