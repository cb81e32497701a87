#pragma once
// Paying an amount through WeChat Pay from the device: the app places the unified order with the
// WeChat Pay endpoint itself (an XML document signed with MD5 and the merchant key), checks the
// reply's signature, signs the payment parameters with the prepay id it got and hands them to
// the WeChat kit; WeChat's answer reaches the application delegate, which reports a success with
// "WXpayresult". The recharge screen is the caller.
//
// The merchant key enters every signature and is never sent, logged or shown: the trace shown
// when a payment cannot start keeps the signed texts without it.
//
// Main thread only; placing the order holds the main thread up to five seconds.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/XmlReader.h"
#include "platform/kits/SocialKits.h"

namespace muyou {

// Settings, empty unless configured: the merchant id, the merchant key (the kit's own setting:
// WeChat checks payments with it), the IPv4 literal sent as the client's address, and the base
// URL of the WeChat Pay service (ending in "/").
inline constexpr const char* kWeChatPayMerchantIdSetting = "WeChatPayMerchantId";
inline constexpr const char* kWeChatPayClientIPSetting = "WeChatPayClientIP";
inline constexpr const char* kWeChatPayBaseURLSetting = platform::kits::wechat::kPayServiceSetting;

using PayParameters = platform::PayParameters;

// An XML reply as element name to text. An element's text is all the character data directly
// inside it, however the parser split it; an element holding other elements and only blank text
// between them (the document's "<xml>") is not an entry; neither is "root" nor a text that is
// exactly one line break. A name met twice keeps its last text.
class XMLHelper : private platform::XmlEvents {
public:
    // Reads `data` into a new dictionary; false when the document is not well-formed (what was
    // read before the fault stays).
    bool startParse(std::string_view data);
    const std::map<std::string, std::string>& getDict() const { return dictionary_; }

private:
    struct Open {
        std::string name;
        std::string text;
        bool hasChildren = false;
    };
    void startElement(std::string_view name, const Attributes& attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;

    std::map<std::string, std::string> dictionary_;
    std::vector<Open> open_;
};

struct WXUtil {
    // MD5 of the text's bytes up to its first NUL, as 32 upper-case hexadecimal digits.
    static std::string md5(std::string_view text);
    // SHA-1 of the first n bytes of the text, n being its length in UTF-16 units (the whole text
    // for ASCII), as 40 lower-case hexadecimal digits.
    static std::string sha1(std::string_view text);
    // Sends `data` with `method` ("POST") to `url`, holding the thread up to 5 s, with the headers
    // "Content-Type: text/xml" and "charset: UTF-8". The reply body whatever the status; none when
    // the exchange failed.
    static std::optional<std::string> httpSend(const std::string& url, const std::string& method,
                                               const std::string& data);
};

// One payment.
class payRequsestHandler {
public:
    // 0 none, 1 the reply's signature did not match, 2 the reply's "return_code" was not "SUCCESS".
    static constexpr long kNoError = 0, kSignatureMismatch = 1, kReturnCodeFailed = 2;

    bool init(const std::string& appid, const std::string& mchid);
    void setKey(const std::string& key) { spkey_ = key; }

    // Places the unified order for `price` fen and returns the payment parameters ("appid",
    // "noncestr", "package", "partnerid", "prepayid", "timestamp", "sign"), or none.
    std::optional<PayParameters> sendPay_demo(const std::string& orderId, const std::string& title,
                                              const std::string& price);
    // The trace so far, emptied.
    std::string getDebugifo();
    long getLasterrCode() const { return lastErrcode_; }

    std::string createMd5Sign(const PayParameters& parameters);
    // The unified-order document, values escaped; the signature is over the plain values.
    std::string genPackage(const PayParameters& parameters);
    // The prepay id of the placed order, or none.
    std::optional<std::string> sendPrepay(const PayParameters& parameters);

    const std::string& payUrl() const { return payUrl_; }

private:
    std::string payUrl_;
    long lastErrcode_ = kNoError;
    std::string debugInfo_;
    std::string appid_, mchid_, spkey_;
};

struct GBWXPayManager {
    // Pays `amount` yuan for the service's trade number `orderId`: nothing happens for an amount
    // that is not a recharge's (platform::rechargeFenOf: "nan", "inf", too large, three places);
    // a payment that cannot start shows "提示信息" with the trace.
    static void wxpayWithOrderID(const std::string& orderId, const std::string& orderTitle, const std::string& amount);
    static void wxpayWithOrderID(const std::string& orderId, const std::string& orderTitle, const std::string& amount,
                                 const std::string& seller);
    static void alert(const std::string& title, const std::string& message);
    // The price in fen of an amount in yuan, exactly ("12.34" -> "1234"); "" for an amount that is
    // not a recharge's.
    static std::string priceInFen(const std::string& amount);
};

}  // namespace muyou
