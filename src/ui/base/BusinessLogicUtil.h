#pragma once
// The Wi-Fi-only transfer rule: when the user has chosen Wi-Fi-only transfers (the store's
// "SavingKeyWifiTransferOnly") and the device is on the cellular network, an upload or download
// asks the user first, unless the user accepted one less than 300 seconds ago.
//
// The network status comes from the application's reachability monitor, which the application
// hands in with setReachabilityStatus; without one the status is "not reachable". The last
// acceptance lives for the process (0 at start). Main thread only.

#include <functional>

namespace muyou {

// A reachability monitor's current status.
enum class NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

class BusinessLogicUtil {
public:
    static constexpr double acceptanceSeconds = 300;

    // Whether the user has to confirm a transfer over the current network now.
    static bool showTransferConfirm();
    // Records now as the last acceptance, so the question does not come back for 300 seconds.
    static void savingTransferAcceptTime();

    // The application's reachability monitor; none: not reachable.
    static void setReachabilityStatus(std::function<NetworkStatus()> status);
    // Forgets the last acceptance and the monitor, as a new process would. Tests use it.
    static void reset();
};

}  // namespace muyou
