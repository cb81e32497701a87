#pragma once
// The WeChat Pay signature of a parameter set, as the merchant, the payment service and the
// WeChat app compute it: the pairs whose value is not empty, other than "sign" and "key", as
// "k=v&" in ascending key order (runs of digits compared by their numeric value), then "key=" and
// the merchant key, hashed with MD5 to 32 upper-case hexadecimal digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using PayParameters = std::vector<std::pair<std::string, std::string>>;

// `signedText` receives the text hashed.
std::string weChatPaySign(const PayParameters& parameters, const std::string& merchantKey,
                          std::string* signedText = nullptr);
// The key order of the signature: ascending, runs of digits compared by their numeric value.
bool payKeyLess(std::string_view a, std::string_view b);

// An Alipay order string as the merchant signs it: pairs written key="value" (values not escaped)
// joined by "&", then "&sign=" and the percent-encoded base64 RSA-SHA1 signature of everything
// before it between double quotes, then "&sign_type=\"RSA\"".
struct AlipayOrder {
    std::string signedText;  // what the signature covers
    std::string signature;   // the signature's bytes
    PayParameters pairs;     // the signed pairs, in their order

    // The value of the first pair of that key; "" when there is none.
    std::string value(std::string_view key) const;
};

// None when the text has no signature that decodes, a signed pair cannot be read, or a key comes
// twice (a value cannot smuggle in a second "total_fee" under the signature).
std::optional<AlipayOrder> readAlipayOrder(std::string_view order);
// Whether the order's signature verifies under the public key (one line of base64).
bool alipayOrderSignedWith(const AlipayOrder& order, std::string_view publicKeyBase64);

// A recharge's amount, the same rule on every road and on both sides: a positive decimal number
// of yuan ("12.34", "0.5", "3"), digits only with at most two after one dot, at most the setting
// "MaxRechargeYuan" (whole yuan, default kDefaultMaxRechargeYuan). Fen, or none for anything
// else ("nan", "inf", "1e9", "-1", "0.00", "1.234", "1.", ".5", a sign or a space).
inline constexpr const char* kMaxRechargeYuanSetting = "MaxRechargeYuan";
inline constexpr std::int64_t kDefaultMaxRechargeYuan = 10'000;
std::int64_t maxRechargeFen();
std::optional<std::int64_t> rechargeFenOf(std::string_view yuan);
// Fen as yuan with two places: 1234 -> "12.34".
std::string yuanText(std::int64_t fen);

}  // namespace platform
