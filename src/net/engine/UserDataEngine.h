#pragma once
// The sign-in request of the older engine, and a sample request with every package setting
// spelled out.

#include <string>

#include "net/engine/JJBaseDataEngine.h"
#include "platform/core/Json.h"

namespace muyou {

class UserDataEngine : public JJBaseDataEngine {
public:
    static constexpr const char* loginPath = "/api/identify/user/login";

    // POSTs `params` to loginPath, the cache off, identified by `caller`'s address.
    static void postLogin(const platform::Json& params, const void* caller, JJResponseCallback callBack);
    // POSTs `param` with no path, identified by `callerIdentifer` as it is: the failure text
    // "获取信息失败", messages on, the cache on (7 days servable, 5 minutes fresh, the network
    // reply delivered after a cached one).
    static void demoParam(const platform::Json& param, const std::string& callerIdentifer, JJResponseCallback callBack);
};

}  // namespace muyou
