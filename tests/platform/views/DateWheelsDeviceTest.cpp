/*
 * Checks that time wheels built from options without a locale or zone take both, and the 12 or 24
 * hour clock, from DateSettings. The settings are static and shared, so the fixture resets them
 * before and after a test. The test changes them step by step and builds new wheels after each
 * change, always from the same instant.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Calendar.h"
#include "platform/core/DateSettings.h"
#include "platform/views/pickers/DateWheels.h"

using namespace platform;

namespace {

// Wheels given no locale or zone of their own stand on the device's date settings.
class DateWheelsOnTheDevice : public ::testing::Test {
protected:
    void SetUp() override { DateSettings::reset(); }
    void TearDown() override { DateSettings::reset(); }

    static DateWheels timeWheels(WallTime date) {
        DateWheelsOptions options;
        options.mode = DatePickerMode::Time;
        return DateWheels(options, date, date);
    }
};

TEST_F(DateWheelsOnTheDevice, followTheDevicesLocaleClockAndZone) {
    // 9:30 in UTC is 17:30 in Shanghai, eight hours ahead, so the hour wheel stands on "17", then
    // on "下午" and "5", and back in UTC on "09".
    const WallTime utcNine = Calendar::gregorian("UTC").date({2016, 5, 7, 9, 30, 0});
    DateSettings::setLocale("zh-CN");
    DateSettings::setTimeZone("Asia/Shanghai");
    {
        const DateWheels wheels = timeWheels(utcNine);
        EXPECT_EQ(wheels.fields(), (std::vector<DateField>{DateField::Hour, DateField::Minute}));
        EXPECT_EQ(wheels.title(0, wheels.selectedRow(0)), "17");
    }
    DateSettings::setHourCycle(HourCycle::Twelve);
    {
        const DateWheels wheels = timeWheels(utcNine);
        ASSERT_EQ(wheels.fields(), (std::vector<DateField>{DateField::AmPm, DateField::Hour, DateField::Minute}));
        EXPECT_EQ(wheels.title(0, wheels.selectedRow(0)), "下午");
        EXPECT_EQ(wheels.title(1, wheels.selectedRow(1)), "5");
    }
    DateSettings::setLocale("en-US");
    DateSettings::setHourCycle(HourCycle::TwentyFour);
    DateSettings::setTimeZone("UTC");
    {
        const DateWheels wheels = timeWheels(utcNine);
        EXPECT_EQ(wheels.fields(), (std::vector<DateField>{DateField::Hour, DateField::Minute}));
        EXPECT_EQ(wheels.title(0, wheels.selectedRow(0)), "09");
    }
}

}  // namespace
