#pragma once
// Colours written as hexadecimal texts, the way every screen gives its colours.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Color.h"

namespace muyou {

// The colour of "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" ("0x" or "#" optional, upper or lower
// case, whitespace around ignored); no colour for any other number of digits. A group of digits
// is read up to its first non-hexadecimal character (none read: 0).
std::optional<platform::Color> colorWithHexString(std::string_view text);
// The same for the screens' own constant colours: black where the text is no colour.
platform::Color hexColor(std::string_view text);

// "#" and the colour's red, green and blue as two upper-case hexadecimal digits each.
std::string changeUIColorToRGB(const platform::Color& color);

// Two hexadecimal digits for 0 to 255, upper case ("7E" for 126, "05" for 5).
std::string ToHex(int value);

}  // namespace muyou
