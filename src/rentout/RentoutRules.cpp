/*
 * Holds the form's checks and conversions as free functions without changing state. Prices are
 * handled as decimal digit strings rather than integers, so their length cannot overflow anything.
 * The same minute formatting serves single times and the list of half hours. The publication check
 * reads the request dictionary and stops at the first problem it meets.
 */
#include "rentout/RentoutRules.h"

#include <fmt/format.h>

#include "platform/core/Regex.h"
#include "ui/texts/StringUtilities.h"

namespace muyou::rentout {

namespace {

// Decimal texts without leading zeros, compared as numbers.
bool decimalAtLeast(const std::string& number, std::string_view bound) {
    // Without leading zeros the longer number is the larger, and at equal length text order is
    // number order: "99" is below "500000" by length, "499900" by its first digit.
    if (number.size() != bound.size()) return number.size() > bound.size();
    return number >= bound;
}

// The leading whole number of a text as decimal digits without leading zeros ("0" for none).
std::string leadingWholeNumber(std::string_view text) {
    // "0088.5" becomes "0088", then "88"; "000" and "abc" both end up empty and give "0".
    std::size_t end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::string_view digits = text.substr(0, end);
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    return digits.empty() ? "0" : std::string(digits);
}

}  // namespace

bool isBlankString(const std::optional<std::string>& text) { return !text || isBlankText(*text); }

// A number, boolean, array or object counts as filled in.
bool isBlankString(const platform::Json& value) {
    if (value.is_null()) return true;
    if (!value.is_string()) return false;
    return isBlankText(value.get_ref<const std::string&>());
}

std::string priceFenText(std::string_view typed) {
    const std::string yuan = leadingWholeNumber(typed);
    // Zero stays "0" instead of becoming "000", which keeps the result free of leading zeros.
    return yuan == "0" ? yuan : yuan + "00";
}

std::optional<Window> parseWindow(std::string_view text) {
    auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        // The limit of four digits keeps the value at 9999 or less, well inside an int.
        if (from + count > text.size() || count == 0 || count > 4) return std::nullopt;
        int value = 0;
        for (char c : text.substr(from, count)) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    // The length test comes first so that the indexed characters exist, and it leaves at least one
    // character for the end minutes. "10:00-22:00" gives 600 and 1320.
    if (text.size() < 10 || text[2] != ':' || text[5] != '-' || text[8] != ':') return std::nullopt;
    const auto startHours = number(0, 2), startMinutes = number(3, 2), endHours = number(6, 2),
               endMinutes = number(9, text.size() - 9);
    if (!startHours || !startMinutes || !endHours || !endMinutes) return std::nullopt;
    return Window{*startHours * 60 + *startMinutes, *endHours * 60 + *endMinutes};
}

std::string minutesText(std::int64_t minutes) { return fmt::format("{:02}:{:02}", minutes / 60, minutes % 60); }

const std::vector<std::string>& halfHours() {
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> list;
        // The bound is exclusive, so the list ends at 1410 minutes, "23:30".
        for (int minutes = 0; minutes < 24 * 60; minutes += 30) list.push_back(minutesText(minutes));
        return list;
    }();
    return rows;
}

bool isAcceptedPhone(std::string_view phone) {
    static const platform::Regex pattern(R"(\b(1)[358][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]\b)");
    return pattern.matchesWhole(phone);
}

std::optional<std::string> publishProblem(const platform::Json& saveDic) {
    // A value that is not a string is treated like a missing key.
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = saveDic.find(key);
        if (it == saveDic.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto price = text("price");
    if (!price || leadingWholeNumber(*price) == "0") return "请填写价格";
    // The price is in fen here, so the bound is 5000 yuan × 100; "499900" passes and "500000" is
    // refused.
    if (decimalAtLeast(leadingWholeNumber(*price), "500000")) return "均价不能超过4999元";
    const auto phone = text("phone");
    if (!phone) return "请填写手机";
    if (!isAcceptedPhone(*phone)) return "手机填写不正确";
    if (!text("starttime") || !text("endtime")) return "请设置时间段";
    if (!text("personalimages")) return "请设置个人形象图";
    return std::nullopt;
}

}  // namespace muyou::rentout
