#pragma once
// The texts a published rent-out offer is shown with, apart from the screens: its tags, its age,
// its price and its daily window. The records rows and the offer's detail both use them.
//
// Money is kept in fen and shown in whole yuan (fen / 100, cut toward zero); the window's ends
// are minutes after midnight, shown "HH:mm" with each piece padded to two digits (the start is
// never compared with the end). The tags of an offer travel as "rentalrange", the ids of the
// standard tags joined by ",", and "skill", the custom tag texts joined by "," (or "可以租").

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"

namespace muyou {

// Tag id (decimal text) -> tag name, as "rentalrange.plist" keeps them.
using RentTagNames = std::map<std::string, std::string>;

// True for none and for a text that is empty once white space and line ends (ASCII, and the
// no-break, ideographic and line-separator spaces) are trimmed from both ends.
bool isBlankRentText(const std::optional<std::string>& text);

// The tag text of an offer: the names of the ids of `rentalrange` joined by ",", then "," and
// `skill` when both are given; `skill` unchanged when there are no ids; empty when both are
// blank. An id the names do not hold gives an empty name, its separators still written.
std::string rentRecordTagText(const std::optional<std::string>& rentalrange, const std::optional<std::string>& skill,
                              const RentTagNames& names);

// The names "rentalrange.plist" in Documents holds, read whole; none when the file is missing
// or is not a dictionary. Entries whose value is no text are left out.
std::optional<RentTagNames> readRentTagNames();

// "123元/小时" for 12345 fen.
std::string rentPriceText(std::int64_t fen);

// "10:00-22:00" for 600 and 1320; "01:05" for a start of 65.
std::string rentWindowText(std::int64_t startMinutes, std::int64_t endMinutes);

// How old an offer made at `createTimeMs` (Unix milliseconds) looks at `now`: the relative post
// time of ui/texts/PostTimeText.h.
std::string rentRecordAgeText(double createTimeMs, platform::WallTime now,
                              const platform::Calendar& calendar = platform::Calendar::current());

}  // namespace muyou
