#pragma once
// The stand-in's accounts, SMS codes and sessions, and the rules of sign-up, sign-in and
// passwords, apart from HTTP. Every operation answers with an Outcome; the service turns it
// into the envelope's "errorCode" and "errormsg". Not thread-safe: the service locks around it.
//
// An account is its public record (the user record that a sign-in returns, keyed by the
// client's field names, without "token") plus a salted password hash and its session tokens. A
// code is issued per phone and stays valid until it expires or a sign-up or reset uses it. A
// password change or reset ends every session of the account.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "standin/PasswordHash.h"
#include "standin/StandinService.h"

namespace muyou::standin {

enum class Outcome {
    Ok,
    MissingField,      // a required field is absent or empty
    BadPhone,          // not an 11-digit number beginning with 1
    PhoneRegistered,
    PhoneUnknown,
    WrongPassword,
    NoCode,            // no code was issued to the phone
    WrongCode,
    CodeExpired,
    BadToken,          // no session with that token
    WrongOldPassword,
    BadGrant,          // a social grant or sign-in without its open id or access token
    SocialIdTaken,     // the social account is bound to another account
    SocialTokenInvalid,  // an OAuth access token this service did not issue, or one expired
};

// The envelope's "errorCode" (0 for Ok) and "errormsg" for a refusal.
int errorCode(Outcome outcome);
std::string refusalText(Outcome outcome);

struct Account {
    nlohmann::json record;  // the public user record; "phone" is a number, "_id" an integer
    PasswordHash password;  // empty: the account cannot sign in with a password until a reset
    std::set<std::string> tokens;

    std::int64_t id() const;
    std::string phone() const;
};

class StandinState {
public:
    // Seeded accounts from a list of user records (users.json). A record needs "_id" and
    // "phone"; it gets an IM identity when it has none. Throws std::runtime_error otherwise.
    static StandinState fromSeedUsers(const nlohmann::json& users);
    // The state as toJson() wrote it. Throws std::runtime_error when malformed.
    static StandinState fromJson(const nlohmann::json& saved);
    nlohmann::json toJson() const;

    // "isSingn" (forSignUp): a registered phone is refused; otherwise an unknown phone is.
    Outcome requestCode(const std::string& phone, bool forSignUp, const std::string& code,
                        platform::WallTime expires);
    // Creates the account; `created` receives its identity on success.
    Outcome signUp(const std::string& phone, const std::string& password, const std::string& code,
                   platform::WallTime now, AccountCreated* created);
    // On success `record` receives the user record with a fresh "token" and "lastLogin".
    Outcome login(const std::string& phone, const std::string& password, platform::WallTime now,
                  nlohmann::json* record);
    Outcome resetPassword(const std::string& phone, const std::string& code, const std::string& password,
                          platform::WallTime now);
    Outcome changePassword(const std::string& token, const std::string& oldPassword,
                           const std::string& newPassword);

    std::map<std::string, IssuedCode> issuedCodes() const { return codes_; }
    std::vector<AccountView> accounts() const;
    std::optional<AccountView> account(const std::string& phone) const;
    // The public user records of every account, in account order (for the lists of people).
    std::vector<nlohmann::json> userRecords() const;

    static bool isPhoneNumber(const std::string& phone);

    // --- Social accounts (QQ, WeChat, Weibo) ---
    // A social account is found by its open id under the platform's record key ("qqOpenid",
    // "wechatOpenid", "xinLangUid"); one made by a first sign-in has no phone and no password.
    // A grant with a session token binds the open id to that session's account (refused when
    // another account holds it); without one it keeps the platform's profile (nickname, gender,
    // head image) for the account a first sign-in makes. `info` is the grant's user information
    // with its open id under `idField` ("openid" or "uid").
    Outcome socialGrant(const std::string& recordKey, const std::string& idField, const nlohmann::json& info,
                        const std::string& sessionToken);
    // Finds or makes the account of the open id; `record` as for login().
    Outcome socialSignIn(const std::string& recordKey, const std::string& openid, platform::WallTime now,
                         nlohmann::json* record);

    // --- Feedback and reports (StandinForms.cpp), kept in memory only ---
    // Keeps what the session's account sends; BadToken when no account holds the token.
    Outcome saveFeedback(const std::string& token, const std::string& title, const std::string& detail);
    Outcome saveComplaint(const std::string& token, const std::string& beComplainUser, const std::string& reason,
                          const std::string& descript);
    const std::vector<ReceivedFeedback>& feedbacks() const { return feedbacks_; }
    const std::vector<ReceivedComplaint>& complaints() const { return complaints_; }

private:
    Account* findByPhone(const std::string& phone);
    const Account* findByPhone(const std::string& phone) const;
    Account* findByToken(const std::string& token);
    // NoCode, CodeExpired, WrongCode or Ok.
    Outcome checkCode(const std::string& phone, const std::string& code, platform::WallTime now) const;
    static AccountView view(const Account& account);
    static void giveImIdentity(Account& account);

    std::vector<Account> accounts_;
    std::map<std::string, IssuedCode> codes_;
    std::int64_t nextId_ = 1;
    std::map<std::string, nlohmann::json> socialProfiles_;  // "<record key>:<open id>" -> profile
    std::vector<ReceivedFeedback> feedbacks_;
    std::vector<ReceivedComplaint> complaints_;
};

}  // namespace muyou::standin
