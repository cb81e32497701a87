#pragma once
// The stand-in's rent-out form, apart from HTTP: publishing an offer ("letoneself/letsave") and
// the offer's picture ("letoneself/updateLetphoto").
//
// An offer is kept as sent (every field but "token") under the session's account, newest first,
// with its time in milliseconds; it answers {"_id": the new offer's id}. The picture it chose for
// the home page ("personalimages") becomes the person's home card picture, until another one is
// set here or in the profile (StandinState::saveOffer). A picture is kept with
// the uploads (standin/StandinUploads.h) and served with the seeded photos; the answer's "data"
// is its URL. Both need an unexpired session (else "token错误").

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "standin/StandinPeople.h"
#include "standin/StandinState.h"

namespace muyou::standin {

using OfferFields = std::multimap<std::string, std::string>;

PeopleAnswer publishOffer(StandinState& state, const OfferFields& fields, platform::WallTime now);

}  // namespace muyou::standin
