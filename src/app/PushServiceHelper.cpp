/*
 * Passes the app's push events on to the one shared PushKit instance and keeps no state of its
 * own, so whatever a call leaves behind lives in the kit.
 */
#include "app/PushServiceHelper.h"

#include "platform/kits/PushKit.h"
#include "platform/views/core/Screen.h"

namespace muyou {

using platform::kits::PushKit;

void PushServiceHelper::setupWithOptions(const platform::Json& launchOptions) {
    // Below 8.0 only this registration is skipped; the launch options still reach the kit.
    if (platform::Screen::main().systemVersionNumber() >= 8.0) {
        PushKit::shared().registerForRemoteNotificationTypes(
            platform::NotificationTypeBadge | platform::NotificationTypeSound | platform::NotificationTypeAlert);
    }
    PushKit::shared().setupWithOption(launchOptions);
}

void PushServiceHelper::registerDeviceToken(const std::string& deviceToken) {
    PushKit::shared().registerDeviceToken(deviceToken);
}

void PushServiceHelper::handleRemoteNotification(const platform::Json& payload,
                                                 const platform::FetchCompletionHandler& completion) {
    PushKit::shared().handleRemoteNotification(payload);
    // Reported as soon as the kit's call returns, and as new data whatever the payload held.
    if (completion) completion(platform::BackgroundFetchResult::NewData);
}

void PushServiceHelper::showLocalNotificationAtFront(const platform::LocalNotification& notification) {
    PushKit::shared().showLocalNotificationAtFront(notification, std::nullopt);
}

}  // namespace muyou
