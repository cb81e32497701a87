#include "platform/views/core/Application.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Screen.h"

namespace platform {

Application& Application::shared() {
    static Application application;
    return application;
}

void Application::setState(ApplicationState state, const char* notification) {
    state_ = state;
    NotificationCenter::defaultCenter().post(notification, this);
}

bool Application::launch(const Json& options) {
    const bool launched = delegate_ ? delegate_->didFinishLaunching(*this, options) : true;
    becomeActive();
    return launched;
}

void Application::resignActive() {
    if (state_ != ApplicationState::Active) return;
    if (delegate_) delegate_->willResignActive(*this);
    setState(ApplicationState::Inactive, willResignActiveNotification);
}

void Application::enterBackground() {
    resignActive();
    if (state_ == ApplicationState::Background) return;
    if (delegate_) delegate_->didEnterBackground(*this);
    setState(ApplicationState::Background, didEnterBackgroundNotification);
    // The system may end a background app without a word: keep what the delegate and the
    // observers have just set.
    UserDefaults::synchronizeStandard();
}

void Application::enterForeground() {
    if (state_ != ApplicationState::Background) return;
    if (delegate_) delegate_->willEnterForeground(*this);
    setState(ApplicationState::Inactive, willEnterForegroundNotification);
}

void Application::becomeActive() {
    enterForeground();
    if (state_ == ApplicationState::Active) return;
    if (delegate_) delegate_->didBecomeActive(*this);
    setState(ApplicationState::Active, didBecomeActiveNotification);
}

void Application::terminate() {
    if (delegate_) delegate_->willTerminate(*this);
    UserDefaults::synchronizeStandard();
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    return delegate_ && delegate_->openURL(*this, url, sourceApplication);
}

void Application::receiveDeviceToken(const std::string& deviceToken) {
    if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, deviceToken);
}

void Application::failToRegisterForRemoteNotifications(const std::string& error) {
    if (delegate_) delegate_->didFailToRegisterForRemoteNotifications(*this, error);
}

void Application::receiveRemoteNotification(const Json& payload) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

void Application::deliverRemoteNotification(const Json& payload, ApplicationState state,
                                            FetchCompletionHandler completion) {
    switch (state) {
    case ApplicationState::Active: becomeActive(); break;
    case ApplicationState::Inactive:
        if (state_ == ApplicationState::Background) enterForeground();
        else resignActive();
        break;
    case ApplicationState::Background: enterBackground(); break;
    }
    if (!delegate_) return;
    // The delegate may be replaced while it handles the payload: keep this one alive.
    auto delegate = delegate_;
    delegate->didReceiveRemoteNotification(*this, payload, [this, completion](BackgroundFetchResult result) {
        fetchResults_.push_back(result);
        if (completion) completion(result);
    });
}

void Application::receiveLocalNotification(const LocalNotification& notification) {
    if (delegate_) delegate_->didReceiveLocalNotification(*this, notification);
}

bool Application::openURL(const std::string& url) {
    openedURLs_.push_back(url);
    if (urlOpener_) urlOpener_(url);
    return true;
}

void Application::registerForRemoteNotifications(unsigned types) {
    registeredTypes_ = types;
}

Rect Application::statusBarFrame() const {
    return statusBarHidden_ ? Rect() : Rect(0, 0, Screen::main().bounds().width(), 20);
}

void Application::reset() {
    delegate_.reset();
    state_ = ApplicationState::Inactive;
    openedURLs_.clear();
    urlOpener_ = nullptr;
    fetchResults_.clear();
    registeredTypes_ = NotificationTypeNone;
    iconBadge_ = 0;
    ignoring_ = 0;
    statusBarStyle_ = StatusBarStyle::Default;
    statusBarHidden_ = false;
    keyWindow_ = nullptr;
}

}  // namespace platform
