// The editor's rules without a window: the nickname weight, the horoscope table and codes, the
// age in whole years, the order of the save checks, the request fields and the write-back.

#include <gtest/gtest.h>

#include "net/UserPersonalInfo.h"
#include "platform/core/DateSettings.h"
#include "platform/testing/Fixture.h"
#include "profile/ProfileRules.h"

namespace muyou::test {
namespace {

using platform::Json;
using platform::test::shanghai;

// The weight is half the count of non-zero bytes, rounded up: (bytes + 1) / 2 in whole numbers.
// Seven characters of two such bytes give (14 + 1) / 2 = 7, while seven times "一" give (7 + 1) / 2
// = 4. The emoji's four bytes give 5 / 2 = 2.
TEST(ProfileRules, theNicknameWeightCountsTheNonZeroBytesOfUtf16) {
    struct Case {
        std::string nickname;
        int weight;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"小柚小柚小柚", 6},           // two non-zero bytes each
        {"小柚小柚小柚小", 7},
        {"abcdefghijkl", 6},           // twelve Latin letters: (12 + 1) / 2
        {"abcdefghijklm", 7},
        {"一一一一一一一", 4},          // U+4E00 has a zero low byte: one byte each
        {"一一一一一一一一一一一一一", 7},
        {"Ā", 1},                      // U+0100: low byte zero
        {"😀", 2},                     // a surrogate pair, four non-zero bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname);
        EXPECT_EQ(profile::stringConvertToInt(c.nickname), c.weight);
    }
}

// The table holds the last day of each sign beside the first day of the next. Codes count from "1"
// for 白羊座, so 摩羯座 is "10" and spans the turn of the year, from 21 December to 19 January. An
// impossible month or day gives an empty name, whose code is empty too.
TEST(ProfileRules, theHoroscopeTableTurnsOnEveryBoundary) {
    struct Case {
        int month, day;
        std::string name, code;
    } cases[] = {
        {1, 19, "摩羯座", "10"}, {1, 20, "水瓶座", "11"}, {2, 18, "水瓶座", "11"}, {2, 19, "双鱼座", "12"},
        {3, 20, "双鱼座", "12"}, {3, 21, "白羊座", "1"},  {4, 19, "白羊座", "1"},  {4, 20, "金牛座", "2"},
        {5, 20, "金牛座", "2"},  {5, 21, "双子座", "3"},  {6, 21, "双子座", "3"},  {6, 22, "巨蟹座", "4"},
        {7, 22, "巨蟹座", "4"},  {7, 23, "狮子座", "5"},  {8, 22, "狮子座", "5"},  {8, 23, "处女座", "6"},
        {9, 22, "处女座", "6"},  {9, 23, "天秤座", "7"},  {10, 23, "天秤座", "7"}, {10, 24, "天蝎座", "8"},
        {11, 21, "天蝎座", "8"}, {11, 22, "射手座", "9"}, {12, 20, "射手座", "9"}, {12, 21, "摩羯座", "10"},
        {12, 31, "摩羯座", "10"}, {0, 5, "", ""},          {13, 1, "", ""},        {5, 32, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "-" + std::to_string(c.day));
        const std::string name = profile::getXinZuo(c.month, c.day);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(profile::horoscopeCode(name), c.code);
        // The way back from code to name is checked for real signs only.
        if (!c.code.empty()) {
            EXPECT_EQ(profile::horoscopeName(c.code), c.name);
        }
    }
    // Codes are matched as texts from "1" to "12", so "05" isn't taken for "5".
    EXPECT_EQ(profile::horoscopeName("0"), std::nullopt);
    EXPECT_EQ(profile::horoscopeName("13"), std::nullopt);
    EXPECT_EQ(profile::horoscopeName("05"), std::nullopt);
}

class ProfileDates : public platform::test::Fixture {
protected:
    // The time zone is a process-wide setting. It is set after the base fixture is up and reset
    // before the base goes down, so that it doesn't leak into other tests.
    void SetUp() override {
        Fixture::SetUp();
        platform::DateSettings::setTimeZone("Asia/Shanghai");
    }
    void TearDown() override {
        platform::DateSettings::reset();
        Fixture::TearDown();
    }
};

// The day must be read in the local zone. Midnight of 20 January in Shanghai is 16:00 on the 19th
// in UTC, which would still be 摩羯座. Dates written with slashes, and empty texts, give no date at
// all.
TEST_F(ProfileDates, aBirthDateIsLocalMidnightAndItsHoroscopeIsOfThatDay) {
    const auto born = profile::birthDate("1990-01-20");
    ASSERT_TRUE(born);
    EXPECT_EQ(*born, shanghai(1990, 1, 20, 0));
    EXPECT_EQ(profile::getXinZuo(*born), "水瓶座");
    EXPECT_EQ(profile::getXinZuo(*profile::birthDate("1990-12-21")), "摩羯座");
    EXPECT_FALSE(profile::birthDate("1990/01/20"));
    EXPECT_FALSE(profile::birthDate(""));
}

// A year counts once the birthday's local midnight is reached: 15 at 23:59 on the eve, 16 one
// minute later. For a birth in the future the result is cut towards zero, so less than a year
// ahead gives 0 and not -1.
TEST_F(ProfileDates, theAgeIsInWholeYearsTurningAtLocalMidnight) {
    const auto born = *profile::birthDate("2000-06-15");
    struct Case {
        platform::WallTime now;
        int age;
    } cases[] = {
        {shanghai(2016, 6, 14, 23, 59), 15},
        {shanghai(2016, 6, 15, 0, 0), 16},
        {shanghai(2017, 6, 14, 12, 0), 16},
        {shanghai(2000, 6, 15, 0, 0), 0},
        {shanghai(1999, 6, 16, 0, 0), 0},   // less than a year ahead
        {shanghai(1999, 6, 14, 0, 0), -1},  // more than a year ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(profile::ageInYears(born, c.now), c.age);
    }
    // Another zone: the same instant is still the 14th in New York.
    EXPECT_EQ(profile::ageInYears(*profile::birthDate("2000-06-15", "America/New_York"), shanghai(2016, 6, 15, 3),
                                  "America/New_York"),
              15);
}

TEST(ProfileRules, theSaveChecksStopAtTheFirstMissingValueInTheirOrder) {
    Json copy = {{"horoscope", 5}};
    const std::pair<const char*, Json> steps[] = {
        {"请输入昵称", Json{{"nickname", "小柚"}}},
        {"请输入年龄", Json{{"age", "26"}}},
        {"请输入性别", Json{{"gender", 2}}},
        {"请输入身高", Json{{"height", "175"}}},
        {"请设置城市", Json{{"area", 110100}}},
    };
    for (const auto& [problem, fix] : steps) {
        SCOPED_TRACE(problem);
        // Checked before the missing value is added: at this point all earlier values are present
        // and all later ones still absent, so the message proves the order of the checks.
        EXPECT_EQ(profile::saveProblem(copy), problem);
        copy.update(fix);
    }
    EXPECT_EQ(profile::saveProblem(copy), std::nullopt);

    // Each case changes one key of the now complete copy. A null nickname or one of blanks alone
    // counts as missing. A weight of 6 passes and 7 is refused, so twelve Latin letters are
    // accepted and thirteen are not.
    struct Case {
        const char* key;
        Json value;
        std::optional<std::string> problem;
    } cases[] = {
        {"nickname", " \n\t ", "请输入昵称"},
        {"nickname", nullptr, "请输入昵称"},
        {"nickname", "小柚小柚小柚小", "昵称必须小于6个字节"},
        {"nickname", "abcdefghijklm", "昵称必须小于6个字节"},
        {"nickname", "abcdefghijkl", std::nullopt},
        {"nickname", "一一一一一一一", std::nullopt},
        {"height", "", "请输入身高"},
        {"height", "  ", "请输入身高"},
        {"height", "abc", std::nullopt},  // sent as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value.dump());
        // A fresh copy per case, so that one case's value doesn't reach the next.
        Json changed = copy;
        changed[c.key] = c.value;
        EXPECT_EQ(profile::saveProblem(changed), c.problem);
    }
}

// Numbers turn into texts without a needless decimal part, 110100.0 into "110100", while texts
// such as "175.5" go out unchanged. The token given as an argument replaces the copy's own. The
// whole object is compared, so an extra field would fail as well.
TEST(ProfileRules, theRequestCarriesTheCopyAsTextsWithTheToken) {
    const Json copy = {{"nickname", "小柚"}, {"age", "26"}, {"horoscope", 5}, {"gender", 2},
                       {"height", "175.5"},  {"area", 110100.0}, {"token", "old"}};
    const Json fields = profile::profileRequestFields(copy, "tok-7");
    EXPECT_EQ(fields, (Json{{"token", "tok-7"}, {"nickname", "小柚"}, {"age", "26"}, {"horoscope", "5"},
                            {"gender", "2"},     {"height", "175.5"}, {"area", "110100"}}));
}

// A height text is read up to its leading whole number: "175.5" is kept as 175, " 168cm" as 168,
// and "abc", which has no digits, as 0. The request, by contrast, carries the height as it was
// typed.
TEST(ProfileRules, theWriteBackTakesTheCopyAndReadsNumbersAsTheSessionKeepsThem) {
    struct Case {
        Json height;
        double kept;
    } cases[] = {{"175.5", 175}, {"abc", 0}, {"180", 180}, {" 168cm", 168}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height.dump());
        UserPersonalInfo session;
        // The old values are set so that their removal can be seen: the write-back replaces the
        // session's fields, and a key absent from the copy clears its field instead of leaving it
        // alone.
        session.introduction = "旧签名";
        session.wechartAccount = "old-wx";
        const Json copy = {{"nickname", "小柚"}, {"age", "26"},    {"horoscope", "10"}, {"gender", 1},
                           {"height", c.height}, {"vocation", 2.0}, {"area", 310100}};
        profile::writeBackProfile(session, copy);
        EXPECT_EQ(session.nickname, "小柚");
        EXPECT_EQ(session.age, 26);
        EXPECT_EQ(session.horoscope, "10");
        EXPECT_EQ(session.gender, 1);
        EXPECT_EQ(session.height, c.kept);
        EXPECT_EQ(session.vocation, 2.0);
        EXPECT_EQ(session.area, 310100.0);
        EXPECT_EQ(session.introduction, std::nullopt);  // absent from the copy
        EXPECT_EQ(session.wechartAccount, std::nullopt);
    }
}

}  // namespace
}  // namespace muyou::test
