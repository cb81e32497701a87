#pragma once
// Helpers of the older request engine: parameter copies, caller identifiers, the response
// cache's key, the server address for relative paths, the judging of a reply (with what a
// failure shows and what a login time-out clears) and an access token. Main thread only.

#include <cstdint>
#include <string>

#include "platform/core/Json.h"

namespace muyou {

using platform::Json;

class JJHTTPResponse;
class JJRequestPackage;

class JJHTTPHelper {
public:
    // The notification posted, with no object, when a reply says the login has timed out.
    static constexpr const char* logoutNotification = "NotificationLogoutSuccess";
    // The stored entries (of CommonUtil's "DATA_CACHE_" store) that a login time-out removes.
    static constexpr const char* passwordKey = "kSavingKeyP";
    static constexpr const char* userInfoKey = "SavingKeyUserInfor";
    static constexpr const char* loginTimeoutText = "登录超时，请重新登录";

    // A new object holding the entries of `params`; empty when it is not an object.
    static Json rebuildParameter(const Json& params);

    // The response cache's key: the path, "?", then "key=value&" for every parameter but
    // "ReqNo" and "random", keys in ascending byte order, values as texts ("p?a=1&b=2&"; "p?"
    // without parameters). Independent of the order the parameters were added in.
    static std::string generateHTTPCacheKey(const std::string& path, const Json& paramaters);

    // Judges a reply by the package's responseFormat; true when it is usable:
    // - JSON: when it succeeded. Otherwise a 401 first removes the stored password and user
    //   information, sets the login time-out text as the message and posts logoutNotification;
    //   then, with the package's showMsg, a message of the reply's own shows in an alert, and
    //   without one the package's defaultErrorMsg shows as a transient message.
    // - parsed: when it has a body; raw: when it has bytes; any other format: never.
    static bool responseErrorHandle(JJHTTPResponse& response, const JJRequestPackage& package);

    // The identifier of a caller: its address in upper-case hexadecimal.
    static std::string identifierFromObject(const void* object);

    // "http://" followed by the stored address (initially the loopback address "127.0.0.1").
    static std::string serverAddress();
    static void setServerAddress(const std::string& address);
    // Always the empty text.
    static std::string interfaceUrlWithFunction(const std::string& function, const std::string& domain,
                                                const std::string& category);

    // "<accessKey>:<signature>:<encoded>", where <encoded> is the URL-safe base64 of an empty
    // text and <signature> the URL-safe base64 of the HMAC-SHA1 of <encoded> keyed with the
    // secret key's UTF-8 bytes.
    std::string makeToken(const std::string& accessKey, const std::string& secretKey) const;
};

}  // namespace muyou
