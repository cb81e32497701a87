// The stand-in's wallet: each account's balance in fen (its record's "balance"), its pay password
// kept as a salted hash (six digits; wrong ones in a row make tries wait, as sign-ins do), and
// the trades a recharge goes through: a number issued to the account, credited once at the fee a
// payment platform reports paid. The WeChat Pay platform's own orders are kept apart from the
// trades: the marketplace learns of a payment only by asking the platform. Every value reaches
// SQLite bound.

#include <algorithm>

#include "platform/core/CryptoLibrary.h"
#include "platform/core/Settings.h"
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
    fee INTEGER,                       -- fen, as credited
    prepay TEXT,                       -- unused: the platform keeps its orders itself
    paid INTEGER NOT NULL DEFAULT 0);  -- credited
CREATE TABLE IF NOT EXISTS wxpay_orders(
    number TEXT PRIMARY KEY,           -- the merchant's trade number
    fee INTEGER NOT NULL,              -- fen, as the order was placed
    prepay TEXT NOT NULL UNIQUE,       -- the platform's id of the order
    paid INTEGER NOT NULL DEFAULT 0);  -- the payer confirmed it
)";

// A pay password is what the keypad enters: exactly six digits.
bool isPayPasswordShape(const std::string& password) {
    // The length test also turns away the empty string, which the digit test alone would accept.
    return password.size() == 6 && password.find_first_not_of("0123456789") == std::string::npos;
}

// Wrong tries are counted per account, not per session, so signing in again does not give a fresh
// count. Account 12 has the key "pay:12".
std::string payPasswordGuessKey(std::int64_t account) { return "pay:" + std::to_string(account); }

}  // namespace

// A balance that is missing or not an integer, such as 12.5 or "100", counts as 0 instead of
// throwing.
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

// Writes `data` only when the session is known. "payCount" is the number of trades not yet
// credited, "completCount" that of the credited ones.
Outcome StandinState::walletOf(const std::string& token, platform::WallTime now, json* data) {
    const auto account = findBySession(token, now);
    if (!account) return Outcome::BadToken;
    // Each comparison yields 1 or 0, so the sums count rows: trades with paid 0, 0 and 1 give
    // unpaid 2 and paid 1. Over no rows sum is NULL, which coalesce turns into 0.
    const auto counts = rows("SELECT coalesce(sum(paid = 0), 0) AS unpaid, coalesce(sum(paid = 1), 0) AS paid "
                             "FROM trades WHERE account = ?",
                             {account->id()});
    *data = {{"balance", balanceOf(account->record)},
             {"payCount", counts.at(0).integer("unpaid").value_or(0)},
             {"completCount", counts.at(0).integer("paid").value_or(0)}};
    return Outcome::Ok;
}

// Checks a pay password and keeps the count of wrong ones. Both changing the password and
// withdrawing come through here, so they share one count and one lock.
Outcome StandinState::checkPayPassword(std::int64_t account, const std::string& password, platform::WallTime now) {
    const std::string key = payPasswordGuessKey(account);
    // Asked before anything else: while the lock holds, even the right password is refused, and no
    // hash is computed.
    if (guessesLocked(key, now)) return Outcome::PayPasswordLocked;
    const auto stored = payPasswordOf(account);
    if (!stored) return Outcome::NoPayPassword;
    if (!verifyPassword(password, *stored)) {
        // The cap is applied while the value is still 64 bits wide, so a huge setting cannot turn
        // negative in the cast to int.
        const int tries = static_cast<int>(std::min<std::uint64_t>(
            platform::Settings::positiveNumber(kPayPasswordTriesSetting, kDefaultPayPasswordTries), 1000));
        const auto minutes =
            platform::Settings::positiveNumber(kPayPasswordLockoutSetting, kDefaultPayPasswordLockoutMinutes);
        // Capped at 525600 minutes, a year, so that the conversion to the clock's duration stays
        // in range.
        const platform::Duration lockout = std::chrono::minutes(std::min<std::uint64_t>(minutes, 60 * 24 * 365));
        // The try that brings on the lock is itself answered as locked, not as merely wrong.
        return countWrongGuess(key, tries, lockout, now) ? Outcome::PayPasswordLocked : Outcome::WrongPayPassword;
    }
    // A right password clears the count, so only wrong ones in a row add up.
    forgetWrongGuesses(key);
    return Outcome::Ok;
}

Outcome StandinState::setPayPassword(const std::string& token, const std::string& password, platform::WallTime now) {
    if (!isPayPasswordShape(password)) return Outcome::BadPayPassword;
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        // A password already set is not overwritten here: a session alone is not enough to replace
        // it, and the caller has to use changePayPassword.
        if (payPasswordOf(account->id())) return Outcome::PayPasswordSet;
        const PasswordHash hash = hashPassword(password);
        execute("INSERT INTO pay_passwords(account, salt, hash, iterations) VALUES(?, ?, ?, ?)",
                {account->id(), hash.salt, hash.hash, std::int64_t{hash.iterations}});
        // The flag in the record mirrors the row in pay_passwords, so both are written in the same
        // transaction.
        account->record["containspaypwd"] = 1;
        storeRecord(*account);
        return Outcome::Ok;
    });
}

Outcome StandinState::changePayPassword(const std::string& token, const std::string& oldPassword,
                                        const std::string& newPassword, platform::WallTime now) {
    // Only the new password's shape is checked; an old one of the wrong shape simply fails to
    // verify.
    if (!isPayPasswordShape(newPassword)) return Outcome::BadPayPassword;
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        if (payPasswordOf(account->id())) {
            if (const auto checked = checkPayPassword(account->id(), oldPassword, now); checked != Outcome::Ok) {
                return checked;
            }
        }
        const PasswordHash hash = hashPassword(newPassword);
        // The account is the table's primary key, so a plain INSERT would fail on the row being
        // replaced. Salt, hash and iterations change together, as the hash can be verified only
        // with its own salt and count.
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
        // The trade starts unpaid and without a fee, which is filled in when it is credited. The
        // number is the primary key, so a repeated one makes the insert fail instead of taking
        // over another account's trade.
        execute("INSERT INTO trades(number, account) VALUES(?, ?)", {*number, account->id()});
        return Outcome::Ok;
    });
}

Outcome StandinState::placeWeChatPayOrder(const std::string& number, std::int64_t fee, const std::string& prepay) {
    return transaction([&] {
        // An order needs a positive fee and a trade that was issued and not yet credited. A number
        // whose order is already paid is refused too, or the replace below would set it back to
        // unpaid.
        if (fee <= 0 || rows("SELECT number FROM trades WHERE number = ? AND paid = 0", {number}).empty() ||
            !rows("SELECT number FROM wxpay_orders WHERE number = ? AND paid = 1", {number}).empty()) {
            return Outcome::TradeUnknown;
        }
        // An unpaid order may be placed again: the new row takes the place of the old one, and the
        // earlier prepay id then finds nothing to confirm.
        execute("INSERT OR REPLACE INTO wxpay_orders(number, fee, prepay, paid) VALUES(?, ?, ?, 0)", {number, fee, prepay});
        return Outcome::Ok;
    });
}

// Marks the order paid and answers its trade number. The balance is not touched here; that is left
// to creditTrade.
std::optional<std::string> StandinState::confirmWeChatPayOrder(const std::string& prepay) {
    if (prepay.empty()) return std::nullopt;
    std::optional<std::string> number;
    transaction([&] {
        // Looking only at unpaid orders lets a confirmation succeed once: a second one with the
        // same id finds no row and answers none.
        const auto found = rows("SELECT number FROM wxpay_orders WHERE prepay = ? AND paid = 0", {prepay});
        if (found.empty()) return Outcome::TradeUnknown;
        execute("UPDATE wxpay_orders SET paid = 1 WHERE prepay = ?", {prepay});
        number = found[0].text("number");
        return Outcome::Ok;
    });
    return number;
}

std::optional<StandinState::PaymentOrder> StandinState::weChatPayOrder(const std::string& number) const {
    const auto found = rows("SELECT fee, paid FROM wxpay_orders WHERE number = ?", {number});
    if (found.empty()) return std::nullopt;
    return PaymentOrder{found[0].integer("fee").value_or(0), found[0].integer("paid").value_or(0) == 1};
}

// Adds a paid fee to the balance of the account the trade was issued to. It does not look at
// wxpay_orders, so the caller must bring the fee that was really paid. Without an `owner` the
// ownership test is skipped.
Outcome StandinState::creditTrade(const std::string& number, std::int64_t fee, std::optional<std::int64_t> owner) {
    return transaction([&] {
        // The condition paid = 0 is what makes crediting happen once. With a balance of 500, a fee
        // of 1000 gives 1500; the same call again finds no row and answers TradeUnknown.
        const auto trade = rows("SELECT account FROM trades WHERE number = ? AND paid = 0", {number});
        if (fee <= 0 || trade.empty()) return Outcome::TradeUnknown;
        const std::int64_t accountId = trade[0].integer("account").value_or(0);
        if (owner && *owner != accountId) return Outcome::NotTradeOwner;
        auto account = findById(accountId);
        if (!account) return Outcome::TradeUnknown;
        // Has to stay in one transaction with the balance: a trade marked without the money would
        // lose it, and money added without the mark could be added again.
        execute("UPDATE trades SET paid = 1, fee = ? WHERE number = ?", {fee, number});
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
        // The type is tested before get, which would throw on a value that is no string.
        if (openid == account->record.end() || !openid->is_string() || openid->get<std::string>().empty()) {
            return Outcome::WeChatNotBound;
        }
        // Comes before the amount is looked at, so nothing about the balance is told to someone
        // without the pay password.
        if (const auto checked = checkPayPassword(account->id(), payPassword, now); checked != Outcome::Ok) {
            return checked;
        }
        // The amount is whole fen in plain digits, so "12.50" and "-5" are refused. Twelve digits
        // at most keep the value below 10^12, which stoll can always convert.
        if (amount.empty() || amount.size() > 12 || amount.find_first_not_of("0123456789") != std::string::npos) {
            return Outcome::BadAmount;
        }
        const std::int64_t fen = std::stoll(amount);
        // Catches "0" and "000", which pass the digit test.
        if (fen <= 0) return Outcome::BadAmount;
        // The whole balance may be taken: from 1000 fen, "1000" leaves 0 and "1001" is refused, so
        // a withdrawal never leaves less than zero.
        if (fen > balanceOf(account->record)) return Outcome::BalanceTooLow;
        account->record["balance"] = balanceOf(account->record) - fen;
        storeRecord(*account);
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
