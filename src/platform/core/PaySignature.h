#pragma once
// The WeChat Pay signature of a parameter set, as the merchant, the payment service and the
// WeChat app compute it: the pairs whose value is not empty, other than "sign" and "key", as
// "k=v&" in ascending key order (runs of digits compared by their numeric value), then "key=" and
// the merchant key, hashed with MD5 to 32 upper-case hexadecimal digits.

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

}  // namespace platform
