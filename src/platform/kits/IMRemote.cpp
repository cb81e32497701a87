#include "platform/kits/IMRemote.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/http/BlockingPost.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMWire.h"

namespace platform::kits {

namespace {

// An exchange's silence limit, and the events poll's (the service answers a poll within 15 s).
constexpr Duration kExchangeTimeout{10};
constexpr Duration kPollTimeout{40};
// Polls that cannot reach the service in a row before the session counts as lost.
constexpr int kUnreachablePollsBeforeLost = 3;

IMError unreachable(const std::string& why) { return IMError{IMErrorCode::ServerNotReachable, why}; }
IMError unreadable() { return IMError{IMErrorCode::ServiceUnavailable, "The IM service's answer cannot be read"}; }

std::string_view textOf(const http::Response& response) {
    return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

// The error of an answer other than 200: 401 is a session the service does not know (log in
// again), 5xx the service failing (ServiceUnavailable); a refusal has the service's code when the
// kit knows it.
IMError refusal(const http::Response& response) {
    auto body = JSONObject(std::span<const std::uint8_t>(response.body));
    int code = 0;
    std::string description = "The IM service refused the request";
    if (body && body->is_object()) {
        if (auto c = body->find("code"); c != body->end() && c->is_number_integer()) code = c->get<int>();
        if (auto d = body->find("description"); d != body->end() && d->is_string()) description = d->get<std::string>();
    }
    if (response.status == 401) return IMError{IMErrorCode::NotLoggedIn, description};
    // Too large a body for the service: that file will never go, so its message fails at once.
    if (response.status == 413)
        return IMError{IMErrorCode::TooLarge, "The file is larger than the IM service takes"};
    // A server error is the service failing, not refusing: the exchange may go again later.
    if (response.status >= 500) return IMError{IMErrorCode::ServiceUnavailable, description};
    const bool known = (code >= 1 && code <= 13) || code == 1014;
    if (known && code != int(IMErrorCode::ServerNotReachable) && code != int(IMErrorCode::ServiceUnavailable))
        return IMError{static_cast<IMErrorCode>(code), description};
    // A refusal the kit has no code for fails that one exchange.
    return IMError{IMErrorCode::InvalidMessage, description};
}

// The least wait before the next try a 503 asks for: its "Retry-After" as whole seconds, cut to
// the longest wait between tries. Anything else (no such header, a date, a negative or broken
// number, another status) asks for none.
Duration retryAfterOf(const http::Response& response) {
    if (response.status != 503) return Duration{0};
    const std::string value = response.header("Retry-After");
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Duration{0};
    const double most = IMBackoff::longest().count();
    // More digits than any wait this client keeps: the longest.
    if (value.size() > 9) return Duration{most};
    long seconds = 0;
    std::from_chars(value.data(), value.data() + value.size(), seconds);
    return Duration{std::min(double(seconds), most)};
}

std::vector<std::uint8_t> bytesOf(const Json& body) {
    const auto text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return {text.begin(), text.end()};
}

class RemoteLink : public IMServiceLink, public std::enable_shared_from_this<RemoteLink> {
public:
    RemoteLink(std::string baseUrl, std::shared_ptr<IMLinkEvents> events)
        : base_(std::move(baseUrl)), events_(std::move(events)), http_(std::make_unique<http::Client>(8)) {
        if (!base_.empty() && base_.back() != '/') base_ += '/';
    }
    ~RemoteLink() override { http_->cancelAll(); }

    std::int64_t cursor() const override { return after_; }
    void setCursor(std::int64_t after) override { after_ = std::max(after_, after); }
    void offlineNotStored() override {
        offlineUnstored_ = true;
        if (loginRewind_) after_ = *loginRewind_;
    }

    void login(const std::string& username, const std::string& password, const std::string& deviceToken,
               const std::string& device, std::function<void(IMLoginResult)> done) override {
        Json body = {{"username", username}, {"password", password}, {"deviceToken", deviceToken}};
        if (!device.empty()) body["device"] = device;
        post("login", body, [weak = weak_from_this(), done](const http::Response& response) {
            auto self = weak.lock();
            if (!self) return;
            if (response.status != 200) return done({refusal(response), {}, retryAfterOf(response)});
            auto reply = readLoginReply(textOf(response));
            if (!reply) return done({unreadable(), {}});
            self->session_ = reply->session;
            // Where the cursor goes back to when the messages the login brought are not stored.
            std::int64_t seen = self->after_;
            self->loginRewind_.reset();
            IMLoginResult result;
            std::vector<IMReceipt> receipts;
            for (auto& event : reply->events) {
                if (event.kind == IMEvent::Kind::Message && !self->loginRewind_) self->loginRewind_ = seen;
                if (event.seq) seen = std::max(seen, *event.seq);
                if (event.kind == IMEvent::Kind::Message) result.offline.push_back(std::move(event.wire));
                else if (event.kind == IMEvent::Kind::Receipt) receipts.push_back(event.receipt);
                else if (event.kind == IMEvent::Kind::Unreadable) skipped();
                // A login elsewhere before this one is over: this login replaced it.
            }
            self->after_ = std::max({self->after_, seen, reply->after.value_or(0)});
            const auto generation = self->generation_;
            self->offlineUnstored_ = false;
            done(std::move(result));
            if (self->generation_ != generation) return;   // the login was not taken
            if (auto listener = self->events_) {
                for (const auto& receipt : receipts) listener->linkReceipt(receipt);
            }
            // The first poll confirms what the login brought: it is stored by now, or the cursor
            // went back before it and the poll waits, so a store that fails is not asked in a loop.
            if (self->offlineUnstored_) self->pollLater();
            else self->poll();
        }, [done](const http::Failure& failure) { done({unreachable(failure.message), {}}); });
    }

    void logoff(bool unbindDeviceToken) override {
        if (session_.empty()) return;
        // Not cancelled with the link: the service hears of the log-off even as the link goes.
        auto request = http::Request::rawPost(base_ + "logoff",
                                              bytesOf({{"session", session_}, {"unbind", unbindDeviceToken}}),
                                              "application/json");
        request->setTimeout(kExchangeTimeout);
        request->start(detached());
        session_.clear();
    }

    void bindDeviceToken(const std::string& deviceToken) override {
        post("token", {{"session", session_}, {"deviceToken", deviceToken}}, [](const http::Response&) {},
             [](const http::Failure&) {});
    }

    void upload(std::vector<std::uint8_t> data, std::function<void(IMUploadResult)> done) override {
        auto request = http::Request::rawPost(base_ + "upload?session=" + http::percentEncode(session_), std::move(data),
                                              "application/octet-stream");
        request->setTimeout(kExchangeTimeout);
        // The service may refuse a file from the request's head (larger than it takes): the body
        // waits for its go-ahead, so the refusal is read rather than cut off by a broken pipe,
        // and the file is not sent for nothing.
        request->addHeader("Expect", "100-continue");
        request->setCompletion([done](const http::Response& response) {
            if (response.status != 200) return done({{}, refusal(response), retryAfterOf(response)});
            auto reply = JSONObject(std::span<const std::uint8_t>(response.body));
            if (!reply || !reply->is_object()) return done({{}, unreadable()});
            auto path = reply->find("remotePath");
            if (path == reply->end() || !path->is_string() || path->get_ref<const std::string&>().empty())
                return done({{}, unreadable()});
            done({path->get<std::string>(), std::nullopt});
        });
        request->setFailure([done](const http::Failure& failure) {
            if (failure.kind != http::FailureKind::Cancelled) done({{}, unreachable(failure.message)});
        });
        request->start(*http_);
    }

    void download(const std::string& remotePath, std::function<void(IMFetchResult)> done) override {
        post("file", {{"session", session_}, {"remotePath", remotePath}}, [done](const http::Response& response) {
            if (response.status != 200) return done({std::nullopt, refusal(response)});
            done({response.body, std::nullopt});
        }, [done](const http::Failure& failure) { done({std::nullopt, unreachable(failure.message)}); });
    }

    // The client hands over one message at a time (its queue keeps their order).
    void send(const std::string& wire, std::function<void(IMSendResult)> done) override {
        // The wire text goes into the envelope as it is: checked to be one JSON object, not
        // built into a value and written out again.
        const auto start = wire.find_first_not_of(" \t\r\n");
        if (start == std::string::npos || wire[start] != '{' || !Json::accept(wire)) {
            RunLoop::main().post([done] { done({IMError{IMErrorCode::InvalidMessage, "The message cannot be written"}, 0}); });
            return;
        }
        std::string envelope = R"({"session":)";
        envelope += Json(session_).dump(-1, ' ', false, Json::error_handler_t::replace);
        envelope += R"(,"message":)";
        envelope += wire;
        envelope += '}';
        postText("send", envelope, [done](const http::Response& response) {
            if (response.status != 200) return done({refusal(response), 0, retryAfterOf(response)});
            auto reply = JSONObject(std::span<const std::uint8_t>(response.body));
            std::int64_t timestamp = 0;
            if (reply && reply->is_object()) {
                if (auto t = reply->find("timestamp"); t != reply->end() && t->is_number_integer())
                    timestamp = t->get<std::int64_t>();
            }
            done({std::nullopt, timestamp});
        }, [done](const http::Failure& failure) { done({unreachable(failure.message), 0}); });
    }

    void sendReceipt(const IMReceipt& receipt, std::function<void(std::optional<IMError>)> done) override {
        post("receipt", {{"session", session_}, {"chatId", receipt.chatId}, {"to", receipt.to}},
             [done](const http::Response& response) {
                 if (response.status != 200) return done(refusal(response));
                 done(std::nullopt);
             },
             [done](const http::Failure& failure) { done(unreachable(failure.message)); });
    }

    std::optional<IMError> block(const std::string& imId, bool bothWays, Duration timeout) override {
        return postAndWait("block", {{"session", session_}, {"imId", imId}, {"bothWays", bothWays}}, timeout);
    }

    std::optional<IMError> unblock(const std::string& imId, Duration timeout) override {
        return postAndWait("unblock", {{"session", session_}, {"imId", imId}}, timeout);
    }

    void cancelAll() override {
        ++generation_;
        http_->cancelAll();
        if (retry_) retry_->invalidate();
    }

private:
    void post(const std::string& name, const Json& body, std::function<void(const http::Response&)> completion,
              std::function<void(const http::Failure&)> failure, Duration timeout = kExchangeTimeout,
              bool standing = false) {
        postText(name, body.dump(-1, ' ', false, Json::error_handler_t::replace), std::move(completion), std::move(failure),
                 timeout, standing);
    }

    void postText(const std::string& name, std::string_view body, std::function<void(const http::Response&)> completion,
                  std::function<void(const http::Failure&)> failure, Duration timeout = kExchangeTimeout,
                  bool standing = false) {
        auto request = http::Request::rawPost(base_ + name, std::vector<std::uint8_t>(body.begin(), body.end()),
                                              "application/json");
        request->setTimeout(timeout);
        request->setStanding(standing);
        request->setCompletion(std::move(completion));
        request->setFailure([failure = std::move(failure)](const http::Failure& f) {
            if (f.kind != http::FailureKind::Cancelled) failure(f);
        });
        request->start(*http_);
    }

    // An exchange that holds the calling thread until its answer; none when the service took it.
    std::optional<IMError> postAndWait(const std::string& name, const Json& body, Duration timeout) {
        const auto text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::string why;
        const auto response =
            http::postAndWait(base_ + name, text, {{"Content-Type", "application/json"}}, timeout, &why);
        if (!response) return unreachable(why);
        if (response->status != 200) return refusal(*response);
        return std::nullopt;
    }

    // One events poll open at a time while logged in. A good answer is handed on in order and the
    // next poll goes at once, confirming it; an answer that cannot be read or a refusal waits
    // longer each time in a row; "not logged in", or no answer several times in a row, ends the
    // session.
    void poll() {
        const auto generation = generation_;
        post("events", {{"session", session_}, {"after", after_}},
             [weak = weak_from_this(), generation](const http::Response& response) {
                 auto self = weak.lock();
                 if (!self || self->generation_ != generation) return;
                 self->unreachablePolls_ = 0;
                 if (response.status == 401) return self->lost();
                 if (response.status != 200) {
                     logWarning("im: the events poll was refused ({})", response.status);
                     return self->pollLater(retryAfterOf(response));
                 }
                 auto reply = readEventsReply(textOf(response));
                 if (!reply) {
                     logWarning("im: the events poll's answer cannot be read");
                     return self->pollLater();
                 }
                 switch (self->handle(std::move(reply->events))) {
                 case Handled::Kicked: return;
                 case Handled::NotStored: return self->pollLater();
                 case Handled::All: break;
                 }
                 self->backoff_.reset();
                 if (self->generation_ == generation) self->poll();
             },
             [weak = weak_from_this(), generation](const http::Failure& failure) {
                 auto self = weak.lock();
                 if (!self || self->generation_ != generation) return;
                 if (++self->unreachablePolls_ >= kUnreachablePollsBeforeLost) {
                     logWarning("im: the IM service cannot be reached: {}", failure.message);
                     return self->lost();
                 }
                 self->pollLater();
             },
             kPollTimeout, /*standing=*/true);
    }

    // The next poll after the back-off's wait, and no sooner than `least` (a 503's "Retry-After").
    void pollLater(Duration least = Duration{0}) {
        const auto generation = generation_;
        retry_ = RunLoop::main().postAfter(IMBackoff::atLeast(backoff_.next(), least), [weak = weak_from_this(), generation] {
            auto self = weak.lock();
            if (self && self->generation_ == generation) self->poll();
        });
    }

    void lost() {
        ++generation_;
        http_->cancelAll();
        if (auto listener = events_) listener->linkLost();
    }

    static void skipped() { logWarning("im: an event from the service that cannot be read was skipped"); }

    enum class Handled { All, Kicked, NotStored };
    // Hands the events on in order: the messages of a run together, receipts one by one. Kicked
    // when the session ended for a login elsewhere (told last, after what came before it);
    // NotStored when a message of a run could not be stored: the cursor goes back to before the
    // run and nothing after it is handed on, so the service brings them again.
    Handled handle(std::vector<IMEvent> events) {
        auto listener = events_;
        std::vector<std::string> messages;
        std::int64_t runStart = after_;
        auto flush = [&] {
            const bool kept = messages.empty() || !listener || listener->linkReceived(std::move(messages));
            messages.clear();
            if (!kept) after_ = runStart;
            return kept;
        };
        const auto generation = generation_;
        for (auto& event : events) {
            if (event.kind == IMEvent::Kind::Message && messages.empty()) runStart = after_;
            if (event.kind != IMEvent::Kind::Message && !flush()) return Handled::NotStored;
            if (event.seq) after_ = std::max(after_, *event.seq);
            switch (event.kind) {
            case IMEvent::Kind::Message:
                messages.push_back(std::move(event.wire));
                break;
            case IMEvent::Kind::Receipt:
                if (listener) listener->linkReceipt(event.receipt);
                break;
            case IMEvent::Kind::Kicked:
                ++generation_;
                if (listener) listener->linkKicked();
                return Handled::Kicked;
            case IMEvent::Kind::Unreadable:
                skipped();
                break;
            }
        }
        if (!flush()) return Handled::NotStored;
        return generation_ != generation ? Handled::Kicked : Handled::All;
    }

    // A client for exchanges that outlive the link (the log-off).
    static http::Client& detached() {
        static auto* client = new http::Client(2);
        return *client;
    }

    std::string base_;
    std::shared_ptr<IMLinkEvents> events_;   // holds its client weakly
    std::unique_ptr<http::Client> http_;
    std::string session_;
    std::int64_t after_ = 0;
    std::optional<std::int64_t> loginRewind_;   // the cursor before the login's first message
    bool offlineUnstored_ = false;              // the login's messages were not all stored
    std::uint64_t generation_ = 0;
    int unreachablePolls_ = 0;
    IMBackoff backoff_;
    TimerRef retry_;
};

}  // namespace

namespace {

double initialWait() { return double(Settings::positiveNumber("IMReconnectInitialSeconds", 1)); }

std::function<double()>& waitDrawSet() {
    static std::function<double()> draw;
    return draw;
}

// A number from 0 to 1 for a wait's spread: the draw set, or a random one; on a manual clock
// with none set, 1 (each wait its whole length), so that a run on the tests' time is the same
// every time.
double drawForWait() {
    if (const auto& set = waitDrawSet()) {
        const double d = set();
        return d >= 0 && d <= 1 ? d : 1;
    }
    if (RunLoop::main().clock().isManual()) return 1;
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0, 1)(engine);
}

}  // namespace

Duration IMBackoff::next() {
    const double initial = initialWait();
    const int doublings = std::min(failures_, 30);
    ++failures_;
    return spread(Duration{std::min(longest().count(), initial * double(1ULL << doublings))});
}

Duration IMBackoff::spread(Duration wait) { return wait * (0.75 + 0.25 * drawForWait()); }

Duration IMBackoff::atLeast(Duration wait, Duration least) {
    if (!(least > Duration{0}) || wait >= least) return wait;
    return std::max(wait, least * (1.25 - 0.25 * drawForWait()));
}

Duration IMBackoff::longest() {
    return Duration{std::max(initialWait(), double(Settings::positiveNumber("IMReconnectMaxSeconds", 60)))};
}

void IMBackoff::setDraw(std::function<double()> draw) { waitDrawSet() = std::move(draw); }

std::shared_ptr<IMServiceLink> makeRemoteLink(std::string baseUrl, std::shared_ptr<IMLinkEvents> events) {
    return std::make_shared<RemoteLink>(std::move(baseUrl), std::move(events));
}

}  // namespace platform::kits
