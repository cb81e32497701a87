#pragma once
// The push kit: the app's side of the push service. Registration for notification types, set-up
// with the launch options, debug mode, the device token, the device's tags and alias (what the
// service addresses notifications to), the kit's tag filter, the handling of a received
// notification, a local notification shown while the app is in front and the badge the service
// keeps for the device. The kit keeps what it was told (readable for tests and for the screens)
// and records every call in the KitJournal under "push".
//
// Main thread only.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/views/core/Application.h"

namespace platform::kits {

using platform::LocalNotification;

// What the push service answered to a tags-and-alias call: 0 for success.
struct TagsAliasResult {
    int resCode = 0;
    std::optional<std::set<std::string>> tags;
    std::optional<std::string> alias;
};

class PushKit {
public:
    static PushKit& shared();

    // `types`: the platform's NotificationType flags (badge, sound and alert together are 7).
    // Categories none: empty.
    void registerForRemoteNotificationTypes(unsigned types, const std::vector<std::string>& categories = {});
    void setupWithOption(const Json& launchOptions);
    void setDebugMode(bool on);
    void registerDeviceToken(const std::string& deviceToken);

    // Sets the device's tags and alias. Absent tags leave the tags as they are; an absent alias
    // leaves the alias as it is; an empty alias clears it. The callback, when given, gets the
    // service's answer on the main run loop (posted, never inside this call); it always succeeds
    // here.
    using TagsAliasCallback = std::function<void(const TagsAliasResult&)>;
    void setTags(const std::optional<std::set<std::string>>& tags, const std::optional<std::string>& alias,
                 TagsAliasCallback callback = nullptr);

    // The tags the push service would accept: not empty, at most 40 bytes, and made only of
    // letters, digits, CJK characters and "_!@#$&*+=.|".
    std::set<std::string> filterValidTags(const std::set<std::string>& tags);
    static bool isValidTag(const std::string& tag);

    // A remote notification the app received.
    void handleRemoteNotification(const Json& payload);

    // Shows a local notification while the app is in front (a banner of the kit). No identifier
    // key (absent) shows it whatever it carries; with keys, only a notification whose userInfo
    // holds one of them as a member is shown. Returns whether it was shown.
    bool showLocalNotificationAtFront(const LocalNotification& notification,
                                      const std::optional<std::set<std::string>>& identifierKey = std::nullopt);

    // The badge the push service keeps for this device (what its next notification counts up
    // from). Negative numbers count as 0. The app icon's own badge is the application's
    // (platform::Application::setApplicationIconBadgeNumber).
    void setBadge(int badge);
    void resetBadge() { setBadge(0); }

    // What the kit was told.
    unsigned registeredTypes() const { return registeredTypes_; }
    bool isSetUp() const { return setUp_; }
    bool debugMode() const { return debugMode_; }
    const std::string& deviceToken() const { return deviceToken_; }
    const std::string& alias() const { return alias_; }
    const std::set<std::string>& tags() const { return tags_; }
    const std::vector<Json>& handledNotifications() const { return handled_; }
    const std::vector<LocalNotification>& shownLocalNotifications() const { return shownLocal_; }
    int badge() const { return badge_; }

    // Back to the first state. Unrecorded.
    void reset();

private:
    unsigned registeredTypes_ = 0;
    bool setUp_ = false;
    bool debugMode_ = false;
    std::string deviceToken_;
    std::string alias_;
    std::set<std::string> tags_;
    std::vector<Json> handled_;
    std::vector<LocalNotification> shownLocal_;
    int badge_ = 0;
};

}  // namespace platform::kits
