// The texts of a published offer: tags from ids and custom texts, price, window and age.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/ReferenceLists.h"
#include "platform/core/Calendar.h"
#include "platform/core/PlistFile.h"
#include "platform/testing/Fixture.h"
#include "rentout/RentRecordTexts.h"

using namespace muyou;
using platform::WallTime;

namespace {

using RecordText = std::optional<std::string>;

// Keys are ids as text. Having "12" beside "1" and "2" shows that whole pieces are looked up, not
// single digits, and 99 must stay without an entry for the unknown id case.
const RentTagNames kRecordTagNames = {{"1", "吃饭"}, {"2", "逛街"}, {"12", "看电影"}};

// A moment given by its wall-clock fields in Shanghai.
WallTime recordMoment(int year, int month, int day, int hour, int minute, int second = 0) {
    return platform::Calendar::gregorian("Asia/Shanghai").date({.year = year, .month = month, .day = day,
                                                               .hour = hour, .minute = minute, .second = second});
}

// A double, because the age text takes its moment as one and is also tried with values no integer
// can hold. Present-day milliseconds, around 1.8e12, are exact in it.
double recordMillis(WallTime moment) {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
}

}  // namespace

TEST(RentRecordTexts, theTagTextNamesTheIdsFirstAndKeepsCustomTagsAsTheyCame) {
    struct Case {
        const char* what;
        // No value stands for a field the record lacks. It gives the same text as a blank one.
        RecordText rentalrange, skill;
        std::string expected;
    };
    // The names come first, then a comma and the custom text, and a blank part drops out together
    // with that comma. Blankness only decides whether a part is used, it trims nothing: " 唱歌,跳舞"
    // keeps its leading space, and " 1" finds no name because the space belongs to the key. Within
    // the ids each piece keeps its place, so "1,99,2" becomes 吃饭, nothing, 逛街 with both commas.
    const std::vector<Case> cases = {
        {"ids only", "1,12", std::nullopt, "吃饭,看电影"},
        {"ids with a blank skill", "2", " \n", "逛街"},
        {"custom tags only, unchanged", std::nullopt, " 唱歌,跳舞", " 唱歌,跳舞"},
        {"the default text when nothing was chosen", "", "可以租", "可以租"},
        {"ids then custom tags", "1,2", "唱歌", "吃饭,逛街,唱歌"},
        {"both blank", "  ", "", ""},
        {"both missing", std::nullopt, std::nullopt, ""},
        {"an unknown id keeps its separators", "1,99,2", std::nullopt, "吃饭,,逛街"},
        {"ids are looked up as they are written", " 1", std::nullopt, ""},
        {"a trailing comma leaves an empty name", "12,", std::nullopt, "看电影,"},
        {"ideographic spaces are blank", "\u3000", "唱歌", "唱歌"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rentRecordTagText(c.rentalrange, c.skill, kRecordTagNames), c.expected);
    }
}

TEST(RentRecordTexts, pricesShowWholeYuanCutTowardZero) {
    struct Case {
        std::int64_t fen;
        std::string expected;
    };
    // 100 fen make one yuan and the rest is dropped, not rounded: 499999 gives 4999 and 99 gives
    // 0. Cutting goes toward zero, so -150 gives -1 and not -2. The last amount needs 64 bits even
    // after the division.
    const std::vector<Case> cases = {
        {12345, "123元/小时"}, {100, "1元/小时"}, {99, "0元/小时"}, {0, "0元/小时"},
        {499999, "4999元/小时"}, {-150, "-1元/小时"}, {900000000000000, "9000000000000元/小时"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(rentPriceText(c.fen), c.expected);
    }
}

TEST(RentRecordTexts, windowsPadEachPieceToTwoDigitsAndNeverCompareTheEnds) {
    struct Case {
        std::int64_t start, end;
        std::string expected;
    };
    // Both ends are minutes from midnight: 65 is 1 hour and 5 minutes, so "01:05". Two digits are
    // a minimum and hours do not wrap at a day, so 1440 reads 24:00 and 6000 reads 100:00. A
    // window whose end lies before its start keeps the order it came in.
    const std::vector<Case> cases = {
        {600, 1320, "10:00-22:00"}, {65, 1320, "01:05-22:00"},   {0, 0, "00:00-00:00"},
        {1320, 600, "22:00-10:00"}, {720, 720, "12:00-12:00"},   {540, 1290, "09:00-21:30"},
        {1439, 1440, "23:59-24:00"}, {6000, 59, "100:00-00:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(rentWindowText(c.start, c.end), c.expected);
    }
}

TEST(RentRecordTexts, theAgeGoesByCalendarDatesInTheDevicesZone) {
    const auto calendar = platform::Calendar::gregorian("Asia/Shanghai");
    struct Case {
        const char* what;
        WallTime made, now;
        std::string expected;
    };
    const WallTime afternoon = recordMoment(2026, 6, 15, 14, 0);
    // The calendar date is compared before the elapsed time. On the same date the text counts
    // minutes or hours, and a moment still ahead reads 刚刚. The day before reads 昨天 even when only
    // two minutes have passed, as from 23:59 to 00:01. Other dates of the same year show month and
    // day, tomorrow included. A different year outranks 昨天: 31 December seen 40 minutes later, on
    // 1 January, shows its full date.
    const std::vector<Case> cases = {
        {"30 seconds ago", recordMoment(2026, 6, 15, 13, 59, 30), afternoon, "刚刚"},
        {"the same second", afternoon, afternoon, "刚刚"},
        {"later than now today", recordMoment(2026, 6, 15, 20, 0), afternoon, "刚刚"},
        {"a minute ago", recordMoment(2026, 6, 15, 13, 59), afternoon, "1分钟前"},
        {"5 minutes ago", recordMoment(2026, 6, 15, 13, 55), afternoon, "5分钟前"},
        {"59 minutes 59 seconds ago", recordMoment(2026, 6, 15, 13, 0, 1), afternoon, "59分钟前"},
        {"3 hours ago today", recordMoment(2026, 6, 15, 11, 0), afternoon, "3小时前"},
        {"just after midnight today", recordMoment(2026, 6, 15, 0, 0), afternoon, "14小时前"},
        {"yesterday at 23:10", recordMoment(2026, 6, 14, 23, 10), afternoon, "昨天 23:10"},
        {"yesterday, only minutes ago", recordMoment(2026, 6, 14, 23, 59), recordMoment(2026, 6, 15, 0, 1), "昨天 23:59"},
        {"the day before yesterday", recordMoment(2026, 6, 13, 23, 59), afternoon, "06月13日 23:59"},
        {"earlier this year", recordMoment(2026, 2, 3, 8, 5), afternoon, "02月03日 08:05"},
        {"tomorrow", recordMoment(2026, 6, 16, 9, 0), afternoon, "06月16日 09:00"},
        {"an earlier year", recordMoment(2025, 6, 15, 14, 0), afternoon, "2025年06月15日 14:00"},
        {"31 December seen on 1 January", recordMoment(2025, 12, 31, 23, 30), recordMoment(2026, 1, 1, 0, 10),
         "2025年12月31日 23:30"},
        {"a later year", recordMoment(2027, 1, 1, 0, 0), afternoon, "2027年01月01日 00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rentRecordAgeText(recordMillis(c.made), c.now, calendar), c.expected);
    }
}

TEST(RentRecordTexts, theAgeCutsMillisecondsAndSurvivesTimesNoDateCanHold) {
    const auto calendar = platform::Calendar::gregorian("Asia/Shanghai");
    const WallTime now = recordMoment(2026, 6, 15, 14, 0);
    // The moment of the offer is cut down to its whole second: 59.5 s ago reads as a minute.
    EXPECT_EQ(rentRecordAgeText(recordMillis(now) - 59000, now, calendar), "刚刚");
    // 59.5 s before 14:00:00 is 13:59:00.5, which is cut to 13:59:00 and so lies a full 60 s back.
    // The 59 s above stay under a minute.
    EXPECT_EQ(rentRecordAgeText(recordMillis(now) - 59500, now, calendar), "1分钟前");
    // The zone decides the day: 23:10 in Shanghai is 15:10 UTC of the same day.
    EXPECT_EQ(rentRecordAgeText(recordMillis(recordMoment(2026, 6, 14, 23, 10)), now, platform::Calendar::gregorian("UTC")),
              "昨天 15:10");
    // For these values only some text is required, without a crash. Zero is an ordinary moment
    // among them, and its exact text is checked after the loop.
    for (double wild : {0.0, -1e300, 1e300, std::nan(""), 1.0 / 0.0}) {
        SCOPED_TRACE(wild);
        EXPECT_FALSE(rentRecordAgeText(wild, now, calendar).empty());
    }
    // Zero is midnight UTC on 1 January 1970, which is 08:00 in Shanghai.
    EXPECT_EQ(rentRecordAgeText(0, now, calendar), "1970年01月01日 08:00");
}

class RentTagNamesFile : public platform::test::Fixture {};

TEST_F(RentTagNamesFile, readsTheReferenceFileWholeAndNothingWhenItIsMissingOrNoDictionary) {
    // Relies on the test starting without the file, as nothing has written it yet.
    EXPECT_FALSE(readRentTagNames().has_value());

    const auto file = ReferenceLists::path(ReferenceLists::kRentalrangeFile);
    ASSERT_TRUE(platform::writePlistFile(file, platform::Json{{"1", "吃饭"}, {"7", 7}, {"12", "看电影"}}));
    const auto names = readRentTagNames();
    // Fatal, as the next line dereferences the optional.
    ASSERT_TRUE(names.has_value());
    // The value under "7" is a number and not a text, so that entry is left out while the others
    // are kept.
    EXPECT_EQ(*names, (RentTagNames{{"1", "吃饭"}, {"12", "看电影"}}));

    // Replaces the dictionary with an array, which is a readable file of the wrong shape. The
    // names read a moment ago must not linger.
    ASSERT_TRUE(platform::writePlistFile(file, platform::Json::array({"吃饭"})));
    EXPECT_FALSE(readRentTagNames().has_value());
}
