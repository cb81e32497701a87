/*
 * Turns the service's list of friend requests into records through one table of keys and members,
 * and builds the parameters for the list call and the answer call. listOf passes each entry to
 * fromJson, while the row state depends on the status alone and needs no other part of a record.
 */
#include "chat/FriendApplicationModel.h"

#include "net/KeyValue.h"

namespace muyou {

namespace {

// Each pair ties a reply key to the member it fills; a member without a pair here keeps its
// default.
const kv::Field<FriendApplicationModel> kFriendApplicationFields[] = {
    {"_id", &FriendApplicationModel::_id},
    {"friendId", &FriendApplicationModel::friendId},
    {"gender", &FriendApplicationModel::gender},
    {"status", &FriendApplicationModel::status},
    {"userId", &FriendApplicationModel::userId},
    {"createTime", &FriendApplicationModel::createTime},
    {"friendname", &FriendApplicationModel::friendname},
    {"headPhotoUrl", &FriendApplicationModel::headPhotoUrl},
    {"nickname", &FriendApplicationModel::nickname},
    {"personChatId", &FriendApplicationModel::personChatId},
};

}  // namespace

FriendApplicationModel FriendApplicationModel::fromJson(const Json& entry) {
    FriendApplicationModel record;
    kv::fill(record, entry, kFriendApplicationFields);
    return record;
}

std::vector<FriendApplicationModel> FriendApplicationModel::listOf(const std::optional<Json>& data) {
    std::vector<FriendApplicationModel> records;
    if (!data || !data->is_array()) return records;
    // An entry that is not an object still adds a record, so [{}, 5] gives two and positions match
    // the reply.
    for (const auto& entry : *data) records.push_back(fromJson(entry));
    return records;
}

FriendApplicationRowState friendApplicationRowState(std::int64_t status) {
    if (status == 1) return {.buttons = false, .outcome = "已同意"};
    if (status == 2) return {.buttons = false, .outcome = "已拒绝"};
    // The defaults keep the buttons and an empty outcome, so 0 and an unknown 7 both stay
    // answerable.
    return {};
}

Json findFriendListParams(std::int64_t from, std::int64_t pageSize) {
    Json params = Json::object();
    params["from"] = std::to_string(from);
    params["pageSize"] = std::to_string(pageSize);
    return params;
}

Json friendAnswerParams(const std::string& ownImId, const FriendApplicationModel& record, FriendAnswer answer) {
    Json params = Json::object();
    params["personChatId"] = ownImId;
    params["id"] = record._id.value_or("");
    params["friendid"] = record.userId.value_or("");
    // The enum's number goes out as text: Agree is sent as "1", the status
    // friendApplicationRowState shows as agreed.
    params["status"] = std::to_string(static_cast<int>(answer));
    return params;
}

}  // namespace muyou
