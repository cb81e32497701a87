/*
 * Checks how JSON values are written into typed struct members through a table of keys and member
 * pointers. One conversion table states the expected result for each kind of member; kv::fill is
 * checked against it directly, and kv::take is then checked against kv::fill on the same rows. The
 * remaining tests cover unknown keys, absent keys and JSON that is not an object.
 */
#include "net/KeyValue.h"

#include <limits>

#include <gtest/gtest.h>

namespace muyou {
namespace {

using platform::Json;

// The starting values are neither zero nor none, so a member that was left alone can be told from
// one that was set to 0 or cleared.
struct Sample {
    std::int32_t i32 = 7;
    std::int64_t i64 = 7;
    std::optional<std::string> text = "old";
    std::optional<double> number = 7.0;
    std::optional<Json> any;
};

// The type of the member behind the pointer selects the conversion; the key is the JSON name.
const kv::Field<Sample> kSampleFields[] = {
    {"i32", &Sample::i32},
    {"i64", &Sample::i64},
    {"text", &Sample::text},
    {"number", &Sample::number},
    {"any", &Sample::any},
};

constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();

// One JSON value given to every kind of member; "unchanged" members keep 7 / "old".
struct Conversion {
    const char* value;
    std::int32_t i32;
    std::int64_t i64;
    std::optional<std::string> text;
    std::optional<double> number;
};

// Integers truncate toward zero (-1.9 gives -1) and clamp to their range, so 13800000000 becomes
// the 32-bit maximum but fits 64 bits. From a string they take the leading number, -12 from "
// -12abc", and 0 if there is none. A double wants the whole string, spaces aside, to be a number
// and otherwise keeps 7. Null clears the optionals but leaves integers alone; objects and arrays
// change none of these four.
const Conversion kConversions[] = {
    {"5", 5, 5, "5", 5},
    {"1.9", 1, 1, "1.9", 1.9},
    {"-1.9", -1, -1, "-1.9", -1.9},
    {"0.5", 0, 0, "0.5", 0.5},
    {"true", 1, 1, "1", 1},
    {"false", 0, 0, "0", 0},
    {R"("23")", 23, 23, "23", 23},
    {R"("  -12abc")", -12, -12, "  -12abc", 7},
    {R"("+8")", 8, 8, "+8", 7},
    {R"("abc")", 0, 0, "abc", 7},
    {R"("")", 0, 0, "", 7},
    {R"(" 13800000000 ")", kInt32Max, 13800000000, " 13800000000 ", 13800000000},
    {R"("inf")", 0, 0, "inf", 7},
    {R"("99999999999999999999")", kInt32Max, kInt64Max, "99999999999999999999", 1e20},
    {R"("-99999999999999999999")", kInt32Min, kInt64Min, "-99999999999999999999", -1e20},
    {"18446744073709551615", kInt32Max, kInt64Max, "18446744073709551615", 18446744073709551615.0},
    {"-4294967296", kInt32Min, -4294967296, "-4294967296", -4294967296.0},
    {"1e300", kInt32Max, kInt64Max, "1e+300", 1e300},
    {"-1e300", kInt32Min, kInt64Min, "-1e+300", -1e300},
    {"null", 7, 7, std::nullopt, std::nullopt},
    {R"({"a":1})", 7, 7, "old", 7},
    {"[1]", 7, 7, "old", 7},
};

TEST(KeyValue, eachMemberKindTakesEveryJsonType) {
    for (const auto& c : kConversions) {
        SCOPED_TRACE(c.value);
        const Json value = Json::parse(c.value);
        Sample sample;
        kv::fill(sample, Json{{"i32", value}, {"i64", value}, {"text", value}, {"number", value}, {"any", value}},
                 kSampleFields);
        EXPECT_EQ(sample.i32, c.i32);
        EXPECT_EQ(sample.i64, c.i64);
        EXPECT_EQ(sample.text, c.text);
        EXPECT_EQ(sample.number, c.number);
        // This member takes the JSON as it is, objects and arrays included; only null turns into
        // none.
        EXPECT_EQ(sample.any, value.is_null() ? std::nullopt : std::optional<Json>(value));
    }
}

// take() moves texts out of the dictionary instead of copying them; what the model gets is the same.
TEST(KeyValue, takingFillsAsFillingDoes) {
    for (const auto& c : kConversions) {
        SCOPED_TRACE(c.value);
        const Json value = Json::parse(c.value);
        // "x" has no field, so take() also meets a key it must pass over.
        const Json dictionary{{"i32", value}, {"i64", value}, {"text", value}, {"number", value}, {"any", value}, {"x", value}};
        Sample filled, taken;
        kv::fill(filled, dictionary, kSampleFields);
        // take() may empty the texts it reads, so it works on a copy.
        Json owned = dictionary;
        kv::take(taken, owned, kSampleFields);
        EXPECT_EQ(taken.i32, filled.i32);
        EXPECT_EQ(taken.i64, filled.i64);
        EXPECT_EQ(taken.text, filled.text);
        EXPECT_EQ(taken.number, filled.number);
        EXPECT_EQ(taken.any, filled.any);
    }
    for (const char* notObject : {"null", R"([{"i64": 3}])"}) {
        Sample sample;
        Json owned = Json::parse(notObject);
        kv::take(sample, owned, kSampleFields);
        EXPECT_EQ(sample.i64, 7) << notObject;
    }
}

TEST(KeyValue, unknownKeysAreIgnoredAndAbsentKeysKeepTheirValues) {
    Sample sample;
    sample.any = Json("kept");
    // Keys match by case: "I32" does not reach i32. An absent key differs from a null one, which
    // would have cleared text and number.
    kv::fill(sample, Json::parse(R"({"i64": 3, "nope": 1, "I32": 4, "": 5})"), kSampleFields);
    EXPECT_EQ(sample.i64, 3);
    EXPECT_EQ(sample.i32, 7);
    EXPECT_EQ(sample.text, "old");
    EXPECT_EQ(sample.number, 7.0);
    EXPECT_EQ(sample.any, Json("kept"));
}

TEST(KeyValue, anythingButAnObjectChangesNothing) {
    // The array with a matching object inside and the string that equals a key show that neither
    // is searched for fields.
    for (const char* notObject : {"null", "[]", R"([{"i64": 3}])", R"("i64")", "3"}) {
        Sample sample;
        kv::fill(sample, Json::parse(notObject), kSampleFields);
        EXPECT_EQ(sample.i64, 7) << notObject;
    }
}

}  // namespace
}  // namespace muyou
