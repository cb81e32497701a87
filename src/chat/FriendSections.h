#pragma once
// The friend list's grouping: the initial of each friend's nickname, the sorted section titles
// and the friends under each, and the 27 titles of the index bar.
//
// Initial: the first UTF-16 code unit of "nickname": a CJK ideograph (U+4E00..U+9FA5) gives its
// pinyin initial, a unit below U+0080 itself; then upper case, so "a" and "A" meet and digits and
// signs stay. Anything else (accented letters, kana, Hangul, emoji, control characters, an empty
// or missing nickname) falls under "#", which sorts before the digits. Titles sort by code unit; the friends of a
// section keep the reply's order.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

// One friend as the service lists it ("_id", "nickname", "headPhotoUrl", "personChatId", and
// whatever else came with it).
using FriendRecord = platform::Json;

// A record as the list and its sections hold it: one copy per friend, shared by every list that
// shows the friend, so grouping a reply copies no record.
using SharedFriendRecord = std::shared_ptr<const FriendRecord>;

// Shares each record of a reply's list (anything but a list gives none), in reply order.
std::vector<SharedFriendRecord> shareFriendRecords(const platform::Json& list);

inline constexpr const char* kOtherInitial = "#";

// The one-character title of a friend.
std::string friendInitial(const FriendRecord& record);

struct FriendSections {
    std::vector<std::string> titles;                                       // distinct initials, sorted
    std::map<std::string, std::vector<SharedFriendRecord>> friendsByTitle;  // reply order within each
};

// Groups `friends` (in reply order) by initial; the sections hold the records given, not copies.
FriendSections friendSections(const std::vector<SharedFriendRecord>& friends);

// "↑", then "A" to "Z".
const std::vector<std::string>& friendIndexTitles();

}  // namespace muyou
