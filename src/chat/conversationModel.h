#pragma once
// The peer record of a person the user chats with, and the peer look-up that makes them: the IM
// kit knows people only by their IM ids, so the conversation list, the friend list and the
// friend detail post the ids to "friendlist/friendXX" and take the names and head images from
// the reply.
//
// The look-up is a form POST of "token" and "personChatId" (the ids joined by ",", or "1" when
// there are none) to the API base URL + "friendlist/friendXX" through the HTTP client. Its reply
// is the service's envelope: "errorCode" 0 with "data", a list of entries with "_id",
// "nickname", "personChatId" and "headPhotoUrl" (further keys ignored), in the order of the rows.
// An HTTP status outside 2xx, a body that is not JSON, or no answer is a failure.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/JsonFwd.h"

namespace platform::http {
class Request;
}

namespace muyou {

using platform::Json;

struct conversationModel {
    std::optional<std::string> _id;            // the peer's user id, as decimal text
    std::optional<std::string> name;           // its nickname
    std::optional<std::string> pensonChatId;   // its IM id
    std::optional<std::string> headPhotoUrl;   // the address of its head image

    // Key-value fill from one reply entry, key by key in the entry's order: "_id", "name",
    // "pensonChatId" and "headPhotoUrl" go to their members, "nickname" to `name` and
    // "personChatId" to `pensonChatId`; a number becomes its decimal text, null none; other keys
    // are ignored. Anything but an object leaves the record empty.
    void setValuesForKeysWithDictionary(const Json& entry);
    static conversationModel fromEntry(const Json& entry);
    // Copies "_id", "nickname", "headPhotoUrl" and "personChatId", each only when present and
    // not null; an entry that is no object gives an empty record.
    static conversationModel initWithDictionary(const Json& entry);

    bool operator==(const conversationModel&) const = default;
};

using ConversationModels = std::vector<conversationModel>;

// What came of one look-up.
struct PeerLookupOutcome {
    enum class Kind {
        Accepted,   // "errorCode" 0: `peers` in reply order (entries that are no object skipped)
        Refused,    // another "errorCode": `errormsg` to show
        NoObject,   // a JSON reply that is not an object
        Failed,     // no answer, an HTTP error status or a body that is not JSON
    };
    Kind kind = Kind::Failed;
    ConversationModels peers;
    std::string errormsg;
};

// The text of the "personChatId" field: the ids joined by ",", "1" when that is empty.
std::string peerLookupIds(const std::vector<std::string>& imIds);
// Classifies a reply of the look-up (its HTTP status and body).
PeerLookupOutcome peerLookupOutcome(long httpStatus, std::string_view body);

// Posts the look-up for `imIds` with the session's token and hands the outcome to `done` on the
// main loop, once, unless the returned request is cancelled first. Main thread. A list looking up
// its peers again cancels the look-up before: the service may answer the two in either order,
// and the older answer names the peers of before.
std::shared_ptr<platform::http::Request> lookUpPeers(const std::vector<std::string>& imIds,
                                                     std::function<void(PeerLookupOutcome)> done);

// The first record of the IM id, none when no record has it.
const conversationModel* peerWithChatId(const ConversationModels& peers, const std::string& imId);

}  // namespace muyou
