#include "standin/StandinIM.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "standin/StandinServer.h"

namespace muyou::standin {

namespace {

using json = nlohmann::json;

constexpr const char* kImJson = "application/json; charset=utf-8";

// The codes of the kit's errors that this service answers with.
enum ImCode {
    kNotLoggedIn = 5,
    kInvalidUsername = 2,
    kUserNotFound = 3,
    kAuthenticationFailed = 4,
    kInvalidMessage = 8,
    kSenderRefused = 9,
    kFileNotFound = 10,
    kTooLarge = 11,
    kBlocked = 12,
    kContentRefused = 1014,
};

std::string randomToken() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    return fmt::format("{:016x}{:016x}", random(), random());
}

void reply(httplib::Response& response, const json& body, int status = 200) {
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kImJson);
    StandinServer::noteOutcome(status == 200 ? "ok" : fmt::format("code {}", body.value("code", 0)));
}

void refuse(httplib::Response& response, int status, int code, const std::string& description) {
    reply(response, json{{"code", code}, {"description", description}}, status);
}

std::string imText(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The words of a message the word list is checked against: its texts and its addresses.
std::string searchable(const json& message) {
    std::string out;
    auto bodies = message.find("bodies");
    if (bodies == message.end() || !bodies->is_array()) return out;
    for (const auto& body : *bodies) {
        if (!body.is_object()) continue;
        out += imText(body, "text") + "\n" + imText(body, "address") + "\n";
    }
    return out;
}

// The store of a service started without one: memory only.
class MemoryIMStore : public StandinIMStore {
public:
    bool keepWaiting(const std::string& account, const std::string& message) override {
        waiting_[account].push_back(message);
        return true;
    }
    std::optional<std::vector<std::string>> takeWaiting(const std::string& account) override {
        auto node = waiting_.extract(account);
        return node ? std::move(node.mapped()) : std::vector<std::string>();
    }
    std::size_t waitingCount(const std::string& account) override {
        auto it = waiting_.find(account);
        return it == waiting_.end() ? 0 : it->second.size();
    }
    bool keepFile(const std::string& path, const std::string& bytes) override {
        files_[path] = bytes;
        return true;
    }
    std::optional<std::string> file(const std::string& path) override {
        auto it = files_.find(path);
        return it == files_.end() ? std::nullopt : std::optional(it->second);
    }
    platform::kits::IMBlockWay blockWay(const std::string& owner, const std::string& other) override {
        auto it = blocks_.find({owner, other});
        return it == blocks_.end() ? platform::kits::IMBlockWay::None : it->second;
    }
    bool keepBlock(const std::string& owner, const std::string& other, platform::kits::IMBlockWay way) override {
        if (way == platform::kits::IMBlockWay::None) blocks_.erase({owner, other});
        else blocks_[{owner, other}] = way;
        return true;
    }

private:
    std::map<std::string, std::vector<std::string>> waiting_;  // account -> messages, oldest first
    std::map<std::string, std::string> files_;                 // remote path -> bytes
    std::map<std::pair<std::string, std::string>, platform::kits::IMBlockWay> blocks_;   // (owner, other) -> how
};

}  // namespace

std::vector<std::string> StandinIMOptions::defaultRefusedWords() {
    std::vector<std::string> words;
    std::stringstream list(platform::Settings::string("StandinIMRefusedWords"));
    std::string word;
    while (std::getline(list, word, ',')) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

struct StandinIM::Impl {
    struct Session {
        std::string account;
        std::deque<json> events;   // each with its "seq"
        std::int64_t nextSeq = 1;
        bool ended = false;        // logged off or replaced; its poll is answered and it is forgotten
    };

    StandinIMOptions options;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::shared_ptr<Session>> sessions;   // by token
    std::map<std::string, std::string> current;                  // account -> its session's token
    std::shared_ptr<StandinIMStore> store;                       // waiting messages and files
    bool stopping = false;

    explicit Impl(StandinIMOptions opts)
        : options(std::move(opts)), store(options.store ? options.store : std::make_shared<MemoryIMStore>()) {}

    // The session of a token; none when unknown or ended. Holds the lock.
    std::shared_ptr<Session> sessionOf(const std::string& token) const {
        auto it = sessions.find(token);
        return it == sessions.end() || it->second->ended ? nullptr : it->second;
    }

    // Holds the lock.
    void push(Session& session, json event) {
        event["seq"] = session.nextSeq++;
        session.events.push_back(std::move(event));
        changed.notify_all();
    }

    // The messages in a session's events that its device has not confirmed, taken out of them.
    // Holds the lock.
    static std::vector<json> takeUnconfirmed(Session& session) {
        std::vector<json> messages;
        for (auto event = session.events.begin(); event != session.events.end();) {
            if (event->value("kind", "") != "message") {
                ++event;
                continue;
            }
            messages.push_back(std::move((*event)["message"]));
            event = session.events.erase(event);
        }
        return messages;
    }

    // Holds the lock. The messages its device never confirmed wait for the account's next login.
    void endSession(const std::string& token) {
        auto it = sessions.find(token);
        if (it == sessions.end()) return;
        for (const auto& message : takeUnconfirmed(*it->second)) {
            if (!store->keepWaiting(it->second->account, message.dump(-1, ' ', false, json::error_handler_t::replace)))
                platform::logWarning("standin IM: a message for {} could not be kept", it->second->account);
        }
        it->second->ended = true;
        if (auto c = current.find(it->second->account); c != current.end() && c->second == token) current.erase(c);
        sessions.erase(it);
        changed.notify_all();
    }

    void login(const json& body, httplib::Response& response) {
        const auto username = imText(body, "username");
        const auto password = imText(body, "password");
        const auto expected = username.empty() ? std::nullopt : options.passwordOf(username);
        if (!expected) return refuse(response, 404, kUserNotFound, "no such IM account");
        if (*expected != password) return refuse(response, 403, kAuthenticationFailed, "wrong password");
        std::lock_guard lock(mutex);
        const auto kept = store->takeWaiting(username);
        if (!kept) return refuse(response, 503, kInvalidMessage, "the waiting messages cannot be read");
        json waiting = json::array();
        for (const auto& text : *kept) {
            auto message = json::parse(text, nullptr, false);
            if (message.is_object()) waiting.push_back(std::move(message));
        }
        // One device per account: the session there before hears it and ends. The messages its
        // device never confirmed (a device that went away without logging off polls no more)
        // are this login's, after those that waited.
        if (auto earlier = current.find(username); earlier != current.end()) {
            if (auto session = sessionOf(earlier->second)) {
                for (auto& message : takeUnconfirmed(*session)) waiting.push_back(std::move(message));
                push(*session, json{{"kind", "kicked"}});
                session->ended = true;
            }
        }
        const auto token = randomToken();
        auto session = std::make_shared<Session>();
        session->account = username;
        sessions[token] = session;
        current[username] = token;
        reply(response, json{{"session", token}, {"offline", std::move(waiting)}});
    }

    void logoff(const json& body, httplib::Response& response) {
        std::lock_guard lock(mutex);
        endSession(imText(body, "session"));
        reply(response, json::object());
    }

    void token(const json& body, httplib::Response& response) {
        std::lock_guard lock(mutex);
        if (!sessionOf(imText(body, "session"))) return refuse(response, 401, kNotLoggedIn, "not logged in");
        reply(response, json::object());
    }

    void send(const json& body, httplib::Response& response) {
        const auto token = imText(body, "session");
        auto message = body.find("message");
        if (message == body.end() || !message->is_object()) return refuse(response, 400, kInvalidMessage, "no message");
        const auto to = imText(*message, "to");
        const auto from = imText(*message, "from");
        std::string account;
        {
            std::lock_guard lock(mutex);
            auto session = sessionOf(token);
            if (!session) return refuse(response, 401, kNotLoggedIn, "not logged in");
            account = session->account;
        }
        // The sender is whoever is signed in on this connection, never what the message claims.
        if (from != account) return refuse(response, 403, kSenderRefused, "the sender is not the signed-in account");
        if (imText(*message, "id").empty() || !message->contains("bodies"))
            return refuse(response, 400, kInvalidMessage, "a message needs an id and bodies");
        if (to.empty() || !options.passwordOf(to)) return refuse(response, 404, kUserNotFound, "no such receiver");
        {
            std::lock_guard lock(mutex);
            if (platform::kits::imBlockRefuses(store->blockWay(to, account), store->blockWay(account, to)))
                return refuse(response, 403, kBlocked, "one of the two blocks the other");
        }
        const auto text = searchable(*message);
        for (const auto& word : options.refusedWords) {
            if (text.find(word) != std::string::npos)
                return refuse(response, 403, kContentRefused, "the message's content was refused");
        }
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
        std::lock_guard lock(mutex);
        auto receiver = current.find(to);
        auto session = receiver == current.end() ? nullptr : sessionOf(receiver->second);
        if (session) {
            push(*session, json{{"kind", "message"}, {"message", *message}});
        } else if (!store->keepWaiting(to, message->dump(-1, ' ', false, json::error_handler_t::replace))) {
            return refuse(response, 503, kInvalidMessage, "the message cannot be kept for its receiver");
        }
        reply(response, json{{"timestamp", now}});
    }

    void receipt(const json& body, httplib::Response& response) {
        std::lock_guard lock(mutex);
        auto session = sessionOf(imText(body, "session"));
        if (!session) return refuse(response, 401, kNotLoggedIn, "not logged in");
        const auto to = imText(body, "to");
        auto receiver = current.find(to);
        if (auto reader = receiver == current.end() ? nullptr : sessionOf(receiver->second)) {
            // Who read it is the session's account, whatever the request says.
            push(*reader, json{{"kind", "receipt"}, {"chatId", imText(body, "chatId")}, {"from", session->account}});
        }
        reply(response, json::object());
    }

    // The session's account blocks "imId" ("bothWays" true: messages to it are refused as well).
    void block(const json& body, httplib::Response& response) {
        std::string owner;
        {
            std::lock_guard lock(mutex);
            auto session = sessionOf(imText(body, "session"));
            if (!session) return refuse(response, 401, kNotLoggedIn, "not logged in");
            owner = session->account;
        }
        const auto other = imText(body, "imId");
        auto wanted = body.find("bothWays");
        const bool bothWays = wanted != body.end() && wanted->is_boolean() && wanted->get<bool>();
        const bool known = !other.empty() && options.passwordOf(other).has_value();
        std::lock_guard lock(mutex);
        if (auto refusal = platform::kits::imBlockRefusal(owner, other, store->blockWay(owner, other), bothWays)) {
            const int status = refusal->code == platform::kits::IMErrorCode::AlreadyBlocked ? 409 : 400;
            return refuse(response, status, refusal->errorCode(), refusal->description);
        }
        if (!known) return refuse(response, 404, kUserNotFound, "no such IM account");
        const auto way = bothWays ? platform::kits::IMBlockWay::BothWays : platform::kits::IMBlockWay::Incoming;
        if (!store->keepBlock(owner, other, way)) return refuse(response, 503, kInvalidMessage, "the block cannot be kept");
        reply(response, json::object());
    }

    void unblock(const json& body, httplib::Response& response) {
        std::lock_guard lock(mutex);
        auto session = sessionOf(imText(body, "session"));
        if (!session) return refuse(response, 401, kNotLoggedIn, "not logged in");
        const auto other = imText(body, "imId");
        if (other.empty()) return refuse(response, 400, kInvalidUsername, "no IM id");
        if (!store->keepBlock(session->account, other, platform::kits::IMBlockWay::None))
            return refuse(response, 503, kInvalidMessage, "the block cannot be lifted");
        reply(response, json::object());
    }

    void upload(const httplib::Request& request, httplib::Response& response) {
        if (request.body.size() > options.maxFileBytes) return refuse(response, 413, kTooLarge, "the file is too large");
        std::lock_guard lock(mutex);
        if (!sessionOf(request.get_param_value("session"))) return refuse(response, 401, kNotLoggedIn, "not logged in");
        const auto path = "files/" + randomToken();
        if (!store->keepFile(path, request.body)) return refuse(response, 503, kTooLarge, "the file cannot be kept");
        reply(response, json{{"remotePath", path}});
    }

    void file(const json& body, httplib::Response& response) {
        std::lock_guard lock(mutex);
        if (!sessionOf(imText(body, "session"))) return refuse(response, 401, kNotLoggedIn, "not logged in");
        const auto bytes = store->file(imText(body, "remotePath"));
        if (!bytes) return refuse(response, 404, kFileNotFound, "no such file");
        response.status = 200;
        response.set_content(*bytes, "application/octet-stream");
        StandinServer::noteOutcome("ok");
    }

    void events(const json& body, httplib::Response& response) {
        const auto token = imText(body, "session");
        const auto after = body.value("after", std::int64_t(0));
        std::unique_lock lock(mutex);
        auto it = sessions.find(token);
        if (it == sessions.end()) return refuse(response, 401, kNotLoggedIn, "not logged in");
        auto session = it->second;   // kept: a replaced session still hears that it was
        auto pending = [&] {
            return std::any_of(session->events.begin(), session->events.end(),
                               [&](const json& e) { return e.value("seq", std::int64_t(0)) > after; });
        };
        changed.wait_for(lock, options.pollWait, [&] { return stopping || pending() || (session->ended && session->events.empty()); });
        json out = json::array();
        // What the client has seen is dropped; the rest goes.
        while (!session->events.empty() && session->events.front().value("seq", std::int64_t(0)) <= after)
            session->events.pop_front();
        for (const auto& event : session->events) out.push_back(event);
        if (session->ended) {
            // A replaced session is forgotten once it has heard so.
            sessions.erase(token);
        }
        reply(response, json{{"events", std::move(out)}});
    }
};

StandinIM::StandinIM(StandinIMOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

StandinIM::~StandinIM() { stop(); }

void StandinIM::answer(const std::string& name, const httplib::Request& request, httplib::Response& response) {
    if (name == "upload") return impl_->upload(request, response);
    json body;
    try {
        body = json::parse(request.body);
    } catch (const json::exception&) {
        return refuse(response, 400, kInvalidMessage, "the body is not JSON");
    }
    if (!body.is_object()) return refuse(response, 400, kInvalidMessage, "the body is not an object");
    using Handler = void (Impl::*)(const json&, httplib::Response&);
    static const std::map<std::string, Handler> handlers = {
        {"login", &Impl::login},     {"logoff", &Impl::logoff}, {"token", &Impl::token},   {"send", &Impl::send},
        {"receipt", &Impl::receipt}, {"file", &Impl::file},     {"events", &Impl::events},
        {"block", &Impl::block},     {"unblock", &Impl::unblock},
    };
    auto handler = handlers.find(name);
    if (handler == handlers.end()) return refuse(response, 404, kInvalidMessage, "no such IM request");
    (impl_.get()->*(handler->second))(body, response);
}

void StandinIM::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->changed.notify_all();
}

void StandinIM::restart() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = false;
}

std::size_t StandinIM::offlineCount(const std::string& imId) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->store->waitingCount(imId);
}

bool StandinIM::isLoggedIn(const std::string& imId) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->current.find(imId);
    return it != impl_->current.end() && impl_->sessionOf(it->second) != nullptr;
}

}  // namespace muyou::standin
