#pragma once
// The stand-in's IM service under "/im/" beside the API, so that two running apps can talk (the
// client's side is platform/kits/IMRemote.h). Every exchange is a POST of a JSON object to
// "/im/" + name, answered with a JSON object:
//   login   {"username", "password", "deviceToken", "device"} -> {"session", "after": n, "events": [...]}
//   events  {"session", "after": n} -> {"events": [...]}                        (a long poll)
//   send    {"session", "message": wire} -> {"timestamp": ms}
//   receipt {"session", "chatId", "to"} -> {}
//   logoff  {"session", "unbind"}   token {"session", "deviceToken"}
//   block   {"session", "imId", "bothWays"}   unblock {"session", "imId"}
//   upload  raw bytes, "?session=" in the URL -> {"remotePath"}
//   file    {"session", "remotePath"} -> the bytes
// An event is {"seq", "kind": "message", "message": wire} | {"seq", "kind": "receipt",
// "chatId", "from"} | {"seq", "kind": "kicked"}. Refusals are 4xx with {"code", "description"}:
// 401 (code 1, "not logged in") for a session that is unknown or ended (log in again); 400 for a
// malformed request (a field of the wrong type, nesting deeper than the setting "MaxJsonDepth"
// (256), a body larger than maxMessageBytes), refused at the edge: nothing nested too deeply is
// ever built into a value, stored or relayed.
//
// Delivery is durable and at least once. Messages and read receipts are events of the receiving
// ACCOUNT, numbered by a per-account seq that only grows and outlives a restart; an event is
// written to the store before the exchange that made it is answered, and deleted only when the
// account confirms it: an events poll with "after": n confirms every event with seq <= n. A
// login confirms nothing: its reply carries the oldest unconfirmed events (at most
// kLoginEvents, and about kEventsReplyBytes of them, as a poll's reply does) and "after", the
// seq of the last one (or the account's confirmed cursor when none), from which the device
// polls. One device per account: a login ends the session before it. A login names its device
// with "device" (optional: the app's name of its device, at most kLongestDevice bytes; not a secret).
// Each login of an account takes the account's next generation, kept in the store with the
// login's device, and its session token carries that generation, the account and the device
// under an HMAC-SHA256 of the store's session key; the store keeps nothing of a session but its
// account's last generation and that login's device. The poll of a session of an earlier
// generation than its account's last hears "kicked", each time it asks, however many logins came
// after it and however long its device slept, also across a restart (so that device signs out,
// rather than log in again and replace the device in use), unless the last login came from the
// session's own device (both named the same one): then the device's own later login replaced it
// (an earlier login of it that reached the service late, past the client's give-up, or the app
// launched again during a slow login), and it gets 401 and logs in again quietly. A token the
// service never issued, and a session of the last generation that is not open (logged off, or
// open before a restart), get 401. Open sessions live in memory only: after a restart, clients
// get 401 and log in again, and find every unconfirmed event waiting.
//
// A message's sender must be the session's account, its receiver an account; the service
// stamps it with its own clock (replacing the wire's "timestamp") and answers that time. Its text
// is checked against the word list (the setting "StandinIMRefusedWords", words separated by
// ","; refused with code 1014); a block (platform/kits/IMBlockRules.h) refuses it with code 12.
// Files uploaded are kept and fetched by their remote path with a session; the files being sent
// at once are bounded (maxFileBytesInFlight: past it, 503 with code 6 and "Retry-After"), and so
// are large login and poll replies (maxReplyBytesInFlight, answered the same way), each also for
// one account and for one client's address. One login or poll of an account at a time reads its
// events, and it waits for no other account's. File
// names and the nonce of each session token are random (OpenSSL). Nothing of a message's content, a password or a
// session token is logged.
//
// Include only in the service's own sources: it brings in httplib.h.

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/kits/IMBlockRules.h"

namespace muyou::standin {

// One event as kept: its seq and its JSON text without the seq.
struct StoredIMEvent {
    std::int64_t seq = 0;
    std::string text;
};

// How accounts block one another, in memory: what a store reads of its block list.
class StandinIMBlocks {
public:
    platform::kits::IMBlockWay way(const std::string& owner, const std::string& other) const;
    // None lifts the block.
    void set(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way);

private:
    std::map<std::pair<std::string, std::string>, platform::kits::IMBlockWay> ways_;
};

// Where the service keeps what must outlive it: the accounts' events and seqs, files and blocks.
// Thread-safe; the service calls it with no lock of its own held. Each change answers false
// (or none) when it could not be stored durably, and then changed nothing.
class StandinIMStore {
public:
    virtual ~StandinIMStore() = default;
    // Stores an event for `account` under the account's next seq and answers that seq.
    virtual std::optional<std::int64_t> append(const std::string& account, const std::string& event, bool isMessage) = 0;
    // The account's events with a seq above `after`, oldest first, at most `limit`, and none
    // past the one that brings their texts to `bytes` (the first always comes); none when they
    // cannot be read.
    virtual std::optional<std::vector<StoredIMEvent>> eventsAfter(const std::string& account, std::int64_t after,
                                                                  std::size_t limit, std::size_t bytes) = 0;
    // The bytes of the texts that eventsAfter() with the same arguments reads, known without
    // reading them; none when they cannot be measured.
    virtual std::optional<std::size_t> eventsBytes(const std::string& account, std::int64_t after, std::size_t limit,
                                                   std::size_t bytes) = 0;
    // Deletes the account's events up to `seq` (no further than its last seq) and moves its
    // confirmed cursor there.
    virtual bool confirm(const std::string& account, std::int64_t seq) = 0;
    // The account's last seq given, and its confirmed cursor. An account's first cursor is the
    // time of its first use in milliseconds (firstCursor()), not 0: a client keeps its cursor
    // across logins, and a stand-in started afresh (without its data) must not give seqs that
    // such a cursor already counts as confirmed.
    struct Cursor {
        std::int64_t last = 0, confirmed = 0;
    };
    static Cursor firstCursor();
    virtual Cursor cursor(const std::string& account) = 0;
    // The account's unconfirmed message events.
    virtual std::size_t waitingMessages(const std::string& account) = 0;
    virtual bool keepFile(const std::string& path, const std::string& bytes) = 0;
    virtual std::optional<std::string> file(const std::string& path) = 0;
    // The size of the file at `path`, known without reading it; none when there is no such file.
    virtual std::optional<std::size_t> fileBytes(const std::string& path) = 0;
    // How `owner` blocks `other`, and a change of it (None lifts it).
    virtual platform::kits::IMBlockWay blockWay(const std::string& owner, const std::string& other) = 0;
    virtual bool keepBlock(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) = 0;
    // The account's last login: its generation (0 before its first login) and the device it
    // came from (empty when the login named none).
    struct Generation {
        std::int64_t number = 0;
        std::string device;
    };
    // The last login generation kept for the account; none when it cannot be read.
    virtual std::optional<Generation> generation(const std::string& account) = 0;
    // Keeps `generation`, of a login from `device`, as the account's last unless it has a later
    // one already, as durably as an event, and then calls `kept` with whether it was kept: before
    // it returns, or later on another thread once the commit that carries it is over, so that the
    // caller need not wait for the store's writer on a thread of its own. Many logins'
    // generations, and sends' events, share one commit.
    virtual void keepGeneration(const std::string& account, std::int64_t generation, const std::string& device,
                                std::function<void(bool kept)> kept) = 0;
    // The secret that session tokens are signed with: random, made with the store and kept as
    // long as it is.
    virtual std::string sessionKey() = 0;

    // A store in memory only, lost with the service.
    static std::shared_ptr<StandinIMStore> inMemory();
    // A store in the SQLite file `file` (the stand-in's state), on connections of its own: its
    // changes through one, each read through one of its own beside them, so that a long read
    // (one account's large events, a file) holds up no other read and no change. Its tables are
    // made when missing, and messages an older state kept for a login become events. `durable`:
    // each change is on the disk before it is answered. `whileReading`, when given, is called
    // with the account as a read of its events takes its first row, the read still open;
    // `whileCommitting` with the number of changes (events and generations) in each commit of
    // them, before it is over (a test holds one there). Throws when the file cannot be opened.
    static std::shared_ptr<StandinIMStore> inFile(const std::filesystem::path& file, bool durable,
                                                  std::function<void(const std::string& account)> whileReading = {},
                                                  std::function<void(std::size_t changes)> whileCommitting = {});
};

struct StandinIMOptions {
    // The IM password of an IM id, none when no account has that id. Called with no lock of ours
    // held. An account's IM password never changes once given, so the service keeps those found.
    std::function<std::optional<std::string>(const std::string& imId)> passwordOf;
    std::vector<std::string> refusedWords = defaultRefusedWords();
    // How long an events poll waits for an event before it is answered empty.
    std::chrono::milliseconds pollWait{15'000};
    // The most events polls one account has waiting at once: the setting
    // "StandinIMPollsPerAccount", 3 by default. Another of its polls is answered at once, empty.
    // As many of its logins and polls wait their turn to read its events; another is answered
    // 503 with "Retry-After".
    std::size_t pollsPerAccount = defaultPollsPerAccount();
    // How many logins at once wait on the server's threads that serve them for the commit of
    // their generations (a moment while the disk keeps up); the others wait held, with no thread,
    // so that logins waiting for the disk leave the threads to the other requests. The service
    // lets a quarter of its threads wait.
    std::size_t loginsWaitingOnThreads = 16;
    // None: kept in memory, lost with the service.
    std::shared_ptr<StandinIMStore> store;
    // The most bytes one uploaded file may have.
    std::size_t maxFileBytes = 8 * 1024 * 1024;
    // The most bytes of files being sent at once: a file is sent from one copy in memory that its
    // answers in flight share, and a file that would take the copies past this (at least
    // maxFileBytes) is answered 503 with "Retry-After", to be asked for again.
    std::size_t maxFileBytesInFlight = 64 * 1024 * 1024;
    // The most bytes of large login and poll replies being sent at once (those above
    // kSmallReplyBytes; at least one of the largest): like a file, such a reply is sent from one
    // copy that the replies with the same events in flight share, and one that would take the
    // copies past this is answered 503 with "Retry-After", to be asked for again.
    std::size_t maxReplyBytesInFlight = 64 * 1024 * 1024;
    // What one account, and the clients of one address, may have in flight of either at once
    // (each bound at least one of the largest): past it, their next is answered 503 the same way,
    // so that one user holding all it may leaves the bounds above to the others. The settings
    // "StandinIMBytesInFlightPerAccount", 16 MiB by default, and "StandinIMBytesInFlightPerAddress",
    // 32 MiB: accounts cost nothing to make (an open platform's sign-in makes one), so one client
    // could otherwise take those bounds through many of them. Every client of an address shares
    // its bound, those behind one router or on the loopback interface too.
    std::size_t maxBytesInFlightPerAccount = defaultMaxBytesInFlightPerAccount();
    std::size_t maxBytesInFlightPerAddress = defaultMaxBytesInFlightPerAddress();
    // The most bytes the body of any other exchange (a message with its envelope) may have: the
    // setting "StandinIMMaxMessageBytes", 8 MiB by default, as much as the app's text input
    // lets a person paste and the stand-in's request limit lets through.
    std::size_t maxMessageBytes = defaultMaxMessageBytes();
    // The service's clock, which stamps every message.
    std::function<platform::WallTime()> clock;

    static std::vector<std::string> defaultRefusedWords();
    static std::size_t defaultMaxMessageBytes();
    static std::size_t defaultPollsPerAccount();
    static std::size_t defaultMaxBytesInFlightPerAccount();
    static std::size_t defaultMaxBytesInFlightPerAddress();
};

class StandinIM {
public:
    static constexpr const char* kPath = "/im/";
    // The most events one login reply or events poll carries, and the most bytes of them it
    // carries past the first (an event may be as large as a message): the device polls again
    // for the rest, and no reply holds hundreds of the largest messages at once.
    static constexpr std::size_t kLoginEvents = 200;
    static constexpr std::size_t kEventsReplyBytes = 1024 * 1024;
    // Replies up to this size are each sent from their own bytes, uncounted.
    static constexpr std::size_t kSmallReplyBytes = 64 * 1024;
    // The most bytes of the device a login names (the app's installation id is 32).
    static constexpr std::size_t kLongestDevice = 64;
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

    // Messages stored for an account that it has not confirmed.
    std::size_t offlineCount(const std::string& imId) const;
    // Whether a session of the account is open.
    bool isLoggedIn(const std::string& imId) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace muyou::standin
