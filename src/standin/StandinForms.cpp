// The stand-in's feedback and reports: kept, in arrival order, with the sender's account id.

#include "standin/StandinState.h"

namespace muyou::standin {

// The session lookup and the insert share one transaction, and the row carries the id of the
// account the token resolves to, not one sent by the caller. A token that finds no account ends
// with BadToken before the insert, so nothing is stored.
Outcome StandinState::saveFeedback(const std::string& token, const std::string& title, const std::string& detail,
                                   platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        execute("INSERT INTO feedbacks(account, title, detail) VALUES(?, ?, ?)", {account->id(), title, detail});
        return Outcome::Ok;
    });
}

// Runs the same steps as saveFeedback. The accused is kept as the text that came, without a lookup
// among the accounts, so a complaint can name an id that no account has.
Outcome StandinState::saveComplaint(const std::string& token, const std::string& beComplainUser,
                                    const std::string& reason, const std::string& descript, platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        execute("INSERT INTO complaints(account, accused, reason, descript) VALUES(?, ?, ?, ?)",
                {account->id(), beComplainUser, reason, descript});
        return Outcome::Ok;
    });
}

std::vector<ReceivedFeedback> StandinState::feedbacks() const {
    std::vector<ReceivedFeedback> received;
    for (const auto& row : rows("SELECT account, title, detail FROM feedbacks ORDER BY id")) {
        // A NULL column reads as 0 or as empty text, so an incomplete row still appears in the
        // list.
        received.push_back({.from = row.integer("account").value_or(0),
                            .title = row.text("title").value_or(""),
                            .detail = row.text("detail").value_or("")});
    }
    return received;
}

std::vector<ReceivedComplaint> StandinState::complaints() const {
    std::vector<ReceivedComplaint> received;
    for (const auto& row : rows("SELECT account, accused, reason, descript FROM complaints ORDER BY id")) {
        // The accused comes back as the text that was saved, while the sender is an account id.
        received.push_back({.from = row.integer("account").value_or(0),
                            .beComplainUser = row.text("accused").value_or(""),
                            .reason = row.text("reason").value_or(""),
                            .descript = row.text("descript").value_or("")});
    }
    return received;
}

}  // namespace muyou::standin
