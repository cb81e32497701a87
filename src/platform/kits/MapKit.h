#pragma once
// The map kit's manager: the app starts it once with its access key and keeps it for the life of
// the process. The start is recorded in the KitJournal under "map". Location updates, reverse
// geocoding, the map view and place search come with the screens that use them.
//
// Main thread only.

#include <memory>
#include <string>

namespace platform::kits {

// What the map service tells the app about its network and its key. Optional methods: the
// defaults do nothing.
class MapGeneralDelegate {
public:
    virtual ~MapGeneralDelegate() = default;
    virtual void onGetNetworkState(int error) { (void)error; }
    virtual void onGetPermissionState(int error) { (void)error; }
};

class MapManager {
public:
    // Starts the kit with the access key; false (and not started) for an empty key.
    bool start(const std::string& key, std::weak_ptr<MapGeneralDelegate> delegate = {});
    bool isStarted() const { return started_; }
    const std::string& key() const { return key_; }

private:
    bool started_ = false;
    std::string key_;
    std::weak_ptr<MapGeneralDelegate> delegate_;
};

}  // namespace platform::kits
