#pragma once
// The older request engine's sender: turns a JJRequestPackage into a GET with a query string or
// a form POST on the platform's shared HTTP queue, and calls back on the main loop with the
// finished exchange, answered or failed. It keeps the identifier of every request it has in
// flight, so a caller's requests can be cancelled; a cancelled request still calls back, with
// the cancellation as its error (the data engines stay silent on it).
//
// URLs:
// - GET: each parameter "key=value" in the parameters' order, key and value percent-encoded one
//   by one (so "&", "=", "?" and "+" inside them stay data), joined by "&" and put after the
//   path and "?" (no "?" without parameters). A path not beginning with "http" gets the server
//   address put directly in front (so relative GET paths begin with "/"). Finally every byte
//   that may not stand in a URL (spaces, non-ASCII, quotes, "<>\^`{|}") is percent-encoded; the
//   URL's own delimiters and existing escapes stay.
// - POST: a path beginning with "http" is the URL as it is; otherwise the server address, "/"
//   and the path. The parameters go as a URL-encoded form; with postData, as a multipart form
//   with the data as the part "PostData" after them.
// Both wait at most 20 s for data to move (JJHTTPClient::timeout). Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/http/HttpClient.h"

namespace muyou {

class JJRequestPackage;

// A finished exchange as the sender hands it back.
struct JJFinishedRequest {
    std::string identifier;  // the request's identifier: "<caller>+<path>"
    std::string url;         // as sent
    long statusCode = 0;     // the HTTP status, when answered
    std::vector<std::uint8_t> responseData;        // the reply's bytes, when answered
    std::optional<platform::http::Failure> error;  // none when answered

    bool isCancelled() const { return error && error->kind == platform::http::FailureKind::Cancelled; }
};

class JJHTTPClient {
public:
    using Callback = std::function<void(const JJFinishedRequest& request)>;

    // The silence limit of every request.
    static constexpr platform::Duration timeout{20.0};
    // The multipart part that carries a POST's binary data, and the header that goes with it.
    static constexpr const char* postDataPartName = "PostData";
    static constexpr const char* postDataFileName = "file";
    static constexpr const char* postDataDisposition = "form-data; name=PostData; filename=multipart/form-data";

    static JJHTTPClient& sharedHTTPClient();

    // Sends the package as a GET, or a POST, and calls `callback` once when it ends (answered
    // whatever the status, failed, timed out or cancelled).
    void getWithRequestPackage(const JJRequestPackage& package, Callback callback);
    void postWithRequestPackage(const JJRequestPackage& package, Callback callback);

    // Cancels every request in flight whose caller identifier, or whole identifier, is exactly
    // `identifier` (never one that merely begins with it); returns how many.
    std::int32_t cancelRequestWithIdentifier(const std::string& identifier);

    // The URLs the two operations send to.
    static std::string getURL(const JJRequestPackage& package);
    static std::string postURL(const JJRequestPackage& package);
    // Percent-encodes the bytes that may not stand in a URL: all but the unreserved characters,
    // the delimiters of RFC 3986 and "%".
    static std::string escapeForURL(const std::string& text);

    // Requests sent and not yet finished or cancelled.
    std::size_t requestsInFlight();

private:
    struct InFlight {
        std::string caller;      // the package's caller identifier
        std::string identifier;  // "<caller>+<path>"
        std::weak_ptr<platform::http::Request> request;
    };

    void send(const std::shared_ptr<platform::http::Request>& request, const JJRequestPackage& package,
              Callback callback);
    // Drops the entries of requests that ended without reporting (the queue's cancelAll).
    void forgetVanished();

    std::map<std::uint64_t, InFlight> inFlight_;
    std::uint64_t nextTicket_ = 1;
};

}  // namespace muyou
