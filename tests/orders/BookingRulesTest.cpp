// The booking form's rules as tables: the checks in their order, the fee read in whole yuan
// with saturation, "skill", the fields in the order they go out, the tag row's height.

#include <gtest/gtest.h>

#include "orders/BookingRules.h"

namespace muyou {
namespace {

TEST(BookingRules, checksStopAtTheFirstFailureInOrder) {
    // An empty failure means that the booking may go out.
    struct Case {
        std::optional<std::string> phone, fee;
        std::optional<std::string> failure;
    };
    // A phone passes with eleven digits starting, in these cases, with 13, 15 or 18. Blank text
    // counts as missing, but spaces are not trimmed from a filled phone, so " 13800000000" is
    // incorrect. The fee "abc" passes because it reads as 0, which is within the limit.
    const Case cases[] = {
        {std::nullopt, "100", "请填写联系手机"},
        {"   \n", "100", "请填写联系手机"},
        {"13800000000", "100", std::nullopt},
        {"15800000000", "100", std::nullopt},
        {"18800000000", "100", std::nullopt},
        {"12800000000", "100", "手机填写不正确"},
        {"1380000000", "100", "手机填写不正确"},
        {"138000000000", "100", "手机填写不正确"},
        {"1380000000a", "100", "手机填写不正确"},
        {" 13800000000", "100", "手机填写不正确"},
        {"12800000000", std::nullopt, "手机填写不正确"},  // the phone is checked first
        {"13800000000", std::nullopt, "请填写愿付费用"},
        {"13800000000", "  ", "请填写愿付费用"},
        {"13800000000", "4999", std::nullopt},
        {"13800000000", "5000", "费用不能超过4999元"},
        {"13800000000", "18446744073709551716", "费用不能超过4999元"},  // would wrap to 100 in 64 bits
        {"13800000000", "99999999999999999999", "费用不能超过4999元"},
        {"13800000000", "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone.value_or("(none)") + " / " + c.fee.value_or("(none)"));
        EXPECT_EQ(bookingCheck({.phone = c.phone, .fee = c.fee}), c.failure);
    }
}

TEST(BookingRules, theFeeIsReadFromItsLeadingDigitsAndSaturates) {
    // Leading spaces are skipped and reading stops at the first character that is no digit, so "
    // 42元" gives 42; without any digits the result is 0. Numbers beyond 64 bits stay at INT64_MAX
    // instead of wrapping to a small fee that would pass the limit.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"100", 100}, {" 42元", 42}, {"abc", 0}, {"", 0}, {"-7", -7},
        {"9223372036854775807", INT64_MAX}, {"92233720368547758080", INT64_MAX}, {"18446744073709551716", INT64_MAX},
    };
    for (const auto& [text, yuan] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(wholeYuan(text), yuan);
    }
    // The converted fee is the whole yuan times 100, written as text: 4999 gives "499900".
    EXPECT_EQ(willingOfFee("100"), "10000");
    EXPECT_EQ(willingOfFee("4999"), "499900");
    EXPECT_EQ(willingOfFee("abc"), "0");
}

TEST(BookingRules, skillJoinsTheChosenTagsInOrderOrSaysAnyoneMayRent) {
    EXPECT_EQ(bookingSkill({}), "可以租");
    EXPECT_EQ(bookingSkill({"跑步"}), "跑步");
    EXPECT_EQ(bookingSkill({"唱歌", "跑步"}), "唱歌,跑步");
}

TEST(BookingRules, fieldsGoOutInTheirOrderAndOnlyWhenGiven) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Fields is a vector of pairs, so the comparison covers the order too. The two members set to
    // std::nullopt leave no pair behind.
    EXPECT_EQ(insertOrderFields({.token = "t", .lenId = "5", .jid = "2", .skill = "可以租",
                                 .reservationdate = "2026-12-14", .reservationtime = "13:10",
                                 .reservation = std::nullopt, .phone = "13800000000", .willing = "10000",
                                 .ask = std::nullopt}),
              (Fields{{"token", "t"}, {"lenId", "5"}, {"jid", "2"}, {"skill", "可以租"},
                      {"reservationdate", "2026-12-14"}, {"reservationtime", "13:10"}, {"phone", "13800000000"},
                      {"willing", "10000"}}));
    // An empty text still counts as given: reservation goes out as "", while the absent phone and
    // willing are dropped.
    EXPECT_EQ(insertOrderFields({.token = "t", .lenId = "5", .jid = "2", .skill = "a",
                                 .reservationdate = "d", .reservationtime = "t", .reservation = "",
                                 .phone = std::nullopt, .willing = std::nullopt, .ask = "x"}),
              (Fields{{"token", "t"}, {"lenId", "5"}, {"jid", "2"}, {"skill", "a"}, {"reservationdate", "d"},
                      {"reservationtime", "t"}, {"reservation", ""}, {"ask", "x"}}));
}

TEST(BookingRules, theTagRowIsANinthOfTheWidthLessTheMarginsHigherThan96LessALine) {
    // The margins take 60 points: (375 - 60) / 9 is 35, so the row is 96 + 35 - 19.6 = 111.4 high.
    EXPECT_DOUBLE_EQ(tagRowHeight(375, 19.6), 96 + 315.0 / 9 - 19.6);
    EXPECT_DOUBLE_EQ(tagRowHeight(320, 19.6), 96 + 260.0 / 9 - 19.6);
}

}  // namespace
}  // namespace muyou
