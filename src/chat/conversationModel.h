#pragma once
// The service's record of a chat peer (conversationModel) and the peer look-up that fetches such
// records for a list of IM ids ("friendlist/friendXX").
//
// The look-up is a form post of "token" and "personChatId" (the IM ids joined by ",", or "1"
// when there are none) to the API base URL through the HTTP client. A JSON object with
// "errorCode" 0 gives the entries of its "data" list as records, in the reply's order; another
// code gives the reply's "errormsg"; no answer, an HTTP error status or a body that is no JSON
// object is a failure.
//
// The names and head images the chat screen asks for come from these records. ChatPeerList keeps
// one list that several screens share (the friend list and the friend details it opens): it is
// replaced whole on the main loop, and every reader, on any thread, reads a snapshot taken under
// its lock, never the list while it changes.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

struct conversationModel {
    std::optional<std::string> _id;           // "_id", as decimal text
    std::optional<std::string> name;          // "nickname"
    std::optional<std::string> pensonChatId;  // "personChatId"
    std::optional<std::string> headPhotoUrl;  // "headPhotoUrl"

    // The key-value fill of one reply entry: scalars as text, null and other kinds as none,
    // unknown keys ignored; an entry that is no object gives an empty record.
    static conversationModel fromEntry(const platform::Json& entry);
};

using ConversationModels = std::vector<conversationModel>;

// The "personChatId" field of a look-up: the ids joined by ",", "1" when that is empty.
std::string joinedChatIds(const std::vector<std::string>& imIds);

struct PeerLookupOutcome {
    enum class Kind { Found, Refused, Failed };
    Kind kind = Kind::Failed;
    ConversationModels peers;  // Found
    std::string errormsg;      // Refused
};

// Posts the look-up for `imIds` with the session's token; `done` runs once, on the main loop.
void lookUpPeers(const std::vector<std::string>& imIds, std::function<void(PeerLookupOutcome)> done);

// The chat screen's answers from a list of records. The head image of the first record of the
// IM id; for an id no record has, the session's own head image when it is the session's own IM
// id, else none. The name of the first record of the id, else the empty text.
std::optional<std::string> peerAvatar(const ConversationModels& peers, const std::string& chatter);
std::string peerNickName(const ConversationModels& peers, const std::string& chatter);

// One list of peer records shared by screens. Thread-safe.
class ChatPeerList {
public:
    void replace(ConversationModels peers);
    std::shared_ptr<const ConversationModels> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ConversationModels> peers_ = std::make_shared<const ConversationModels>();
};

}  // namespace muyou
