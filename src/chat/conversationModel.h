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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/JsonFwd.h"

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

// The order of one list's look-ups. The service may answer two in either order, and the older
// answer names the peers of before: an answer older than the newest accepted one is dropped. (A
// newer look-up does not cancel the one before, so that look-ups sent faster than they are
// answered, while messages pour in, still bring their answers.) Main thread.
struct PeerLookups {
    std::uint64_t sent = 0;      // the number of the newest look-up sent
    std::uint64_t accepted = 0;  // and of the newest accepted answer handed on
};

// Posts the look-up for `imIds` with the session's token, the next of `order`, and hands its
// outcome to `done` on the main loop, once, unless an answer to a newer look-up of `order` was
// accepted first. Main thread.
void lookUpPeers(const std::vector<std::string>& imIds, const std::shared_ptr<PeerLookups>& order,
                 std::function<void(PeerLookupOutcome)> done);

// The first record of the IM id, none when no record has it.
const conversationModel* peerWithChatId(const ConversationModels& peers, const std::string& imId);

}  // namespace muyou
