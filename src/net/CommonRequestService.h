#pragma once
// The road by which screens reach the service's HTTP API: a form post to the API base URL plus a
// relative path, carrying the session token and the parameters; the JSON reply envelope decoded
// into the reply's "data" and a status. A screen makes a fresh service for each request.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "platform/http/HttpClient.h"

namespace muyou {

using platform::Json;

// The outcome of one request.
struct StatusManager {
    int networkStatus = 0;               // 0 accepted by the server; 2 failure of any kind
    std::optional<std::string> errDesc;  // what to show
    int dbStatus = 0;

    static StatusManager statusHead(std::optional<std::string> errDesc, int networkStatus);
    static StatusManager statusWithDBStatus(int dbStatus);
};

// The four handler shapes. `data` and `reply` are none where the request failed.
using CommonRequestHandle = std::function<void(const std::optional<Json>& data, const StatusManager& status)>;
using CommonRequestReplyHandle = std::function<void(const std::optional<Json>& reply)>;
using CommonRequestStatusHandle = std::function<void(const StatusManager& status)>;
using CommonRequestReplyStatusHandle =
    std::function<void(const std::optional<Json>& reply, const StatusManager& status)>;

// Form fields in the order they go out. Values are texts; numbers go out as their decimal text.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// The configured base URL of the API ("APIBaseURL"); ends in "/". Read from the settings once,
// and again after they change. Main thread.
std::string APIBaseURL();

// The lines a request writes to the log; by default those of the generic request.
struct RequestLogLines {
    // The URL line written before sending: none, "url=<URL>\n", "url:<URL>" or "<URL>".
    enum class Url { None, Equals, Colon, Bare };
    Url url = Url::Equals;
    bool refusal = true;  // after a refusal, "webservice error!" then "st error msg:<errormsg>"
};

class CommonRequestService : public std::enable_shared_from_this<CommonRequestService> {
public:
    static std::shared_ptr<CommonRequestService> create();

    // POSTs "token" (the session's) then each parameter (a JSON object of texts and numbers, in
    // its order; null for none) to APIBaseURL() + path. The handler runs once, on the main loop,
    // with the reply's "data" on success (none when missing or null) and none on any failure.
    void getCommonNetworkData(const Json& params, const std::string& path, CommonRequestHandle handle);
    // The same with a complete URL.
    void getData(const Json& params, const std::string& url, CommonRequestHandle handle);

    // The shared road under every operation: posts `fields` (in order; a later field replaces an
    // earlier one of the same name) to `url` and hands the handler the whole decoded reply and
    // the status:
    // - "errorCode" 0 or missing: the reply, status 0 with errDesc = "errormsg";
    // - any other "errorCode": the reply, status 2 with errDesc = "errormsg"; after the handler
    //   returns, the request the service then holds is cancelled without reporting;
    // - a body that is not a JSON object, or whose "errorCode" is null, an object or a list:
    //   none, status 2 without errDesc;
    // - no answer (no connection, time-out, a reply too long to read): none, status 2 with the
    //   network-error text.
    // Files, when given, make the request multipart (text fields first, then the files).
    // `log` chooses the lines it writes to the log.
    using FileField = platform::http::FilePart;  // fieldName, fileName, contentType, data
    void postForm(const std::string& url, FormFields fields, CommonRequestReplyStatusHandle handle,
                  std::vector<FileField> files = {}, RequestLogLines log = {});

    // The session token for the "token" field: empty when signed out.
    static std::string sessionToken();
    // A parameter value as it goes out in a form: texts as they are, numbers as decimal text,
    // true "1" / false "0", null empty, objects and lists as JSON text.
    static std::string fieldText(const Json& value);

    // The silence limit of every request (10 s), one and a half times as long while a request's
    // body is within its first send buffer (the HTTP client's first-buffer grace). Tests shorten
    // it.
    static void setRequestTimeout(platform::Duration timeout);

private:
    CommonRequestService() = default;
    void completed(const platform::http::Response& response, CommonRequestReplyStatusHandle handle,
                   bool logRefusal);
    void failed(CommonRequestReplyStatusHandle handle);

    std::shared_ptr<platform::http::Request> myRequest;
};

}  // namespace muyou
