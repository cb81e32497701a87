/*
 * Turns the service's people entries into conversationModel records and runs the look-up that
 * fetches them by IM id. lookUpPeers joins the ids with peerLookupIds, posts the form, and passes
 * the reply through peerLookupOutcome, which sorts it into one of four kinds and fills the peers.
 * The PeerLookups counters, shared by the look-ups of one list, decide whether a late answer is
 * still handed on. peerWithChatId then finds a record in such a list.
 */
#include "chat/conversationModel.h"

#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"

namespace muyou {

namespace {

// How long the look-up may go without data moving.
constexpr platform::Duration kPeerLookupTimeout{10};

// Shared by the dictionary fill and the look-up reply, so a row added here changes both. Two keys
// may lead to one member, as "name" and "nickname" do.
const kv::Field<conversationModel> kPeerFields[] = {
    {"_id", &conversationModel::_id},
    {"name", &conversationModel::name},
    {"nickname", &conversationModel::name},
    {"pensonChatId", &conversationModel::pensonChatId},
    {"personChatId", &conversationModel::pensonChatId},
    {"headPhotoUrl", &conversationModel::headPhotoUrl},
};

}  // namespace

void conversationModel::setValuesForKeysWithDictionary(const Json& entry) { kv::fill(*this, entry, kPeerFields); }

conversationModel conversationModel::fromEntry(const Json& entry) {
    conversationModel record;
    record.setValuesForKeysWithDictionary(entry);
    return record;
}

// Unlike the table fill, this ignores the keys "name" and "pensonChatId": an entry with "name" but
// no "nickname" gives a record without a name.
conversationModel conversationModel::initWithDictionary(const Json& entry) {
    conversationModel record;
    if (!entry.is_object()) return record;
    record._id = kv::textAt(entry, "_id");
    record.name = kv::textAt(entry, "nickname");
    record.headPhotoUrl = kv::textAt(entry, "headPhotoUrl");
    record.pensonChatId = kv::textAt(entry, "personChatId");
    return record;
}

std::string peerLookupIds(const std::vector<std::string>& imIds) {
    std::string joined;
    for (std::size_t i = 0; i < imIds.size(); ++i) {
        if (i) joined += ',';
        joined += imIds[i];
    }
    // A list holding one empty id also joins to nothing and so gives "1"; "a" and "b" give "a,b".
    return joined.empty() ? "1" : joined;
}

// The kind starts as Failed and is raised step by step, so each early return reports how far the
// reply got.
PeerLookupOutcome peerLookupOutcome(long httpStatus, std::string_view body) {
    PeerLookupOutcome outcome;
    if (httpStatus < 200 || httpStatus > 299) return outcome;
    auto reply = platform::JSONObject(body);
    if (!reply) return outcome;
    outcome.kind = PeerLookupOutcome::Kind::NoObject;
    if (!reply->is_object()) return outcome;
    std::optional<std::int64_t> code = 0;   // a missing code counts as 0
    if (const auto it = reply->find("errorCode"); it != reply->end()) code = kv::integerValue(*it);
    // An "errorCode" that yields no integer leaves the kind at NoObject, though the reply is an
    // object.
    if (!code) return outcome;
    if (*code != 0) {
        outcome.kind = PeerLookupOutcome::Kind::Refused;
        outcome.errormsg = kv::textAt(*reply, "errormsg").value_or("");
        return outcome;
    }
    // Set before "data" is examined: code 0 with no list is still Accepted, with no peers.
    outcome.kind = PeerLookupOutcome::Kind::Accepted;
    // The peers are the list of "data", or of "data"."users" as the request service's callers read it.
    Json* data = reply->contains("data") ? &(*reply)["data"] : nullptr;
    if (data && data->is_object()) data = data->contains("users") ? &(*data)["users"] : nullptr;
    if (data && data->is_array()) {
        outcome.peers.reserve(data->size());
        // An entry that is no object names nobody: it makes no row. The texts are moved out of
        // the reply, which is not read again.
        for (auto& entry : *data) {
            if (!entry.is_object()) continue;
            kv::take(outcome.peers.emplace_back(), entry, kPeerFields);
        }
    }
    return outcome;
}

void lookUpPeers(const std::vector<std::string>& imIds, const std::shared_ptr<PeerLookups>& order,
                 std::function<void(PeerLookupOutcome)> done) {
    auto request = platform::http::Request::formPost(APIBaseURL() + "friendlist/friendXX");
    request->setTimeout(kPeerLookupTimeout);
    request->setField("token", CommonRequestService::sessionToken());
    request->setField("personChatId", peerLookupIds(imIds));
    // The ids and the token stay out of the log.
    platform::logf("looking up {} chat peers", imIds.size());
    // Numbers start at 1, so `accepted` at 0 means no answer was taken yet. The callbacks hold
    // `order` by shared_ptr, which keeps the counters alive until the reply.
    const std::uint64_t number = ++order->sent;
    request->setCompletion([done, order, number](const platform::http::Response& response) {
        // With 1 and 2 sent and 2 accepted first, 1 is dropped since 1 < 2. Had 2 been refused,
        // `accepted` would have stayed 0 and 1 would still be delivered.
        if (number < order->accepted) return;
        PeerLookupOutcome outcome = peerLookupOutcome(
            response.status, std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
        if (outcome.kind == PeerLookupOutcome::Kind::Accepted) order->accepted = number;
        done(std::move(outcome));
    });
    request->setFailure([done, order, number](const platform::http::Failure& failure) {
        // A cancelled request ends without a call to `done`, so a caller can't count on one there.
        if (failure.kind == platform::http::FailureKind::Cancelled || number < order->accepted) return;
        done(PeerLookupOutcome{});
    });
    request->start();
}

// The pointer leads into `peers` and holds until that vector is changed or destroyed. A record
// without an IM id doesn't match, even for an empty `imId`.
const conversationModel* peerWithChatId(const ConversationModels& peers, const std::string& imId) {
    for (const auto& peer : peers) {
        if (peer.pensonChatId == imId) return &peer;
    }
    return nullptr;
}

}  // namespace muyou
