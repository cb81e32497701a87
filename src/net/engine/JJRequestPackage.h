#pragma once
// One request of the older request engine: where it goes, what it carries, how its reply is
// judged and whether a failure is shown to the user. The sender (JJHTTPClient) reads it once
// while it builds the HTTP request and keeps nothing of it; the data engines keep it until the
// reply has been handled. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/engine/JJHttpCacheStrategyModel.h"
#include "platform/core/Json.h"

namespace muyou {

using platform::Json;

// How a reply is parsed and judged (JJRequestPackage::responseFormat); any other value is
// judged unusable.
enum JJResponseFormat : std::int32_t {
    JJResponseFormatJSON = 1,    // a JSON object with "code", "result" and "msg"
    JJResponseFormatParsed = 2,  // judged by a parsed body that no parse step fills
    JJResponseFormatRaw = 3,     // the reply's bytes as they are
};

class JJRequestPackage {
public:
    static std::shared_ptr<JJRequestPackage> newInstance();

    bool reloginWhileTokenExpire = true;  // carried for callers; the engine never reads it
    bool showMsg = true;                  // show a message to the user when the request fails
    bool showTokenExpireMsg = false;      // carried for callers; the engine never reads it
    std::int32_t responseFormat = JJResponseFormatJSON;
    // A full URL when it begins with "http", otherwise a path relative to the server address.
    std::optional<std::string> path;
    // Text keys to values, sent in this order; values go out as texts (numbers as decimal text).
    Json params = Json::object();
    // The binary part of a POST, sent as the multipart part "PostData".
    std::optional<std::vector<std::uint8_t>> postData;
    // Who issued the request (JJHTTPHelper::identifierFromObject), for cancelling.
    std::optional<std::string> callerIdentifer;
    // The caching rules of this request; none: nothing is served from the cache.
    std::optional<JJHttpCacheStrategyModel> cacheStrategy = JJHttpCacheStrategyModel{};
    // Key of the reply in the response cache; made from path and parameters when empty.
    std::optional<std::string> cacheKey;
    // Shown when a failed request has no message of its own.
    std::string defaultErrorMsg = "请求失败，请重试";
    std::function<void()> tokenRenewCompletionBlock;  // carried for callers; never called

    // Replaces `params` by a fresh copy of its entries (an empty object when it is not one).
    void rebuildParams();
    // The request's identifier: the caller identifier, "+" and the path.
    std::string reqeustPathIdentifer() const;
    // "<caller>+<path>"; a missing part is empty.
    static std::string buildRequestPathIdentifer(const std::optional<std::string>& callerIdentifer,
                                                 const std::optional<std::string>& path);
};

}  // namespace muyou
