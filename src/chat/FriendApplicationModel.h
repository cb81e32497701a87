#pragma once
// One friend request received, as "addfriendlist/findfriendList" lists it, and the forms the
// requests screen sends: a page of requests, and the answer to one.
//
// The record keeps the request's ids as texts of what the reply carried (a number as its decimal
// text), the status by its integer value (0 pending, 1 agreed, 2 refused; a missing or null
// status reads as 0), and the applicant's texts; keys it does not know are ignored and a JSON
// null reads as none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/CommonRequestService.h"
#include "platform/core/Json.h"

namespace muyou {

struct FriendApplicationModel {
    std::optional<std::string> _id;        // the request's id, sent back as "id"
    std::optional<Json> friendId;          // the person asked (the user); not read
    std::optional<Json> gender;            // the applicant's sex; not read
    std::int64_t status = 0;               // 0 pending, 1 agreed, 2 refused; set after an answer
    std::optional<std::string> userId;     // the applicant's user id, sent back as "friendid"
    std::optional<Json> createTime;        // not read
    std::optional<std::string> friendname;    // the message the applicant wrote
    std::optional<std::string> headPhotoUrl;  // the applicant's head image
    std::optional<std::string> nickname;      // the applicant's nickname
    std::optional<std::string> personChatId;  // the applicant's IM id

    // Filled from one entry of the list; anything but an object gives an empty record.
    static FriendApplicationModel fromJson(const Json& entry);
    // The records of a reply's "data" in its order; anything but a list gives none.
    static std::vector<FriendApplicationModel> listOf(const std::optional<Json>& data);
};

// What a row shows of its status: the outcome text for an answered request, the two buttons
// for any other status.
struct FriendApplicationRowState {
    bool buttons = true;
    std::string outcome;  // "已同意" or "已拒绝"; empty with the buttons
};
FriendApplicationRowState friendApplicationRowState(std::int64_t status);

// The answers a request can get, by the status they send.
enum class FriendAnswer { Agree = 1, Refuse = 2 };

inline constexpr const char* kFindFriendListPath = "addfriendlist/findfriendList";
inline constexpr const char* kAddFriendListUpdatePath = "addfriendlist/addfriendlistupdate";
inline constexpr int kFriendApplicationPageSize = 20;

// The parameters after the session's token, which the request service puts first.
// {"from", "pageSize"}.
Json findFriendListParams(std::int64_t from, std::int64_t pageSize);
// {"personChatId" (the user's own IM id), "id", "friendid", "status"}.
Json friendAnswerParams(const std::string& ownImId, const FriendApplicationModel& record, FriendAnswer answer);

}  // namespace muyou
