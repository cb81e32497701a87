#pragma once
// The stand-in's answers about people, apart from HTTP: one person's page
// ("letoneself/getRentoutUserInfo"), the signed-in user's friends ("friendlist/friendList"), the
// end of a friendship ("friendlist/delFriendSInOut"), one person's record
// ("user/queryUserInfoByUser") and the people behind IM ids ("friendlist/friendXX"). Each needs
// an unexpired session (else BadToken, "token错误").
//
// A person's record is the public record without the IM password and the social open ids (and,
// unless it is the session's own, without the wallet's "balance" and "containspaypwd"), with
// "friendCount" the number of the person's friends; photo names become URLs. A person without
// an offer answers "rentinfo" {"userId": id}, so the page still knows whose it is.

#include <cstdint>
#include <functional>
#include <string>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "standin/StandinState.h"

namespace muyou::standin {

struct PeopleAnswer {
    Outcome outcome = Outcome::Ok;
    nlohmann::json data;
};

using PhotoUrl = std::function<std::string(const std::string&)>;

// {"photos": [URL], "userinfo": record, "rentinfo": the latest offer} of `rentoutid`.
PeopleAnswer rentoutUserInfo(const StandinState& state, const std::string& token, const std::string& rentoutid,
                             platform::WallTime now, const PhotoUrl& photoUrl);
// [{"_id", "nickname", "headPhotoUrl", "personChatId"}] of the session's friends, by id.
PeopleAnswer friendList(const StandinState& state, const std::string& token, platform::WallTime now,
                        const PhotoUrl& photoUrl);
// Ends the session's friendship with `friendId` (both ways); no data. A friend of nobody
// deleted again is no change and no error.
PeopleAnswer delFriend(StandinState& state, const std::string& token, const std::string& friendId,
                       platform::WallTime now);
// {"users": [{"_id", "nickname", "headPhotoUrl", "personChatId"}]} of the accounts whose IM
// ids `imIds` lists (joined by ","), in the order listed, each once; ids of nobody (and the "1"
// sent for no id) give no entry.
PeopleAnswer peersByImId(const StandinState& state, const std::string& token, const std::string& imIds,
                         platform::WallTime now, const PhotoUrl& photoUrl);
// The diary posts of the session's friends and of the session's user, newest first, paged by
// "from" and "pageSize" as the diary list is (the feed reloads after its own "添加" publishes, so
// the author's post is among them): each post's record ("photoid" and "_id" its id, "dyname", "images",
// "createTime", "readCount" likes, "praiseCount" views, "isPraise" for the session's account)
// with its author's public "nickname", "headPhotoUrl", "personChatId", "gender", "age" and
// "area" where the author has them.
PeopleAnswer findFriendPosts(const StandinState& state, const std::multimap<std::string, std::string>& fields,
                             platform::WallTime now, const PhotoUrl& photoUrl);
// {"atten": [{"userId", "attentionId", "user": [entry]}]}: the people the session's user
// follows, each entry's "user" a list of the followed person's entry (as friendList's), in the
// order the following began (standin/StandinFollows.cpp).
PeopleAnswer attention(const StandinState& state, const std::string& token, platform::WallTime now,
                       const PhotoUrl& photoUrl);
// {"friendIds": [entry]}: the people who follow the session's user, in the order they began.
PeopleAnswer attentionList(const StandinState& state, const std::string& token, platform::WallTime now,
                           const PhotoUrl& photoUrl);
// {"_id", "nickname", "headPhotoUrl", "personChatId"} of a person, as the lists of people show it.
nlohmann::json personEntry(const StandinState& state, std::int64_t id, const PhotoUrl& photoUrl);

// {"user": record, "photos": [URL]} of `personId`.
PeopleAnswer queryUserInfoByUser(const StandinState& state, const std::string& token, const std::string& personId,
                                 platform::WallTime now, const PhotoUrl& photoUrl);

}  // namespace muyou::standin
