#pragma once
// Requests to any URL or server path through the older engine, with the response cache off:
// the caller's identity (for cancelRequestWithCaller) is taken from `caller`'s address.

#include <string>

#include "net/engine/JJBaseDataEngine.h"
#include "platform/core/Json.h"

namespace muyou {

class CommonDataEngine : public JJBaseDataEngine {
public:
    // A GET (or a POST) of `param` to `url`: a full URL, or a path relative to the server address.
    static void getWitUrl(const std::string& url, const platform::Json& param, const void* caller,
                          JJResponseCallback callBack);
    static void postWitUrl(const std::string& url, const platform::Json& param, const void* caller,
                           JJResponseCallback callBack);
};

}  // namespace muyou
