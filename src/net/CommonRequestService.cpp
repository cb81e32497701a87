/*
 * Posts form requests to the server and sorts each result into a RequestOutcome.
 * getCommonNetworkData puts the base URL before a path, getData puts the session token before the
 * parameters, and postForm builds and starts the request. The answer comes back through completed
 * or failed, which hand the outcome to the caller; getData splits it into data and a
 * StatusManager. The request in progress sits in myRequest, so one service object tracks a single
 * request.
 */
#include "net/CommonRequestService.h"

#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace muyou {

using platform::http::Request;

namespace {

constexpr const char* kNetworkErrorText = "当前网络不好，请稍后再试一试";
constexpr int kFailed = 2;

platform::Duration requestTimeout{10.0};

// A member of the reply by the text rules of the models (a number gives its decimal text).
std::optional<std::string> textMember(const Json& reply, const char* key) {
    std::optional<std::string> text;
    if (const auto it = reply.find(key); it != reply.end()) kv::assign(text, *it);
    return text;
}

}  // namespace

// Only an exact match is replaced; a status without a text gives the empty string, as an
// undecodable reply does.
std::string refusalText(const StatusManager& status) {
    const std::string text = status.errDesc.value_or("");
    return text == "token错误" ? std::string("请重新登录") : text;
}

StatusManager StatusManager::statusHead(std::optional<std::string> errDesc, int networkStatus) {
    StatusManager status;
    status.networkStatus = networkStatus;
    status.errDesc = std::move(errDesc);
    return status;
}

StatusManager StatusManager::statusWithDBStatus(int dbStatus) {
    StatusManager status;
    status.dbStatus = dbStatus;
    return status;
}

// Sorts a body by its code: {"errorCode":3,"errormsg":"x"} gives Refused with the message x, which
// status() turns into networkStatus 2 with that text.
RequestOutcome RequestOutcome::fromBody(std::span<const std::uint8_t> body) {
    RequestOutcome outcome;
    // Holds for the early returns below: a body that is no JSON object, or a code that gives no
    // integer.
    outcome.kind = Kind::Undecodable;
    auto reply = platform::JSONObject(body);
    if (!reply || !reply->is_object()) return outcome;
    std::optional<std::int64_t> code = 0;  // a missing code counts as 0
    if (const auto it = reply->find("errorCode"); it != reply->end()) code = kv::integerValue(*it);
    if (!code) return outcome;
    outcome.kind = *code == 0 ? Kind::Accepted : Kind::Refused;
    // Has to be read before the reply is moved into the outcome on the next line.
    outcome.message = textMember(*reply, "errormsg");
    outcome.reply = std::move(reply);
    return outcome;
}

StatusManager RequestOutcome::status() const {
    switch (kind) {
        case Kind::Accepted: return StatusManager::statusHead(message, 0);
        case Kind::Refused: return StatusManager::statusHead(message, kFailed);
        case Kind::Undecodable:
        case Kind::NotSent: return StatusManager::statusHead(std::nullopt, kFailed);
        case Kind::Unreachable: break;
    }
    return StatusManager::statusHead(kNetworkErrorText, kFailed);
}

// Moves the member out of the stored reply, so call it once per outcome; a missing or null "data"
// gives nothing even though the request was accepted.
std::optional<Json> RequestOutcome::takeData() {
    if (!accepted()) return std::nullopt;
    const auto it = reply->find("data");
    if (it == reply->end() || it->is_null()) return std::nullopt;
    return std::move(*it);
}

std::string APIBaseURL() {
    // Read once, and again only after the settings change: every request asks for it.
    static std::optional<std::uint64_t> readAt;
    static std::string url;
    // The empty readAt differs from every version, so the first call reads the setting.
    if (const auto version = platform::Settings::version(); version != readAt) {
        url = platform::Settings::string("APIBaseURL", "http://127.0.0.1:8080/muyou/");
        // Paths are appended directly, so the base has to end in a slash.
        if (!url.ends_with('/')) url += '/';
        readAt = version;
    }
    return url;
}

std::shared_ptr<CommonRequestService> CommonRequestService::create() {
    // postForm calls shared_from_this(), which needs a shared_ptr to own the service already.
    return std::shared_ptr<CommonRequestService>(new CommonRequestService());
}

std::string CommonRequestService::sessionToken() {
    return UserPersonalInfo::instance()->token.value_or("");
}

// Form fields carry text: null becomes an empty field, and a value scalarText cannot convert is
// sent as its JSON text.
std::string CommonRequestService::fieldText(const Json& value) {
    if (auto text = kv::scalarText(value)) return std::move(*text);
    return value.is_null() ? std::string() : value.dump();
}

void CommonRequestService::setRequestTimeout(platform::Duration timeout) {
    // Shared by all services and read when postForm builds a request.
    requestTimeout = timeout;
}

void CommonRequestService::getCommonNetworkData(const Json& params, const std::string& path,
                                                CommonRequestHandle handle) {
    getData(params, APIBaseURL() + path, std::move(handle));
}

void CommonRequestService::getData(const Json& params, const std::string& url, CommonRequestHandle handle) {
    FormFields fields{{"token", sessionToken()}};
    if (params.is_object()) {
        for (const auto& [key, value] : params.items()) fields.emplace_back(key, fieldText(value));
    }
    postForm(url, std::move(fields), [handle = std::move(handle)](RequestOutcome outcome) {
        const StatusManager status = outcome.status();
        handle(outcome.takeData(), status);
    });
}

void CommonRequestService::postForm(const std::string& url, FormFields fields, RequestOutcomeHandle handle,
                                    std::vector<FileField> files, RequestLogLines log) {
    switch (log.url) {
        case RequestLogLines::Url::None: break;
        case RequestLogLines::Url::Equals: platform::logLine("url=" + url + "\n"); break;
        case RequestLogLines::Url::Colon: platform::logLine("url:" + url); break;
        case RequestLogLines::Url::Bare: platform::logLine(url); break;
    }
    myRequest = Request::formPost(url);
    myRequest->setTimeout(requestTimeout);
    myRequest->setFirstBufferGrace(true);  // a small form waits one and a half times the limit
    for (const auto& [name, value] : fields) myRequest->setField(name, value);
    for (auto& file : files) myRequest->addFile(std::move(file));  // makes it multipart
    // The handlers hold the service, so it lives until one of them has run.
    myRequest->setCompletion(
        [self = shared_from_this(), handle, refusal = log.refusal](const platform::http::Response& response) {
            self->completed(response, handle, refusal);
        });
    myRequest->setFailure([self = shared_from_this(), handle](const platform::http::Failure&) {
        self->failed(handle);
    });
    myRequest->start();
}

void CommonRequestService::completed(const platform::http::Response& response, const RequestOutcomeHandle& handle,
                                     bool logRefusal) {
    const auto keepAlive = shared_from_this();  // clearing the handlers below may drop their hold
    auto outcome = RequestOutcome::fromBody(response.body);
    const bool refused = outcome.kind == RequestOutcome::Kind::Refused;
    // Copied now because the outcome is moved into the handler before the log line needs it.
    const auto message = refused ? outcome.message : std::nullopt;
    handle(std::move(outcome));
    if (!refused) return;
    // The handler has already run, so a request it started on this service is cancelled here; a
    // follow-up to a refusal needs another service object.
    stopRequestStartedByRefusalHandler();
    if (logRefusal) {
        platform::logLine("webservice error!");
        platform::logf("st error msg:{}", message.value_or("(null)"));
    }
}

void CommonRequestService::stopRequestStartedByRefusalHandler() {
    if (!myRequest) return;
    // The handlers go first, so the cancelled request cannot call back into the service.
    myRequest->clearHandlers();
    myRequest->cancel();
}

void CommonRequestService::failed(const RequestOutcomeHandle& handle) {
    const auto keepAlive = shared_from_this();
    // Empties the member before the handler runs, so, unlike after a refusal, a retry started on
    // this service is left running.
    if (const auto request = std::exchange(myRequest, nullptr)) {
        request->clearHandlers();
        request->cancel();
    }
    handle(RequestOutcome::unreachable());
}

}  // namespace muyou
