/*
 * Sends request packages through the shared HTTP client and decides what the caller hears about
 * the result. GET and POST share sendPackage(), whose completion goes to handleRequest() with an
 * empty cache model. cacheHitWithRequestPackage() is a separate step whose returned model tells
 * handleRequest() whether a cached reply was already delivered.
 */
#include "net/engine/JJBaseDataEngine.h"

#include <utility>

#include "net/engine/JJCacheDataHelper.h"
#include "net/engine/JJHTTPClient.h"
#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"
#include "platform/core/RunLoop.h"
#include "ui/base/CommonUtil.h"

namespace muyou {

namespace {

using Send = void (JJHTTPClient::*)(const JJRequestPackage&, JJHTTPClient::Callback);

void sendPackage(Send send, std::shared_ptr<JJRequestPackage> package, JJResponseCallback callback) {
    package->rebuildParams();
    // Taken before the call because the lambda moves the pointer away and arguments have no fixed
    // evaluation order. The lambda then owns the package, which keeps this reference valid.
    const JJRequestPackage& sent = *package;
    (JJHTTPClient::sharedHTTPClient().*send)(
        sent, [package = std::move(package), callback = std::move(callback)](const JJFinishedRequest& request) {
            JJBaseDataEngine::handleRequest(request, JJHttpCacheModel{}, *package, callback);
        });
}

}  // namespace

void JJBaseDataEngine::getWithRequestPackage(std::shared_ptr<JJRequestPackage> package, JJResponseCallback callback) {
    sendPackage(&JJHTTPClient::getWithRequestPackage, std::move(package), std::move(callback));
}

void JJBaseDataEngine::postWithRequestPackage(std::shared_ptr<JJRequestPackage> package, JJResponseCallback callback) {
    sendPackage(&JJHTTPClient::postWithRequestPackage, std::move(package), std::move(callback));
}

JJHttpCacheModel JJBaseDataEngine::cacheHitWithRequestPackage(JJRequestPackage& package,
                                                              const JJResponseCallback& callback) {
    if (!package.cacheKey || package.cacheKey->empty()) {
        package.cacheKey = JJHTTPHelper::generateHTTPCacheKey(package.path.value_or(""), package.params);
    }
    JJHttpCacheModel model = JJCacheDataHelper::sharedCacheDataHelper().queryCacheWithUrl(*package.cacheKey);
    // judge() also records its verdict in the model, so it must run before the model is returned.
    // Without a strategy nothing is served and the model stays unjudged.
    if (package.cacheStrategy && model.judge(*package.cacheStrategy, platform::RunLoop::main().clock().now())) {
        if (callback) {
            JJHTTPResponse response(*model.responseData, package.responseFormat);
            response.isCache = true;
            // Runs synchronously, so the caller has the cached reply before this method returns.
            callback(response);
        }
    }
    return model;
}

void JJBaseDataEngine::handleRequest(const JJFinishedRequest& request, const JJHttpCacheModel& cacheModel,
                                     const JJRequestPackage& package, const JJResponseCallback& callback) {
    const bool needFetchCallback = package.cacheStrategy && package.cacheStrategy->needFetchCallback;
    bool usable = false;
    if (request.error) {
        // Leaves before the message and the callback, which is what makes a cancellation silent.
        if (request.isCancelled()) return;
        if (package.showMsg && (!cacheModel.hitSuccess || needFetchCallback)) {
            CommonUtil::showMessage(package.defaultErrorMsg);
        }
    }
    JJHTTPResponse response(request.responseData, package.responseFormat);
    // A failed request skips the judgement, so usable stays false and its error is not reported a
    // second time here.
    if (!request.error) usable = JJHTTPHelper::responseErrorHandle(response, package);

    // After a cache hit, a usable reply with needFetchCallback false is dropped, and so is a
    // failed one. Without a hit even a failure is due, so the caller learns that the request
    // ended.
    const bool due = cacheModel.hitSuccess ? usable && needFetchCallback : true;
    if (due && callback) callback(response);
}

std::int32_t JJBaseDataEngine::cancelRequestWithCaller(const void* caller) {
    return JJHTTPClient::sharedHTTPClient().cancelRequestWithIdentifier(JJHTTPHelper::identifierFromObject(caller));
}

}  // namespace muyou
