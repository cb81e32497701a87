#pragma once
// The application object: one per process. It tells its delegate about launch, the changes of
// state (active, inactive, background), URLs opened by other apps, remote notifications (with
// the app's state at arrival and a completion handler) and local notifications;
// it holds the key window, the icon badge and the status bar; and it records what the app asks
// of the system (URLs to open, remote-notification registration) so tests can read it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Json.h"
#include "platform/views/core/View.h"

namespace platform {

class Application;

// What the app reports to the completion handler of a remote notification.
enum class BackgroundFetchResult { NewData, NoData, Failed };
using FetchCompletionHandler = std::function<void(BackgroundFetchResult)>;

// A notification the app itself raises (a reminder, or a remote one shown again in front).
struct LocalNotification {
    std::string alertBody;
    std::string alertTitle;
    std::string soundName;   // empty: silent
    int badge = 0;           // 0: the badge is left as it is
    Json userInfo;
    bool operator==(const LocalNotification&) const = default;
};

// What the application tells its delegate. The defaults do what "the delegate does not answer"
// means: nothing, and false for the URL callback.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application& app, const Json& options) {
        (void)app; (void)options;
        return true;
    }
    virtual void willResignActive(Application& app) { (void)app; }
    virtual void didEnterBackground(Application& app) { (void)app; }
    virtual void willEnterForeground(Application& app) { (void)app; }
    virtual void didBecomeActive(Application& app) { (void)app; }
    virtual void willTerminate(Application& app) { (void)app; }
    // Another app hands a URL to this one.
    virtual bool openURL(Application& app, const std::string& url, const std::string& sourceApplication) {
        (void)app; (void)url; (void)sourceApplication;
        return false;
    }
    virtual void didRegisterForRemoteNotifications(Application& app, const std::string& deviceToken) {
        (void)app; (void)deviceToken;
    }
    virtual void didFailToRegisterForRemoteNotifications(Application& app, const std::string& error) {
        (void)app; (void)error;
    }
    // The older callback, for a delegate that does not take the completion handler.
    virtual void didReceiveRemoteNotification(Application& app, const Json& payload) {
        (void)app; (void)payload;
    }
    // Every remote notification arrives here first. A delegate that answers it calls
    // `completion` once; the default hands the payload to the older callback and reports
    // nothing.
    virtual void didReceiveRemoteNotification(Application& app, const Json& payload, FetchCompletionHandler completion) {
        (void)completion;
        didReceiveRemoteNotification(app, payload);
    }
    virtual void didReceiveLocalNotification(Application& app, const LocalNotification& notification) {
        (void)app; (void)notification;
    }
};

enum class ApplicationState { Active, Inactive, Background };

// Remote-notification types, combined as flags (badge, sound and alert together are 7).
enum NotificationType : unsigned {
    NotificationTypeNone = 0,
    NotificationTypeBadge = 1 << 0,
    NotificationTypeSound = 1 << 1,
    NotificationTypeAlert = 1 << 2,
};

enum class StatusBarStyle { Default, LightContent };

class Application : public Responder {
public:
    // Posted (object: the application) after the delegate has been told.
    static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActive";
    static constexpr const char* willResignActiveNotification = "ApplicationWillResignActive";
    static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackground";
    static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForeground";

    static Application& shared();

    // Held strongly: the application keeps its delegate for the life of the process.
    const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Life cycle, driven by the system (the desktop shell or a test) ---
    // didFinishLaunching, then the application becomes active. Returns the delegate's answer.
    bool launch(const Json& options = nullptr);
    void resignActive();     // active -> inactive: willResignActive
    // -> background (resigning first when active): didEnterBackground; then the standard user
    // defaults are written to the disk.
    void enterBackground();
    void enterForeground();  // background -> inactive: willEnterForeground
    void becomeActive();     // -> active (from the background through enterForeground)
    void terminate();        // willTerminate; then the standard user defaults are written to the disk
    ApplicationState state() const { return state_; }

    // --- Other apps and the push service, as the system would deliver them ---
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {});
    void receiveDeviceToken(const std::string& deviceToken);
    void failToRegisterForRemoteNotifications(const std::string& error);
    // The older road: the delegate's callback without completion.
    void receiveRemoteNotification(const Json& payload);
    // A remote notification as the system delivers it: the application is first brought to
    // `state` through the life cycle above (Active: becomeActive; Inactive: from the background
    // enterForeground, from active resignActive; Background: enterBackground), then the
    // delegate's callback with a completion handler runs. Each call of that handler is recorded
    // (remoteNotificationResults) and then passed to `completion` when given.
    void deliverRemoteNotification(const Json& payload, ApplicationState state,
                                   FetchCompletionHandler completion = nullptr);
    const std::vector<BackgroundFetchResult>& remoteNotificationResults() const { return fetchResults_; }
    void receiveLocalNotification(const LocalNotification& notification);

    // --- What the app asks of the system ---
    // Opens a URL in another app (a call, the settings): recorded, then handed to the URL
    // opener when one is set; returns true.
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // Who takes the URLs the app opens: none (tests read openedURLs()); the desktop shell shows
    // a call it would dial and hands other URLs to the desktop's opener.
    using URLOpener = std::function<void(const std::string& url)>;
    void setURLOpener(URLOpener opener) { urlOpener_ = std::move(opener); }
    void registerForRemoteNotifications(unsigned types);
    bool isRegisteredForRemoteNotifications() const { return registeredTypes_ != NotificationTypeNone; }
    unsigned registeredNotificationTypes() const { return registeredTypes_; }

    int applicationIconBadgeNumber() const { return iconBadge_; }
    void setApplicationIconBadgeNumber(int number) { iconBadge_ = number; }

    // Nested: touches are ignored until every begin has had its end.
    void beginIgnoringInteractionEvents() { ++ignoring_; }
    void endIgnoringInteractionEvents() { if (ignoring_ > 0) --ignoring_; }
    bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

    // --- Status bar ---
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    // 20 points high across the screen; empty while hidden.
    Rect statusBarFrame() const;

    // The window that takes touches and keyboard input (set by Window::makeKeyAndVisible).
    Window* keyWindow() const { return keyWindow_; }

    // Forgets everything (delegate, state, records, key window). The test fixtures call this.
    void reset();

private:
    friend class Window;
    Application() = default;
    void setState(ApplicationState state, const char* notification);

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    std::vector<std::string> openedURLs_;
    URLOpener urlOpener_;
    std::vector<BackgroundFetchResult> fetchResults_;
    unsigned registeredTypes_ = NotificationTypeNone;
    int iconBadge_ = 0;
    int ignoring_ = 0;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false;
    Window* keyWindow_ = nullptr;
};

}  // namespace platform
