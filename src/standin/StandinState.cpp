#include "standin/StandinState.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace muyou::standin {

namespace {

using nlohmann::json;

// Every outcome with its code and text, in one table.
struct OutcomeRow {
    Outcome outcome;
    int code;
    const char* text;
};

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
};

const OutcomeRow& rowOf(Outcome outcome) {
    for (const auto& row : kOutcomes) {
        if (row.outcome == outcome) return row;
    }
    throw std::logic_error("an outcome without a row");
}

long long millis(platform::WallTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

platform::WallTime fromMillis(long long ms) {
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::milliseconds(ms)));
}

std::int64_t integerOf(const json& value, const char* what) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::stoll(text);
        }
    }
    throw std::runtime_error(fmt::format("{} is not a whole number", what));
}

json passwordToJson(const PasswordHash& password) {
    if (password.hash.empty()) return nullptr;
    return {{"salt", password.salt}, {"hash", password.hash}, {"iterations", password.iterations}};
}

PasswordHash passwordFromJson(const json& value) {
    PasswordHash password;
    if (value.is_null()) return password;
    password.salt = value.at("salt").get<std::string>();
    password.hash = value.at("hash").get<std::string>();
    password.iterations = value.at("iterations").get<int>();
    return password;
}

// A record read from a file: "_id" and "phone" made numbers, the rest as given.
Account accountFromRecord(const json& record) {
    if (!record.is_object()) throw std::runtime_error("a user record is not an object");
    // Accounts made by a social sign-in have an open id in place of a phone number.
    const bool social = record.contains("qqOpenid") || record.contains("wechatOpenid") || record.contains("xinLangUid");
    if (!record.contains("_id") || (!record.contains("phone") && !social)) {
        throw std::runtime_error("a user record lacks \"_id\" or \"phone\"");
    }
    Account account;
    account.record = record;
    account.record.erase("token");
    account.record.erase("pwd");
    account.record["_id"] = integerOf(record["_id"], "a user's \"_id\"");
    if (!record.contains("phone")) return account;
    const auto phone = integerOf(record["phone"], "a user's \"phone\"");
    account.record["phone"] = phone;
    if (!StandinState::isPhoneNumber(std::to_string(phone))) {
        throw std::runtime_error(fmt::format("user {} has no 11-digit phone number", account.id()));
    }
    return account;
}

}  // namespace

int errorCode(Outcome outcome) { return rowOf(outcome).code; }
std::string refusalText(Outcome outcome) { return rowOf(outcome).text; }

std::int64_t Account::id() const { return record.value("_id", std::int64_t{0}); }
std::string Account::phone() const {
    return record.contains("phone") ? std::to_string(record.value("phone", std::int64_t{0})) : std::string();
}

bool StandinState::isPhoneNumber(const std::string& phone) {
    return phone.size() == 11 && phone[0] == '1' &&
           std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void StandinState::giveImIdentity(Account& account) {
    auto& record = account.record;
    if (!record.contains("personChatId")) record["personChatId"] = fmt::format("muyou{}", account.id());
    if (!record.contains("chatpwd")) record["chatpwd"] = randomHex(8);
    if (!record.contains("mivuid")) record["mivuid"] = std::to_string(100000 + account.id());
}

StandinState StandinState::fromSeedUsers(const json& users) {
    if (!users.is_array()) throw std::runtime_error("the users are not a list");
    StandinState state;
    for (const auto& record : users) {
        auto account = accountFromRecord(record);
        if (state.findByPhone(account.phone()) != nullptr) {
            throw std::runtime_error(fmt::format("phone {} is seeded twice", account.phone()));
        }
        giveImIdentity(account);
        state.nextId_ = std::max(state.nextId_, account.id() + 1);
        state.accounts_.push_back(std::move(account));
    }
    return state;
}

StandinState StandinState::fromJson(const json& saved) {
    try {
        StandinState state;
        state.nextId_ = saved.at("nextId").get<std::int64_t>();
        for (const auto& item : saved.at("accounts")) {
            auto account = accountFromRecord(item.at("record"));
            account.password = passwordFromJson(item.at("password"));
            account.tokens = item.at("tokens").get<std::set<std::string>>();
            state.accounts_.push_back(std::move(account));
        }
        for (const auto& [phone, code] : saved.at("codes").items()) {
            state.codes_[phone] = IssuedCode{.code = code.at("code").get<std::string>(),
                                             .expires = fromMillis(code.at("expires").get<long long>())};
        }
        return state;
    } catch (const json::exception& e) {
        throw std::runtime_error(fmt::format("the saved state is malformed: {}", e.what()));
    }
}

json StandinState::toJson() const {
    json accounts = json::array();
    for (const auto& account : accounts_) {
        accounts.push_back({{"record", account.record},
                            {"password", passwordToJson(account.password)},
                            {"tokens", account.tokens}});
    }
    json codes = json::object();
    for (const auto& [phone, code] : codes_) {
        codes[phone] = {{"code", code.code}, {"expires", millis(code.expires)}};
    }
    return {{"nextId", nextId_}, {"accounts", std::move(accounts)}, {"codes", std::move(codes)}};
}

Account* StandinState::findByPhone(const std::string& phone) {
    if (phone.empty()) return nullptr;  // accounts of a social sign-in have no phone
    const auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.phone() == phone; });
    return it == accounts_.end() ? nullptr : &*it;
}

const Account* StandinState::findByPhone(const std::string& phone) const {
    return const_cast<StandinState*>(this)->findByPhone(phone);
}

Account* StandinState::findByToken(const std::string& token) {
    if (token.empty()) return nullptr;
    const auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.tokens.contains(token); });
    return it == accounts_.end() ? nullptr : &*it;
}

Outcome StandinState::checkCode(const std::string& phone, const std::string& code, platform::WallTime now) const {
    const auto it = codes_.find(phone);
    if (it == codes_.end()) return Outcome::NoCode;
    if (now >= it->second.expires) return Outcome::CodeExpired;
    if (it->second.code != code) return Outcome::WrongCode;
    return Outcome::Ok;
}

Outcome StandinState::requestCode(const std::string& phone, bool forSignUp, const std::string& code,
                                  platform::WallTime expires) {
    if (!isPhoneNumber(phone)) return Outcome::BadPhone;
    const bool registered = findByPhone(phone) != nullptr;
    if (forSignUp && registered) return Outcome::PhoneRegistered;
    if (!forSignUp && !registered) return Outcome::PhoneUnknown;
    codes_[phone] = IssuedCode{.code = code, .expires = expires};
    return Outcome::Ok;
}

Outcome StandinState::signUp(const std::string& phone, const std::string& password, const std::string& code,
                             platform::WallTime now, AccountCreated* created) {
    if (!isPhoneNumber(phone)) return Outcome::BadPhone;
    if (findByPhone(phone) != nullptr) return Outcome::PhoneRegistered;
    if (const auto checked = checkCode(phone, code, now); checked != Outcome::Ok) return checked;
    codes_.erase(phone);

    Account account;
    account.record = {{"_id", nextId_++},
                      {"phone", std::stoll(phone)},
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
    giveImIdentity(account);
    if (created != nullptr) {
        *created = AccountCreated{.id = account.id(),
                                  .phone = phone,
                                  .imId = account.record["personChatId"].get<std::string>(),
                                  .imPassword = account.record["chatpwd"].get<std::string>()};
    }
    accounts_.push_back(std::move(account));
    return Outcome::Ok;
}

Outcome StandinState::login(const std::string& phone, const std::string& password, platform::WallTime now,
                            json* record) {
    auto* account = findByPhone(phone);
    if (account == nullptr) return Outcome::PhoneUnknown;
    if (!verifyPassword(password, account->password)) return Outcome::WrongPassword;
    const auto token = randomHex(16);
    account->tokens.insert(token);
    account->record["lastLogin"] = fmt::format("{:%Y-%m-%d %H:%M:%S}", std::chrono::floor<std::chrono::seconds>(now));
    if (record != nullptr) {
        *record = account->record;
        (*record)["token"] = token;
    }
    return Outcome::Ok;
}

Outcome StandinState::resetPassword(const std::string& phone, const std::string& code, const std::string& password,
                                    platform::WallTime now) {
    auto* account = findByPhone(phone);
    if (account == nullptr) return Outcome::PhoneUnknown;
    if (const auto checked = checkCode(phone, code, now); checked != Outcome::Ok) return checked;
    codes_.erase(phone);
    account->password = hashPassword(password);
    account->tokens.clear();
    return Outcome::Ok;
}

Outcome StandinState::changePassword(const std::string& token, const std::string& oldPassword,
                                     const std::string& newPassword) {
    auto* account = findByToken(token);
    if (account == nullptr) return Outcome::BadToken;
    if (!verifyPassword(oldPassword, account->password)) return Outcome::WrongOldPassword;
    account->password = hashPassword(newPassword);
    account->tokens.clear();
    return Outcome::Ok;
}

AccountView StandinState::view(const Account& account) {
    const auto text = [&](const char* key) {
        const auto it = account.record.find(key);
        return it != account.record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return AccountView{.id = account.id(),
                       .phone = account.phone(),
                       .nickname = text("nickname"),
                       .personChatId = text("personChatId"),
                       .chatpwd = text("chatpwd"),
                       .signedIn = !account.tokens.empty()};
}

std::vector<AccountView> StandinState::accounts() const {
    std::vector<AccountView> views;
    for (const auto& account : accounts_) views.push_back(view(account));
    return views;
}

std::vector<nlohmann::json> StandinState::userRecords() const {
    std::vector<nlohmann::json> records;
    for (const auto& account : accounts_) records.push_back(account.record);
    return records;
}

std::optional<AccountView> StandinState::account(const std::string& phone) const {
    const auto* found = findByPhone(phone);
    if (found == nullptr) return std::nullopt;
    return view(*found);
}

}  // namespace muyou::standin
