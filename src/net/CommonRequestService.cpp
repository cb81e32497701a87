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

// Whether a decoded reply is an envelope that accepts the request: "errorCode" read as an
// integer (missing counts as 0) is 0. None when the reply is no envelope: not an object, or a
// code that is null, an object or a list. The code is not narrowed to 32 bits, so a large code
// never reads as 0.
std::optional<bool> accepted(const Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const auto code = reply.find("errorCode");
    if (code == reply.end()) return true;
    const auto value = kv::integerValue(*code);
    if (!value) return std::nullopt;
    return *value == 0;
}

// A member of the reply by the text rules of the models (a number gives its decimal text).
std::optional<std::string> textMember(const Json& reply, const char* key) {
    std::optional<std::string> text;
    if (const auto it = reply.find(key); it != reply.end()) kv::assign(text, *it);
    return text;
}

}  // namespace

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

std::string APIBaseURL() {
    // Read once, and again only after the settings change: every request asks for it.
    static std::optional<std::uint64_t> readAt;
    static std::string url;
    if (const auto version = platform::Settings::version(); version != readAt) {
        url = platform::Settings::string("APIBaseURL", "http://127.0.0.1:8080/muyou/");
        if (!url.ends_with('/')) url += '/';
        readAt = version;
    }
    return url;
}

std::shared_ptr<CommonRequestService> CommonRequestService::create() {
    return std::shared_ptr<CommonRequestService>(new CommonRequestService());
}

std::string CommonRequestService::sessionToken() {
    return UserPersonalInfo::instance()->token.value_or("");
}

std::string CommonRequestService::fieldText(const Json& value) {
    if (auto text = kv::scalarText(value)) return std::move(*text);
    return value.is_null() ? std::string() : value.dump();
}

void CommonRequestService::setRequestTimeout(platform::Duration timeout) {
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
    postForm(url, std::move(fields),
             [handle = std::move(handle)](const std::optional<Json>& reply, const StatusManager& status) {
                 std::optional<Json> data;
                 if (status.networkStatus == 0) {
                     if (const auto it = reply->find("data"); it != reply->end() && !it->is_null()) data = *it;
                 }
                 handle(data, status);
             });
}

void CommonRequestService::postForm(const std::string& url, FormFields fields,
                                    CommonRequestReplyStatusHandle handle, std::vector<FileField> files,
                                    RequestLogLines log) {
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

void CommonRequestService::completed(const platform::http::Response& response, CommonRequestReplyStatusHandle handle,
                                     bool logRefusal) {
    const auto keepAlive = shared_from_this();  // clearing the handlers below may drop their hold
    const auto reply = platform::JSONObject(response.body);
    const auto ok = reply ? accepted(*reply) : std::nullopt;
    if (!ok) {
        handle(std::nullopt, StatusManager::statusHead(std::nullopt, kFailed));
        return;
    }
    const auto message = textMember(*reply, "errormsg");
    if (*ok) {
        handle(reply, StatusManager::statusHead(message, 0));
        return;
    }
    handle(reply, StatusManager::statusHead(message, kFailed));
    // The request held now may be one the handler has just started: it is stopped unreported.
    if (myRequest) {
        myRequest->clearHandlers();
        myRequest->cancel();
    }
    if (logRefusal) {
        platform::logLine("webservice error!");
        platform::logf("st error msg:{}", message.value_or("(null)"));
    }
}

void CommonRequestService::failed(CommonRequestReplyStatusHandle handle) {
    const auto keepAlive = shared_from_this();
    if (const auto request = std::exchange(myRequest, nullptr)) {
        request->clearHandlers();
        request->cancel();
    }
    handle(std::nullopt, StatusManager::statusHead(kNetworkErrorText, kFailed));
}

}  // namespace muyou
