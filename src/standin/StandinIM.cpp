#include "standin/StandinIM.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "standin/PasswordHash.h"
#include "standin/SharedCopies.h"
#include "standin/StandinServer.h"

namespace muyou::standin {

namespace {

using platform::Json;

constexpr const char* kImJson = "application/json; charset=utf-8";

// The codes of the kit's errors that this service answers with.
enum ImCode {
    kNotLoggedIn = 1,   // with 401: the session is unknown or ended
    kInvalidUsername = 2,
    kUserNotFound = 3,
    kAuthenticationFailed = 4,
    kServiceUnavailable = 6,
    kInvalidMessage = 8,
    kSenderRefused = 9,
    kFileNotFound = 10,
    kTooLarge = 11,
    kBlocked = 12,
    kContentRefused = 1014,
};

std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void replyText(httplib::Response& response, std::string body, int status, std::string outcome) {
    response.status = status;
    response.set_content(std::move(body), kImJson);
    StandinServer::noteOutcome(std::move(outcome));
}

void reply(httplib::Response& response, const Json& body) { replyText(response, dumped(body), 200, "ok"); }

void refuse(httplib::Response& response, int status, int code, const std::string& description) {
    replyText(response, dumped(Json{{"code", code}, {"description", description}}), status, fmt::format("code {}", code));
}

void notLoggedIn(httplib::Response& response) { refuse(response, 401, kNotLoggedIn, "not logged in"); }

// --- Fields and their types

enum class Kind { Text, NonEmptyText, Integer, Number, Boolean, Object, Array };

struct Field {
    const char* key;
    Kind kind;
    bool required = true;
};

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Text: return "a text";
    case Kind::NonEmptyText: return "a text that is not empty";
    case Kind::Integer: return "a whole number";
    case Kind::Number: return "a number";
    case Kind::Boolean: return "true or false";
    case Kind::Object: return "an object";
    case Kind::Array: return "a list";
    }
    return "";
}

bool hasKind(const Json& value, Kind kind) {
    switch (kind) {
    case Kind::Text: return value.is_string();
    case Kind::NonEmptyText: return value.is_string() && !value.get_ref<const std::string&>().empty();
    case Kind::Integer: return value.is_number_integer();
    case Kind::Number: return value.is_number();
    case Kind::Boolean: return value.is_boolean();
    case Kind::Object: return value.is_object();
    case Kind::Array: return value.is_array();
    }
    return false;
}

// Why `object` does not fit `fields` ("\"after\" must be a whole number"), none when it does.
std::optional<std::string> misfit(const Json& object, std::initializer_list<Field> fields, std::string_view where = {}) {
    for (const auto& field : fields) {
        auto it = object.find(field.key);
        if (it == object.end() && !field.required) continue;
        if (it == object.end() || !hasKind(*it, field.kind))
            return fmt::format("{}\"{}\" must be {}", where, field.key, kindName(field.kind));
    }
    return std::nullopt;
}

const std::string& textOf(const Json& object, const char* key) { return object.at(key).get_ref<const std::string&>(); }

// A message as the wire has it (platform/kits/IMWire.h): every field it names of its type.
std::optional<std::string> messageMisfit(const Json& message) {
    if (auto why = misfit(message, {{"id", Kind::NonEmptyText},
                                    {"from", Kind::Text},
                                    {"to", Kind::NonEmptyText},
                                    {"bodies", Kind::Array},
                                    {"chatType", Kind::Integer, false},
                                    {"timestamp", Kind::Number, false},
                                    {"encrypted", Kind::Boolean, false},
                                    {"ext", Kind::Object, false}},
                          "the message's "))
        return why;
    const auto& bodies = message.at("bodies");
    if (bodies.empty()) return "the message has no bodies";
    for (const auto& body : bodies) {
        if (!body.is_object()) return "each of the message's bodies must be an object";
        if (auto why = misfit(body, {{"type", Kind::NonEmptyText},
                                     {"text", Kind::Text, false},
                                     {"address", Kind::Text, false},
                                     {"action", Kind::Text, false},
                                     {"name", Kind::Text, false},
                                     {"remotePath", Kind::Text, false},
                                     {"thumbnailRemotePath", Kind::Text, false},
                                     {"latitude", Kind::Number, false},
                                     {"longitude", Kind::Number, false},
                                     {"length", Kind::Number, false},
                                     {"width", Kind::Number, false},
                                     {"height", Kind::Number, false},
                                     {"thumbnailWidth", Kind::Number, false},
                                     {"thumbnailHeight", Kind::Number, false},
                                     {"duration", Kind::Number, false}},
                              "a body's "))
            return why;
    }
    return std::nullopt;
}

// The words of a message the word list is checked against: its texts and its addresses.
std::string searchable(const Json& message) {
    std::string out;
    for (const auto& body : message.at("bodies")) {
        for (const char* key : {"text", "address"}) {
            if (auto it = body.find(key); it != body.end()) out += it->get_ref<const std::string&>() + "\n";
        }
    }
    return out;
}

// The store of a service started without one: memory only.
class MemoryIMStore final : public StandinIMStore {
public:
    std::optional<std::int64_t> append(const std::string& account, const std::string& event, bool isMessage) override {
        std::lock_guard lock(mutex_);
        auto& of = accountOf(account);
        of.events.push_back({++of.cursor.last, event, isMessage});
        return of.cursor.last;
    }
    std::optional<std::vector<StoredIMEvent>> eventsAfter(const std::string& account, std::int64_t after, std::size_t limit,
                                                          std::size_t bytes) override {
        std::lock_guard lock(mutex_);
        std::vector<StoredIMEvent> events;
        forEachRead(account, after, limit, bytes, [&](const Event& event) { events.push_back({event.seq, event.text}); });
        return events;
    }
    std::optional<std::size_t> eventsBytes(const std::string& account, std::int64_t after, std::size_t limit,
                                           std::size_t bytes) override {
        std::lock_guard lock(mutex_);
        std::size_t taken = 0;
        forEachRead(account, after, limit, bytes, [&](const Event& event) { taken += event.text.size(); });
        return taken;
    }
    bool confirm(const std::string& account, std::int64_t seq) override {
        std::lock_guard lock(mutex_);
        auto& of = accountOf(account);
        seq = std::min(seq, of.cursor.last);
        while (!of.events.empty() && of.events.front().seq <= seq) of.events.pop_front();
        of.cursor.confirmed = std::max(of.cursor.confirmed, seq);
        return true;
    }
    Cursor cursor(const std::string& account) override {
        std::lock_guard lock(mutex_);
        return accountOf(account).cursor;
    }
    std::size_t waitingMessages(const std::string& account) override {
        std::lock_guard lock(mutex_);
        const auto& events = accountOf(account).events;
        return std::size_t(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.isMessage; }));
    }
    bool keepFile(const std::string& path, const std::string& bytes) override {
        std::lock_guard lock(mutex_);
        files_[path] = bytes;
        return true;
    }
    std::optional<std::string> file(const std::string& path) override {
        std::lock_guard lock(mutex_);
        auto it = files_.find(path);
        return it == files_.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::size_t> fileBytes(const std::string& path) override {
        std::lock_guard lock(mutex_);
        auto it = files_.find(path);
        return it == files_.end() ? std::nullopt : std::optional(it->second.size());
    }
    platform::kits::IMBlockWay blockWay(const std::string& owner, const std::string& other) override {
        std::lock_guard lock(mutex_);
        return blocks_.way(owner, other);
    }
    bool keepBlock(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) override {
        std::lock_guard lock(mutex_);
        blocks_.set(owner, other, way);
        return true;
    }
    std::optional<Generation> generation(const std::string& account) override {
        std::lock_guard lock(mutex_);
        auto it = generations_.find(account);
        return it == generations_.end() ? Generation{} : it->second;
    }
    void keepGeneration(const std::string& account, std::int64_t generation, const std::string& device,
                        std::function<void(bool)> kept) override {
        {
            std::lock_guard lock(mutex_);
            auto& last = generations_[account];
            if (generation > last.number) last = {generation, device};
        }
        kept(true);
    }
    std::string sessionKey() override { return sessionKey_; }

private:
    struct Event {
        std::int64_t seq;
        std::string text;
        bool isMessage;
    };
    struct Account {
        Cursor cursor = firstCursor();
        std::deque<Event> events;
    };
    Account& accountOf(const std::string& account) { return accounts_[account]; }
    // Calls `use` with each event that eventsAfter() reads; holds the mutex.
    void forEachRead(const std::string& account, std::int64_t after, std::size_t limit, std::size_t bytes,
                     const std::function<void(const Event&)>& use) {
        std::size_t count = 0, taken = 0;
        for (const auto& event : accountOf(account).events) {
            if (count == limit || (count > 0 && taken >= bytes)) break;
            if (event.seq <= after) continue;
            use(event);
            ++count;
            taken += event.text.size();
        }
    }
    std::mutex mutex_;
    std::unordered_map<std::string, Account> accounts_;
    std::map<std::string, std::string> files_;   // remote path -> bytes
    StandinIMBlocks blocks_;
    std::unordered_map<std::string, Generation> generations_;   // by account
    const std::string sessionKey_ = randomHex(32);
};

}  // namespace

platform::kits::IMBlockWay StandinIMBlocks::way(const std::string& owner, const std::string& other) const {
    auto it = ways_.find({owner, other});
    return it == ways_.end() ? platform::kits::IMBlockWay::None : it->second;
}

void StandinIMBlocks::set(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) {
    if (way == platform::kits::IMBlockWay::None) ways_.erase({owner, other});
    else ways_[{owner, other}] = way;
}

StandinIMStore::Cursor StandinIMStore::firstCursor() {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    return {now, now};
}

std::shared_ptr<StandinIMStore> StandinIMStore::inMemory() { return std::make_shared<MemoryIMStore>(); }

std::vector<std::string> StandinIMOptions::defaultRefusedWords() {
    std::vector<std::string> words;
    std::stringstream list(platform::Settings::string("StandinIMRefusedWords"));
    std::string word;
    while (std::getline(list, word, ',')) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

std::size_t StandinIMOptions::defaultMaxMessageBytes() {
    return std::size_t(platform::Settings::positiveNumber("StandinIMMaxMessageBytes", 8 * 1024 * 1024));
}

std::size_t StandinIMOptions::defaultPollsPerAccount() {
    return std::size_t(std::min<std::uint64_t>(platform::Settings::positiveNumber("StandinIMPollsPerAccount", 3), 1000));
}

std::size_t StandinIMOptions::defaultMaxBytesInFlightPerAccount() {
    return std::size_t(platform::Settings::positiveNumber("StandinIMBytesInFlightPerAccount", 16 * 1024 * 1024));
}

std::size_t StandinIMOptions::defaultMaxBytesInFlightPerAddress() {
    return std::size_t(platform::Settings::positiveNumber("StandinIMBytesInFlightPerAddress", 32 * 1024 * 1024));
}

struct StandinIM::Impl {
    // An open session. Only these are kept: a session replaced or logged off is forgotten, and
    // its token alone tells a later poll whether it was replaced (tokenClaim()).
    struct Session {
        std::string account;
        std::int64_t generation = 0;
        bool ended = false;    // logged off or replaced: its held poll is answered at once
    };
    // What the service keeps in memory of an account with a session: the seq it knows was given
    // last, which wakes the account's poll.
    struct Live {
        std::int64_t last = 0;
        std::string token;   // its current session
        std::int64_t generation = 0;   // that session's
        std::vector<std::shared_ptr<StandinServer::Held>> polls;   // its polls held

        // Runs the held polls again.
        void wake() {
            for (auto& poll : polls) poll->wake();
            polls.clear();
        }
    };

    StandinIMOptions options;
    mutable std::mutex mutex;   // guards sessions, live, issued and stopping; never held across the store
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions;   // the open ones, by token
    std::unordered_map<std::string, std::shared_ptr<Live>> live;          // by account
    // The last generation each account's logins took since the start: logins that cross each
    // take one of their own before either is kept. One number per account that logged in.
    std::unordered_map<std::string, std::int64_t> issued;
    std::shared_ptr<StandinIMStore> store;
    const std::string sessionKey;
    // The largest file and reply: the least that each bound on them in flight admits.
    const std::size_t largestFile, largestReply;
    // The files being sent, one copy of each shared by its answers in flight (a file's path is
    // never given to other bytes, so a copy never goes stale).
    SharedCopies files;
    // The large login and poll replies being sent: polls of an account after the same seq share
    // one (a copy that lacks an event stored since is still a true reply: the device polls on
    // from its last event); each login's is its own.
    SharedCopies replies;
    Turns reading;   // by account: the login or poll that reads and lays out its events
    bool stopping = false;
    // The IM passwords looked up so far: an account's never changes once given.
    std::mutex passwordsMutex;
    std::unordered_map<std::string, std::string> passwords;

    explicit Impl(StandinIMOptions opts)
        : options(std::move(opts)), store(options.store ? options.store : StandinIMStore::inMemory()),
          sessionKey(store->sessionKey()), largestFile(options.maxFileBytes), largestReply(replyBytesAtMost(kEventsReplyBytes + options.maxMessageBytes)),
          files(std::max(options.maxFileBytesInFlight, largestFile)), replies(std::max(options.maxReplyBytesInFlight, largestReply)) {
        if (!options.clock) options.clock = [] { return std::chrono::floor<platform::WallTime::duration>(std::chrono::system_clock::now()); };
    }

    std::optional<std::string> passwordOf(const std::string& imId) {
        {
            std::lock_guard lock(passwordsMutex);
            if (auto it = passwords.find(imId); it != passwords.end()) return it->second;
        }
        auto found = options.passwordOf(imId);
        if (found) {
            std::lock_guard lock(passwordsMutex);
            passwords.emplace(imId, *found);
        }
        return found;
    }

    // Those that a copy sent for `account`'s request from `address` counts for: the account and
    // the address, each bound to what it may hold of copies of at most `largest` bytes.
    SharedCopies::Holders holdersOf(const std::string& account, const std::string& address, std::size_t largest) const {
        return {{"account " + account, std::max(options.maxBytesInFlightPerAccount, largest)},
                {"address " + address, std::max(options.maxBytesInFlightPerAddress, largest)}};
    }

    // The account of a session that is open; none when unknown or ended.
    std::optional<std::string> accountOf(const std::string& token) const {
        std::lock_guard lock(mutex);
        auto it = sessions.find(token);
        if (it == sessions.end() || it->second->ended) return std::nullopt;
        return it->second->account;
    }

    // Wakes the account's poll for the event `seq` just stored.
    void stored(const std::string& account, std::int64_t seq) {
        std::lock_guard lock(mutex);
        auto it = live.find(account);
        if (it == live.end()) return;
        it->second->last = std::max(it->second->last, seq);
        it->second->wake();
    }

    // Holds the lock. The open session `token` ends (logged off or replaced) and is forgotten;
    // its held poll is answered.
    void endSession(const std::string& token) {
        auto it = sessions.find(token);
        if (it == sessions.end()) return;
        auto& session = *it->second;
        session.ended = true;
        if (auto l = live.find(session.account); l != live.end()) {
            l->second->wake();
            if (l->second->token == token) live.erase(l);
        }
        sessions.erase(it);
    }

    // A session token: "GENERATION-ACCOUNT-NONCE-MAC", or "GENERATION-ACCOUNT-DEVICE-NONCE-MAC"
    // for a login that named its device; the account and the device in hex, the nonce random, the
    // MAC the first half of the HMAC-SHA256 of the rest under the session key. Only the service
    // that holds the key makes one that tokenClaim() takes.
    static constexpr std::size_t kNonceBytes = 16, kMacHexDigits = 32;
    std::string tokenMac(const std::string& account, std::int64_t generation, std::string_view nonce,
                         std::string_view hexDevice) const {
        auto text = fmt::format("im-session\n{}\n{}\n{}", account, generation, nonce);
        if (!hexDevice.empty()) text += fmt::format("\n{}", hexDevice);
        return hmacSha256Hex(sessionKey, text).substr(0, kMacHexDigits);
    }
    static std::string hexOf(std::string_view text) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (const unsigned char c : text) {
            hex += kHex[c >> 4];
            hex += kHex[c & 15];
        }
        return hex;
    }
    std::string makeToken(const std::string& account, std::int64_t generation, const std::string& device) const {
        const auto nonce = randomHex(kNonceBytes);
        const auto hexDevice = hexOf(device);
        const auto mac = tokenMac(account, generation, nonce, hexDevice);
        if (hexDevice.empty()) return fmt::format("{}-{}-{}-{}", generation, hexOf(account), nonce, mac);
        return fmt::format("{}-{}-{}-{}-{}", generation, hexOf(account), hexDevice, nonce, mac);
    }
    struct TokenClaim {
        std::string account;
        std::int64_t generation = 0;
        std::string device;   // empty when its login named none
    };
    // The account, generation and device of a token this service made; none for any other text.
    // Reads no more than a token's length of it.
    std::optional<TokenClaim> tokenClaim(std::string_view token) const {
        // The longest account a token names: longer than any IM id the service gives.
        static constexpr std::size_t kLongestAccount = 256;
        if (token.size() > 20 + 2 * kLongestAccount + 2 * kLongestDevice + 2 * kNonceBytes + kMacHexDigits + 4) return std::nullopt;
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
            const auto end = token.find('-', start);
            parts.push_back(token.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        if (parts.size() != 4 && parts.size() != 5) return std::nullopt;
        const auto isHex = [](std::string_view text) {
            return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        };
        const auto isHexText = [&](std::string_view text) { return !text.empty() && text.size() % 2 == 0 && isHex(text); };
        const auto& digits = parts[0];
        if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const std::string_view hexDevice = parts.size() == 5 ? parts[2] : std::string_view();
        const auto& nonce = parts[parts.size() - 2];
        const auto& mac = parts.back();
        if (!isHexText(parts[1]) || (parts.size() == 5 && !isHexText(hexDevice)) || nonce.size() != 2 * kNonceBytes || !isHex(nonce) ||
            mac.size() != kMacHexDigits)
            return std::nullopt;
        TokenClaim claim;
        for (const char c : digits) claim.generation = claim.generation * 10 + (c - '0');
        const auto unhex = [](std::string_view hex) {
            const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
            std::string text;
            for (std::size_t i = 0; i < hex.size(); i += 2) text += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
            return text;
        };
        claim.account = unhex(parts[1]);
        claim.device = unhex(hexDevice);
        if (!sameDigest(tokenMac(claim.account, claim.generation, nonce, hexDevice), mac)) return std::nullopt;
        return claim;
    }

    // {"events": [...]} as stored, each with its seq; "after" for the login reply.
    static std::string eventsReply(const std::vector<StoredIMEvent>& events, std::optional<std::int64_t> after = {},
                                   const std::string& session = {}) {
        std::string out = "{";
        if (after) out += fmt::format(R"("session":{},"after":{},)", dumped(Json(session)), *after);
        out += R"("events":[)";
        bool first = true;
        for (const auto& event : events) {
            // Kept by this service as an object with its kind; the seq goes first.
            if (event.text.size() < 2 || event.text.front() != '{' || event.text.back() != '}') {
                platform::logWarning("standin IM: a stored event is not an object; left out");
                continue;
            }
            out += fmt::format(R"({}{{"seq":{},{})", first ? "" : ",", event.seq, std::string_view(event.text).substr(1));
            first = false;
        }
        return out + "]}";
    }

    void login(const Json& body, const httplib::Request& request, httplib::Response& response) {
        if (auto pending = std::static_pointer_cast<PendingLogin>(StandinServer::carried())) return keptLogin(*pending, response);
        if (auto why = misfit(body, {{"username", Kind::Text},
                                     {"password", Kind::Text},
                                     {"deviceToken", Kind::Text, false},
                                     {"device", Kind::Text, false}}))
            return refuse(response, 400, kInvalidUsername, *why);
        const std::string device = body.contains("device") ? textOf(body, "device") : "";
        if (device.size() > kLongestDevice)
            return refuse(response, 400, kInvalidUsername, fmt::format("\"device\" must not be longer than {} bytes", kLongestDevice));
        const auto& username = textOf(body, "username");
        const auto expected = username.empty() ? std::nullopt : passwordOf(username);
        if (!expected) return refuse(response, 404, kUserNotFound, "no such IM account");
        if (*expected != textOf(body, "password")) return refuse(response, 403, kAuthenticationFailed, "wrong password");
        // The login's generation follows every one given before, kept or taken since the start:
        // the store is asked only at an account's first login since the start, as every later
        // one kept is one taken since.
        std::int64_t generation = 0;
        {
            std::lock_guard lock(mutex);
            if (auto last = issued.find(username); last != issued.end()) generation = ++last->second;
        }
        if (generation == 0) {
            const auto kept = store->generation(username);
            if (!kept) return refuseForNow(response, "the session cannot be made");
            std::lock_guard lock(mutex);
            auto& last = issued[username];
            last = generation = std::max(last, kept->number) + 1;
        }
        const auto token = makeToken(username, generation, device);
        // Laid out before the session is made: a login answered busy changes nothing. Nothing is
        // confirmed by this reply: a device that never reads it finds the same events at its
        // next login. The cursor is read in the account's turn, like its events.
        StandinIMStore::Cursor cursor;
        std::int64_t after = 0;
        const auto confirmed = [&] {
            cursor = store->cursor(username);
            return after = cursor.confirmed;
        };
        auto laid = layOut(username, confirmed, request.remote_addr, "login/" + token, [&](const std::vector<StoredIMEvent>& events) {
            if (!events.empty()) after = events.back().seq;
            return eventsReply(events, after, token);
        });
        if (laid.failed) return refuseForNow(response, "the waiting events cannot be read");
        if (!laid.reply) return refuseBusy(response);
        // Kept before the session opens: from now on every session of an earlier generation
        // hears it was replaced, also after a restart. A login that finds the store's writer busy
        // waits for the commit that carries its generation: on its thread while few do (a commit
        // takes a moment, and going round through a hold costs more), held with no thread beyond
        // them (see keptLogin()), so that logins waiting for the disk leave the server's threads
        // to the other requests.
        auto pending = std::make_shared<PendingLogin>(username, token, generation, std::max(cursor.last, after), std::move(*laid.reply));
        store->keepGeneration(username, generation, device, [pending](bool kept) { pending->tell(kept); });
        if (const WaitingOnThread waiting(loginsOnThreads, options.loginsWaitingOnThreads); waiting) {
            std::unique_lock lock(pending->mutex);
            // As long as a held login waits at most: past it, the login is answered busy.
            pending->told.wait_for(lock, kLoginKeepWait, [&] { return pending->kept.has_value(); });
            lock.unlock();
            return keptLogin(*pending, response);
        }
        {
            std::lock_guard lock(pending->mutex);
            if (!pending->kept) {
                pending->held = StandinServer::hold(kLoginKeepWait, pending);
                if (!pending->held) return refuseForNow(response, "too many logins wait; log in again later");
                return;
            }
        }
        keptLogin(*pending, response);
    }

    // An events reply as it is sent: a small one as its own bytes; a larger one as the copy of
    // `key` that the replies in flight share, none when that copy would take them past their
    // bound.
    using Sendable = std::variant<std::string, std::shared_ptr<const std::string>>;
    struct Laid {
        std::optional<Sendable> reply;  // none: failed, or busy
        bool failed = false;            // the events could not be read
        bool empty = false;             // there were none
    };

    // A login whose reply is laid out, waiting for its generation to be kept.
    struct PendingLogin {
        PendingLogin(std::string account, std::string token, std::int64_t generation, std::int64_t last, Sendable reply)
            : account(std::move(account)), token(std::move(token)), generation(generation), last(last), reply(std::move(reply)) {}
        const std::string account, token;
        const std::int64_t generation;
        const std::int64_t last;   // the account's last seq it knows of
        Sendable reply;
        std::mutex mutex;   // guards the two below
        std::optional<bool> kept;   // whether its generation was kept, once its commit is over
        std::shared_ptr<StandinServer::Held> held;
        std::condition_variable told;   // its commit is over, for a login waiting on its thread

        // Its commit is over: the login is run again, if it waits held.
        void tell(bool ok) {
            std::lock_guard lock(mutex);
            kept = ok;
            told.notify_all();
            if (held) held->wake();
        }
    };
    // How long a login waits held for its generation's commit before it is answered busy.
    static constexpr std::chrono::milliseconds kLoginKeepWait{30'000};
    // The logins waiting on their threads for their commits, and a place among them: none when
    // as many as may wait so already do.
    std::atomic<std::size_t> loginsOnThreads{0};
    class WaitingOnThread {
    public:
        WaitingOnThread(std::atomic<std::size_t>& count, std::size_t most) : count_(count), taken_(count.fetch_add(1) < most) {
            if (!taken_) count_.fetch_sub(1);
        }
        ~WaitingOnThread() {
            if (taken_) count_.fetch_sub(1);
        }
        WaitingOnThread(const WaitingOnThread&) = delete;
        WaitingOnThread& operator=(const WaitingOnThread&) = delete;
        explicit operator bool() const { return taken_; }

    private:
        std::atomic<std::size_t>& count_;
        const bool taken_;
    };

    // Answers the login `pending` once its commit is over (or its wait held): it opens its session.
    void keptLogin(PendingLogin& pending, httplib::Response& response) {
        std::optional<bool> kept;
        {
            std::lock_guard lock(pending.mutex);
            kept = pending.kept;
        }
        if (!kept) return refuseForNow(response, "the session cannot be kept yet");
        if (!*kept) return refuseForNow(response, "the session cannot be kept");
        {
            std::lock_guard lock(mutex);
            // One device per account: the session there before ends, and its poll hears it was
            // replaced. Of two logins that crossed, the later generation's stays open; the other
            // was replaced at once.
            auto earlier = live.find(pending.account);
            if (earlier == live.end() || earlier->second->generation < pending.generation) {
                if (earlier != live.end()) endSession(earlier->second->token);
                auto session = std::make_shared<Session>();
                session->account = pending.account;
                session->generation = pending.generation;
                sessions[pending.token] = session;
                auto& l = live[pending.account];
                if (!l) l = std::make_shared<Live>();
                l->token = pending.token;
                l->generation = pending.generation;
                l->last = std::max(l->last, pending.last);
            }
        }
        replyEvents(response, std::move(pending.reply));
    }
    // The reply of a login or poll of `account` from `address`: its events after the seq that
    // `from` answers in the account's turn (the oldest, kLoginEvents and about kEventsReplyBytes
    // of them at most), laid out by `lay`, sent as `key`. One login or poll of an account at a
    // time reads and lays out its events, and no more wait for their turn than it may have polls
    // waiting (another is answered busy), so that an account's burst holds neither the others'
    // events nor the threads that serve them; the polls that waited find the copy of the same
    // events made meanwhile. A large reply is claimed first, by the size of its events as the
    // store knows it: one past a bound is answered busy before they are read.
    Laid layOut(const std::string& account, const std::function<std::int64_t()>& from, const std::string& address,
                const std::string& key, const std::function<std::string(const std::vector<StoredIMEvent>&)>& lay) {
        const Laid busy{.reply = std::nullopt, .failed = false, .empty = false};
        const Laid failed{.reply = std::nullopt, .failed = true, .empty = false};
        const auto turn = reading.take(account, options.pollsPerAccount);
        if (!turn) return busy;
        const auto holders = holdersOf(account, address, largestReply);
        if (auto found = replies.alive(key, holders); found.busy) return busy;
        else if (found.bytes) return {.reply = Sendable(std::move(found.bytes)), .failed = false, .empty = false};
        const auto after = from();
        const auto texts = store->eventsBytes(account, after, kLoginEvents, kEventsReplyBytes);
        if (!texts) return failed;
        std::optional<SharedCopies::Claim> claim;
        if (const auto most = replyBytesAtMost(*texts); most > kSmallReplyBytes && !(claim = replies.claim(holders, most)))
            return busy;
        const auto events = store->eventsAfter(account, after, kLoginEvents, kEventsReplyBytes);
        if (!events) return failed;
        auto text = lay(*events);
        const bool empty = events->empty();
        if (text.size() <= kSmallReplyBytes) return {.reply = Sendable(std::move(text)), .failed = false, .empty = empty};
        // Events stored since they were counted may have made it larger than claimed.
        if (!claim && !(claim = replies.claim(holders, text.size()))) return busy;
        return {.reply = Sendable(replies.keep(key, std::move(text), std::move(*claim))), .failed = false, .empty = empty};
    }
    // The most bytes a reply of events whose texts come to `texts` takes: with each event's seq
    // and the reply's own fields.
    static std::size_t replyBytesAtMost(std::size_t texts) {
        constexpr std::size_t kSeqBytes = 32, kFieldsBytes = 256;
        return texts + kLoginEvents * kSeqBytes + kFieldsBytes;
    }
    static void replyEvents(httplib::Response& response, Sendable text) {
        if (auto* own = std::get_if<std::string>(&text)) return replyText(response, std::move(*own), 200, "ok");
        response.status = 200;
        StandinServer::answerShared(response, std::get<std::shared_ptr<const std::string>>(text), kImJson);
        StandinServer::noteOutcome("ok");
    }
    static void refuseBusy(httplib::Response& response) {
        refuseForNow(response, "too many large replies are being sent; ask again later");
    }
    // What is asked cannot be done now (the store cannot open a file at the descriptor limit, say,
    // or too much is being sent): the client is told to ask again in a second, as every 503 of
    // the IM service tells it.
    static void refuseForNow(httplib::Response& response, const std::string& description) {
        response.set_header("Retry-After", "1");
        refuse(response, 503, kServiceUnavailable, description);
    }

    void logoff(const Json& body, const httplib::Request&, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"unbind", Kind::Boolean, false}}))
            return refuse(response, 400, kInvalidMessage, *why);
        std::lock_guard lock(mutex);
        endSession(textOf(body, "session"));
        reply(response, Json::object());
    }

    void token(const Json& body, const httplib::Request&, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"deviceToken", Kind::Text, false}}))
            return refuse(response, 400, kInvalidMessage, *why);
        if (!accountOf(textOf(body, "session"))) return notLoggedIn(response);
        reply(response, Json::object());
    }

    std::int64_t nowMillis() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(options.clock().time_since_epoch()).count();
    }

    void send(const Json& body, const httplib::Request&, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"message", Kind::Object}}))
            return refuse(response, 400, kInvalidMessage, *why);
        Json message = body.at("message");
        if (auto why = messageMisfit(message)) return refuse(response, 400, kInvalidMessage, *why);
        // One-to-one chats only: the service hosts no groups and no rooms.
        if (message.value("chatType", std::int64_t(0)) != 0)
            return refuse(response, 400, kInvalidMessage, "only one-to-one chats (chat type 0) are hosted");
        const auto account = accountOf(textOf(body, "session"));
        if (!account) return notLoggedIn(response);
        // The sender is whoever is signed in on this connection, never what the message claims.
        if (textOf(message, "from") != *account)
            return refuse(response, 403, kSenderRefused, "the sender is not the signed-in account");
        const auto to = textOf(message, "to");
        if (!passwordOf(to)) return refuse(response, 404, kUserNotFound, "no such receiver");
        if (platform::kits::imBlockRefuses(store->blockWay(to, *account), store->blockWay(*account, to)))
            return refuse(response, 403, kBlocked, "one of the two blocks the other");
        const auto text = searchable(message);
        for (const auto& word : options.refusedWords) {
            if (text.find(word) != std::string::npos)
                return refuse(response, 403, kContentRefused, "the message's content was refused");
        }
        // The service's time, not the sender's: the receiver orders and pages by it.
        const auto now = nowMillis();
        message["timestamp"] = now;
        const auto seq = store->append(to, dumped(Json{{"kind", "message"}, {"message", std::move(message)}}), true);
        if (!seq) return refuseForNow(response, "the message cannot be kept for its receiver");
        stored(to, *seq);
        reply(response, Json{{"timestamp", now}});
    }

    void receipt(const Json& body, const httplib::Request&, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"chatId", Kind::NonEmptyText}, {"to", Kind::NonEmptyText}}))
            return refuse(response, 400, kInvalidMessage, *why);
        const auto reader = accountOf(textOf(body, "session"));
        if (!reader) return notLoggedIn(response);
        const auto& to = textOf(body, "to");
        if (!passwordOf(to)) return refuse(response, 404, kUserNotFound, "no such IM account");
        // Who read it is the session's account, whatever the request says.
        const auto seq = store->append(to, dumped(Json{{"kind", "receipt"}, {"chatId", textOf(body, "chatId")}, {"from", *reader}}),
                                       false);
        if (!seq) return refuseForNow(response, "the receipt cannot be kept");
        stored(to, *seq);
        reply(response, Json::object());
    }

    // The session's account blocks "imId" ("bothWays" true: messages to it are refused as well).
    void block(const Json& body, const httplib::Request&, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"imId", Kind::Text}, {"bothWays", Kind::Boolean, false}}))
            return refuse(response, 400, kInvalidUsername, *why);
        const auto owner = accountOf(textOf(body, "session"));
        if (!owner) return notLoggedIn(response);
        const auto& other = textOf(body, "imId");
        const bool bothWays = body.value("bothWays", false);
        if (auto refusal = platform::kits::imBlockRefusal(*owner, other, store->blockWay(*owner, other), bothWays)) {
            const int status = refusal->code == platform::kits::IMErrorCode::AlreadyBlocked ? 409 : 400;
            return refuse(response, status, refusal->errorCode(), refusal->description);
        }
        if (other.empty() || !passwordOf(other)) return refuse(response, 404, kUserNotFound, "no such IM account");
        const auto way = bothWays ? platform::kits::IMBlockWay::BothWays : platform::kits::IMBlockWay::Incoming;
        if (!store->keepBlock(*owner, other, way)) return refuseForNow(response, "the block cannot be kept");
        reply(response, Json::object());
    }

    void unblock(const Json& body, const httplib::Request&, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"imId", Kind::Text}}))
            return refuse(response, 400, kInvalidUsername, *why);
        const auto owner = accountOf(textOf(body, "session"));
        if (!owner) return notLoggedIn(response);
        const auto& other = textOf(body, "imId");
        if (other.empty()) return refuse(response, 400, kInvalidUsername, "no IM id");
        if (!store->keepBlock(*owner, other, platform::kits::IMBlockWay::None))
            return refuseForNow(response, "the block cannot be lifted");
        reply(response, Json::object());
    }

    void upload(const httplib::Request& request, httplib::Response& response) {
        if (request.body.size() > options.maxFileBytes) return refuse(response, 413, kTooLarge, "the file is too large");
        if (!accountOf(request.get_param_value("session"))) return notLoggedIn(response);
        const auto path = "files/" + randomHex(16);
        if (!store->keepFile(path, request.body)) return refuse(response, 503, kTooLarge, "the file cannot be kept");
        reply(response, Json{{"remotePath", path}});
    }

    void file(const Json& body, const httplib::Request& request, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"remotePath", Kind::Text}}))
            return refuse(response, 400, kFileNotFound, *why);
        const auto account = accountOf(textOf(body, "session"));
        if (!account) return notLoggedIn(response);
        const auto& path = textOf(body, "remotePath");
        const auto found = files.find(path, holdersOf(*account, request.remote_addr, largestFile), [&] { return store->fileBytes(path); },
                                      [&] { return store->file(path); });
        if (found.busy) return refuseForNow(response, "too many files are being sent; ask again later");
        if (!found.bytes) return refuse(response, 404, kFileNotFound, "no such file");
        // Sent from the shared copy as the client takes it: a client that reads slowly or not at
        // all holds no copy of its own.
        response.status = 200;
        StandinServer::answerShared(response, found.bytes, "application/octet-stream");
        StandinServer::noteOutcome("ok");
    }

    void events(const Json& body, const httplib::Request& request, httplib::Response& response) {
        if (auto why = misfit(body, {{"session", Kind::Text}, {"after", Kind::Integer}}))
            return refuse(response, 400, kInvalidMessage, *why);
        if (!body.at("after").is_number_unsigned()) return refuse(response, 400, kInvalidMessage, "\"after\" must not be below 0");
        const auto after = body.at("after").get<std::int64_t>();
        const auto& token = textOf(body, "session");
        std::shared_ptr<Session> session;
        std::shared_ptr<Live> l;
        {
            std::lock_guard lock(mutex);
            if (auto it = sessions.find(token); it != sessions.end() && !it->second->ended) {
                session = it->second;
                if (auto found = live.find(session->account); found != live.end()) l = found->second;
            }
        }
        if (!l) return answerEnded(token, after, response);
        // What the device has seen is confirmed, and only now deleted.
        if (after > 0 && !store->confirm(session->account, after))
            platform::logWarning("standin IM: the events an account confirmed cannot be deleted yet");
        auto laid = layOut(session->account, [after] { return after; }, request.remote_addr,
                           fmt::format("events/{}/{}", session->account, after),
                           [](const std::vector<StoredIMEvent>& events) { return eventsReply(events); });
        // Nothing to tell yet: the poll is held, with no thread, until an event is stored, the
        // session ends or its time is up, and then run again. An account holds a few polls at
        // most; another is answered at once, empty.
        if (laid.empty && !StandinServer::resumed()) {
            std::lock_guard lock(mutex);
            std::erase_if(l->polls, [](const auto& poll) { return !poll->waiting(); });
            if (!stopping && l->polls.size() < options.pollsPerAccount) {
                auto held = StandinServer::hold(options.pollWait);
                if (!held) return refuseForNow(response, "too many polls wait; poll again later");
                l->polls.push_back(held);
                // What came since the store was read wakes it at once.
                if (session->ended || l->last > after) held->wake();
                return;
            }
        }
        if (laid.failed) return refuseForNow(response, "the events cannot be read");
        if (!laid.reply) return refuseBusy(response);
        replyEvents(response, std::move(*laid.reply));
    }

    // The poll of a session that is not open: one that a later login of its account from
    // another device replaced hears "kicked" (at the seq it asked after, so a device that logs in
    // again skips nothing), each time it asks; any other gets 401. So does one that a later login
    // of its own device replaced (the device's earlier login that reached the service after its
    // next one, or the app opened again during a slow login): that device logs in again quietly.
    void answerEnded(const std::string& token, std::int64_t after, httplib::Response& response) {
        const auto claim = tokenClaim(token);
        if (!claim) return notLoggedIn(response);
        const auto last = store->generation(claim->account);
        if (!last) return refuseForNow(response, "the session cannot be looked up");
        if (last->number <= claim->generation) return notLoggedIn(response);
        if (!claim->device.empty() && claim->device == last->device) return notLoggedIn(response);
        reply(response, Json{{"events", Json::array({Json{{"seq", after}, {"kind", "kicked"}}})}});
    }
};

StandinIM::StandinIM(StandinIMOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

StandinIM::~StandinIM() { stop(); }

void StandinIM::answer(const std::string& name, const httplib::Request& request, httplib::Response& response) {
    if (name == "upload") return impl_->upload(request, response);
    // At the edge: nothing too large or nested too deeply is built into a value.
    if (request.body.size() > impl_->options.maxMessageBytes)
        return refuse(response, 400, kTooLarge, fmt::format("the request is larger than {} bytes", impl_->options.maxMessageBytes));
    auto body = platform::JSONObject(request.body);
    if (!body) {
        const auto start = request.body.find_first_not_of(" \t\r\n");
        const bool container = start != std::string::npos && (request.body[start] == '{' || request.body[start] == '[');
        // The parser reads without recursing; a second reading of a refused body only tells why.
        if (container && nlohmann::json::accept(request.body))
            return refuse(response, 400, kInvalidMessage, fmt::format("the body is nested deeper than {} levels", platform::maxJsonDepth()));
        return refuse(response, 400, kInvalidMessage, "the body is not JSON");
    }
    if (!body->is_object()) return refuse(response, 400, kInvalidMessage, "the body is not an object");
    using Handler = void (Impl::*)(const Json&, const httplib::Request&, httplib::Response&);
    static const std::map<std::string, Handler> handlers = {
        {"login", &Impl::login},     {"logoff", &Impl::logoff}, {"token", &Impl::token},   {"send", &Impl::send},
        {"receipt", &Impl::receipt}, {"file", &Impl::file},     {"events", &Impl::events},
        {"block", &Impl::block},     {"unblock", &Impl::unblock},
    };
    auto handler = handlers.find(name);
    if (handler == handlers.end()) return refuse(response, 404, kInvalidMessage, "no such IM request");
    (impl_.get()->*(handler->second))(*body, request, response);
}

void StandinIM::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    for (auto& [account, l] : impl_->live) l->wake();
}

void StandinIM::restart() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = false;
}

std::size_t StandinIM::offlineCount(const std::string& imId) const { return impl_->store->waitingMessages(imId); }

bool StandinIM::isLoggedIn(const std::string& imId) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->live.contains(imId);
}

}  // namespace muyou::standin
