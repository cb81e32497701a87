/*
 * Creates the shared instance on its first request and takes over the three addressing values by
 * moving them in, without checking what they contain.
 */
#include "net/engine/NetworkManager.h"

namespace muyou {

NetworkManager& NetworkManager::sharedInstance() {
    static NetworkManager instance;  // made once, under the runtime's lock
    return instance;
}

void NetworkManager::startWithAid(std::optional<std::string> aid, std::optional<std::string> sesToken,
                                  std::optional<std::string> httpAdress) {
    aid_ = std::move(aid);
    sessionToken_ = std::move(sesToken);
    httpAdress_ = std::move(httpAdress);
}

}  // namespace muyou
