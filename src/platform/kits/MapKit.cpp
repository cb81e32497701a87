#include "platform/kits/MapKit.h"

#include "platform/kits/KitJournal.h"

namespace platform::kits {

bool MapManager::start(const std::string& key, std::weak_ptr<MapGeneralDelegate> delegate) {
    KitJournal::shared().record("map", "start", {key});
    if (key.empty()) return false;
    key_ = key;
    delegate_ = std::move(delegate);
    started_ = true;
    return true;
}

}  // namespace platform::kits
