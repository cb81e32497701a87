/*
 * Turns a submitted form into a stored JSON offer: the token picks the account, and the remaining
 * fields become the offer's text values.
 */
#include "standin/StandinRentout.h"

#include <chrono>

namespace muyou::standin {

PeopleAnswer publishOffer(StandinState& state, const OfferFields& fields, platform::WallTime now) {
    const auto token = fields.find("token");
    const auto account = token == fields.end() ? std::nullopt : state.sessionAccount(token->second, now);
    if (!account) return {.outcome = Outcome::BadToken, .data = nullptr};
    nlohmann::json offer = nlohmann::json::object();
    for (const auto& [name, value] : fields) {
        // A name sent twice keeps its last value, since each assignment overwrites the one before.
        if (name != "token") offer[name] = value;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::int64_t id = state.saveOffer(*account, offer, ms);
    // saveOffer reports failure as id 0.
    if (id == 0) return {.outcome = Outcome::StoreFailed, .data = nullptr};
    return {.data = nlohmann::json{{"_id", id}}};
}

}  // namespace muyou::standin
