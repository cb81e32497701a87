/*
 * Registers the accounts, logs the shared client in and drains the main loop so that the login's
 * callback can report through two local flags.
 */
#include "app/testing/IMSignIn.h"

#include "net/UserPersonalInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/kits/IMKit.h"

namespace muyou::test {

bool signInToIM(const std::string& ownId, const std::vector<std::string>& peers) {
    namespace kits = platform::kits;
    auto& service = *kits::IMService::shared();
    service.registerAccount(ownId, "im-password");
    for (const auto& peer : peers) service.registerAccount(peer, "im-password");
    bool answered = false, loggedIn = false;
    kits::IMClient::shared().asyncLogin(ownId, "im-password", [&](const auto&, const auto& error) {
        answered = true;
        loggedIn = !error.has_value();
    });
    platform::RunLoop::main().runUntilIdle();
    if (!answered || !loggedIn) return false;
    // Set only after a successful login, so a failure leaves the earlier id in place.
    UserPersonalInfo::instance()->personChatId = ownId;
    return true;
}

}  // namespace muyou::test
