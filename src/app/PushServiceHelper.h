#pragma once
// A thin front of the push kit in four class operations, for code that wants the kit's steps
// without the application delegate: the set-up with the launch options, the device token, a
// received notification and a local one shown in front. Nothing in the app calls it yet.

#include <functional>

#include "platform/core/Json.h"
#include "platform/views/core/Application.h"

namespace muyou {

class PushServiceHelper {
public:
    // On system 8.0 or later first registers for badge, sound and alert with no categories; then
    // sets the kit up with the launch options.
    static void setupWithOptions(const platform::Json& launchOptions);
    static void registerDeviceToken(const std::string& deviceToken);
    // Hands the payload to the kit, then runs `completion` (when given) reporting new data.
    static void handleRemoteNotification(const platform::Json& payload,
                                         const platform::FetchCompletionHandler& completion);
    // The kit shows the notification while the app is in front, whatever it carries.
    static void showLocalNotificationAtFront(const platform::LocalNotification& notification);
};

}  // namespace muyou
