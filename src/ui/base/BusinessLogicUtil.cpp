/*
 * Decides whether a transfer needs a confirmation, from a stored preference, a status callback and
 * the time of the last acceptance. The latter two are file-level state shared by the calls, and
 * reset puts both back to their starting values.
 */
#include "ui/base/BusinessLogicUtil.h"

#include <utility>

#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "ui/base/CommonUtil.h"

namespace muyou {

namespace {

double lastAcceptance = 0;  // seconds since 1970
std::function<NetworkStatus()> reachability;

double secondsSince1970() {
    const auto now = platform::RunLoop::main().clock().now();
    return std::chrono::duration<double>(now.time_since_epoch()).count();
}

}  // namespace

bool BusinessLogicUtil::showTransferConfirm() {
    const bool wifiOnly =
        platform::UserDefaults::standard().boolForKey(CommonUtil::formedKey("SavingKeyWifiTransferOnly"));
    if (!wifiOnly) return false;
    const NetworkStatus status = reachability ? reachability() : NetworkStatus::NotReachable;
    if (status != NetworkStatus::ReachableViaWWAN) return false;
    // An acceptance at 1000 s silences the question up to and including 1300 s. Any status but
    // cellular has already returned false above.
    return secondsSince1970() - lastAcceptance > acceptanceSeconds;
}

void BusinessLogicUtil::savingTransferAcceptTime() {
    lastAcceptance = secondsSince1970();
}

void BusinessLogicUtil::setReachabilityStatus(std::function<NetworkStatus()> status) {
    reachability = std::move(status);
}

void BusinessLogicUtil::reset() {
    lastAcceptance = 0;
    reachability = nullptr;
}

}  // namespace muyou
