#pragma once
// The stand-in's rent-out form, apart from HTTP: publishing an offer ("letoneself/letsave") and
// the offer's picture ("letoneself/updateLetphoto").
//
// An offer is kept as sent (every field but "token") under the session's account, newest first,
// with its time in milliseconds; it answers {"_id": the new offer's id}. A picture is kept in
// memory under a name of its own and served with the seeded photos; the answer's "data" is its
// URL. Both need an unexpired session (else "token错误").

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "standin/StandinPeople.h"
#include "standin/StandinState.h"

namespace muyou::standin {

using OfferFields = std::multimap<std::string, std::string>;

PeopleAnswer publishOffer(StandinState& state, const OfferFields& fields, platform::WallTime now);

// The pictures uploaded for offers. Thread-safe.
class OfferPictures {
public:
    static constexpr std::size_t maxBytes = 8 * 1024 * 1024;

    // Keeps `bytes` (a JPEG or PNG) for the session's account; answers the name it is served
    // under, relative to the photo folder ("<kind>-<account>-<n>.jpg"), or the refusal.
    PeopleAnswer keep(const StandinState& state, const std::string& token, std::string bytes, platform::WallTime now,
                      const std::string& kind = "offer");
    std::optional<std::string> find(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> pictures_;
    std::int64_t next_ = 1;
};

}  // namespace muyou::standin
