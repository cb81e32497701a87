#pragma once
// The road by which screens reach the service's HTTP API: a form post to the API base URL plus a
// relative path, carrying the session token and the parameters; the JSON reply envelope decoded
// into the reply's "data" and a status. A screen makes a fresh service for each request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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

// What a refused request shows: "请重新登录" for an expired session ("token错误"), else the
// reply's own words.
std::string refusalText(const StatusManager& status);

// The four handler shapes. `data` and `reply` are none where the request failed.
using CommonRequestHandle = std::function<void(const std::optional<Json>& data, const StatusManager& status)>;
using CommonRequestReplyHandle = std::function<void(const std::optional<Json>& reply)>;
using CommonRequestStatusHandle = std::function<void(const StatusManager& status)>;
using CommonRequestReplyStatusHandle =
    std::function<void(const std::optional<Json>& reply, const StatusManager& status)>;

// What became of one request, classified once from what came back. Handlers see it only through
// the shapes above: status() and takeData() make them.
struct RequestOutcome {
    enum class Kind {
        Accepted,     // a JSON envelope whose "errorCode" is 0 or missing
        Refused,      // a JSON envelope with any other "errorCode"
        Undecodable,  // a body that is no envelope: not a JSON object, or a code that is null,
                      // an object or a list
        Unreachable,  // no answer: no connection, a time-out, a cancellation
        NotSent,      // the request could not be made (a file part that could not be read)
    };
    Kind kind = Kind::Unreachable;
    std::optional<Json> reply = {};           // the envelope, when Accepted or Refused
    std::optional<std::string> message = {};  // its "errormsg", by the text rules of the models

    // Classifies a reply body. The code is read as an integer without narrowing it to 32 bits,
    // so a large code never reads as 0.
    static RequestOutcome fromBody(std::span<const std::uint8_t> body);
    static RequestOutcome unreachable() { return {}; }
    static RequestOutcome notSent() { return {.kind = Kind::NotSent}; }

    bool accepted() const { return kind == Kind::Accepted; }
    // Accepted: 0 with the message; Refused: 2 with the message; Undecodable and NotSent: 2
    // without text; Unreachable: 2 with the network-error text.
    StatusManager status() const;
    // The reply's "data" when accepted (none when missing or null), moved out of the reply.
    std::optional<Json> takeData();
};

using RequestOutcomeHandle = std::function<void(RequestOutcome outcome)>;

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
    // earlier one of the same name) to `url` and hands the handler the outcome, once. After a
    // refusal's handler returns, the request the service then holds is stopped unreported (see
    // stopRequestStartedByRefusalHandler). Files, when given, make the request multipart (text
    // fields first, then the files). A reply too long to read counts as no answer. `log` chooses
    // the lines it writes to the log.
    using FileField = platform::http::FilePart;  // fieldName, fileName, contentType, data
    void postForm(const std::string& url, FormFields fields, RequestOutcomeHandle handle,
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
    void completed(const platform::http::Response& response, const RequestOutcomeHandle& handle,
                   bool logRefusal);
    void failed(const RequestOutcomeHandle& handle);
    // A refusal's handler may start the next request on this service (a grant's handler sends
    // the sign-in); a refusal ends the service's work, so that request is cancelled before its
    // handler can run, and nothing is reported for it.
    void stopRequestStartedByRefusalHandler();

    std::shared_ptr<platform::http::Request> myRequest;
};

}  // namespace muyou
