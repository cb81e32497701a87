// The stand-in's real-name accreditation: the application a user sends with the name, the ID
// number and the three photos' addresses. The latest application of an account is kept, and the
// account's record then carries "type" 1 (under review), which every later sign-in returns.
// Every value reaches SQLite bound.

#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

constexpr const char* kRealnameTables = R"(
CREATE TABLE IF NOT EXISTS realname_applications(
    account INTEGER PRIMARY KEY,
    realname TEXT NOT NULL,
    idnumber TEXT NOT NULL,
    identitycard TEXT NOT NULL,
    identitycardnegative TEXT NOT NULL,
    personalphoto TEXT NOT NULL);
)";

constexpr int kUnderReview = 1;

}  // namespace

void StandinState::createRealnameTables() { db_->executeScript(kRealnameTables); }

Outcome StandinState::applyForRealname(const std::string& token, const RealnameApplication& application,
                                       platform::WallTime now) {
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        execute("INSERT OR REPLACE INTO realname_applications(account, realname, idnumber, identitycard, "
                "identitycardnegative, personalphoto) VALUES(?, ?, ?, ?, ?, ?)",
                {account->id(), application.realname, application.idnumber, application.identitycard,
                 application.identitycardnegative, application.personalphoto});
        account->record["type"] = kUnderReview;
        storeRecord(*account);
        return Outcome::Ok;
    });
}

std::optional<RealnameApplication> StandinState::realnameApplicationOf(std::int64_t account) const {
    const auto found = rows("SELECT realname, idnumber, identitycard, identitycardnegative, personalphoto "
                            "FROM realname_applications WHERE account = ?",
                            {account});
    if (found.empty()) return std::nullopt;
    const auto& row = found[0];
    return RealnameApplication{.realname = row.text("realname").value_or(""),
                               .idnumber = row.text("idnumber").value_or(""),
                               .identitycard = row.text("identitycard").value_or(""),
                               .identitycardnegative = row.text("identitycardnegative").value_or(""),
                               .personalphoto = row.text("personalphoto").value_or("")};
}

}  // namespace muyou::standin
