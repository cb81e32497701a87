// The application delegate's remote and local notifications: the device token, the delivery of
// a payload, the alert while in front and the routing to the screen a payload points to.

#include <memory>

#include "app/AppDelegate.h"
#include "app/PushInterfaceViewController.h"
#include "app/PushRouting.h"
#include "chat/friendApplicationViewController.h"
#include "orders/AboutSingleViewController.h"
#include "orders/MyCovenantViewController.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/PushKit.h"
#include "platform/views/core/View.h"
#include "platform/views/core/Window.h"
#include "ui/base/BaseNavigationViewController.h"

namespace muyou {

using namespace platform;

namespace {

// The screen for a destination, made with its plain initialiser and set up for a presented stack.
ViewControllerRef screenFor(const push::Destination& destination) {
    switch (destination.route) {
        case push::Route::NoticeList: {
            auto screen = std::make_shared<PushInterfaceViewController>();
            screen->isPop = true;
            return screen;
        }
        case push::Route::FriendRequests: {
            auto screen = std::make_shared<friendApplicationViewController>();
            screen->isPop = true;
            return screen;
        }
        case push::Route::MyCovenants: {
            auto screen = std::make_shared<MyCovenantViewController>();
            screen->isPop = true;
            return screen;
        }
        case push::Route::OrderDetail: {
            auto screen = std::make_shared<AboutSingleViewController>();
            screen->isPop = true;
            screen->orderid = destination.orderid;
            screen->isJudge = false;
            return screen;
        }
        case push::Route::None: break;
    }
    return nullptr;
}

}  // namespace

void AppDelegate::didRegisterForRemoteNotifications(Application& app, const std::string& deviceToken) {
    (void)app;
    kits::PushKit::shared().registerDeviceToken(deviceToken);
    kits::IMClient::shared().bindDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(Application& app, const std::string& error) {
    (void)app;
    logf("Error in registration. Error: {}", error);
    logf("Remote notifications are off for this device");
}

void AppDelegate::didReceiveRemoteNotification(Application& app, const Json& payload,
                                               FetchCompletionHandler completion) {
    receiveDic = payload;
    logf(">>>>>{}", payload.dump());
    push::storeNotice(payload, RunLoop::main().clock().now());
    if (app.state() != ApplicationState::Active) {
        handleReveiveMessage();
    } else {
        auto alert = View::make<AlertView>("收到推送消息", push::alertMessage(payload),
                                           std::weak_ptr<AlertViewDelegate>(shared_from_this()), "取消",
                                           std::vector<std::string>{"确定"});
        alert->setTag(kPushAlertTag);
        alert->show();
    }
    if (completion) completion(BackgroundFetchResult::NewData);
}

void AppDelegate::didReceiveRemoteNotification(Application& app, const Json& payload) {
    (void)app;
    kits::PushKit::shared().handleRemoteNotification(payload);
}

void AppDelegate::didReceiveLocalNotification(Application& app, const LocalNotification& notification) {
    (void)app;
    kits::PushKit::shared().showLocalNotificationAtFront(notification, std::nullopt);
}

void AppDelegate::didReceiveIMRemoteNotification(const Json& payload) {
    logf("IM remote notification: {}", payload.dump());
}

void AppDelegate::handleReveiveMessage() {
    const auto destination = push::destinationFor(receiveDic);
    auto screen = screenFor(destination);
    if (!screen) return;
    logf("{}", receiveDic.dump());
    auto stack = std::make_shared<BaseNavigationViewController>(screen);
    if (window_ && window_->rootViewController()) window_->rootViewController()->presentViewController(stack, true);
}

void AppDelegate::clickedButtonAtIndex(AlertView& alert, int index) {
    if (alert.tag() == kPushAlertTag && index == 1) handleReveiveMessage();
}

}  // namespace muyou
