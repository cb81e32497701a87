/*
 * Swaps and hands out an immutable peer list under a lock, and answers avatar and name look-ups
 * from such a list.
 */
#include "chat/ChatPeerList.h"

#include "net/UserPersonalInfo.h"

namespace muyou {

void ChatPeerList::replace(ConversationModels peers) {
    // Built before locking, so readers wait only for the pointer swap. Snapshots taken earlier
    // keep the old list alive.
    auto fresh = std::make_shared<const ConversationModels>(std::move(peers));
    std::lock_guard lock(mutex_);
    peers_ = std::move(fresh);
}

std::shared_ptr<const ConversationModels> ChatPeerList::snapshot() const {
    std::lock_guard lock(mutex_);
    return peers_;
}

std::optional<std::string> peerAvatar(const ConversationModels& peers, const std::string& chatter) {
    if (const auto* peer = peerWithChatId(peers, chatter)) return peer->headPhotoUrl;
    const auto user = UserPersonalInfo::instance();
    if (user->personChatId && *user->personChatId == chatter) return user->headPhotoUrl;
    return std::nullopt;
}

std::string peerNickName(const ConversationModels& peers, const std::string& chatter) {
    const auto* peer = peerWithChatId(peers, chatter);
    // A record without a name gives the same empty text as no record.
    return peer ? peer->name.value_or(std::string()) : std::string();
}

}  // namespace muyou
