/*
 * Answers the requests about people: profiles, lookups by IM id, friends and their posts. Each
 * handler first turns the token into the session's account and stops with BadToken if there is
 * none; those that name a person then check that the person exists. The data comes from
 * StandinState, and records pass through publicRecord before anything of them is sent, which drops
 * private fields and turns photo names into links. Only delFriend changes the state; the others
 * read it.
 */
#include "standin/StandinPeople.h"

#include <algorithm>
#include <map>
#include <set>

#include "standin/StandinDiary.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

std::string photoLink(const std::string& name, const PhotoUrl& photoUrl) {
    // Full URLs go out as they are, and an empty name stays empty so that it doesn't become a link
    // to nothing. A name such as "photos/x.jpg", the form in which saveOffer keeps a home picture,
    // gets its address from photoUrl at each answer.
    if (name.empty() || name.starts_with("http://") || name.starts_with("https://")) return name;
    return photoUrl(name);
}

// The record of `id` as `viewer` may see it: never the IM password, the social ids or any
// password; the wallet's balance and whether a pay password is set only when it is the
// viewer's own record.
json publicRecord(const StandinState& state, std::int64_t id, const PhotoUrl& photoUrl, std::int64_t viewer = 0) {
    json record = state.recordOf(id).value_or(json::object());
    // Fields are removed by name, so a new private field in the record is sent out until it is
    // added here or to the owner's list below.
    for (const char* secret : {"chatpwd", "qqOpenid", "wechatOpenid", "xinLangUid", "token", "pwd"}) record.erase(secret);
    // Callers that leave out the viewer pass 0, which counts as somebody else, so lists and posts
    // never carry the wallet fields of an account with another id.
    if (viewer != id) {
        for (const char* own : {"balance", "containspaypwd"}) record.erase(own);
    }
    for (const char* key : {"headPhotoUrl", "personalimages"}) {
        if (record.contains(key) && record[key].is_string()) record[key] = photoLink(record[key].get<std::string>(), photoUrl);
    }
    // Counted from the friendships at each call, replacing any number the record holds, so it is
    // right after a friend is removed.
    record["friendCount"] = state.friendsOf(id).size();
    return record;
}

json photoList(const StandinState& state, std::int64_t id, const PhotoUrl& photoUrl) {
    json photos = json::array();
    for (const auto& name : state.photosOf(id)) photos.push_back(photoLink(name, photoUrl));
    return photos;
}

// The offer as the page reads it: numbers where the fields hold whole decimal texts.
json offerForPage(json offer) {
    // A price sent as "120" becomes 120, while a text that is not a whole number, such as "18:30",
    // stays as it is. Absent keys are not added.
    for (const char* key : {"price", "starttime", "endtime", "phone", "type"}) {
        const auto it = offer.find(key);
        if (it == offer.end() || !it->is_string()) continue;
        if (const auto number = wholeNumberOf(it->get<std::string>())) *it = *number;
    }
    return offer;
}

}  // namespace

PeopleAnswer rentoutUserInfo(const StandinState& state, const std::string& token, const std::string& rentoutid,
                             platform::WallTime now, const PhotoUrl& photoUrl) {
    const auto self = state.sessionAccount(token, now);
    if (!self) return {.outcome = Outcome::BadToken, .data = nullptr};
    const auto id = wholeNumberOf(rentoutid);
    if (!id || !state.recordOf(*id)) return {.outcome = Outcome::UnknownPerson, .data = nullptr};
    // A person without an offer still gets a "rentinfo", which then holds just their id.
    json offer = state.latestOffer(*id).value_or(json{{"userId", *id}});
    return {.data = json{{"photos", photoList(state, *id, photoUrl)},
                         {"userinfo", publicRecord(state, *id, photoUrl, *self)},
                         {"rentinfo", offerForPage(std::move(offer))}}};
}

// The entry of a person as a list of people shows it.
json personEntry(const StandinState& state, std::int64_t id, const PhotoUrl& photoUrl) {
    const auto record = publicRecord(state, id, photoUrl);
    json entry = {{"_id", id}};
    // Copies only these fields, so nothing else of the record reaches a list. One the record lacks
    // is left out and not sent as null.
    for (const char* key : {"nickname", "headPhotoUrl", "personChatId"}) {
        if (record.contains(key)) entry[key] = record[key];
    }
    return entry;
}

PeopleAnswer peersByImId(const StandinState& state, const std::string& token, const std::string& imIds,
                         platform::WallTime now, const PhotoUrl& photoUrl) {
    if (!state.sessionAccount(token, now)) return {.outcome = Outcome::BadToken, .data = nullptr};
    // The accounts are read once into a map, so each id asked for is a lookup. If two accounts
    // share an IM id, the first one read keeps it.
    std::map<std::string, std::int64_t> byImId;
    for (const auto& account : state.accounts(now)) {
        if (!account.personChatId.empty()) byImId.emplace(account.personChatId, account.id);
    }
    json list = json::array();
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start <= imIds.size()) {
        const auto end = std::min(imIds.find(',', start), imIds.size());
        const auto imId = imIds.substr(start, end - start);
        start = end + 1;
        const auto found = byImId.find(imId);
        // The list follows the order of the request, skips unknown ids and shows a repeated one
        // once: "a,b,a,x" with x unknown gives a and b. Empty pieces find nothing, because
        // accounts without an IM id are not in the map.
        if (found == byImId.end() || !seen.insert(imId).second) continue;
        list.push_back(personEntry(state, found->second, photoUrl));
    }
    return {.data = json{{"users", std::move(list)}}};
}

PeopleAnswer friendList(const StandinState& state, const std::string& token, platform::WallTime now,
                        const PhotoUrl& photoUrl) {
    const auto self = state.sessionAccount(token, now);
    if (!self) return {.outcome = Outcome::BadToken, .data = nullptr};
    json list = json::array();
    for (const auto id : state.friendsOf(*self)) list.push_back(personEntry(state, id, photoUrl));
    return {.data = std::move(list)};
}

PeopleAnswer delFriend(StandinState& state, const std::string& token, const std::string& friendId,
                       platform::WallTime now) {
    const auto self = state.sessionAccount(token, now);
    if (!self) return {.outcome = Outcome::BadToken, .data = nullptr};
    const auto id = wholeNumberOf(friendId);
    if (!id || !state.recordOf(*id)) return {.outcome = Outcome::UnknownPerson, .data = nullptr};
    // The result is not used: deleting someone who was no friend gets the same answer as ending a
    // friendship.
    state.removeFriendship(*self, *id);
    return {.data = nullptr};
}

PeopleAnswer findFriendPosts(const StandinState& state, const std::multimap<std::string, std::string>& fields,
                             platform::WallTime now, const PhotoUrl& photoUrl) {
    const auto token = fields.find("token");
    // A request without a token is looked up with an empty one, so it goes through the same
    // session check as the others.
    const auto self = state.sessionAccount(token == fields.end() ? std::string() : token->second, now);
    if (!self) return {.outcome = Outcome::BadToken, .data = nullptr};
    const auto page = diaryPageOf(fields);
    json list = json::array();
    auto authors = state.friendsOf(*self);
    // The account's own posts belong in the feed as well, and friendsOf does not include the
    // account itself.
    authors.push_back(*self);
    for (auto post : state.postsOf(authors, *self, page.from, page.pageSize)) {
        const auto author = post.value("personalid", std::int64_t{0});
        const auto record = publicRecord(state, author, photoUrl);
        post["photoid"] = post["_id"];
        // The author's details are taken from the record at each request, so older posts show the
        // current nickname and picture.
        for (const char* key : {"nickname", "headPhotoUrl", "personChatId", "gender", "age", "area"}) {
            if (record.contains(key)) post[key] = record[key];
        }
        list.push_back(std::move(post));
    }
    return {.data = std::move(list)};
}

PeopleAnswer queryUserInfoByUser(const StandinState& state, const std::string& token, const std::string& personId,
                                 platform::WallTime now, const PhotoUrl& photoUrl) {
    const auto self = state.sessionAccount(token, now);
    if (!self) return {.outcome = Outcome::BadToken, .data = nullptr};
    const auto id = wholeNumberOf(personId);
    if (!id || !state.recordOf(*id)) return {.outcome = Outcome::UnknownPerson, .data = nullptr};
    // The viewer is passed on, so people who ask for their own page also see their wallet fields.
    return {.data = json{{"user", publicRecord(state, *id, photoUrl, *self)},
                         {"photos", photoList(state, *id, photoUrl)}}};
}

}  // namespace muyou::standin
