/*
 * Answers for the session user's own offers: each call turns the token into an account id first,
 * and that id limits which offers StandinState lists or deletes.
 */
#include "standin/StandinRecords.h"

#include <cstdint>
#include <optional>

namespace muyou::standin {

namespace {

using nlohmann::json;

bool isUrl(const std::string& text) { return text.starts_with("http://") || text.starts_with("https://"); }

}  // namespace

PeopleAnswer findLetList(const StandinState& state, const std::string& token, platform::WallTime now,
                         const PhotoUrl& photoUrl) {
    const auto userId = state.sessionAccount(token, now);
    if (!userId) return {.outcome = Outcome::BadToken, .data = nullptr};
    json list = json::array();
    for (json offer : state.offersOf(*userId)) {
        const auto image = offer.find("personalimages");
        if (image != offer.end() && image->is_string() && !image->get<std::string>().empty() &&
            !isUrl(image->get<std::string>())) {
            *image = photoUrl(image->get<std::string>());
        }
        list.push_back(std::move(offer));
    }
    return {.data = std::move(list)};
}

PeopleAnswer deleteLet(StandinState& state, const std::string& token, const std::string& id, platform::WallTime now) {
    const auto userId = state.sessionAccount(token, now);
    if (!userId) return {.outcome = Outcome::BadToken, .data = nullptr};
    const auto offerId = wholeNumberOf(id);
    // An id that is not a number ends the test before it is dereferenced; a false from deleteOffer
    // gets the same answer.
    if (!offerId || !state.deleteOffer(*userId, *offerId)) return {.outcome = Outcome::UnknownOffer, .data = nullptr};
    return {.data = nullptr};
}

}  // namespace muyou::standin
