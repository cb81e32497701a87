#pragma once
// The Alipay kit's side of the URL callbacks: the Alipay app answers a payment ("safepay") or an
// authorisation ("platformapi") by opening "<scheme>://<host>?<key>=<value>&..." in this app,
// values percent-encoded (e.g. "resultStatus=9000&memo=&result=..."). Each processor reads its
// own host only, decodes the members into a result dictionary of texts and calls the callback
// once with it, inside the call. A URL of another host, or one that cannot be read, calls
// nothing.
//
// payOrder() hands a signed order string to the Alipay app (the "other app", OtherApps.h), which
// checks its RSA signature with Alipay's public key (the setting kPublicKeySetting: one line of
// base64, no marker lines) and answers "<scheme>://safepay?resultStatus=..&memo=..&result=.."
// on the main run loop: 9000 paid, 6001 cancelled, 6002 no network, 4000 refused (a bad
// signature: memo "签名错误"). When the setting kServiceSetting names the Alipay platform, an order
// the payer confirms is paid there ("pay/confirm", which notifies the merchant) and the answer is
// the platform's: 9000 only when it took the payment. That answer reaches the app delegate like
// any other URL.
//
// Every call is recorded in the KitJournal under "alipay" (secret values masked).
//
// Main thread only.

#include <functional>
#include <string>

#include "platform/core/Json.h"

namespace platform::kits {

class AlipayKit {
public:
    // The hosts of the two answers.
    static constexpr const char* kPaymentHost = "safepay";
    static constexpr const char* kAuthHost = "platformapi";

    using CompletionBlock = std::function<void(const Json& resultDic)>;

    static constexpr const char* kPublicKeySetting = "AlipayPublicKey";
    // The Alipay platform that pays a confirmed order ("<base>pay/confirm"); none when empty.
    static constexpr const char* kServiceSetting = "AlipayServiceURL";

    // Sends the order to the Alipay app; false (and nothing leaves) for an empty order or scheme.
    // `completion` is for a payment made without the Alipay app, inside this one, which never
    // happens here: the answer comes back by URL.
    static bool payOrder(const std::string& orderString, const std::string& scheme, CompletionBlock completion);

    // True when the URL was read and the callback called.
    static bool processOrderWithPaymentResult(const std::string& url, const CompletionBlock& callback);
    static bool processAuthResult(const std::string& url, const CompletionBlock& callback);

    // The URL host of `url` ("" when there is none), as the app delegate dispatches on it.
    static std::string hostOf(const std::string& url);
};

}  // namespace platform::kits
