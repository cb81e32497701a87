#pragma once
// The stand-in's IM service: the protocol of platform/kits/IMRemote.h, under "/im/" beside the
// API, so that two running apps can talk. Accounts are the stand-in users' IM ids and their IM
// passwords, looked up in the service's own state. Each login opens a session (a random token);
// a second login to an account ends the first session, whose event poll hears "kicked". A
// message's sender must be the account of the session that sends it, its receiver an account;
// its text is checked against the word list (the setting "StandinIMRefusedWords", words
// separated by ","; refused with code 1014). A message is delivered (the sender hears state 2)
// once it is stored for the receiver: in the receiver's session's events when one is open, else
// kept for the receiver's next login (refused when it cannot be kept); the messages a session's
// device never confirmed, when the session ends (a log-off, or a login elsewhere after a device
// that went without logging off), pass to the account's next login. Files uploaded are kept
// and fetched by their remote path with a session. A session's account may block another account
// and lift the block (platform/kits/IMBlockRules.h): a message that a block refuses is answered
// with code 12 and never delivered. What is kept for later (waiting messages, files and blocks)
// goes to the options' store, which outlives a restart; without one, to memory. Nothing of a message's content, a password or a session token is
// logged.
//
// Include only in the service's own sources: it brings in httplib.h.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/IMBlockRules.h"

namespace muyou::standin {

// Where the service keeps what must outlive it. Called with the service's lock held, from the
// server's threads.
class StandinIMStore {
public:
    virtual ~StandinIMStore() = default;
    // Each false when nothing could be kept.
    virtual bool keepWaiting(const std::string& account, const std::string& message) = 0;
    // The account's waiting messages, oldest first, forgotten once given; none when they
    // cannot be read.
    virtual std::optional<std::vector<std::string>> takeWaiting(const std::string& account) = 0;
    virtual std::size_t waitingCount(const std::string& account) = 0;
    virtual bool keepFile(const std::string& path, const std::string& bytes) = 0;
    virtual std::optional<std::string> file(const std::string& path) = 0;
    // How `owner` blocks `other`, and a change of it (None lifts it).
    virtual platform::kits::IMBlockWay blockWay(const std::string& owner, const std::string& other) = 0;
    virtual bool keepBlock(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) = 0;
};

struct StandinIMOptions {
    // The IM password of an IM id, none when no user has that id. Called with no lock of ours held.
    std::function<std::optional<std::string>(const std::string& imId)> passwordOf;
    std::vector<std::string> refusedWords = defaultRefusedWords();
    // How long an events poll waits for an event before it is answered empty.
    std::chrono::milliseconds pollWait{15'000};
    // None: kept in memory, lost with the service.
    std::shared_ptr<StandinIMStore> store;
    // The most bytes one uploaded file may have.
    std::size_t maxFileBytes = 8 * 1024 * 1024;

    static std::vector<std::string> defaultRefusedWords();
};

class StandinIM {
public:
    static constexpr const char* kPath = "/im/";

    explicit StandinIM(StandinIMOptions options);
    ~StandinIM();
    StandinIM(const StandinIM&) = delete;
    StandinIM& operator=(const StandinIM&) = delete;

    // Answers a POST to kPath + `name`.
    void answer(const std::string& name, const httplib::Request& request, httplib::Response& response);
    // Answers every waiting poll at once and refuses new ones: the server is stopping.
    void stop();
    // Starts taking polls again after a stop.
    void restart();

    // Messages kept for an account's next login.
    std::size_t offlineCount(const std::string& imId) const;
    // Whether a session of the account is open.
    bool isLoggedIn(const std::string& imId) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace muyou::standin
