#pragma once
// A stand-in for the marketplace's HTTP API, for tests and for trying the app without the real
// server. It listens on 127.0.0.1 on its own thread and answers the client's form posts under a
// base path ("/muyou/" by default, so the client's API base URL is http://127.0.0.1:PORT/muyou/)
// with the service's envelope {"errorCode": 0 or n, "errormsg": text, "data": payload}.
//
// It is seeded from JSON files in a seed folder (users with photos, the reference lists, cities,
// skill tags). Its accounts, sessions, codes, feedback and reports live in an SQLite file
// (standin/StandinState.h): in the data folder when one is given, so that they survive a restart
// (a sign-up that was answered survives even a kill), else in a temporary folder removed when the
// service ends. A change that cannot be stored is undone and answered with errorCode 500.
//
// Accounts keep salted password hashes only, and SMS codes only as keyed digests (the key in a
// file of its own beside the state's); no password, token or code other than the fixed one is
// ever logged. SMS codes: every code it issues is the fixed code of the options (logged
// once at start), valid for `codeLifetime` on the injected clock. A session token is accepted
// for `sessionLifetime`. Tests read what it issued and the accounts it holds through the
// read-only views below. Unknown paths answer HTTP 404 with an envelope; a request with missing
// fields is refused, never a crash, and so is one with a name or value that is not UTF-8 text
// (before anything is kept). The users' photos are
// served outside the API, under "/standin/photos/", and the records carry their full URLs; what
// people upload is kept as files of the data folder (standin/StandinUploads.h), and an identity
// photo is served only to a GET whose header "token" holds its owner's session; the
// user agreement page is served as "porweb.html" under the base path. The open platforms of
// WeChat, QQ and Weibo are served under "/wechat/", "/qq/" and "/weibo/" (standin/StandinSocial.h);
// the QQ, WeChat and Weibo grants and sign-ins take only access tokens the platform issued for
// the open id they name, make an account on a first social sign-in and bind open ids to a
// session's account.
//
// At its edge, before any path answers: a body over `maxBodyBytes` is refused with HTTP 413 and
// an envelope before it is read; a client whose request line and headers take longer than
// `headerTimeLimit`, or whose whole request takes longer than `requestTimeLimit`, is answered 408
// and dropped, and slow clients and held polls hold no thread, so they do not hold up the others
// (standin/StandinServer.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Clock.h"

namespace muyou::standin {

// What the service tells the account-created hook: the new account's phone and its IM identity,
// so a test can register the same account in an IM service of its own.
struct AccountCreated {
    std::int64_t id = 0;
    std::string phone;
    std::string imId;        // "personChatId"
    std::string imPassword;  // "chatpwd"
};

struct StandinOptions {
    // The seed files; defaults to the project's resources/standin.
    std::filesystem::path seedDir = defaultSeedDir();
    // Where the state is kept across restarts (made its owner's only); none keeps it in a
    // temporary folder removed when the service ends.
    std::optional<std::filesystem::path> dataDir;
    // The code every SMS request issues; defaults to the setting "StandinSmsCode". Empty: each
    // request issues six random digits, printed to the log.
    std::string smsCode = defaultSmsCode();
    // How long an issued code is accepted.
    platform::Duration codeLifetime{300};
    // How often codes are sent to one phone: one per `codeInterval` (the setting
    // "StandinCodeIntervalSeconds", else 60 seconds) and `codesPerDay` in any 24 hours (the setting
    // "StandinCodesPerDay", else 10), on the clock below; more are refused.
    platform::Duration codeInterval = defaultCodeInterval();
    std::int64_t codesPerDay = defaultCodesPerDay();
    // How long a session token is accepted after its sign-in; defaults to the setting
    // "StandinSessionDays" (days), else 30 days.
    platform::Duration sessionLifetime = defaultSessionLifetime();
    // The path prefix of every API path, with a leading and a trailing "/".
    std::string basePath = "/muyou/";
    // The clock of code expiry; the system clock when empty. Called on server threads.
    std::function<platform::WallTime()> clock;
    // Called on a server thread, after the account is stored and before the sign-up is answered.
    std::function<void(const AccountCreated&)> onAccountCreated;
    // The edge's limits: how long a request's line and headers may take from its first byte (the
    // setting "StandinHeaderSeconds", 10 by default), how long the whole request may take
    // ("StandinRequestSeconds", 30), how long the whole of an answer may take to leave
    // ("StandinAnswerSeconds", 60), the longest body taken, and how many requests are answered
    // at once (more wait their turn). Each setting is at most an hour.
    std::chrono::milliseconds headerTimeLimit = defaultHeaderTimeLimit();
    std::chrono::milliseconds requestTimeLimit = defaultRequestTimeLimit();
    std::chrono::milliseconds answerTimeLimit = defaultAnswerTimeLimit();
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::size_t maxConnections = 64;
    // Paths (relative to the base path) answered with a refusal, {"errorCode": 1, "errormsg":
    // the text}, whatever is sent; defaults to the setting "StandinRefusedPaths", entries
    // "path=text" separated by ";".
    std::map<std::string, std::string> refusedPaths = defaultRefusedPaths();

    static std::filesystem::path defaultSeedDir();
    static std::map<std::string, std::string> defaultRefusedPaths();
    static std::string defaultSmsCode();
    static platform::Duration defaultSessionLifetime();
    static platform::Duration defaultCodeInterval();
    static std::int64_t defaultCodesPerDay();
    static std::chrono::milliseconds defaultHeaderTimeLimit();
    static std::chrono::milliseconds defaultRequestTimeLimit();
    static std::chrono::milliseconds defaultAnswerTimeLimit();
};

// An SMS code the service issued to a phone number.
struct IssuedCode {
    std::string code;
    platform::WallTime expires;
};

// A read-only view of an account (no password, no hash).
struct AccountView {
    std::int64_t id = 0;
    std::string phone;
    std::string nickname;
    std::string personChatId;
    std::string chatpwd;
    bool signedIn = false;  // holds a session token
    std::int64_t balance = 0;  // fen
};

// A feedback the service received ("feedback/findfeedbacksave"), and a report on a user
// ("complain/findcomplainsave"), each with the id of the account whose session sent it.
struct ReceivedFeedback {
    std::int64_t from = 0;
    std::string title;   // the contact
    std::string detail;  // the opinion
};
struct ReceivedComplaint {
    std::int64_t from = 0;
    std::string beComplainUser;
    std::string reason;
    std::string descript;
};

class StandinState;

class StandinService {
public:
    // Loads the seed and opens the state (the data folder's when there is one). Throws
    // std::runtime_error when a seed file is missing or malformed, or the state cannot be made
    // or read.
    explicit StandinService(StandinOptions options = {});
    ~StandinService();  // stops
    StandinService(const StandinService&) = delete;
    StandinService& operator=(const StandinService&) = delete;

    // Listens on 127.0.0.1:port (0: a free port chosen by the system) and serves on a thread of
    // its own; returns the port. Throws std::runtime_error when it cannot listen.
    int start(int port = 0);
    // Stops listening and joins the server thread; nothing happens when not started.
    void stop();
    bool isRunning() const;

    int port() const;
    // "http://127.0.0.1:PORT" followed by the base path: the client's API base URL.
    std::string baseURL() const;
    // "http://127.0.0.1:PORT/wechat/": the app's setting "WeChatOAuthBaseURL" for the stand-in's
    // WeChat open platform (its OAuth endpoints answer GETs there).
    std::string weChatOAuthBaseURL() const;
    // "http://127.0.0.1:PORT/qq/" and "http://127.0.0.1:PORT/weibo/": where the other apps'
    // stand-in gets QQ and Weibo tokens (the settings "QQOAuthBaseURL" and "WeiboOAuthBaseURL").
    std::string qqOAuthBaseURL() const;
    std::string weiboOAuthBaseURL() const;
    // "http://127.0.0.1:PORT/im/": the app's setting "IMServiceURL" for the stand-in's IM service
    // (standin/StandinIM.h).
    std::string imBaseURL() const;
    // IM messages stored for an IM id that it has not confirmed yet.
    std::size_t imOfflineCount(const std::string& imId) const;
    // Whether an IM client is logged in to the IM id now.
    bool imLoggedIn(const std::string& imId) const;
    // The count of friends' activity that "friendlist/findfriendListcount" answers as "count" to
    // any session (0 at first); a test moves it to make the conversation list's dot show.
    void setFriendActivityCount(std::int64_t count);
    // The bytes read from clients so far, headers and bodies.
    std::uint64_t bytesReceived() const;

    // The codes issued so far, by phone number (the last one per phone); a code's text only when
    // this service issued it since it started (the state keeps no code in clear).
    std::map<std::string, IssuedCode> issuedCodes() const;
    std::vector<AccountView> accounts() const;
    std::optional<AccountView> account(const std::string& phone) const;
    // The feedback and the reports received so far, in arrival order.
    std::vector<ReceivedFeedback> feedbacks() const;
    std::vector<ReceivedComplaint> complaints() const;
    // The user's rent-out offers, newest first, as the state keeps them; and one kept for the
    // user as if published at `createTimeMs` (its id; 0 when it could not be stored).
    std::vector<nlohmann::json> offersOf(std::int64_t userId) const;
    std::int64_t saveOffer(std::int64_t userId, const nlohmann::json& fields, std::int64_t createTimeMs);

    // A skill or demand post of the post form ("updateRentInfo2.do") as the state keeps it
    // (StandinState::postOfForm), or none.
    std::optional<nlohmann::json> postOfForm(std::int64_t id) const;
    // The orders on a post ("applyRequire.do") as its detail lists them
    // (StandinState::ordersOnPost).
    std::vector<nlohmann::json> ordersOnPost(std::int64_t post) const;

    // The meeting requests kept for the account ("queryPlaceInsert.do").
    std::int64_t meetingRequestCount(std::int64_t invited) const;

    // The SQLite file that holds the state.
    std::filesystem::path stateFile() const;

    // Refuses the path with the text from now on, or (none) answers it again.
    void refusePath(const std::string& path, std::optional<std::string> message);

    // Replaces the hook of the options.
    void setAccountCreatedHook(std::function<void(const AccountCreated&)> hook);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Blocks of this size or larger are given back to the system when freed (giveLargeBlocksBack()).
constexpr std::size_t kLargeBlockBytes = 256 * 1024;
// Sets the process's allocator for serving the stand-in: blocks of kLargeBlockBytes or more
// (replies, files and messages of up to several MiB, made by the stand-in, SQLite, the HTTP
// server and the JSON parser alike) are mapped each for itself and given back to the system
// when freed. By default the C library raises that threshold to the largest block freed so far,
// so such blocks are then cut from its per-thread heaps, which keep them once freed: a burst of
// large replies would leave the process hundreds of MB larger for good. Called by a program
// that hosts the stand-in, at its start, before it makes threads; does nothing where the C
// library has no such setting.
void giveLargeBlocksBack();

}  // namespace muyou::standin
