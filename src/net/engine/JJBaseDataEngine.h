#pragma once
// The upper half of the older request engine: sends a JJRequestPackage through the shared
// JJHTTPClient, judges the reply (JJHTTPHelper::responseErrorHandle, which shows failures and
// handles a login time-out) and hands the caller one JJHTTPResponse. CommonDataEngine and
// UserDataEngine are thin packages over it. Main thread only.
//
// Delivery (handleRequest), for a finished request and the cache look-up's model:
// - a cancelled request ends silently: no message, no callback;
// - any other failure shows the package's defaultErrorMsg (when showMsg, and unless a cached
//   reply was already delivered and the strategy does not want the network reply) and counts as
//   unusable; an answered request is judged;
// - after a cached reply was delivered, the network reply is delivered only when usable and
//   the strategy's needFetchCallback is set; otherwise it is always delivered, whatever the
//   outcome, so every request GET and POST send ends in exactly one callback unless cancelled.
//
// The response cache is looked up only through cacheHitWithRequestPackage: GET and POST neither
// look up nor store replies.

#include <cstdint>
#include <functional>
#include <memory>

#include "net/engine/JJHTTPResponse.h"
#include "net/engine/JJHttpCacheModel.h"

namespace muyou {

class JJRequestPackage;
struct JJFinishedRequest;

using JJResponseCallback = std::function<void(const JJHTTPResponse& response)>;

class JJBaseDataEngine {
public:
    // Rebuilds the package's parameters, sends it as a GET (or a POST) and, when the request
    // ends, handles it with a fresh cache model.
    static void getWithRequestPackage(std::shared_ptr<JJRequestPackage> package, JJResponseCallback callback);
    static void postWithRequestPackage(std::shared_ptr<JJRequestPackage> package, JJResponseCallback callback);

    // Looks the package's reply up in the shared response cache. An empty cacheKey is first
    // made from the path and parameters (JJHTTPHelper::generateHTTPCacheKey) and written back.
    // With a strategy whose cache is enabled, a stored reply at most dueDuration seconds old
    // goes to `callback` (when given), parsed by the package's responseFormat and marked
    // isCache, and the model's hitSuccess is set, and cancelFetch too when the reply is younger
    // than cacheFreshDuration. An older reply is neither served nor deleted.
    static JJHttpCacheModel cacheHitWithRequestPackage(JJRequestPackage& package, const JJResponseCallback& callback);

    // Judges a finished request and calls back by the delivery rules above.
    static void handleRequest(const JJFinishedRequest& request, const JJHttpCacheModel& cacheModel,
                              const JJRequestPackage& package, const JJResponseCallback& callback);

    // Cancels every request `caller` issued (its JJHTTPHelper::identifierFromObject, matched
    // exactly); returns how many. They end silently.
    static std::int32_t cancelRequestWithCaller(const void* caller);
};

}  // namespace muyou
