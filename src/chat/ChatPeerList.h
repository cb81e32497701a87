#pragma once
// One list of peer records (conversationModel.h) shared by screens: the friend list fills it from
// its look-up and the friend details it opens answer the chat screen's questions from it. It is
// replaced whole on the main loop; every reader, on any thread, takes a snapshot under its lock,
// so an answer never reads the list while it changes. Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chat/conversationModel.h"

namespace muyou {

class ChatPeerList {
public:
    void replace(ConversationModels peers);
    std::shared_ptr<const ConversationModels> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ConversationModels> peers_ = std::make_shared<const ConversationModels>();
};

// The chat screen's answers from a snapshot: the head image of the first record of the IM id; for
// an id no record has, the session's own head image when it is the session's own IM id, else
// none. The name of the first record of the id, else the empty text.
std::optional<std::string> peerAvatar(const ConversationModels& peers, const std::string& chatter);
std::string peerNickName(const ConversationModels& peers, const std::string& chatter);

}  // namespace muyou
