#include "chat/conversationModel.h"

#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"

namespace muyou {

using platform::Json;

conversationModel conversationModel::fromEntry(const Json& entry) {
    conversationModel record;
    if (!entry.is_object()) return record;
    record._id = kv::textAt(entry, "_id");
    record.name = kv::textAt(entry, "nickname");
    record.pensonChatId = kv::textAt(entry, "personChatId");
    record.headPhotoUrl = kv::textAt(entry, "headPhotoUrl");
    return record;
}

std::string joinedChatIds(const std::vector<std::string>& imIds) {
    std::string joined;
    for (std::size_t i = 0; i < imIds.size(); ++i) {
        if (i > 0) joined += ",";
        joined += imIds[i];
    }
    return joined.empty() ? std::string("1") : joined;
}

namespace {

PeerLookupOutcome peerOutcome(const platform::http::Response& response) {
    if (response.status < 200 || response.status >= 300) return {};
    const auto reply = Json::parse(response.body.begin(), response.body.end(), nullptr, false);
    if (!reply.is_object()) return {};
    const auto code = reply.contains("errorCode") ? kv::integerValue(reply["errorCode"]) : std::optional<std::int64_t>(0);
    if (code != 0) {
        return {.kind = PeerLookupOutcome::Kind::Refused, .peers = {}, .errormsg = kv::textAt(reply, "errormsg").value_or("")};
    }
    PeerLookupOutcome found{.kind = PeerLookupOutcome::Kind::Found, .peers = {}, .errormsg = {}};
    if (reply.contains("data") && reply["data"].is_array()) {
        for (const auto& entry : reply["data"]) found.peers.push_back(conversationModel::fromEntry(entry));
    }
    return found;
}

}  // namespace

void lookUpPeers(const std::vector<std::string>& imIds, std::function<void(PeerLookupOutcome)> done) {
    auto request = platform::http::Request::formPost(APIBaseURL() + "friendlist/friendXX");
    request->setField("token", CommonRequestService::sessionToken());
    request->setField("personChatId", joinedChatIds(imIds));
    auto handler = std::make_shared<std::function<void(PeerLookupOutcome)>>(std::move(done));
    request->setCompletion([handler](const platform::http::Response& response) { (*handler)(peerOutcome(response)); });
    request->setFailure([handler](const platform::http::Failure& failure) {
        platform::logf("the peer look-up failed: {}", failure.message);
        (*handler)(PeerLookupOutcome{});
    });
    platform::http::Client::shared().start(request);
}

std::optional<std::string> peerAvatar(const ConversationModels& peers, const std::string& chatter) {
    for (const auto& peer : peers) {
        if (peer.pensonChatId == chatter) return peer.headPhotoUrl;
    }
    const auto user = UserPersonalInfo::instance();
    if (user->personChatId && *user->personChatId == chatter) return user->headPhotoUrl;
    return std::nullopt;
}

std::string peerNickName(const ConversationModels& peers, const std::string& chatter) {
    for (const auto& peer : peers) {
        if (peer.pensonChatId == chatter) return peer.name.value_or(std::string());
    }
    return {};
}

void ChatPeerList::replace(ConversationModels peers) {
    auto fresh = std::make_shared<const ConversationModels>(std::move(peers));
    std::lock_guard lock(mutex_);
    peers_ = std::move(fresh);
}

std::shared_ptr<const ConversationModels> ChatPeerList::snapshot() const {
    std::lock_guard lock(mutex_);
    return peers_;
}

}  // namespace muyou
