/*
 * Turns the stored values of a rent-out offer into display texts. Tag names are read from a plist
 * into a map, which the caller then passes to the tag text function; the other texts are computed
 * from their arguments alone. The blank test decides whether the standard tags, the custom tags or
 * both appear.
 */
#include "rentout/RentRecordTexts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "net/ReferenceLists.h"
#include "platform/core/PlistFile.h"
#include "platform/core/UserDefaults.h"
#include "rentout/RentoutRules.h"
#include "ui/texts/PostTimeText.h"

namespace muyou {

namespace {

// The spaces and line ends trimmed by the blank test, longest first within each lead byte.
constexpr std::array<std::string_view, 11> kRentTrimmedSpaces = {
    " ", "\t", "\n", "\r", "\v", "\f",
    "\xC2\xA0",      // no-break space
    "\xC2\x85",      // next line
    "\xE3\x80\x80",  // ideographic space
    "\xE2\x80\xA8",  // line separator
    "\xE2\x80\xA9",  // paragraph separator
};

// Removes whole byte sequences, so a character that merely shares a last byte with a listed space
// is not cut in half. The passes repeat until one removes nothing: in an ideographic space
// followed by " x", the plain space is reached only on the second pass.
std::string_view trimRentSpaces(std::string_view text) {
    bool trimmed = true;
    while (trimmed && !text.empty()) {
        trimmed = false;
        for (std::string_view space : kRentTrimmedSpaces) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

}  // namespace

bool isBlankRentText(const std::optional<std::string>& text) {
    return !text || trimRentSpaces(*text).empty();
}

std::string rentRecordTagText(const std::optional<std::string>& rentalrange, const std::optional<std::string>& skill,
                              const RentTagNames& names) {
    const bool noIds = isBlankRentText(rentalrange);
    const bool noCustom = isBlankRentText(skill);
    // From here on rentalrange is known to hold a value, so the view taken below is valid.
    if (noIds) return noCustom ? std::string() : *skill;

    std::string text;
    std::string_view ids = *rentalrange;
    while (true) {
        const auto comma = ids.find(',');
        // Without a comma the substr takes the whole rest, which handles the last id. Ids are
        // matched exactly, without trimming. With names 1 = A and 2 = B, "1,9,2" gives "A,,B", and
        // a skill "X" makes it "A,,B,X".
        const auto found = names.find(std::string(ids.substr(0, comma)));
        if (found != names.end()) text += found->second;
        if (comma == std::string_view::npos) break;
        text += ',';
        ids.remove_prefix(comma + 1);
    }
    if (!noCustom) text += "," + *skill;
    return text;
}

std::optional<RentTagNames> readRentTagNames() {
    const auto value = platform::readPlistFile(ReferenceLists::path(ReferenceLists::kRentalrangeFile));
    // The pointer refers into value, which therefore has to stay alive through the loop.
    const auto* dictionary = value ? value->get<platform::PlistDictionary>() : nullptr;
    if (!dictionary) return std::nullopt;
    RentTagNames names;
    for (const auto& [id, name] : *dictionary) {
        if (const auto* text = name.get<std::string>()) names[id] = *text;
    }
    return names;
}

// Integer division drops the odd fen: 12399 still shows 123.
std::string rentPriceText(std::int64_t fen) { return fmt::format("{}元/小时", fen / 100); }

std::string rentWindowText(std::int64_t startMinutes, std::int64_t endMinutes) {
    return rentout::minutesText(startMinutes) + "-" + rentout::minutesText(endMinutes);
}

std::string rentRecordAgeText(double createTimeMs, platform::WallTime now, const platform::Calendar& calendar) {
    return relativePostTimeText(createTimeMs, now, calendar);
}

}  // namespace muyou
