// The stand-in's people's pages: each account's rent-out offers (newest first), up to five photos
// and its friendships. Every value reaches SQLite bound.
//
// The seed (resources/standin/pages.json) is a list of
//   {"userId": id, "offers": [offer fields, optionally with "createTime" (ms)],
//    "photos": [names or URLs], "friends": [ids]}
// for seeded accounts; a friendship is kept in both directions.

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxPhotos = 5;

std::int64_t seedInteger(const json& value, const char* what) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    throw std::runtime_error(fmt::format("{} is not a whole number", what));
}

// An offer's stored fields with the keys the service adds.
json offerOf(const platform::DatabaseRow& row) {
    json offer = json::parse(row.text("fields").value_or("{}"), nullptr, false);
    if (!offer.is_object()) offer = json::object();
    offer["_id"] = row.integer("id").value_or(0);
    offer["userId"] = row.integer("account").value_or(0);
    offer["createTime"] = row.integer("create_time").value_or(0);
    return offer;
}

// The picture an offer chose for the person's home card ("personalimages"), as the record keeps
// one: a picture of the stand-in's photo folder by its name there, so that it outlives a change of
// port ("http://127.0.0.1:PORT/standin/photos/x.jpg" is kept as "photos/x.jpg"); another URL as
// sent. None when the offer chose none.
std::optional<std::string> homeImageOf(const json& offer) {
    const auto it = offer.find("personalimages");
    if (it == offer.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    const auto& url = it->get_ref<const std::string&>();
    constexpr std::string_view kLoopback = "http://127.0.0.1:";
    constexpr std::string_view kFolder = "/standin/";
    if (url.starts_with(kLoopback)) {
        const auto digits = url.find_first_not_of("0123456789", kLoopback.size());
        if (digits != kLoopback.size() && digits != std::string::npos && url.compare(digits, kFolder.size(), kFolder) == 0 &&
            url.size() > digits + kFolder.size()) {
            return url.substr(digits + kFolder.size());
        }
    }
    return url;
}

}  // namespace

void StandinState::insertPages(const json& seedPages) {
    if (seedPages.is_null()) return;
    if (!seedPages.is_array()) throw std::runtime_error("the pages are not a list");
    for (const auto& page : seedPages) {
        const auto account = seededAccountOf(page);
        if (!account) continue;
        const auto id = *account;
        insertSeedOffers(id, page);
        const auto photos = page.value("photos", json::array());
        if (!photos.is_array() || photos.size() > kMaxPhotos) {
            throw std::runtime_error(fmt::format("user {} has more than {} photos, or no list of them", id, kMaxPhotos));
        }
        std::int64_t position = 0;
        for (const auto& photo : photos) {
            if (!photo.is_string()) throw std::runtime_error(fmt::format("a photo of user {} is not a text", id));
            execute("INSERT OR REPLACE INTO photos(account, position, url) VALUES(?, ?, ?)",
                    {id, position++, photo.get<std::string>()});
        }
        for (const auto& other : page.value("friends", json::array())) {
            const auto friendId = seedInteger(other, "a friend's id");
            if (friendId == id || rows("SELECT 1 FROM accounts WHERE id = ?", {friendId}).empty()) continue;
            execute("INSERT OR IGNORE INTO friendships(account, friend) VALUES(?, ?)", {id, friendId});
            execute("INSERT OR IGNORE INTO friendships(account, friend) VALUES(?, ?)", {friendId, id});
        }
    }
}

std::optional<std::int64_t> StandinState::seededAccountOf(const json& page) const {
    if (!page.is_object() || !page.contains("userId")) throw std::runtime_error("a page lacks \"userId\"");
    const auto id = seedInteger(page["userId"], "a page's \"userId\"");
    if (rows("SELECT 1 FROM accounts WHERE id = ?", {id}).empty()) return std::nullopt;
    return id;
}

void StandinState::insertSeedOffers(std::int64_t id, const json& page) {
    for (const auto& offer : page.value("offers", json::array())) {
        if (!offer.is_object()) throw std::runtime_error(fmt::format("an offer of user {} is not an object", id));
        json fields = offer;
        const auto created = fields.contains("createTime") ? seedInteger(fields["createTime"], "an offer's \"createTime\"") : 0;
        fields.erase("createTime");
        fields.erase("_id");
        fields.erase("userId");
        execute("INSERT INTO offers(account, fields, create_time) VALUES(?, ?, ?)", {id, fields.dump(), created});
    }
}

void StandinState::insertSeedOffersOfPeopleWithout(const json& seedPages) {
    if (!seedPages.is_array()) return;
    for (const auto& page : seedPages) {
        const auto id = seededAccountOf(page);
        if (!id || !rows("SELECT 1 FROM offers WHERE account = ? LIMIT 1", {*id}).empty()) continue;
        insertSeedOffers(*id, page);
    }
}

std::int64_t StandinState::saveOffer(std::int64_t userId, const json& fields, std::int64_t createTimeMs) {
    std::int64_t id = 0;
    const auto outcome = transaction([&] {
        json stored = fields.is_object() ? fields : json::object();
        stored.erase("_id");
        stored.erase("userId");
        stored.erase("createTime");
        stored.erase("token");
        execute("INSERT INTO offers(account, fields, create_time) VALUES(?, ?, ?)", {userId, stored.dump(), createTimeMs});
        id = rows("SELECT last_insert_rowid() AS id").at(0).integer("id").value_or(0);
        // The picture the offer chose for the home page is the person's home card picture from
        // now on, as one set in the profile is: the one set last shows.
        if (const auto image = homeImageOf(stored)) {
            if (auto account = findById(userId)) {
                account->record["personalimages"] = *image;
                storeRecord(*account);
            }
        }
        return Outcome::Ok;
    });
    return outcome == Outcome::Ok ? id : 0;
}

std::vector<json> StandinState::offersOf(std::int64_t userId) const {
    std::vector<json> offers;
    for (const auto& row : rows("SELECT id, account, fields, create_time FROM offers WHERE account = ? "
                                "ORDER BY create_time DESC, id DESC",
                                {userId})) {
        offers.push_back(offerOf(row));
    }
    return offers;
}

std::optional<json> StandinState::latestOffer(std::int64_t userId) const {
    const auto found = rows("SELECT id, account, fields, create_time FROM offers WHERE account = ? "
                            "ORDER BY create_time DESC, id DESC LIMIT 1",
                            {userId});
    if (found.empty()) return std::nullopt;
    return offerOf(found.front());
}

bool StandinState::deleteOffer(std::int64_t userId, std::int64_t offerId) {
    bool deleted = false;
    transaction([&] {
        execute("DELETE FROM offers WHERE id = ? AND account = ?", {offerId, userId});
        deleted = db_->changes() > 0;
        return Outcome::Ok;
    });
    return deleted;
}

std::vector<std::string> StandinState::photosOf(std::int64_t userId) const {
    std::vector<std::string> photos;
    for (const auto& row : rows("SELECT url FROM photos WHERE account = ? ORDER BY position", {userId})) {
        photos.push_back(row.text("url").value_or(""));
    }
    return photos;
}

std::vector<std::int64_t> StandinState::friendsOf(std::int64_t userId) const {
    std::vector<std::int64_t> friends;
    for (const auto& row : rows("SELECT friend FROM friendships WHERE account = ? ORDER BY friend", {userId})) {
        friends.push_back(row.integer("friend").value_or(0));
    }
    return friends;
}

std::optional<json> StandinState::recordOf(std::int64_t userId) const {
    const auto found = oneAccount("SELECT record, salt, hash, iterations FROM accounts WHERE id = ?", {userId});
    if (!found) return std::nullopt;
    return found->record;
}

std::optional<std::int64_t> StandinState::sessionAccount(const std::string& token, platform::WallTime now) const {
    const auto account = findBySession(token, now);
    if (!account) return std::nullopt;
    return account->id();
}

// Ends a friendship both ways: a friend deleted is no longer anyone's friend of the two.
bool StandinState::removeFriendship(std::int64_t userId, std::int64_t friendId) {
    bool removed = false;
    transaction([&] {
        execute("DELETE FROM friendships WHERE (account = ? AND friend = ?) OR (account = ? AND friend = ?)",
                {userId, friendId, friendId, userId});
        removed = db_->changes() > 0;
        return Outcome::Ok;
    });
    return removed;
}

}  // namespace muyou::standin
