/*
 * Exercises the table-driven mapping between JSON dictionaries and a model's optional members, in
 * both directions and for two tables, wire and database. Sample registers its members with
 * addField in its constructor; the tests then fill a model through SetDictionary, SetDBDictionary
 * or plain assignment, and look at the members or at what convertToDictionary and
 * convertToDBDictionary give back. HeadParseData stands beside it as a ready-made model with text
 * members and no database rows. Conversions belong to the single row: one flag acts while reading,
 * the other while writing, so a value can change its type in one direction only.
 */
#include "net/engine/ParseDictionaryData.h"

#include <cmath>

#include <gtest/gtest.h>

#include "net/engine/JsonWriter.h"

namespace muyou {
namespace {

// A model with one row of each kind: plain, number-to-text on the way in, text-to-number on the
// way out, a text member, and two database rows.
class Sample : public ParseDictionaryData {
public:
    // The two trailing flags are bToNumIn, then bToStrOut. count and row_id set the second, so
    // numbers become text while being read; price and amount set the first, so text becomes a
    // number while being written.
    Sample() {
        addField(Table::Wire, "plain", &plain);
        addField(Table::Wire, "count", &count, false, true);
        addField(Table::Wire, "price", &price, true, false);
        addField(Table::Wire, "name", &name);
        addField(Table::Database, "row_id", &rowId, false, true);
        addField(Table::Database, "amount", &amount, true, false);
    }

    // An optional Json has two empty states that the writing tests tell apart: no value at all,
    // and a value that is JSON null.
    std::optional<Json> plain, count, price;
    std::optional<std::string> name;
    std::optional<Json> rowId, amount;
};

TEST(ParseDictionaryData, TablesListTheirKeysInOrder) {
    Sample sample;
    EXPECT_EQ(sample.allKeys(), (std::vector<std::string>{"plain", "count", "price", "name"}));
    EXPECT_EQ(sample.allDBKeys(), (std::vector<std::string>{"row_id", "amount"}));
    HeadParseData head;
    EXPECT_EQ(head.allKeys(), (std::vector<std::string>{"cmd", "st", "msg"}));
    EXPECT_TRUE(head.allDBKeys().empty());
}

TEST(ParseDictionaryData, ReadingConvertsNumbersToTextOnlyWhereTheRowSaysSo) {
    struct Case {
        const char* value;
        Json count;  // the row with bToStrOut
        Json plain;  // the row without
    };
    // Only numbers are converted: 3.5 becomes "3.5", while true, arrays and objects pass unchanged
    // even through the converting row.
    const Case cases[] = {
        {"12", "12", 12},
        {"3.5", "3.5", 3.5},
        {"-7", "-7", -7},
        {R"("12")", "12", "12"},
        {R"("abc")", "abc", "abc"},
        {"true", true, true},
        {"[1,2]", Json::array({1, 2}), Json::array({1, 2})},
        {R"({"a":1})", Json{{"a", 1}}, Json{{"a", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Json value = Json::parse(c.value);
        Sample sample;
        // The same value goes into both rows, so a difference between the members can come only
        // from the flag.
        sample.SetDictionary(Json{{"count", value}, {"plain", value}});
        ASSERT_TRUE(sample.count.has_value());
        ASSERT_TRUE(sample.plain.has_value());
        EXPECT_EQ(*sample.count, c.count);
        EXPECT_EQ(*sample.plain, c.plain);
    }
}

TEST(ParseDictionaryData, MissingAndNullValuesLeaveTheFieldAsItWas) {
    HeadParseData head;
    head.SetDictionary(Json{{"cmd", "login"}, {"st", "0"}, {"msg", "ok"}});
    EXPECT_EQ(head.msg, "ok");

    // Here st is missing and msg is null; neither clears its member, so "0" and "ok" survive from
    // the first reading.
    head.SetDictionary(Json{{"cmd", "logout"}, {"msg", nullptr}});
    EXPECT_EQ(head.commandid, "logout");
    EXPECT_EQ(head.st, "0");
    EXPECT_EQ(head.msg, "ok");

    head.SetDictionary(Json{{"st", "1"}});
    EXPECT_EQ(head.commandid, "logout");
    EXPECT_EQ(head.st, "1");
    EXPECT_EQ(head.msg, "ok");

    // Not a dictionary at all: nothing changes.
    head.SetDictionary(Json::array({"cmd", "x"}));
    head.SetDictionary(Json("cmd"));
    EXPECT_EQ(head.commandid, "logout");
}

TEST(ParseDictionaryData, TextMembersTakeNumbersAsTheirText) {
    HeadParseData head;
    head.SetDictionary(Json{{"cmd", 1001}, {"st", 0}, {"msg", false}});
    EXPECT_EQ(head.commandid, "1001");
    EXPECT_EQ(head.st, "0");
    // A boolean counts as a number here: false gives the same text as 0.
    EXPECT_EQ(head.msg, "0");
    // A structure cannot be a text: the member keeps its value.
    head.SetDictionary(Json{{"msg", Json{{"text", "hi"}}}});
    EXPECT_EQ(head.msg, "0");
}

TEST(ParseDictionaryData, KeysOutsideTheTableAreIgnored) {
    Sample sample;
    sample.SetDictionary(Json{{"row_id", 5}, {"other", 1}});
    EXPECT_FALSE(sample.rowId.has_value());  // a database key read as a wire dictionary
    // The same kind of dictionary through the other table: 5 reaches row_id as the text "5", and
    // plain has no database row.
    sample.SetDBDictionary(Json{{"row_id", 5}, {"plain", 1}});
    EXPECT_EQ(sample.rowId, Json("5"));
    EXPECT_FALSE(sample.plain.has_value());
}

TEST(ParseDictionaryData, WritingConvertsTextToNumbersOnlyWhereTheRowSaysSo) {
    struct Case {
        Json value;
        Json price;  // the row with bToNumIn
        Json plain;  // the row without
    };
    // Whole-number text becomes an integer, text with a fraction or an exponent a double, and
    // spaces around the digits are accepted. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so a detour through double would show.
    const Case cases[] = {
        {"3.50", 3.5, "3.50"},
        {"12", 12, "12"},
        {"-40", -40, "-40"},
        {" 7 ", 7, " 7 "},
        {"1e3", 1000.0, "1e3"},
        {"9007199254740993", 9007199254740993LL, "9007199254740993"},
        {12, 12, 12},
        {2.25, 2.25, 2.25},
        {true, true, true},
        {Json::array({"1"}), Json::array({"1"}), Json::array({"1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Sample sample;
        sample.price = c.value;
        sample.plain = c.value;
        const Json out = sample.convertToDictionary();
        EXPECT_EQ(out.at("price"), c.price);
        // Json compares an integer and a float by value, so 12 and 12.0 would pass as equal; the
        // type needs its own check.
        EXPECT_EQ(out.at("price").type(), c.price.type());
        EXPECT_EQ(out.at("plain"), c.plain);
    }
}

TEST(ParseDictionaryData, TextThatIsNoNumberGoesOutAsNotANumber) {
    // The text has to be a number as a whole: "12abc" is not cut to 12, and "inf" does not go out
    // as infinity.
    for (const char* text : {"abc", "", "12abc", "inf", "nan"}) {
        SCOPED_TRACE(text);
        Sample sample;
        sample.price = Json(text);
        const Json out = sample.convertToDictionary();
        ASSERT_TRUE(out.at("price").is_number_float());
        // NaN is unequal even to itself, so an equality check could not confirm it.
        EXPECT_TRUE(std::isnan(out.at("price").get<double>()));
        // JSON has no text for it: the writer refuses the dictionary rather than write null.
        EXPECT_FALSE(NSJSONString(out).has_value());
    }
}

TEST(ParseDictionaryData, EmptyFieldsAreLeftOutOfTheWireDictionaryAndNullInTheDatabaseOne) {
    Sample sample;
    sample.plain = Json(nullptr);  // holds null
    sample.price = "1.5";
    sample.amount = Json(nullptr);
    EXPECT_EQ(sample.convertToDictionary(), Json({{"price", 1.5}}));
    // Unlike the wire dictionary, a database row keeps its columns: rowId was never set and amount
    // holds null, and both come out as null.
    EXPECT_EQ(sample.convertToDBDictionary(), Json({{"row_id", nullptr}, {"amount", nullptr}}));

    sample.rowId = "8";
    sample.amount = "2.50";
    // "8" stays text because row_id converts only while being read.
    EXPECT_EQ(sample.convertToDBDictionary(), Json({{"row_id", "8"}, {"amount", 2.5}}));
}

TEST(ParseDictionaryData, HeadWithOnlyItsCommandWritesOneKeyAndNoDatabaseRow) {
    HeadParseData head;
    head.commandid = "1001";
    EXPECT_EQ(head.convertToDictionary(), Json({{"cmd", "1001"}}));
    EXPECT_EQ(head.convertToDBDictionary(), Json::object());
}

TEST(ParseDictionaryData, ARoundTripKeepsValuesAndTheirConversions) {
    const Json wire = {{"plain", Json{{"nested", Json::array({1, "x"})}}}, {"count", 42}, {"price", "0.75"},
                       {"name", "柚子"}};
    auto sample = ParseDictionaryData::InitWithDictionary<Sample>(wire);
    EXPECT_EQ(sample->count, Json("42"));
    EXPECT_EQ(sample->name, "柚子");
    // Back out: the count stays text (only read in as text), the price goes out as a number.
    EXPECT_EQ(sample->convertToDictionary(),
              Json({{"plain", wire["plain"]}, {"count", "42"}, {"price", 0.75}, {"name", "柚子"}}));

    auto fromRow = ParseDictionaryData::InitWithDBDictionary<Sample>(Json{{"row_id", 3}, {"amount", "9"}});
    // The two conversions happen at different moments: 3 was turned into "3" on reading, while "9"
    // was stored as text and becomes 9 only here.
    EXPECT_EQ(fromRow->convertToDBDictionary(), Json({{"row_id", "3"}, {"amount", 9}}));
    EXPECT_EQ(fromRow->convertToDictionary(), Json::object());
}

}  // namespace
}  // namespace muyou
