// The stand-in's follow relations: one user follows another, one way, apart from friendships.
// "attention.do" lists whom the session's user follows, "attentionlist.do" who follows the
// session's user. The relations are seeded once, when the state first has the table, from the
// pages' "follows" (resources/standin/pages.json): the ids each seeded user follows. Every value
// reaches SQLite bound.

#include <fmt/format.h>

#include "standin/StandinPeople.h"
#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

constexpr const char* kFollowTable = R"(
CREATE TABLE IF NOT EXISTS follows(
    id INTEGER PRIMARY KEY,            -- the order the relations began
    follower INTEGER NOT NULL,
    followed INTEGER NOT NULL,
    UNIQUE(follower, followed));
CREATE INDEX IF NOT EXISTS follows_of_followed ON follows(followed, id);
)";

std::int64_t followSeedId(const json& value, const char* what) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    throw std::runtime_error(fmt::format("{} is not a whole number", what));
}

std::vector<std::int64_t> followIds(const std::vector<platform::DatabaseRow>& found, const char* column) {
    std::vector<std::int64_t> ids;
    ids.reserve(found.size());
    for (const auto& row : found) ids.push_back(row.integer(column).value_or(0));
    return ids;
}

}  // namespace

void StandinState::createFollowTable(const json& seedPages) {
    const bool existed = !rows("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'follows'").empty();
    if (existed) return;
    // Not through transaction(): a seed that cannot be stored stops the start with the reason.
    execute("BEGIN IMMEDIATE");
    try {
        if (const auto error = db_->executeScript(kFollowTable)) throw std::runtime_error(error->message);
        for (const auto& page : seedPages.is_array() ? seedPages : json::array()) {
            if (!page.is_object() || !page.contains("userId")) continue;  // insertPages refuses these
            const auto follower = followSeedId(page["userId"], "a page's \"userId\"");
            const auto follows = page.value("follows", json::array());
            if (!follows.is_array()) throw std::runtime_error(fmt::format("the follows of user {} are no list", follower));
            if (!findById(follower)) continue;  // a state made with other users
            for (const auto& other : follows) {
                const auto followed = followSeedId(other, "a followed user's id");
                if (followed == follower || !findById(followed)) continue;
                execute("INSERT OR IGNORE INTO follows(follower, followed) VALUES(?, ?)", {follower, followed});
            }
        }
        execute("COMMIT");
    } catch (...) {
        db_->execute("ROLLBACK");
        throw;
    }
}

std::vector<std::int64_t> StandinState::followedBy(std::int64_t userId) const {
    return followIds(rows("SELECT followed FROM follows WHERE follower = ? ORDER BY id", {userId}), "followed");
}

std::vector<std::int64_t> StandinState::followersOf(std::int64_t userId) const {
    return followIds(rows("SELECT follower FROM follows WHERE followed = ? ORDER BY id", {userId}), "follower");
}

PeopleAnswer attention(const StandinState& state, const std::string& token, platform::WallTime now,
                       const PhotoUrl& photoUrl) {
    const auto self = state.sessionAccount(token, now);
    if (!self) return {.outcome = Outcome::BadToken, .data = nullptr};
    json entries = json::array();
    for (const auto id : state.followedBy(*self)) {
        if (!state.recordOf(id)) continue;
        entries.push_back(json{{"userId", *self}, {"attentionId", id}, {"user", json::array({personEntry(state, id, photoUrl)})}});
    }
    return {.data = json{{"atten", std::move(entries)}}};
}

PeopleAnswer attentionList(const StandinState& state, const std::string& token, platform::WallTime now,
                           const PhotoUrl& photoUrl) {
    const auto self = state.sessionAccount(token, now);
    if (!self) return {.outcome = Outcome::BadToken, .data = nullptr};
    json followers = json::array();
    for (const auto id : state.followersOf(*self)) {
        if (state.recordOf(id)) followers.push_back(personEntry(state, id, photoUrl));
    }
    return {.data = json{{"friendIds", std::move(followers)}}};
}

}  // namespace muyou::standin
