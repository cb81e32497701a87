#include "standin/StandinRentout.h"

#include <chrono>

#include <fmt/format.h>

namespace muyou::standin {

namespace {

bool isPicture(const std::string& bytes) {
    const bool jpeg = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xD8;
    const bool png = bytes.starts_with("\x89PNG");
    return jpeg || png;
}

}  // namespace

PeopleAnswer publishOffer(StandinState& state, const OfferFields& fields, platform::WallTime now) {
    const auto token = fields.find("token");
    const auto account = token == fields.end() ? std::nullopt : state.sessionAccount(token->second, now);
    if (!account) return {.outcome = Outcome::BadToken, .data = nullptr};
    nlohmann::json offer = nlohmann::json::object();
    for (const auto& [name, value] : fields) {
        if (name != "token") offer[name] = value;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::int64_t id = state.saveOffer(*account, offer, ms);
    if (id == 0) return {.outcome = Outcome::StoreFailed, .data = nullptr};
    return {.data = nlohmann::json{{"_id", id}}};
}

PeopleAnswer OfferPictures::keep(const StandinState& state, const std::string& token, std::string bytes,
                                 platform::WallTime now, const std::string& kind) {
    const auto account = state.sessionAccount(token, now);
    if (!account) return {.outcome = Outcome::BadToken, .data = nullptr};
    if (bytes.empty() || bytes.size() > maxBytes || !isPicture(bytes)) return {.outcome = Outcome::MissingField, .data = nullptr};
    std::lock_guard lock(mutex_);
    const std::string name = fmt::format("{}-{}-{}.{}", kind, *account, next_++, bytes.starts_with("\x89PNG") ? "png" : "jpg");
    pictures_[name] = std::move(bytes);
    return {.data = name};
}

std::optional<std::string> OfferPictures::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = pictures_.find(name);
    if (it == pictures_.end()) return std::nullopt;
    return it->second;
}

}  // namespace muyou::standin
