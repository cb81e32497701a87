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

namespace platform::http {
class Request;
}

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

// The configured base URL of the API; ends in "/".
std::string APIBaseURL();

class CommonRequestService : public std::enable_shared_from_this<CommonRequestService> {
public:
    static std::shared_ptr<CommonRequestService> create();

    // POSTs "token" (the session's) then each parameter (a JSON object of texts and numbers, in
    // its order; null for none) to APIBaseURL() + path. The handler runs once, on the main loop.
    void getCommonNetworkData(const Json& params, const std::string& path, CommonRequestHandle handle);
    // The same with a complete URL.
    void getData(const Json& params, const std::string& url, CommonRequestHandle handle);

    // The shared road under every operation: posts `fields` (exactly as given, token included
    // or not) to `url` and hands the handler the whole decoded reply (none when the body does not
    // decode or the exchange failed) and the status, after the steps of the generic operation.
    // Files, when given, make the request multipart (text fields first, then the files).
    struct FileField {
        std::string fieldName, fileName, contentType;
        std::vector<std::uint8_t> data;
    };
    void postForm(const std::string& url, FormFields fields, CommonRequestReplyStatusHandle handle,
                  std::vector<FileField> files = {});

    // The session token for the "token" field: empty when signed out.
    static std::string sessionToken();
    // A parameter value as it goes out in a form: texts as they are, numbers as decimal text.
    static std::string fieldText(const Json& value);

private:
    CommonRequestService() = default;
    std::shared_ptr<platform::http::Request> myRequest;
};

}  // namespace muyou
