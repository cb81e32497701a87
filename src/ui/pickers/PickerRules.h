#pragma once
// The rules of the kit's picker cards, apart from the cards: what "today" and "now" are for a
// booking (the clock's moment plus 30 minutes, read in the device's time zone), the lengths of
// the months, the day-card's cut-back and past-day rules, where a time card's wheels start and
// what text its confirm reports, and where the choice pop-up puts its list and title bar.
//
// Dates here are texts as the cards keep them: years "2016", months "01".."12", days
// "01".."31", times "HH:mm". A text that is not a number reads as 0.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Geometry.h"

namespace muyou {

// The moment the booking cards take as the present: `now` plus 30 minutes.
platform::WallTime bookingMoment(platform::WallTime now);

// A moment's calendar day in the device's time zone, as the day card keeps it.
struct DayTexts {
    std::string year;   // "2016"
    std::string month;  // "01".."12"
    std::string day;    // "01".."31"

    // The day as the integer yyyymmdd.
    long long number() const;
    // "yyyy-MM-dd".
    std::string joined() const { return year + "-" + month + "-" + day; }
    bool operator==(const DayTexts&) const = default;
};
DayTexts dayTextsOf(platform::WallTime moment);

// "HH:mm" of a moment in the device's time zone (24-hour clock).
std::string clockTextOf(platform::WallTime moment);

// A formatter of moments into texts, by an ICU pattern ("yyyy-MM-dd", "HH:mm", "yy年MM月dd日"),
// in the device's time zone. The pattern is compiled once, when the formatter is made.
using DateTextFormatter = std::function<std::string(platform::WallTime)>;
DateTextFormatter makeDateFormatter(const std::string& pattern, const std::string& locale = "zh-CN");

// Two digits for 1 to 99 ("07"), as the month and day wheels show them.
std::string twoDigits(int value);
// The integer a decimal text starts with; 0 when it starts with none.
long long leadingNumber(std::string_view text);

// Gregorian: divisible by 400, or by 4 and not by 100.
bool isLeapYear(long long year);
// Days in the month of the year texts ("02" of "2016": 29); an unknown month has 31.
int monthLength(std::string_view year, std::string_view month);
// The day text cut back to the month's last day where the month is shorter ("31" in "04": "30").
std::string dayWithinMonth(std::string_view year, std::string_view month, std::string day);

// The row of the first entry equal to `text`, or none.
std::optional<int> rowOf(const std::vector<std::string>& list, std::string_view text);

// The time card's wheels. Wheels 1 and 3 of a three- or four-wheel card are unit wheels ("时",
// "分"); the others carry values. The first value wheel is wheel 0; the second is wheel 2 with
// three or four wheels and wheel 1 with two.
struct TimeWheels {
    static constexpr int noWheel = -1;
    static bool isUnitWheel(int wheels, int wheel) { return wheels >= 3 && (wheel == 1 || wheel == 3); }
    static int firstValueWheel(int wheels) { return wheels >= 1 ? 0 : noWheel; }
    static int secondValueWheel(int wheels) { return wheels >= 3 ? 2 : wheels == 2 ? 1 : noWheel; }
};

// The rows the time card starts on, one per wheel. With three or four wheels, wheel 0 stands on
// the hour and wheel 2 on the minute of `clockText` ("HH:mm"), each on row 0 where its list lacks
// it; every other wheel starts on row 0.
std::vector<int> timeCardStartRows(const std::vector<std::vector<std::string>>& lists, std::string_view clockText);

// What the time card's confirm reports, from the texts its value wheels stand on:
//   four or three wheels   first, ":", second             "09:30"
//   two wheels             first, `joiner`, second        "09:00~18:30"
//   one wheel              first                          "20-25岁"
//   none, or more than four: none (the card reports its own `string` as it stands).
std::optional<std::string> timeCardResult(int wheels, const std::string& first, const std::string& second,
                                          const std::string& joiner);

// Where the choice pop-up puts its list and title bar when it shows `rows` rows on a screen of
// `screen` size. The list keeps its width; it is 40 points a row high while that and the bar
// (50) stay under 0.6 of the screen height, else int(0.6 × height − 50); it is centred on the
// screen. The bar keeps its size, is centred across the screen, and its centre is 20 points
// above the list's top, so the list lies over its lowest 5 points (for a long list too).
struct ChooseLayout {
    platform::Rect list;
    platform::Rect header;
};
ChooseLayout chooseLayout(int rows, platform::Size screen, platform::Size list, platform::Size header);

}  // namespace muyou
