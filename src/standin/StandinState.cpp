/*
 * Keeps the service's accounts, sessions, codes and counts of wrong guesses in an SQLite file.
 * open() checks the seed, prepares folder and file, creates or upgrades the tables and builds the
 * people_ snapshot from the stored records. The account operations run inside transaction(), which
 * commits unless something throws. insertRow() and storeRecord() note the records they change, and
 * after the commit a new snapshot with them replaces the old one, which readers get through
 * people() without a query. Session tokens and codes are stored as digests; the clear codes stay
 * in codesSent_, in memory.
 */
#include "standin/StandinState.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "standin/StandinHome.h"

namespace muyou::standin {

namespace {

using nlohmann::json;
using platform::DatabaseRow;
using platform::DatabaseValue;

constexpr const char* kStateFile = "standin.db";
// The key of the codes' digests: a file of its own beside the state's, so the state's file alone
// (a copy, a backup) gives no code away. Hex of 32 random bytes.
constexpr const char* kCodeKeyFile = "standin.codekey";
constexpr std::size_t kCodeKeyBytes = 32;
// Clear codes kept for issuedCodes() before the expired ones are dropped.
constexpr std::size_t kCodesSentKept = 1024;
// Raising this number needs a matching step in upgrade(). A new state runs the scripts below and
// is then stamped with this number, whatever version the scripts themselves set.
constexpr std::int64_t kSchemaVersion = 5;

// The tables as of version 2; createAndSeed() runs the later scripts after this one. A change made
// here reaches new states only, so existing ones need the same change in upgrade().
constexpr const char* kSchema = R"(
CREATE TABLE accounts(
    id INTEGER PRIMARY KEY,
    phone TEXT UNIQUE,               -- none for an account of a social sign-in
    record TEXT NOT NULL,            -- the public user record, JSON
    salt TEXT, hash TEXT, iterations INTEGER);
CREATE TABLE sessions(
    digest TEXT PRIMARY KEY,         -- SHA-256 of the token
    account INTEGER NOT NULL,
    expires INTEGER NOT NULL);       -- Unix milliseconds, as every time here
CREATE INDEX sessions_of_account ON sessions(account);
CREATE TABLE codes(
    phone TEXT PRIMARY KEY,
    code TEXT NOT NULL,              -- HMAC-SHA256 of phone and code under the state's code key
    expires INTEGER NOT NULL,
    wrong_tries INTEGER NOT NULL DEFAULT 0);
CREATE TABLE password_failures(
    phone TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,       -- wrong passwords since `since`
    since INTEGER NOT NULL,
    locked_until INTEGER NOT NULL);
CREATE TABLE social_ids(
    platform TEXT NOT NULL,          -- the record key: "qqOpenid", "wechatOpenid", "xinLangUid"
    openid TEXT NOT NULL,
    account INTEGER NOT NULL,
    PRIMARY KEY(platform, openid));
CREATE TABLE social_profiles(
    platform TEXT NOT NULL,
    openid TEXT NOT NULL,
    profile TEXT NOT NULL,           -- JSON, for the account a first sign-in makes
    PRIMARY KEY(platform, openid));
CREATE TABLE feedbacks(
    id INTEGER PRIMARY KEY,
    account INTEGER NOT NULL,
    title TEXT NOT NULL,
    detail TEXT NOT NULL);
CREATE TABLE complaints(
    id INTEGER PRIMARY KEY,
    account INTEGER NOT NULL,
    accused TEXT NOT NULL,
    reason TEXT NOT NULL,
    descript TEXT NOT NULL);
PRAGMA user_version = 2;
)";

// The people's pages (standin/StandinOffers.cpp): rent-out offers, photos and friendships.
constexpr const char* kPagesSchema = R"(
CREATE TABLE offers(
    id INTEGER PRIMARY KEY,
    account INTEGER NOT NULL,
    fields TEXT NOT NULL,            -- the offer's client fields, JSON
    create_time INTEGER NOT NULL);
CREATE INDEX offers_of_account ON offers(account, create_time);
CREATE TABLE photos(
    account INTEGER NOT NULL,
    position INTEGER NOT NULL,
    url TEXT NOT NULL,               -- a name relative to the photo folder, or a URL
    PRIMARY KEY(account, position));
CREATE TABLE friendships(
    account INTEGER NOT NULL,
    friend INTEGER NOT NULL,         -- kept in both directions
    PRIMARY KEY(account, friend));
PRAGMA user_version = 3;
)";

// The IM service's messages that wait for an account's next login and its uploaded files
// (standin/StandinIM.h), so that a restart of the service loses neither.
constexpr const char* kImSchema = R"(
CREATE TABLE IF NOT EXISTS im_waiting(
    id INTEGER PRIMARY KEY,          -- the order they came in
    account TEXT NOT NULL,           -- the receiver's IM id
    message TEXT NOT NULL);          -- the message as it travels, JSON
CREATE INDEX IF NOT EXISTS im_waiting_of_account ON im_waiting(account, id);
CREATE TABLE IF NOT EXISTS im_files(
    path TEXT PRIMARY KEY,           -- the remote path the service gave it
    bytes BLOB NOT NULL);
PRAGMA user_version = 4;
)";

// What a state of the first version lacks: the counts of wrong guesses.
constexpr const char* kFromVersion1 = R"(
ALTER TABLE codes ADD COLUMN wrong_tries INTEGER NOT NULL DEFAULT 0;
CREATE TABLE password_failures(
    phone TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    since INTEGER NOT NULL,
    locked_until INTEGER NOT NULL);
PRAGMA user_version = 2;
)";

// Every outcome with its code and text, in one table.
struct OutcomeRow {
    Outcome outcome;
    int code;
    const char* text;
};

// The order of the rows is free, since rowOf() compares outcomes and not positions. No code stands
// twice, so a client can tell the outcomes apart by code alone.
constexpr OutcomeRow kOutcomes[] = {
    {.outcome = Outcome::Ok, .code = 0, .text = ""},
    {.outcome = Outcome::MissingField, .code = 1, .text = "缺少参数"},
    {.outcome = Outcome::BadPhone, .code = 2, .text = "手机号格式不正确"},
    {.outcome = Outcome::PhoneRegistered, .code = 3, .text = "手机已注册"},
    {.outcome = Outcome::PhoneUnknown, .code = 4, .text = "手机号未注册或绑定"},
    {.outcome = Outcome::WrongPassword, .code = 5, .text = "账号或密码错误"},
    {.outcome = Outcome::NoCode, .code = 6, .text = "请先获取验证码"},
    {.outcome = Outcome::WrongCode, .code = 7, .text = "验证码错误"},
    {.outcome = Outcome::CodeExpired, .code = 8, .text = "验证码已过期"},
    {.outcome = Outcome::BadToken, .code = 9, .text = "token错误"},
    {.outcome = Outcome::WrongOldPassword, .code = 10, .text = "原密码错误"},
    {.outcome = Outcome::BadGrant, .code = 11, .text = "授权信息不完整"},
    {.outcome = Outcome::SocialIdTaken, .code = 12, .text = "该账号已绑定其他用户"},
    {.outcome = Outcome::SocialTokenInvalid, .code = 13, .text = "授权已失效，请重新授权"},
    {.outcome = Outcome::TooManyTries, .code = 14, .text = "密码错误次数过多，请稍后再试，或通过找回密码用短信验证码重设密码"},
    {.outcome = Outcome::OrderUnknown, .code = 20, .text = "约单不存在"},
    {.outcome = Outcome::OrderWrongSide, .code = 21, .text = "无权操作该约单"},
    {.outcome = Outcome::OrderWrongState, .code = 22, .text = "约单当前状态不能这样操作"},
    {.outcome = Outcome::BadOrder, .code = 23, .text = "预约信息不正确"},
    {.outcome = Outcome::OfferMissing, .code = 24, .text = "对方暂未发布出租信息"},
    {.outcome = Outcome::TagNotOffered, .code = 25, .text = "所选标签不在对方的出租信息中"},
    {.outcome = Outcome::NotText, .code = 400, .text = "参数含有无效字符"},
    {.outcome = Outcome::StoreFailed, .code = 500, .text = "服务器内部错误"},
    {.outcome = Outcome::UnknownPerson, .code = 15, .text = "用户不存在"},
    {.outcome = Outcome::UnknownOffer, .code = 16, .text = "出租记录不存在"},
    {.outcome = Outcome::PayPasswordSet, .code = 30, .text = "已设置支付密码"},
    {.outcome = Outcome::WrongPayPassword, .code = 31, .text = "支付密码错误"},
    {.outcome = Outcome::BadPayPassword, .code = 32, .text = "支付密码须为6位数字"},
    {.outcome = Outcome::TradeUnknown, .code = 33, .text = "交易不存在"},
    {.outcome = Outcome::WeChatNotBound, .code = 34, .text = "请先绑定微信"},
    {.outcome = Outcome::NoPayPassword, .code = 35, .text = "请先设置支付密码"},
    {.outcome = Outcome::BadAmount, .code = 36, .text = "金额不正确"},
    {.outcome = Outcome::BalanceTooLow, .code = 37, .text = "余额不足"},
    {.outcome = Outcome::PayPasswordLocked, .code = 38, .text = "支付密码错误次数过多，请稍后再试"},
    {.outcome = Outcome::NotTradeOwner, .code = 39, .text = "交易不属于该用户"},
    {.outcome = Outcome::UnknownPost, .code = 40, .text = "日记不存在"},
    {.outcome = Outcome::NoSuchSkillPost, .code = 50, .text = "该发布不存在"},
    {.outcome = Outcome::SkillPostClosed, .code = 51, .text = "该发布已关闭"},
    {.outcome = Outcome::NotPostOwner, .code = 52, .text = "只能关闭自己的发布"},
    {.outcome = Outcome::FriendRequestOfSelf, .code = 41, .text = "不能加自己为好友"},
    {.outcome = Outcome::FriendRequestUnknown, .code = 42, .text = "好友申请不存在"},
    {.outcome = Outcome::FriendRequestAnswered, .code = 43, .text = "该申请已处理"},
    {.outcome = Outcome::BadFriendAnswer, .code = 44, .text = "处理结果不正确"},
    {.outcome = Outcome::NotOwnImId, .code = 45, .text = "聊天账号与登录账号不符"},
    {.outcome = Outcome::NotAPicture, .code = 60, .text = "图片格式不正确或已损坏"},
    {.outcome = Outcome::PictureTooLarge, .code = 61, .text = "图片尺寸过大"},
    {.outcome = Outcome::CodeTooSoon, .code = 17, .text = "验证码发送过于频繁，请稍后再试"},
    {.outcome = Outcome::CodeDailyLimit, .code = 18, .text = "验证码发送次数过多，请24小时后再试"},
};

// An outcome added without a row throws at its first use instead of passing for another one's
// code.
const OutcomeRow& rowOf(Outcome outcome) {
    for (const auto& row : kOutcomes) {
        if (row.outcome == outcome) return row;
    }
    throw std::logic_error("an outcome without a row");
}

// Fractions of a millisecond are cut off, so a time that went through here and fromMillis() may be
// slightly earlier than the original. Compare stored times only with times treated the same way.
std::int64_t millis(platform::WallTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

platform::WallTime fromMillis(std::int64_t ms) {
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::milliseconds(ms)));
}

// Takes a whole number, or a text of 1 to 18 digits. The largest 64-bit value has 19 digits, so
// stoll() cannot overflow on what passes. A text with a sign, such as "-5", is refused, while the
// number -5 is taken.
std::int64_t integerOf(const json& value, const char* what) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (!text.empty() && text.size() < 19 &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::stoll(text);
        }
    }
    throw std::runtime_error(fmt::format("{} is not a whole number", what));
}

// A seed record: "_id" and "phone" made numbers, the rest as given.
Account accountFromSeed(const json& record) {
    if (!record.is_object()) throw std::runtime_error("a user record is not an object");
    if (!record.contains("_id") || !record.contains("phone")) {
        throw std::runtime_error("a user record lacks \"_id\" or \"phone\"");
    }
    Account account;
    account.record = record;
    // The record is the public one, so a token or password in the seed must not stay in it.
    // Nothing is put into account.password here.
    account.record.erase("token");
    account.record.erase("pwd");
    account.record["_id"] = integerOf(record["_id"], "a user's \"_id\"");
    const auto phone = integerOf(record["phone"], "a user's \"phone\"");
    // The record holds the phone as a number, while the table's column and the lookups use its
    // text; Account::phone() converts between them.
    account.record["phone"] = phone;
    if (!StandinState::isPhoneNumber(std::to_string(phone))) {
        throw std::runtime_error(fmt::format("user {} has no 11-digit phone number", account.id()));
    }
    return account;
}

// Needs "record", and for a usable password also "salt", "hash" and "iterations". Null columns, as
// of an account without a password, become empty texts and 0. A record that is not JSON throws,
// which inside transaction() ends as StoreFailed.
Account accountOf(const DatabaseRow& row) {
    Account account;
    account.record = json::parse(row.text("record").value_or("{}"));
    account.password.salt = row.text("salt").value_or("");
    account.password.hash = row.text("hash").value_or("");
    account.password.iterations = static_cast<int>(row.integer("iterations").value_or(0));
    return account;
}

// The phone column is UNIQUE, and SQLite lets many rows hold null there but only one an empty
// text. Without this the second account of a social sign-in could not be stored.
DatabaseValue textOrNull(const std::string& text) {
    return text.empty() ? DatabaseValue(nullptr) : DatabaseValue(text);
}

// The folder of the state's file: the data folder, made or narrowed to be its owner's only, or
// a new temporary folder (`temporary` true).
std::filesystem::path stateFolder(const std::optional<std::filesystem::path>& dataDir, bool& temporary) {
    temporary = !dataDir;
    if (temporary) {
        // mkdtemp() writes the name it chose over the X's, so the pattern has to be a writable
        // string, and afterwards it is the folder's path.
        auto pattern = (std::filesystem::temp_directory_path() / "muyou-standin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error(
                fmt::format("cannot make a temporary folder in {}", std::filesystem::temp_directory_path().string()));
        }
        return pattern;  // mkdtemp makes it 0700
    }
    // Asked before the folder is made: a new folder may get group or other rights from the umask
    // and is narrowed silently, while one that was there before is also worth a warning.
    const bool existed = std::filesystem::exists(*dataDir);
    std::filesystem::create_directories(*dataDir);
    constexpr auto othersMay = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
    if ((std::filesystem::status(*dataDir).permissions() & othersMay) != std::filesystem::perms::none) {
        // Removes the rights of group and others and leaves the owner's as they are: 0755 becomes
        // 0700.
        std::filesystem::permissions(*dataDir, othersMay, std::filesystem::perm_options::remove);
        if (existed) platform::logWarning("standin: {} was open to other users; now only its owner may use it", dataDir->string());
    }
    return *dataDir;
}

// Makes the state's file its owner's only before SQLite opens it (SQLite gives its WAL files
// the mode of the database file).
void ownerOnlyFile(const std::filesystem::path& file) {
    // Without O_TRUNC an existing state keeps its content. The mode given here counts only when
    // the file is created.
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(fmt::format("cannot make {}", file.string()));
    ::close(fd);
    // Sets 0600 on a file that existed before with wider rights, which open() does not change.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
}

bool isCodeKey(const std::string& text) {
    // Exactly 64 lower-case hex digits. A file with even a trailing newline has 65 characters and
    // does not count as a key, and openCodeKey() then starts a new one.
    return text.size() == 2 * kCodeKeyBytes &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The statement that marks the state as of this program's version.
std::string currentVersionStatement() { return fmt::format("PRAGMA user_version = {}", kSchemaVersion); }

}  // namespace

int errorCode(Outcome outcome) { return rowOf(outcome).code; }

// The whole text has to be the number: "12a" stops early and gives none, as do an empty text, a
// leading space or "+", and a value beyond 64 bits. A leading "-" is taken.
std::optional<std::int64_t> wholeNumberOf(std::string_view text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<std::int64_t> naturalNumberOf(std::string_view text) {
    // Tested on the text and not on the value, so "-0" is refused as well; "0" passes.
    if (text.starts_with('-')) return std::nullopt;
    return wholeNumberOf(text);
}
std::string refusalText(Outcome outcome) { return rowOf(outcome).text; }

// 0 stands for a record without an id, as a new account has until insertAccount() gives it one.
std::int64_t Account::id() const { return record.value("_id", std::int64_t{0}); }
std::string Account::phone() const {
    // An account without a phone gives an empty text and not "0"; insertRow() turns that into
    // null.
    return record.contains("phone") ? std::to_string(record.value("phone", std::int64_t{0})) : std::string();
}

bool StandinState::isPhoneNumber(const std::string& phone) {
    // The length is tested first, so phone[0] exists when it is read. What passes has 11 digits,
    // which signUp() relies on when it converts the phone with stoll().
    return phone.size() == 11 && phone[0] == '1' &&
           std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Fills in only what the record lacks, so identities that were given before stay. The id must be
// set already: account 7 gets "muyou7" and the mivuid "100007". The chat password is random, so it
// lasts only if the record is stored afterwards.
void StandinState::giveImIdentity(Account& account) {
    auto& record = account.record;
    if (!record.contains("personChatId")) record["personChatId"] = fmt::format("muyou{}", account.id());
    if (!record.contains("chatpwd")) record["chatpwd"] = randomHex(8);
    if (!record.contains("mivuid")) record["mivuid"] = std::to_string(100000 + account.id());
}

// --- Opening

std::unique_ptr<StandinState> StandinState::open(const StateOptions& options, const json& seedUsers,
                                                 const json& seedPages) {
    // The seed is checked in full before anything on disk is touched, and at every start, also
    // when the state exists and none of these accounts will be inserted.
    if (!seedUsers.is_array()) throw std::runtime_error("the users are not a list");
    std::vector<Account> seed;
    std::set<std::string> phones;
    for (const auto& record : seedUsers) {
        auto account = accountFromSeed(record);
        // insert() reports false for a phone that is already in the set.
        if (!phones.insert(account.phone()).second) {
            throw std::runtime_error(fmt::format("phone {} is seeded twice", account.phone()));
        }
        giveImIdentity(account);
        seed.push_back(std::move(account));
    }

    std::unique_ptr<StandinState> state(new StandinState());
    state->sessionLifetime_ = options.sessionLifetime;
    state->codeLimits_ = options.codeLimits;
    bool temporary = false;
    const auto folder = stateFolder(options.dataDir, temporary);
    if (temporary) state->temporaryFolder_ = folder;  // removed from here on, also on a throw
    state->file_ = folder / kStateFile;
    ownerOnlyFile(state->file_);

    // A data folder's commits reach the disk before they are answered; a temporary file only has
    // to outlive a crash of this process, which needs no flush of each commit.
    using Sync = platform::DatabaseOptions::Sync;
    auto opening = platform::Database::open(state->file_, platform::Database::Mode::openOrCreate,
                                            {.sync = options.dataDir ? Sync::full : Sync::normal});
    if (opening.error) throw std::runtime_error(fmt::format("cannot open the state: {}", opening.error->message));
    state->db_ = std::move(opening.database);
    // The wrapper opens files with a write-ahead log where it can; the state needs one.
    const auto mode = state->rows("PRAGMA journal_mode");
    if (mode.empty() || mode[0].text("journal_mode") != "wal") {
        throw std::runtime_error(fmt::format("{} cannot keep a write-ahead log", state->file_.string()));
    }

    // SQLite gives a new file the user_version 0. A creation that failed was rolled back and
    // leaves it at 0 too, so the next start creates the state again.
    const auto version = state->rows("PRAGMA user_version").at(0).integer("user_version").value_or(0);
    if (version == 0) {
        state->createAndSeed(seed, seedPages);
    } else if (version >= 1 && version < kSchemaVersion) {
        state->upgrade(version, seedPages);
    } else if (version != kSchemaVersion) {
        // Covers a state of a higher version, whose tables this code does not know; it is left as
        // it is and the start fails.
        throw std::runtime_error(fmt::format("{} is a state of another version ({})", state->file_.string(), version));
    }

    // These run at every start, for new, upgraded and current states alike, and after the version
    // is settled, so they find the tables of the scripts in place.
    state->createOrderTable();
    state->createImIndex();
    state->createWalletTables();
    state->createDiaryTables();
    state->createFriendRequestTable();
    state->createRealnameTables();
    state->createFollowTable(seedPages);
    state->createPostTables();
    state->createPostOrderTable();
    state->createCodeRequestTable();
    state->openCodeKey(folder / kCodeKeyFile);

    std::vector<json> records;
    try {
        // Read back from the table and not taken from the seed, since an existing state holds
        // accounts and changes that the seed does not know.
        for (const auto& row : state->rows("SELECT record FROM accounts ORDER BY id")) {
            records.push_back(json::parse(row.text("record").value_or("")));
        }
    } catch (const json::exception& e) {
        throw std::runtime_error(fmt::format("{} holds a record that is not JSON: {}", state->file_.string(), e.what()));
    }
    // Set without peopleMutex_, because no one else has this object yet.
    state->people_ = People::of(records);
    return state;
}

void StandinState::openCodeKey(const std::filesystem::path& file) {
    // The limit of 128 bytes is twice the length of a key, so a wrong file is not read in at
    // length. A key that passes is used as it is, and the stored codes stay valid across a
    // restart.
    if (auto kept = platform::readWholeFile(file, 4 * kCodeKeyBytes); kept && isCodeKey(*kept)) {
        codeKey_ = std::move(*kept);
        return;
    }
    // No key (a new state, or one of a version that kept codes in clear): the codes the state
    // holds cannot be checked, so they are dropped before a new key is kept; their phones ask
    // for new ones.
    execute("DELETE FROM codes");
    codeKey_ = randomHex(kCodeKeyBytes);
    if (!platform::replaceFileAtomically(file, codeKey_, /*flush=*/true)) {
        throw std::runtime_error(fmt::format("cannot write {}", file.string()));
    }
}

std::string StandinState::codeDigest(const std::string& phone, const std::string& code) const {
    // The line break keeps phone and code apart: without it "1" with "23" and "12" with "3" would
    // give the same digest. The key in the digest means that trying all short codes against the
    // table needs the key file as well.
    return hmacSha256Hex(codeKey_, phone + '\n' + code);
}

StandinState::~StandinState() {
    // The database is closed before its folder is removed. The error code overload is used because
    // a destructor must not throw. A data folder is never removed, as temporaryFolder_ is empty
    // then.
    db_.reset();
    if (!temporaryFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temporaryFolder_, ec);
    }
}

void StandinState::createAndSeed(const std::vector<Account>& seed, const json& seedPages) {
    // Not through transaction(): a state that cannot be made stops the start with the reason.
    execute("BEGIN IMMEDIATE");
    try {
        if (const auto error = db_->executeScript(kSchema)) throw std::runtime_error(error->message);
        if (const auto error = db_->executeScript(kPagesSchema)) throw std::runtime_error(error->message);
        if (const auto error = db_->executeScript(kImSchema)) throw std::runtime_error(error->message);
        // insertRow() and not insertAccount(), since seeded accounts bring their own ids. Two with
        // the same id break the primary key, and the whole creation is undone.
        for (const auto& account : seed) insertRow(account);
        insertPages(seedPages);
        // Has to follow the scripts, since each sets a version of its own and the last of them
        // leaves 4. It is part of the transaction, so a state gets its number only together with
        // its tables.
        execute(currentVersionStatement().c_str());
        execute("COMMIT");
    } catch (...) {
        db_->execute("ROLLBACK");
        throw;
    }
    // insertRow() noted the seeded records, but open() builds the snapshot from the table
    // afterwards.
    changedRecords_.clear();
}

// A state of an earlier version gets what it lacks; a state without people's pages gets them
// seeded for the accounts it holds.
void StandinState::upgrade(std::int64_t version, const json& seedPages) {
    execute("BEGIN IMMEDIATE");
    try {
        // The steps add up: version 1 takes this one, the pages and the IM tables, while version 3
        // starts with the IM tables. A new step belongs in the order of the versions.
        if (version == 1) {
            if (const auto error = db_->executeScript(kFromVersion1)) throw std::runtime_error(error->message);
        }
        if (version <= 2) {
            if (const auto error = db_->executeScript(kPagesSchema)) throw std::runtime_error(error->message);
            insertPages(seedPages);
        }
        // Runs for every older version. A state of version 4 has these tables already, which the
        // script's IF NOT EXISTS allows for.
        if (const auto error = db_->executeScript(kImSchema)) throw std::runtime_error(error->message);
        // Version 5: every seeded person offers time. A seeded person of an older state without
        // any offer gets the seed's, once.
        if (version >= 3) insertSeedOffersOfPeopleWithout(seedPages);
        execute(currentVersionStatement().c_str());
        execute("COMMIT");
    } catch (...) {
        // Called on the database directly: execute() would throw if the rollback failed, and the
        // first error would be lost.
        db_->execute("ROLLBACK");
        throw;
    }
    changedRecords_.clear();
}

// --- Statements and transactions

void StandinState::execute(const char* sql, const std::vector<DatabaseValue>& values) {
    // Turns an error of the database into an exception, which is what makes transaction() roll
    // back. Code inside a transaction should use this and not db_ directly.
    if (const auto error = db_->execute(sql, values)) throw std::runtime_error(error->message);
}

// Throws on an error, so an empty result means that nothing matched and never that the query
// failed.
std::vector<DatabaseRow> StandinState::rows(const char* sql, const std::vector<DatabaseValue>& values) const {
    auto result = db_->query(sql, values);
    if (result.error) throw std::runtime_error(result.error->message);
    return std::move(result.rows);
}

// Runs `change` as one unit and turns an exception into StoreFailed. An outcome other than Ok does
// not undo anything: it is committed like Ok. checkCode() and countWrongGuess() depend on that, as
// their counts must last although the caller refuses. A change that must not be kept therefore has
// to be made after the last refusal, or has to throw.
Outcome StandinState::transaction(const std::function<Outcome()>& change) {
    changedRecords_.clear();
    Outcome outcome = Outcome::Ok;
    try {
        // IMMEDIATE takes the write lock at once, so what `change` reads cannot be altered by
        // another writer before it writes. SQLite knows no BEGIN inside another, so `change` must
        // not call transaction() itself. A BEGIN that fails stays outside the inner try and is not
        // followed by a ROLLBACK.
        execute("BEGIN IMMEDIATE");
        try {
            outcome = change();
            execute("COMMIT");
        } catch (...) {
            db_->execute("ROLLBACK");  // after a failed COMMIT SQLite may have rolled back already
            throw;
        }
    } catch (const std::exception& e) {
        changedRecords_.clear();
        platform::logError("standin: a change could not be stored and was undone: {}", e.what());
        return Outcome::StoreFailed;
    }
    if (!changedRecords_.empty()) {
        // Reached only after the commit, so readers do not see records that were undone. The new
        // snapshot is built before the lock is taken, and the lock covers just the exchange of the
        // pointer.
        auto next = people()->with(changedRecords_);
        changedRecords_.clear();
        std::lock_guard lock(peopleMutex_);
        people_ = std::move(next);
    }
    return outcome;
}

// The caller gets a share in a snapshot that is not changed any more; it stays alive and
// consistent however many changes are published meanwhile.
std::shared_ptr<const People> StandinState::people() const {
    std::lock_guard lock(peopleMutex_);
    return people_;
}

// --- Accounts and sessions

std::optional<Account> StandinState::oneAccount(const char* sql, const std::vector<DatabaseValue>& values) const {
    // The statement has to select the columns accountOf() reads. Only the first row is used, so
    // the condition should name a unique column.
    const auto found = rows(sql, values);
    if (found.empty()) return std::nullopt;
    return accountOf(found.front());
}

std::optional<Account> StandinState::findByPhone(const std::string& phone) const {
    if (phone.empty()) return std::nullopt;  // accounts of a social sign-in have no phone
    return oneAccount("SELECT record, salt, hash, iterations FROM accounts WHERE phone = ?", {phone});
}

// The table holds only digests, so the token is digested the same way to find its row. A session
// whose expiry equals `now` is over.
std::optional<Account> StandinState::findBySession(const std::string& token, platform::WallTime now) const {
    if (token.empty()) return std::nullopt;
    return oneAccount(
        "SELECT a.record, a.salt, a.hash, a.iterations FROM sessions s JOIN accounts a ON a.id = s.account "
        "WHERE s.digest = ? AND s.expires > ?",
        {sha256Hex(token), millis(now)});
}

// Stores the record with the id it already carries. A phone or id that is taken makes the
// statement throw, which undoes the caller's transaction.
void StandinState::insertRow(const Account& account) {
    const auto phone = account.phone();
    execute("INSERT INTO accounts(id, phone, record, salt, hash, iterations) VALUES(?, ?, ?, ?, ?, ?)",
            {account.id(), textOrNull(phone), account.record.dump(), textOrNull(account.password.salt),
             textOrNull(account.password.hash), std::int64_t{account.password.iterations}});
    changedRecords_.push_back(account.record);
}

void StandinState::insertAccount(Account& account) {
    // One more than the highest id, or 1 in an empty table. Reading and inserting must share a
    // transaction, or two accounts could be given the same id. giveImIdentity() needs the id and
    // so comes after it.
    account.record["_id"] = rows("SELECT coalesce(max(id), 0) + 1 AS next FROM accounts").at(0).integer("next").value_or(1);
    giveImIdentity(account);
    insertRow(account);
}

// Writes the record only; the password has its own columns and its own storePassword(). The record
// is also noted for the next snapshot, so a change made by another UPDATE would stay invisible to
// people().
void StandinState::storeRecord(const Account& account) {
    execute("UPDATE accounts SET record = ? WHERE id = ?", {account.record.dump(), account.id()});
    changedRecords_.push_back(account.record);
}

void StandinState::storePassword(const Account& account) {
    execute("UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE id = ?",
            {account.password.salt, account.password.hash, std::int64_t{account.password.iterations}, account.id()});
}

// Returns the clear token, which exists nowhere else afterwards, since the table gets its digest.
// The account's other live sessions go on, so several devices can be signed in.
std::string StandinState::startSession(Account& account, platform::WallTime now) {
    const auto token = randomHex(16);
    const auto lifetime = std::chrono::duration_cast<platform::WallTime::duration>(sessionLifetime_);
    // Expired sessions go when their account signs in again, so they do not pile up.
    execute("DELETE FROM sessions WHERE account = ? AND expires <= ?", {account.id(), millis(now)});
    execute("INSERT INTO sessions(digest, account, expires) VALUES(?, ?, ?)",
            {sha256Hex(token), account.id(), millis(now + lifetime)});
    // Cut to whole seconds so that no fraction appears in the text. The caller's account is
    // changed too, and a record copied from it after this call has the new time.
    account.record["lastLogin"] = fmt::format("{:%Y-%m-%d %H:%M:%S}", std::chrono::floor<std::chrono::seconds>(now));
    storeRecord(account);
    return token;
}

void StandinState::endSessions(const Account& account) {
    execute("DELETE FROM sessions WHERE account = ?", {account.id()});
}

bool StandinState::signedIn(std::int64_t id, platform::WallTime now) const {
    return !rows("SELECT 1 FROM sessions WHERE account = ? AND expires > ? LIMIT 1", {id, millis(now)}).empty();
}

// Must run inside transaction(), so that a wrong try is counted even though the caller then
// refuses. A right code is not used up here: signUp() and resetPassword() delete it themselves.
Outcome StandinState::checkCode(const std::string& phone, const std::string& code, platform::WallTime now) {
    const auto found = rows("SELECT code, expires, wrong_tries FROM codes WHERE phone = ?", {phone});
    if (found.empty()) return Outcome::NoCode;
    // Tested before the code is compared, so an expired code gives CodeExpired whether the digits
    // were right or not, and no try is counted. At the very millisecond of expiry the code is
    // over.
    if (millis(now) >= found[0].integer("expires").value_or(0)) return Outcome::CodeExpired;
    if (sameDigest(found[0].text("code").value_or(""), codeDigest(phone, code))) return Outcome::Ok;
    // A wrong try counts; the last one allowed spends the code, so it cannot be guessed.
    const auto tries = found[0].integer("wrong_tries").value_or(0) + 1;
    // If kCodeTries were 3, the first two wrong codes would store 1 and 2, and the third would
    // delete the row. The next try then gets NoCode, even with the right digits.
    if (tries >= kCodeTries) {
        execute("DELETE FROM codes WHERE phone = ?", {phone});
    } else {
        execute("UPDATE codes SET wrong_tries = ? WHERE phone = ?", {tries, phone});
    }
    return Outcome::WrongCode;
}

// --- The operations

void StandinState::createCodeRequestTable() {
    // When each code was sent, by phone, for a day: what the code limits count.
    if (const auto error = db_->executeScript(R"(
CREATE TABLE IF NOT EXISTS code_requests(
    phone TEXT NOT NULL,
    sent INTEGER NOT NULL);          -- Unix milliseconds
CREATE INDEX IF NOT EXISTS code_requests_of_phone ON code_requests(phone, sent);
)")) {
        throw std::runtime_error(error->message);
    }
}

Outcome StandinState::requestCode(const std::string& phone, bool forSignUp, const std::string& code,
                                  platform::WallTime now, platform::WallTime expires) {
    if (!isPhoneNumber(phone)) return Outcome::BadPhone;
    const auto outcome = transaction([&] {
        // The same request serves two purposes: a sign-up needs a phone that is still free, a
        // password reset one that has an account.
        const bool registered = findByPhone(phone).has_value();
        if (forSignUp && registered) return Outcome::PhoneRegistered;
        if (!forSignUp && !registered) return Outcome::PhoneUnknown;
        const auto dayAgo = millis(now - std::chrono::hours(24));
        // Drops the old entries of all phones, which keeps the table to a day's requests and lets
        // the count below do without a time limit.
        execute("DELETE FROM code_requests WHERE sent <= ?", {dayAgo});
        // The query gives one row even without a match: the count is then 0 and MAX is null, so a
        // phone's first request has no `last` and passes the interval test.
        const auto sent = rows("SELECT COUNT(*) AS count, MAX(sent) AS last FROM code_requests WHERE phone = ?", {phone});
        const auto count = sent.empty() ? 0 : sent[0].integer("count").value_or(0);
        const auto last = sent.empty() ? std::nullopt : sent[0].integer("last");
        const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(codeLimits_.interval).count();
        // With an interval of 60 seconds and the last code sent 45 seconds ago, the request is
        // refused. Refused requests are not entered, so asking too early does not lengthen the
        // wait.
        if (last && millis(now) - *last < interval) return Outcome::CodeTooSoon;
        // With 10 codes a day the tenth still goes out, as it finds a count of 9, and the eleventh
        // is refused.
        if (count >= codeLimits_.perDay) return Outcome::CodeDailyLimit;
        execute("INSERT INTO code_requests(phone, sent) VALUES(?, ?)", {phone, millis(now)});
        // A phone has one code at a time: the new one replaces the old, and its wrong tries start
        // at 0 again.
        execute("INSERT OR REPLACE INTO codes(phone, code, expires, wrong_tries) VALUES(?, ?, ?, 0)",
                {phone, codeDigest(phone, code), millis(expires)});
        return Outcome::Ok;
    });
    if (outcome == Outcome::Ok) {
        // The sweep runs only at a threshold, which is then set to twice what is left but at least
        // 1024: with 1500 live codes the next sweep comes at 3000, with 100 at 1024. That keeps
        // the cost of sweeping small for each request.
        if (codesSent_.size() >= pruneCodesSentAt_) {
            std::erase_if(codesSent_, [&](const auto& sent) { return sent.second.expires <= now; });
            pruneCodesSentAt_ = std::max(kCodesSentKept, 2 * codesSent_.size());
        }
        // Done after the commit, so that a code that could not be stored is not shown. The expiry
        // goes through milliseconds and back because issuedCodes() compares it with the stored one
        // for equality.
        codesSent_[phone] = IssuedCode{.code = code, .expires = fromMillis(millis(expires))};  // as stored
    }
    return outcome;
}

Outcome StandinState::signUp(const std::string& phone, const std::string& password, const std::string& code,
                             platform::WallTime now, AccountCreated* created) {
    if (!isPhoneNumber(phone)) return Outcome::BadPhone;
    return transaction([&] {
        // Comes before checkCode(), so that a registered phone costs no try and keeps its code.
        if (findByPhone(phone)) return Outcome::PhoneRegistered;
        if (const auto checked = checkCode(phone, code, now); checked != Outcome::Ok) return checked;
        // The code is spent on success. This belongs to the same transaction as the new account,
        // so if the account cannot be stored the code remains usable.
        execute("DELETE FROM codes WHERE phone = ?", {phone});

        Account account;
        account.record = {{"phone", std::stoll(phone)},
                          {"gender", 0},
                          {"age", 0},
                          {"balance", 0},
                          {"containspaypwd", 0},
                          {"popularCount", 0},
                          {"price", 0},
                          {"type", 0},
                          {"friendCount", 0},
                          {"status", 1},
                          {"registerDate", millis(now)}};
        account.password = hashPassword(password);
        insertAccount(account);
        // Filled before the commit, because the account is at hand only here. If the commit fails
        // the caller gets StoreFailed with this already set, so it should be read only after Ok.
        if (created != nullptr) {
            *created = AccountCreated{.id = account.id(),
                                      .phone = phone,
                                      .imId = account.record["personChatId"].get<std::string>(),
                                      .imPassword = account.record["chatpwd"].get<std::string>()};
        }
        return Outcome::Ok;
    });
}

// The column is named "phone" but holds whatever key the caller counts under. A lock ends by time
// alone: the row stays, and the comparison stops matching.
bool StandinState::guessesLocked(const std::string& key, platform::WallTime now) {
    const auto failures = rows("SELECT locked_until FROM password_failures WHERE phone = ?", {key});
    return !failures.empty() && failures[0].integer("locked_until").value_or(0) > millis(now);
}

bool StandinState::countWrongGuess(const std::string& key, int tries, platform::Duration lockout,
                                   platform::WallTime now) {
    // Wrong guesses are counted within a window that opens at the first of them; the last one
    // allowed refuses the key's tries for a while.
    const auto failures = rows("SELECT failures, since, locked_until FROM password_failures WHERE phone = ?", {key});
    // The values of a first wrong guess. They hold when there is no row, when the window has
    // passed, and when the row carries a lock, so counting starts afresh after a lock has run out.
    std::int64_t count = 1, since = millis(now);
    const auto window = std::chrono::duration_cast<std::chrono::milliseconds>(kPasswordWindow).count();
    // Only an open window is continued, and `since` keeps its start, so further guesses do not
    // lengthen it.
    if (!failures.empty() && failures[0].integer("locked_until").value_or(0) == 0 &&
        millis(now) - failures[0].integer("since").value_or(0) < window) {
        count = failures[0].integer("failures").value_or(0) + 1;
        since = failures[0].integer("since").value_or(since);
    }
    const bool locked = count >= tries;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(lockout).count();
    // With `tries` 5, four wrong guesses store the counts 1 to 4 with no lock. The fifth stores
    // the count 0 and the time at which the lock ends, and the function returns true.
    execute("INSERT OR REPLACE INTO password_failures(phone, failures, since, locked_until) VALUES(?, ?, ?, ?)",
            {key, locked ? std::int64_t{0} : count, since, locked ? millis(now) + wait : std::int64_t{0}});
    return locked;
}

void StandinState::forgetWrongGuesses(const std::string& key) {
    execute("DELETE FROM password_failures WHERE phone = ?", {key});
}

Outcome StandinState::login(const std::string& phone, const std::string& password, platform::WallTime now,
                            json* record) {
    return transaction([&] {
        auto account = findByPhone(phone);
        if (!account) return Outcome::PhoneUnknown;
        // Tested before the password, so during a lock even the right password is refused and
        // wrong ones are neither checked nor counted.
        if (guessesLocked(phone, now)) return Outcome::TooManyTries;
        if (!verifyPassword(password, account->password)) {
            // The guess that sets off the lock already answers TooManyTries. The count lasts
            // because transaction() commits refusals too.
            return countWrongGuess(phone, kPasswordTries, kPasswordLockout, now) ? Outcome::TooManyTries
                                                                                 : Outcome::WrongPassword;
        }
        forgetWrongGuesses(phone);
        const auto token = startSession(*account, now);
        // Copied after startSession(), which sets "lastLogin". The token is added to the caller's
        // copy only, so it does not get into the stored record.
        if (record != nullptr) {
            *record = account->record;
            (*record)["token"] = token;
        }
        return Outcome::Ok;
    });
}

Outcome StandinState::resetPassword(const std::string& phone, const std::string& code, const std::string& password,
                                    platform::WallTime now) {
    return transaction([&] {
        auto account = findByPhone(phone);
        if (!account) return Outcome::PhoneUnknown;
        // A wrong code returns here with its try counted and nothing else changed; the steps that
        // change the account come after this.
        if (const auto checked = checkCode(phone, code, now); checked != Outcome::Ok) return checked;
        execute("DELETE FROM codes WHERE phone = ?", {phone});
        account->password = hashPassword(password);
        storePassword(*account);
        // Signs the account out everywhere, so a session opened with the old password does not
        // outlive it.
        endSessions(*account);
        // The code proves the phone is its owner's: wrong passwords others typed no longer
        // keep the owner out.
        forgetWrongGuesses(phone);
        return Outcome::Ok;
    });
}

Outcome StandinState::changePassword(const std::string& token, const std::string& oldPassword,
                                     const std::string& newPassword, platform::WallTime now) {
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        if (!verifyPassword(oldPassword, account->password)) return Outcome::WrongOldPassword;
        account->password = hashPassword(newPassword);
        storePassword(*account);
        // This ends the session of `token` as well: the caller has to log in again with the new
        // password.
        endSessions(*account);
        return Outcome::Ok;
    });
}

// --- Views

AccountView StandinState::view(const Account& account, bool signedIn) {
    // Gives an empty text for a member that is missing or not a string, so that an incomplete
    // record can be shown without an exception.
    const auto text = [&](const char* key) {
        const auto it = account.record.find(key);
        return it != account.record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return AccountView{.id = account.id(),
                       .phone = account.phone(),
                       .nickname = text("nickname"),
                       .personChatId = text("personChatId"),
                       .chatpwd = text("chatpwd"),
                       .signedIn = signedIn,
                       .balance = balanceOf(account.record)};
}

std::map<std::string, IssuedCode> StandinState::issuedCodes() const {
    std::map<std::string, IssuedCode> codes;
    // The table decides which codes are listed, and codesSent_ only adds their digits. Expired
    // codes that are still stored appear too, with their expiry.
    for (const auto& row : rows("SELECT phone, expires FROM codes")) {
        const auto phone = row.text("phone").value_or("");
        const auto expires = fromMillis(row.integer("expires").value_or(0));
        const auto sent = codesSent_.find(phone);
        // The expiry tells whether the remembered code is the stored one. After a restart
        // codesSent_ is empty and only digests are left, so such a code is listed with an empty
        // text.
        const bool known = sent != codesSent_.end() && sent->second.expires == expires;
        codes[phone] = IssuedCode{.code = known ? sent->second.code : std::string(), .expires = expires};
    }
    return codes;
}

std::vector<AccountView> StandinState::accounts(platform::WallTime now) const {
    std::vector<AccountView> views;
    // The signed-in mark is worked out in the same query, which saves a query for each account. No
    // password columns are selected, as a view shows none.
    for (const auto& row : rows("SELECT a.record, EXISTS(SELECT 1 FROM sessions s WHERE s.account = a.id AND s.expires > ?) "
                                "AS signed_in FROM accounts a ORDER BY a.id",
                                {millis(now)})) {
        views.push_back(view(accountOf(row), row.integer("signed_in").value_or(0) != 0));
    }
    return views;
}

std::optional<AccountView> StandinState::account(const std::string& phone, platform::WallTime now) const {
    const auto found = findByPhone(phone);
    if (!found) return std::nullopt;
    // Uses the same test of live sessions as accounts(), so both show an account the same way at
    // the same time.
    return view(*found, signedIn(found->id(), now));
}

}  // namespace muyou::standin
