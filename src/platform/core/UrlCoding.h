#pragma once
// Percent-decoding of URL components, shared by the kits' callback URLs and the payment orders.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "%41" -> "A", "+" stays "+"; none for a "%" without two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform
