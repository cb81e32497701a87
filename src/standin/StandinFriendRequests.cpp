// The stand-in's friend requests: one user asks another to become friends, and the person asked
// lists the requests received and agrees to or refuses each once. An agreement keeps the
// friendship in both directions, beside the seeded ones. Every value reaches SQLite bound.

#include <algorithm>

#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

// No UNIQUE covers applicant and asked, so asking the same person twice makes two rows, each
// answered on its own. The index starts with the person asked and continues with the id, which is
// the filter and the order friendRequestsOf uses.
constexpr const char* kFriendRequestTable = R"(
CREATE TABLE IF NOT EXISTS friend_requests(
    id INTEGER PRIMARY KEY,
    applicant INTEGER NOT NULL,        -- the account that asks
    asked INTEGER NOT NULL,            -- the account asked ("friendid")
    message TEXT,                      -- "friendname"; none when not sent
    status INTEGER NOT NULL DEFAULT 0, -- 0 pending, 1 agreed, 2 refused
    create_time INTEGER NOT NULL);     -- Unix milliseconds
CREATE INDEX IF NOT EXISTS friend_requests_to ON friend_requests(asked, id);
)";

// A missing key becomes JSON null, so the entries of the list keep the same keys whatever the
// applicant's record holds.
json applicantValue(const json& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() ? json(nullptr) : *it;
}

}  // namespace

void StandinState::createFriendRequestTable() { db_->executeScript(kFriendRequestTable); }

Outcome StandinState::saveFriendRequest(const std::string& token, const std::string& friendid,
                                        const std::optional<std::string>& message, platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        const auto asked = naturalNumberOf(friendid);
        // An id that is no natural number and an id without an account get the same answer. This
        // comes before the comparison with the caller's own id, which needs a parsed number.
        if (!asked || !findById(*asked)) return Outcome::UnknownPerson;
        if (*asked == account->id()) return Outcome::FriendRequestOfSelf;
        const auto createTime =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        // A message that was not sent is stored as NULL, not as empty text; friendRequestsOf
        // relies on the difference to leave "friendname" out.
        execute("INSERT INTO friend_requests(applicant, asked, message, create_time) VALUES(?, ?, ?, ?)",
                {account->id(), *asked, message ? platform::DatabaseValue(*message) : platform::DatabaseValue(nullptr),
                 static_cast<std::int64_t>(createTime)});
        return Outcome::Ok;
    });
}

// The list is assigned only once the session is accepted: after BadToken the caller's value is
// untouched, and after Ok it is an array, empty when nobody has asked.
Outcome StandinState::friendRequestsOf(const std::string& token, std::int64_t from,
                                       std::optional<std::int64_t> pageSize, platform::WallTime now, json* list) {
    const auto account = findBySession(token, now);
    if (!account) return Outcome::BadToken;
    *list = json::array();
    // SQLite takes a negative LIMIT as no limit, so a missing page size lists everything after the
    // offset. A negative offset is raised to 0. Descending ids put the newest request first.
    for (const auto& row : rows("SELECT id, applicant, message, status, create_time FROM friend_requests "
                                "WHERE asked = ? ORDER BY id DESC LIMIT ? OFFSET ?",
                                {account->id(), pageSize.value_or(-1), std::max<std::int64_t>(from, 0)})) {
        const auto applicant = row.integer("applicant").value_or(0);
        // An applicant whose record is not found gives an empty object, so the request is still
        // listed, with null for gender, photo, nickname and IM id.
        const json record = recordOf(applicant).value_or(json::object());
        json entry = {
            {"_id", row.integer("id").value_or(0)},
            {"friendId", account->id()},
            {"gender", applicantValue(record, "gender")},
            {"status", row.integer("status").value_or(0)},
            {"userId", applicant},
            {"createTime", row.integer("create_time").value_or(0)},
        };
        if (const auto message = row.text("message")) entry["friendname"] = *message;
        for (const char* key : {"headPhotoUrl", "nickname", "personChatId"}) entry[key] = applicantValue(record, key);
        list->push_back(std::move(entry));
    }
    return Outcome::Ok;
}

// The checks run from the session to the request itself, and the first that fails decides the
// outcome before anything is written. The status change and both friendship rows belong to the
// same transaction.
Outcome StandinState::answerFriendRequest(const std::string& token, const std::string& personChatId,
                                          const std::string& id, const std::string& friendid,
                                          const std::string& status, platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        // The IM id whose block the caller lifts next must be its own session's.
        const auto ownImId = account->record.find("personChatId");
        if (ownImId == account->record.end() || !ownImId->is_string() || ownImId->get<std::string>() != personChatId) {
            return Outcome::NotOwnImId;
        }
        if (status != "1" && status != "2") return Outcome::BadFriendAnswer;
        const auto requestId = naturalNumberOf(id);
        const auto applicant = naturalNumberOf(friendid);
        if (!requestId || !applicant) return Outcome::FriendRequestUnknown;
        // The request must match in three ways: its id, the caller as the person asked, and the
        // named applicant. Somebody else's request therefore looks the same as one that does not
        // exist.
        const auto found = rows("SELECT status FROM friend_requests WHERE id = ? AND asked = ? AND applicant = ?",
                                {*requestId, account->id(), *applicant});
        if (found.empty()) return Outcome::FriendRequestUnknown;
        // Only a pending request (0) can be answered; a second answer, even the same one, changes
        // nothing.
        if (found.front().integer("status").value_or(0) != 0) return Outcome::FriendRequestAnswered;
        execute("UPDATE friend_requests SET status = ? WHERE id = ?", {std::int64_t{status == "1" ? 1 : 2}, *requestId});
        if (status == "1") {
            // One row is written for each direction, because a row names one account and its
            // friend. OR IGNORE lets an agreement go through when a uniqueness rule finds the row
            // already there.
            execute("INSERT OR IGNORE INTO friendships(account, friend) VALUES(?, ?)", {account->id(), *applicant});
            execute("INSERT OR IGNORE INTO friendships(account, friend) VALUES(?, ?)", {*applicant, account->id()});
        }
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
