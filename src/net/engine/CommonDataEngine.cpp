/*
 * Wraps a URL, parameters and a caller in a JJRequestPackage and hands it to the inherited GET or
 * POST, which delivers the reply.
 */
#include "net/engine/CommonDataEngine.h"

#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"

namespace muyou {

namespace {

// Writes through cacheStrategy unchecked, so newInstance() has to supply one. The caller pointer
// serves just to derive the identifier that a later cancel must match.
std::shared_ptr<JJRequestPackage> packageFor(const std::string& url, const platform::Json& param, const void* caller) {
    auto package = JJRequestPackage::newInstance();
    package->path = url;
    package->params = param;
    package->callerIdentifer = JJHTTPHelper::identifierFromObject(caller);
    package->cacheStrategy->cacheEnable = false;
    return package;
}

}  // namespace

void CommonDataEngine::getWitUrl(const std::string& url, const platform::Json& param, const void* caller,
                                 JJResponseCallback callBack) {
    getWithRequestPackage(packageFor(url, param, caller), std::move(callBack));
}

void CommonDataEngine::postWitUrl(const std::string& url, const platform::Json& param, const void* caller,
                                  JJResponseCallback callBack) {
    postWithRequestPackage(packageFor(url, param, caller), std::move(callBack));
}

}  // namespace muyou
