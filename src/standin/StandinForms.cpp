// The stand-in's feedback and reports: kept, in arrival order, with the sender's account id.

#include "standin/StandinState.h"

namespace muyou::standin {

Outcome StandinState::saveFeedback(const std::string& token, const std::string& title, const std::string& detail) {
    const auto* account = findByToken(token);
    if (account == nullptr) return Outcome::BadToken;
    feedbacks_.push_back({.from = account->id(), .title = title, .detail = detail});
    return Outcome::Ok;
}

Outcome StandinState::saveComplaint(const std::string& token, const std::string& beComplainUser,
                                    const std::string& reason, const std::string& descript) {
    const auto* account = findByToken(token);
    if (account == nullptr) return Outcome::BadToken;
    complaints_.push_back({.from = account->id(), .beComplainUser = beComplainUser, .reason = reason, .descript = descript});
    return Outcome::Ok;
}

}  // namespace muyou::standin
