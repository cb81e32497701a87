/*
 * Holds the date, text and layout calculations of the picker cards as free functions without
 * shared state. Moments are split into calendar fields and at once made into zero-padded texts,
 * which the cards compare, look up in their lists and join. Where arithmetic is needed,
 * leadingNumber turns a text back into a number, so month lengths and day comparisons rest on how
 * it reads odd input.
 */
#include "ui/pickers/PickerRules.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/core/Calendar.h"
#include "platform/core/DateFormatter.h"

namespace muyou {

namespace {

// The calendar fields of a moment in the device's time zone, on the Gregorian calendar whatever
// the locale keeps: the cards list Gregorian years.
platform::DateComponents localFields(platform::WallTime moment) {
    return platform::Calendar::gregorian().components(moment);
}

}  // namespace

platform::WallTime bookingMoment(platform::WallTime now) {
    return now + std::chrono::seconds(1800);
}

long long DayTexts::number() const {
    // "2016", "05" and "07" run together as "20160507" and read as 20160507. Comparing these
    // numbers compares the days only because month and day keep two digits.
    return leadingNumber(year + month + day);
}

DayTexts dayTextsOf(platform::WallTime moment) {
    const platform::DateComponents f = localFields(moment);
    char year[16];
    std::snprintf(year, sizeof year, "%04d", f.year);
    return {year, twoDigits(f.month), twoDigits(f.day)};
}

std::string clockTextOf(platform::WallTime moment) {
    const platform::DateComponents f = localFields(moment);
    return twoDigits(f.hour) + ":" + twoDigits(f.minute);
}

DateTextFormatter makeDateFormatter(const std::string& pattern, const std::string& locale) {
    // The formatter follows the device's zone as it is when asked, as a system formatter does.
    auto format = std::make_shared<const platform::DateFormatter>(pattern, locale);
    // std::function needs a callable it can copy, so the formatter sits behind a shared pointer
    // and all copies use the same one.
    return [format](platform::WallTime moment) { return format->string(moment); };
}

std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Reading stops at the first character that is not a digit: "2016年" gives 2016, while "-5" and an
// empty text give 0.
long long leadingNumber(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // A value of up to 14 digits may take one more, so the result never passes 15 digits and
        // stays well inside long long.
        if (value > 99'999'999'999'999LL) break;  // far beyond any date; no overflow
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLeapYear(long long year) {
    // 2000 passes the first test; 1900 fails both, since it divides by 100 but not by 400.
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int monthLength(std::string_view year, std::string_view month) {
    // The month is compared as a number, so "2" and "02" are the same month.
    switch (leadingNumber(month)) {
    case 2: return isLeapYear(leadingNumber(year)) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
    }
}

std::string dayWithinMonth(std::string_view year, std::string_view month, std::string day) {
    const int length = monthLength(year, month);
    // "31" in "02" of "2015" becomes "28". A day that fits comes back unchanged, and so does an
    // empty one, which reads as 0.
    return leadingNumber(day) > length ? twoDigits(length) : day;
}

std::optional<int> rowOf(const std::vector<std::string>& list, std::string_view text) {
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (list[row] == text) return int(row);
    }
    return std::nullopt;
}

std::vector<int> timeCardStartRows(const std::vector<std::vector<std::string>>& lists, std::string_view clockText) {
    std::vector<int> rows(lists.size(), 0);
    // This guard also keeps rows[2] and both substr calls below within range.
    if (lists.size() < 3 || clockText.size() < 5) return rows;
    // Entries must match the text exactly: "09" is not found in a list that writes "9", and
    // minutes in steps of five lack "42", so those wheels start on row 0.
    rows[0] = rowOf(lists[0], clockText.substr(0, 2)).value_or(0);
    rows[2] = rowOf(lists[2], clockText.substr(3, 2)).value_or(0);
    return rows;
}

std::optional<std::string> timeCardResult(int wheels, const std::string& first, const std::string& second,
                                          const std::string& joiner) {
    switch (wheels) {
    case 1: return first;
    case 2: return first + joiner + second;
    case 3:
    case 4: return first + ":" + second;
    default: return std::nullopt;
    }
}

ChooseLayout chooseLayout(int rows, platform::Size screen, platform::Size list, platform::Size header) {
    const double limit = 0.6 * screen.height;
    const double wanted = std::floor(40.0 * std::max(rows, 0));
    // On a screen 600 high the limit is 360: 7 rows want 280, and 330 with the bar fits; 8 rows
    // want 320, and 370 does not, so the list gets 310.
    const double height = wanted + 50 < limit ? wanted : std::floor(limit - 50);
    ChooseLayout layout;
    layout.list = platform::Rect((screen.width - list.width) / 2, (screen.height - height) / 2, list.width, height);
    // With that list of 310 the top is at 145 and the bar's centre at 125, so a bar 50 high spans
    // 100 to 150.
    const double headerCenterY = layout.list.minY() - 20;
    layout.header = platform::Rect((screen.width - header.width) / 2, headerCenterY - header.height / 2, header.width,
                                   header.height);
    return layout;
}

}  // namespace muyou
