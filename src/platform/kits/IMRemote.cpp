#include "platform/kits/IMRemote.h"

#include <deque>

#include <nlohmann/json.hpp>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/http/BlockingPost.h"
#include "platform/http/HttpClient.h"

namespace platform::kits {

namespace {

// An exchange's silence limit, and the events poll's (the service answers a poll within 15 s).
constexpr Duration kExchangeTimeout{10};
constexpr Duration kPollTimeout{40};
// After a failed poll the next one waits this long, in real time.
constexpr Duration kPollRetry{1};

IMError unreachable(const std::string& why) { return IMError{IMErrorCode::ServerNotReachable, why}; }

// The error of a refusal: the service's code when the kit knows it.
IMError refusal(const http::Response& response) {
    auto body = JSONObject(std::span<const std::uint8_t>(response.body));
    int code = 0;
    std::string description = "The IM service refused the request";
    if (body && body->is_object()) {
        if (auto c = body->find("code"); c != body->end() && c->is_number_integer()) code = c->get<int>();
        if (auto d = body->find("description"); d != body->end() && d->is_string()) description = d->get<std::string>();
    }
    const bool known = (code >= 1 && code <= 13) || code == 1014;
    return IMError{known ? static_cast<IMErrorCode>(code) : IMErrorCode::ServiceUnavailable, description};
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

    void login(const std::string& username, const std::string& password, const std::string& deviceToken,
               std::function<void(IMLoginResult)> done) override {
        Json body = {{"username", username}, {"password", password}, {"deviceToken", deviceToken}};
        post("login", body, [weak = weak_from_this(), done](const http::Response& response) {
            auto self = weak.lock();
            if (!self) return;
            IMLoginResult result;
            auto reply = JSONObject(std::span<const std::uint8_t>(response.body));
            if (response.status != 200) {
                result.error = refusal(response);
            } else if (!reply || !reply->is_object() || !reply->contains("session") || !(*reply)["session"].is_string()) {
                result.error = IMError{IMErrorCode::ServiceUnavailable, "The IM service's answer cannot be read"};
            } else {
                self->session_ = (*reply)["session"].get<std::string>();
                if (auto offline = reply->find("offline"); offline != reply->end() && offline->is_array()) {
                    for (const auto& message : *offline)
                        result.offline.push_back(message.dump(-1, ' ', false, Json::error_handler_t::replace));
                }
                self->poll();
            }
            done(std::move(result));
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
        request->setCompletion([done](const http::Response& response) {
            auto reply = JSONObject(std::span<const std::uint8_t>(response.body));
            if (response.status != 200) return done({{}, refusal(response)});
            if (!reply || !reply->is_object() || !reply->contains("remotePath") || !(*reply)["remotePath"].is_string())
                return done({{}, IMError{IMErrorCode::ServiceUnavailable, "The IM service's answer cannot be read"}});
            done({(*reply)["remotePath"].get<std::string>(), std::nullopt});
        });
        request->setFailure([done](const http::Failure& failure) { done({{}, unreachable(failure.message)}); });
        request->start(*http_);
    }

    void download(const std::string& remotePath, std::function<void(IMFetchResult)> done) override {
        post("file", {{"session", session_}, {"remotePath", remotePath}}, [done](const http::Response& response) {
            if (response.status != 200) return done({std::nullopt, refusal(response)});
            done({response.body, std::nullopt});
        }, [done](const http::Failure& failure) { done({std::nullopt, unreachable(failure.message)}); });
    }

    // Messages go to the service one at a time, in the order they were given: a text sent before
    // a location reaches the peer before it, whatever the connections make of two requests at once.
    void send(const std::string& wire, std::function<void(IMSendResult)> done) override {
        auto message = JSONObject(std::string_view(wire));
        if (!message) {
            RunLoop::main().post([done] { done({IMError{IMErrorCode::InvalidMessage, "The message cannot be written"}, 0}); });
            return;
        }
        sendQueue_.push_back({std::move(*message), std::move(done)});
        if (!sending_) sendNext();
    }

    void sendReceipt(const IMReceipt& receipt) override {
        post("receipt", {{"session", session_}, {"chatId", receipt.chatId}, {"to", receipt.to}},
             [](const http::Response&) {}, [](const http::Failure& failure) {
                 logWarning("im: a read receipt did not reach the service: {}", failure.message);
             });
    }

    std::optional<IMError> block(const std::string& imId, bool bothWays, Duration timeout) override {
        return postAndWait("block", {{"session", session_}, {"imId", imId}, {"bothWays", bothWays}}, timeout);
    }

    std::optional<IMError> unblock(const std::string& imId, Duration timeout) override {
        return postAndWait("unblock", {{"session", session_}, {"imId", imId}}, timeout);
    }

    void cancelAll() override {
        ++generation_;
        sendQueue_.clear();
        sending_ = false;
        http_->cancelAll();
        if (retry_) retry_->invalidate();
    }

private:
    struct PendingSend {
        Json message;
        std::function<void(IMSendResult)> done;
    };

    void sendNext() {
        if (sendQueue_.empty()) {
            sending_ = false;
            return;
        }
        sending_ = true;
        PendingSend next = std::move(sendQueue_.front());
        sendQueue_.pop_front();
        const auto generation = generation_;
        auto finished = [weak = weak_from_this(), generation, done = std::move(next.done)](IMSendResult result) {
            done(std::move(result));
            auto self = weak.lock();
            if (self && self->generation_ == generation) self->sendNext();
        };
        post("send", {{"session", session_}, {"message", std::move(next.message)}}, [finished](const http::Response& response) {
            if (response.status != 200) return finished({refusal(response), 0});
            auto reply = JSONObject(std::span<const std::uint8_t>(response.body));
            std::int64_t timestamp = 0;
            if (reply && reply->is_object()) {
                if (auto t = reply->find("timestamp"); t != reply->end() && t->is_number_integer())
                    timestamp = t->get<std::int64_t>();
            }
            finished({std::nullopt, timestamp});
        }, [finished](const http::Failure& failure) { finished({unreachable(failure.message), 0}); });
    }

    void post(const std::string& name, const Json& body, std::function<void(const http::Response&)> completion,
              std::function<void(const http::Failure&)> failure, Duration timeout = kExchangeTimeout,
              bool standing = false) {
        auto request = http::Request::rawPost(base_ + name, bytesOf(body), "application/json");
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

    // One events poll open at a time while logged in; each answer is handed on in order and
    // the next poll goes at once.
    void poll() {
        const auto generation = generation_;
        post("events", {{"session", session_}, {"after", after_}},
             [weak = weak_from_this(), generation](const http::Response& response) {
                 auto self = weak.lock();
                 if (!self || self->generation_ != generation) return;
                 if (response.status == 401) return;   // the session ended: nothing more comes
                 if (response.status != 200) return self->pollLater();
                 auto reply = JSONObject(std::span<const std::uint8_t>(response.body));
                 bool kicked = false;
                 if (reply && reply->is_object()) {
                     auto events = reply->find("events");
                     if (events != reply->end() && events->is_array()) {
                         for (const auto& event : *events) kicked = self->handle(event) || kicked;
                     }
                 }
                 if (kicked) {
                     if (auto listener = self->events_) listener->linkKicked();
                     return;
                 }
                 if (self->generation_ == generation) self->poll();
             },
             [weak = weak_from_this(), generation](const http::Failure&) {
                 auto self = weak.lock();
                 if (self && self->generation_ == generation) self->pollLater();
             },
             kPollTimeout, /*standing=*/true);
    }

    void pollLater() {
        const auto generation = generation_;
        retry_ = RunLoop::main().postAfterRealTime(kPollRetry, [weak = weak_from_this(), generation] {
            auto self = weak.lock();
            if (self && self->generation_ == generation) self->poll();
        });
    }

    // Hands one event on; true for "kicked" (told last, after what came before it).
    bool handle(const Json& event) {
        if (!event.is_object()) return false;
        if (auto seq = event.find("seq"); seq != event.end() && seq->is_number_integer())
            after_ = std::max(after_, seq->get<std::int64_t>());
        const auto kind = event.value("kind", std::string());
        auto listener = events_;
        if (!listener) return false;
        if (kind == "message") {
            auto message = event.find("message");
            if (message != event.end() && message->is_object())
                listener->linkReceived({message->dump(-1, ' ', false, Json::error_handler_t::replace)});
        } else if (kind == "receipt") {
            IMReceipt receipt;
            receipt.chatId = event.value("chatId", std::string());
            receipt.from = event.value("from", std::string());
            if (!receipt.chatId.empty()) listener->linkReceipt(receipt);
        } else if (kind == "kicked") {
            return true;
        }
        return false;
    }

    // A client for exchanges that outlive the link (the log-off).
    static http::Client& detached() {
        static auto* client = new http::Client(2);
        return *client;
    }

    std::string base_;
    std::shared_ptr<IMLinkEvents> events_;   // holds its client weakly
    std::unique_ptr<http::Client> http_;
    std::deque<PendingSend> sendQueue_;   // messages waiting for the one on its way
    bool sending_ = false;
    std::string session_;
    std::int64_t after_ = 0;
    std::uint64_t generation_ = 0;
    TimerRef retry_;
};

}  // namespace

std::shared_ptr<IMServiceLink> makeRemoteLink(std::string baseUrl, std::shared_ptr<IMLinkEvents> events) {
    return std::make_shared<RemoteLink>(std::move(baseUrl), std::move(events));
}

}  // namespace platform::kits
