/*
 * Ends the session on this device; the shorter leaveService only supplies social::remove as the
 * remover and leaves the ordered steps to the other overload.
 */
#include "account/SignOut.h"

#include <set>
#include <string>

#include "account/SocialCredentials.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/PushKit.h"

namespace muyou::signout {

void leaveService(std::span<const char* const> keys, const KeyRemover& removeKey) {
    (void)platform::kits::IMClient::shared().logoff(true);
    UserPersonalInfo::instance()->clearData();
    // An empty span removes nothing, yet the log-off, the session clearing and the alias reset
    // still run.
    for (const char* key : keys) removeKey(key);
    platform::kits::PushKit::shared().setTags(std::nullopt, std::string());
}

void leaveService(std::span<const char* const> keys) {
    leaveService(keys, [](std::string_view key) { social::remove(key); });
}

void announce() {
    platform::NotificationCenter::defaultCenter().post("registerMyAccount");
}

}  // namespace muyou::signout
