#pragma once
// The stand-in's answers about the signed-in user's own rent-out offers, apart from HTTP: the
// list ("letoneself/findletlist") and the deletion of one ("letoneself/letdel", its "id"). Each
// needs an unexpired session (else BadToken, "token错误").
//
// The list is the user's offers newest first, each the fields as they were sent plus "_id",
// "userId" and "createTime" (Unix milliseconds); a personal image kept as a photo name becomes
// its URL. A deletion takes only an offer of the session's user: an id that is not a whole
// number, or names no offer of the user (another user's, or one already deleted), is refused
// (UnknownOffer) and deletes nothing.

#include <string>

#include "platform/core/Clock.h"
#include "standin/StandinPeople.h"
#include "standin/StandinState.h"

namespace muyou::standin {

PeopleAnswer findLetList(const StandinState& state, const std::string& token, platform::WallTime now,
                         const PhotoUrl& photoUrl);
PeopleAnswer deleteLet(StandinState& state, const std::string& token, const std::string& id, platform::WallTime now);

}  // namespace muyou::standin
