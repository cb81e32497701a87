// The profile wizard's rules without a screen: the age from a stored birthday, the session's
// code of the sex, the ruler readings at their ends, and what the last step writes.

#include <gtest/gtest.h>

#include <chrono>

#include "account/ProfileWizardRules.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/DateSettings.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/Fixture.h"

namespace muyou::test {
namespace {

namespace wizard = profile_wizard;

using platform::test::shanghai;

// Shared setup for the wizard's rules: a fixed Shanghai zone and a session cleared after each
// test, so no age or name leaks into the next one.
class ProfileWizardRulesTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The cases build their moments with shanghai(), so the local day has to be Shanghai's
        // too. In UTC, 00:01 on 15 June would still be 14 June and the first age case would give
        // 35 instead of 36.
        platform::DateSettings::setTimeZone("Asia/Shanghai");
    }
    void TearDown() override {
        // The session is a single shared object that outlives the test, so what
        // fillSessionFromStoredValues wrote is cleared here, before the base fixture goes down.
        UserPersonalInfo::instance()->clearData();
        platform::DateSettings::reset();
        Fixture::TearDown();
    }
};

TEST_F(ProfileWizardRulesTest, theAgeCountsWholeYearsFromLocalMidnightOfTheBirthday) {
    struct Case {
        const char* name;
        std::string birthday;
        platform::WallTime now;
        std::optional<long long> age;
    };
    const Case cases[] = {
        {"anniversary today, just after midnight", "1990-06-15", shanghai(2026, 6, 15, 0, 1), 36},
        {"anniversary tomorrow, just before midnight", "1990-06-16", shanghai(2026, 6, 15, 23, 59), 35},
        {"born today", "2026-06-15", shanghai(2026, 6, 15, 10), 0},
        // The calendar moves 29 February to the 28th in a common year, so the year is full then.
        {"29 February, on 27 February of a common year", "2000-02-29", shanghai(2025, 2, 27, 12), 24},
        {"29 February, on 28 February of a common year", "2000-02-29", shanghai(2025, 2, 28, 12), 25},
        {"the first year the card offers", "1949-01-01", shanghai(2026, 6, 15, 10), 77},
        {"no date", "", shanghai(2026, 6, 15, 10), std::nullopt},
        {"not a day of that month", "1990-02-30", shanghai(2026, 6, 15, 10), std::nullopt},
        {"another form", "1990/06/15", shanghai(2026, 6, 15, 10), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps the 0 of somebody born today apart from the nullopt of a text
        // that is no date.
        EXPECT_EQ(wizard::ageOn(c.birthday, c.now), c.age);
    }
}

TEST_F(ProfileWizardRulesTest, theRulersReadTheirEndsOnEveryScreen) {
    struct Case {
        double width, height;
    };
    for (const Case c : {Case{320, 480}, Case{320, 568}, Case{375, 667}, Case{414, 736}}) {
        SCOPED_TRACE(c.width);
        // Travel shrinks as the screen grows: 876.9 points at a height of 480, 766.61 at 667. The
        // same 165 units, 225 down to 60, are spread over it on each screen.
        const double heightTravel = 1160 - 0.58979 * c.height;
        EXPECT_EQ(wizard::heightAtOffset(0, c.height), 225);
        EXPECT_EQ(wizard::heightAtOffset(heightTravel, c.height), 60);
        // Ten points are more than one unit even on the 480-point screen, where a unit takes 876.9
        // / 165 = 5.31 points.
        EXPECT_GT(wizard::heightAtOffset(-10, c.height), 225);  // above the top, springing back
        // The ruler is 40 points narrower than the screen, so a width of 320 leaves 823 - 280 =
        // 543 points of travel.
        const double weightTravel = 823 - (c.width - 40);
        EXPECT_EQ(wizard::weightText(wizard::weightAtOffset(0, c.width)), "27.5");
        EXPECT_EQ(wizard::weightText(wizard::weightAtOffset(weightTravel, c.width)), "136.0");
    }
}

TEST_F(ProfileWizardRulesTest, theSessionCodesMaleTwoAndFemaleOne) {
    EXPECT_EQ(wizard::genderOfSex("男"), 2);
    EXPECT_EQ(wizard::genderOfSex("女"), 1);
    EXPECT_EQ(wizard::figureImageName("男"), "男1");
    EXPECT_EQ(wizard::figureImageName("女"), "女1");
}

TEST_F(ProfileWizardRulesTest, theLastStepWritesWhatTheStepsStored) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("小柚", wizard::nameKey);
    defaults.setString("女", wizard::sexKey);
    defaults.setString("2000-06-15", wizard::birthdayKey);
    defaults.setString("172", wizard::heightKey);
    wizard::fillSessionFromStoredValues(shanghai(2026, 6, 15, 8));
    auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->nickname, "小柚");
    EXPECT_EQ(session->gender, 1);
    EXPECT_EQ(session->age, 26);
    EXPECT_EQ(session->height, 172);

    // A birthday that is no date leaves the age as it was.
    defaults.setString("", wizard::birthdayKey);
    // Read in 2030, the earlier birthday would give 30, so 26 shows that the empty text was not
    // replaced by an older date.
    wizard::fillSessionFromStoredValues(shanghai(2030, 6, 15, 8));
    EXPECT_EQ(session->age, 26);
}

}  // namespace
}  // namespace muyou::test
