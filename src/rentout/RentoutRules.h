#pragma once
// The rent-out form's rules, apart from its views: the blank test, the price typed in yuan and
// sent in fen, the daily window as minutes after midnight, the phone check and the order of the
// checks a publication goes through.
//
// The request dictionary is a JSON object of texts (Json, ordered as the keys were first set).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

namespace muyou::rentout {

// None, a JSON null, or a text that is empty after trimming white space and line ends.
bool isBlankString(const std::optional<std::string>& text);
bool isBlankString(const platform::Json& value);

// The leading integer of `typed` (its digits up to the first other character; none counts as 0)
// times 100, as decimal text without leading zeros: the price in fen. The text never wraps
// around, however many digits were typed. "88.5" -> "8800", "abc" -> "0".
std::string priceFenText(std::string_view typed);

// Minutes after midnight of "HH:mm-HH:mm": hours of characters 0-1 and minutes of 3-4 for the
// start, 6-7 and 9 on for the end. None for a text of another shape.
struct Window {
    int start = 0, end = 0;
};
std::optional<Window> parseWindow(std::string_view text);
// "HH:mm" of minutes after midnight, both parts at least two digits (65 -> "01:05").
std::string minutesText(std::int64_t minutes);
// The 48 half hours "00:00", "00:30" ... "23:30".
const std::vector<std::string>& halfHours();

// Eleven digits beginning 13, 15 or 18.
bool isAcceptedPhone(std::string_view phone);

// The first reason the offer in `saveDic` cannot be published, as the toast shows it, or none.
// Checks in order: the price (absent or 0; 5000 yuan or more), the phone (absent; not accepted),
// the window, the personal image. The nickname is checked before, by the form.
std::optional<std::string> publishProblem(const platform::Json& saveDic);

}  // namespace muyou::rentout
