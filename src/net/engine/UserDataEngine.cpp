#include "net/engine/UserDataEngine.h"

#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"

namespace muyou {

void UserDataEngine::postLogin(const platform::Json& params, const void* caller, JJResponseCallback callBack) {
    auto package = JJRequestPackage::newInstance();
    package->path = loginPath;
    package->params = params;
    package->callerIdentifer = JJHTTPHelper::identifierFromObject(caller);
    package->cacheStrategy->cacheEnable = false;
    postWithRequestPackage(std::move(package), std::move(callBack));
}

void UserDataEngine::demoParam(const platform::Json& param, const std::string& callerIdentifer,
                               JJResponseCallback callBack) {
    auto package = JJRequestPackage::newInstance();
    package->params = param;
    package->callerIdentifer = callerIdentifer;
    package->defaultErrorMsg = "获取信息失败";
    package->showMsg = true;
    package->showTokenExpireMsg = false;
    package->reloginWhileTokenExpire = true;
    package->tokenRenewCompletionBlock = [] {};
    package->cacheStrategy = JJHttpCacheStrategyModel{
        .cacheEnable = true, .needFetchCallback = true, .dueDuration = 604800, .cacheFreshDuration = 300};
    postWithRequestPackage(std::move(package), std::move(callBack));
}

}  // namespace muyou
