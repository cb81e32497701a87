// The stand-in's wallet: each account's balance in fen (its record's "balance"), its pay password
// kept as a salted hash, and the trades a recharge goes through: a number issued to the account,
// priced when its order is placed with a payment service, paid once. Every value reaches SQLite
// bound.

#include "platform/core/CryptoLibrary.h"
#include "standin/PasswordHash.h"
#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

constexpr const char* kWalletTables = R"(
CREATE TABLE IF NOT EXISTS pay_passwords(
    account INTEGER PRIMARY KEY,
    salt TEXT NOT NULL,
    hash TEXT NOT NULL,
    iterations INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS trades(
    number TEXT PRIMARY KEY,
    account INTEGER NOT NULL,
    fee INTEGER,                       -- fen, once an order names it
    prepay TEXT,                       -- the payment service's id of that order
    paid INTEGER NOT NULL DEFAULT 0);
)";

}  // namespace

std::int64_t balanceOf(const json& record) {
    const auto it = record.find("balance");
    return it != record.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

void StandinState::createWalletTables() { db_->executeScript(kWalletTables); }

std::optional<PasswordHash> StandinState::payPasswordOf(std::int64_t account) const {
    const auto stored = rows("SELECT salt, hash, iterations FROM pay_passwords WHERE account = ?", {account});
    if (stored.empty()) return std::nullopt;
    return PasswordHash{stored[0].text("salt").value_or(""), stored[0].text("hash").value_or(""),
                        static_cast<int>(stored[0].integer("iterations").value_or(0))};
}

Outcome StandinState::walletOf(const std::string& token, platform::WallTime now, json* data) {
    const auto account = findBySession(token, now);
    if (!account) return Outcome::BadToken;
    const auto counts = rows("SELECT coalesce(sum(paid = 0), 0) AS unpaid, coalesce(sum(paid = 1), 0) AS paid "
                             "FROM trades WHERE account = ?",
                             {account->id()});
    *data = {{"balance", balanceOf(account->record)},
             {"payCount", counts.at(0).integer("unpaid").value_or(0)},
             {"completCount", counts.at(0).integer("paid").value_or(0)}};
    return Outcome::Ok;
}

Outcome StandinState::setPayPassword(const std::string& token, const std::string& password, platform::WallTime now) {
    if (password.empty()) return Outcome::BadPayPassword;
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        if (payPasswordOf(account->id())) return Outcome::PayPasswordSet;
        const PasswordHash hash = hashPassword(password);
        execute("INSERT INTO pay_passwords(account, salt, hash, iterations) VALUES(?, ?, ?, ?)",
                {account->id(), hash.salt, hash.hash, std::int64_t{hash.iterations}});
        account->record["containspaypwd"] = 1;
        storeRecord(*account);
        return Outcome::Ok;
    });
}

Outcome StandinState::changePayPassword(const std::string& token, const std::string& oldPassword,
                                        const std::string& newPassword, platform::WallTime now) {
    if (newPassword.empty()) return Outcome::BadPayPassword;
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        if (const auto old = payPasswordOf(account->id()); old && !verifyPassword(oldPassword, *old)) {
            return Outcome::WrongPayPassword;
        }
        const PasswordHash hash = hashPassword(newPassword);
        execute("INSERT OR REPLACE INTO pay_passwords(account, salt, hash, iterations) VALUES(?, ?, ?, ?)",
                {account->id(), hash.salt, hash.hash, std::int64_t{hash.iterations}});
        account->record["containspaypwd"] = 1;
        storeRecord(*account);
        return Outcome::Ok;
    });
}

Outcome StandinState::issueTradeNumber(const std::string& token, platform::WallTime now, std::string* number) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        *number = platform::randomCharacters("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 15);
        execute("INSERT INTO trades(number, account) VALUES(?, ?)", {*number, account->id()});
        return Outcome::Ok;
    });
}

Outcome StandinState::priceTrade(const std::string& number, std::int64_t fee, const std::string& prepay) {
    return transaction([&] {
        if (fee <= 0 || rows("SELECT number FROM trades WHERE number = ? AND paid = 0", {number}).empty()) {
            return Outcome::TradeUnknown;
        }
        execute("UPDATE trades SET fee = ?, prepay = ? WHERE number = ?", {fee, prepay, number});
        return Outcome::Ok;
    });
}

std::optional<std::string> StandinState::tradeOfPrepay(const std::string& prepay) const {
    if (prepay.empty()) return std::nullopt;
    const auto found = rows("SELECT number FROM trades WHERE prepay = ?", {prepay});
    return found.empty() ? std::nullopt : found[0].text("number");
}

Outcome StandinState::payTrade(const std::string& number) {
    return transaction([&] {
        const auto trade =
            rows("SELECT account, fee FROM trades WHERE number = ? AND paid = 0 AND fee IS NOT NULL", {number});
        if (trade.empty()) return Outcome::TradeUnknown;
        auto account = findById(trade[0].integer("account").value_or(0));
        if (!account) return Outcome::TradeUnknown;
        execute("UPDATE trades SET paid = 1 WHERE number = ?", {number});
        account->record["balance"] = balanceOf(account->record) + trade[0].integer("fee").value_or(0);
        storeRecord(*account);
        return Outcome::Ok;
    });
}

Outcome StandinState::creditPaidTrade(const std::string& number, std::int64_t accountId, std::int64_t fee) {
    return transaction([&] {
        if (number.empty() || fee <= 0 || !rows("SELECT number FROM trades WHERE number = ?", {number}).empty()) {
            return Outcome::TradeUnknown;
        }
        auto account = findById(accountId);
        if (!account) return Outcome::UnknownPerson;
        execute("INSERT INTO trades(number, account, fee, paid) VALUES(?, ?, ?, 1)", {number, account->id(), fee});
        account->record["balance"] = balanceOf(account->record) + fee;
        storeRecord(*account);
        return Outcome::Ok;
    });
}

Outcome StandinState::withdrawToWeChat(const std::string& token, const std::string& amount,
                                       const std::string& payPassword, platform::WallTime now) {
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        const auto openid = account->record.find("wechatOpenid");
        if (openid == account->record.end() || !openid->is_string() || openid->get<std::string>().empty()) {
            return Outcome::WeChatNotBound;
        }
        const auto stored = payPasswordOf(account->id());
        if (!stored) return Outcome::NoPayPassword;
        if (!verifyPassword(payPassword, *stored)) return Outcome::WrongPayPassword;
        if (amount.empty() || amount.size() > 12 || amount.find_first_not_of("0123456789") != std::string::npos) {
            return Outcome::BadAmount;
        }
        const std::int64_t fen = std::stoll(amount);
        if (fen <= 0) return Outcome::BadAmount;
        if (fen > balanceOf(account->record)) return Outcome::BalanceTooLow;
        account->record["balance"] = balanceOf(account->record) - fen;
        storeRecord(*account);
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
