/*
 * Checks the conversion of moments to text and back, mostly around one fixed moment that reads
 * 10:40 in Shanghai and 02:40 in GMT. The time zone is a shared device setting: the expected 10:40
 * texts need it to be Shanghai, and some tests change it halfway to see which results follow it.
 * Parsing yields an optional, so a text that does not fit its format compares equal to nullopt.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Calendar.h"
#include "platform/core/DateSettings.h"
#include "platform/testing/Fixture.h"
#include "ChineseDeviceFixture.h"
#include "ui/texts/DateFormatterCategory.h"
#include "ui/texts/DateUtil.h"

using namespace muyou;
using platform::DateSettings;
using platform::WallTime;

namespace {

// 2017-07-14 02:40:00 UTC: 10:40 in Shanghai, 22:40 the evening before in New York (summer time).
const WallTime kMoment = WallTime(std::chrono::seconds(1500000000));

using DateUtilTest = muyou::test::ChineseDeviceFixture;

TEST_F(DateUtilTest, textsToDatesAndBack) {
    struct Case {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2017-07-14 10:40:00"},
        {"yyyy-MM-dd HH:mm:ss zzz", "2017-07-14 10:40:00 GMT+8"},  // the engine cache's column
        {"yyyyMMddHHmmss", "20170714104000"},
        {"yyyy年M月d日 HH:mm", "2017年7月14日 10:40"},
    };
    // Each text is written from the moment and read back to it. The last format has no seconds and
    // still returns the exact moment, because the moment falls on a full minute.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(DateUtil::generateStringFromDate(kMoment, c.format), c.text);
        EXPECT_EQ(DateUtil::convertDateFromString(c.text, c.format), kMoment);
    }
    // A zone in the text is read as written, whatever the device's.
    EXPECT_EQ(DateUtil::convertDateFromString("2017-07-14 02:40:00 GMT", "yyyy-MM-dd HH:mm:ss zzz"), kMoment);
    // With the device in New York, a text naming GMT+8 still gives the same moment, while text
    // written without a zone follows the device: 02:40 UTC less four hours is 22:40 on the 13th.
    DateSettings::setTimeZone("America/New_York");
    EXPECT_EQ(DateUtil::convertDateFromString("2017-07-14 10:40:00 GMT+8", "yyyy-MM-dd HH:mm:ss zzz"), kMoment);
    EXPECT_EQ(DateUtil::generateStringFromDate(kMoment, "yyyy-MM-dd HH:mm:ss"), "2017-07-13 22:40:00");
}

// The whole text has to fit the format. A missing part, something left over at the end, other
// separators and a day 32 all give nothing, and no partly read or rolled-over date comes back.
TEST_F(DateUtilTest, textsThatDoNotMatchGiveNothing) {
    const char* texts[] = {"", "2017-07-14", "2017-07-14 10:40", "2017-07-14 10:40:00 extra", "2017/07/14 10:40:00",
                           "2017-07-32 10:40:00", "not a date"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DateUtil::convertDateFromString(text, "yyyy-MM-dd HH:mm:ss"), std::nullopt);
    }
    EXPECT_EQ(DateUtil::convertDateFromString("2017-07-14", ""), std::nullopt);
}

// With the last argument true the text shows the GMT clock whatever the device's zone. Kolkata,
// for instance, reads 08:10 at this moment, and taking off its 5:30 gives 02:40. The offset must
// be the one in force on the date itself, which the summer and winter cases for New York check.
TEST_F(DateUtilTest, shiftToTheGMTWallClock) {
    struct Case {
        const char* zone;
        WallTime date;
        const char* text;
    };
    const WallTime winter = platform::Calendar::gregorian("UTC").date({2017, 1, 14, 2, 40, 0});
    const Case cases[] = {
        {"Asia/Shanghai", kMoment, "2017-07-14 02:40"},
        {"UTC", kMoment, "2017-07-14 02:40"},
        {"America/New_York", kMoment, "2017-07-14 02:40"},  // summer: the offset is -4 hours
        {"America/New_York", winter, "2017-01-14 02:40"},   // winter: -5 hours
        {"Asia/Kolkata", kMoment, "2017-07-14 02:40"},      // half hours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        DateSettings::setTimeZone(c.zone);
        EXPECT_EQ(DateUtil::generateStringFromDate(c.date, "yyyy-MM-dd HH:mm", true), c.text);
    }
    // The loop leaves the device in Kolkata, so Shanghai is set again before the unshifted text is
    // checked.
    DateSettings::setTimeZone("Asia/Shanghai");
    EXPECT_EQ(DateUtil::generateStringFromDate(kMoment, "yyyy-MM-dd HH:mm", false), "2017-07-14 10:40");
}

// Stamps count microseconds since 1970: 1500000000000000 divided by a million is 1500000000
// seconds, the shared moment. Stamp 0 reads 08:00 because the text is in Shanghai time.
TEST_F(DateUtilTest, microsecondStamps) {
    EXPECT_EQ(DateUtil::commonTimeStringWithStamp(1500000000000000), "2017-07-14 10:40");
    EXPECT_EQ(DateUtil::commonTimeStringWithStamp(1500000000000000),
              DateUtil::generateStringFromDate(kMoment, "yyyy-MM-dd HH:mm"));
    EXPECT_EQ(DateUtil::commonTimeStringWithStamp(0), "1970-01-01 08:00");
    EXPECT_EQ(DateUtil::commonTimeStringWithStamp(1.4e17), "6406-06-04 16:53");
    // A signed 64-bit count of microseconds from 1970 runs out on this day at 04:00 UTC, 12:00 in
    // Shanghai. A larger stamp is held there and does not wrap round to some other date.
    EXPECT_EQ(DateUtil::commonTimeStringWithStamp(1e30), "294247-01-10 12:00");  // beyond the clock: its end
}

// A formatter without a pattern writes an empty text. Giving f a new pattern must not show in the
// next formatter asked for, and one made after the zone has changed uses the new zone.
TEST_F(DateUtilTest, newFormattersInTheDevicesSettings) {
    EXPECT_EQ(defaultDateFormatter().pattern(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(defaultDateFormatter().string(kMoment), "2017-07-14 10:40:00");
    EXPECT_EQ(dateFormatter().string(kMoment), "");
    platform::DateFormatter f = dateFormatterWithFormat("HH:mm");
    EXPECT_EQ(f.string(kMoment), "10:40");
    f.setPattern("yyyy");
    EXPECT_EQ(dateFormatterWithFormat("HH:mm").pattern(), "HH:mm");  // each one new
    DateSettings::setTimeZone("UTC");
    EXPECT_EQ(dateFormatterWithFormat("HH:mm").string(kMoment), "02:40");
}

}  // namespace
