// The rent-out rules without a window: the price in fen, the window in minutes, the phone, the
// order of the publication checks, the tag texts, the custom-tag checks and the catalogue.

#include <gtest/gtest.h>

#include "platform/core/Json.h"
#include "rentout/RentoutRules.h"
#include "rentout/RentoutTags.h"

namespace muyou::test {
namespace {

using platform::Json;

// Checks the rent-out rules as plain function calls, mostly from tables of input and expected
// result, with no screen or server. The first group covers what the form's fields turn into and
// which problem stops a publication; the second covers tag lists, custom-tag limits and the
// category catalogue. Prices are handled as text in fen and times as minutes after midnight, so
// the publication checks work on the same forms that the price and window functions produce.
TEST(RentoutRules, thePriceIsTheLeadingWholeYuanInFenAndNeverWraps) {
    // Reading stops at the first character that is not a digit, and the yuan are multiplied by
    // 100: 88.5 gives 88 and then 8800. Leading zeros go (007 becomes 700), and no digits at all
    // give 0. The 25-digit price would not fit a 64-bit integer, so the result has to be built as
    // text.
    const struct {
        const char* typed;
        const char* fen;
    } cases[] = {
        {"88.5", "8800"},       {"4999.99", "499900"}, {"0.5", "0"},  {"", "0"},
        {"abc", "0"},           {"007", "700"},        {"12abc", "1200"},
        {"1234567890123456789012345", "123456789012345678901234500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(rentout::priceFenText(c.typed), c.fen);
    }
}

TEST(RentoutRules, theWindowIsReadAsMinutesAfterMidnightAndWrittenBackZeroPadded) {
    // 10:00 is 10 * 60 = 600 and 23:30 is 23 * 60 + 30 = 1410. A window that ends before it
    // starts, or as it starts, is still parsed and keeps its order.
    const struct {
        const char* text;
        int start, end;
    } cases[] = {
        {"10:00-22:00", 600, 1320},
        {"22:00-10:00", 1320, 600},
        {"12:00-12:00", 720, 720},
        {"00:00-23:30", 0, 1410},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto window = rentout::parseWindow(c.text);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->start, c.start);
        EXPECT_EQ(window->end, c.end);
        // Writing the minutes back must give the original text exactly, including the zeros of
        // 00:00.
        EXPECT_EQ(rentout::minutesText(c.start) + "-" + rentout::minutesText(c.end), c.text);
    }
    // A missing second time, wrong separators and letters for digits each give no window rather
    // than a partial one.
    for (const char* bad : {"", "10:00", "10-00-22-00", "ab:cd-ef:gh"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(rentout::parseWindow(bad));
    }
    EXPECT_EQ(rentout::minutesText(65), "01:05");
    // The list has two entries an hour from midnight, so an hour's index is twice the hour: 20 is
    // 10:00 and 44 is 22:00.
    ASSERT_EQ(rentout::halfHours().size(), 48u);
    EXPECT_EQ(rentout::halfHours()[20], "10:00");
    EXPECT_EQ(rentout::halfHours()[44], "22:00");
    EXPECT_EQ(rentout::halfHours().back(), "23:30");
}

TEST(RentoutRules, onlyElevenDigitsBeginning13_15Or18AreAPhone) {
    // The refused numbers each break one rule: the prefixes 12 and 14, ten digits, twelve digits,
    // nothing at all, and a letter in the last place.
    const struct {
        const char* phone;
        bool accepted;
    } cases[] = {
        {"13800000000", true},  {"15912345678", true}, {"18612345678", true},
        {"12800000000", false}, {"1380000000", false}, {"138000000001", false},
        {"14712345678", false}, {"", false},           {"1380000000a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        EXPECT_EQ(rentout::isAcceptedPhone(c.phone), c.accepted);
    }
}

TEST(RentoutRules, theChecksRunInOrderAndOnlyTheFirstFailureIsTold) {
    // A complete offer with 8800 fen, or 88 yuan. It passes as it stands, so a problem found below
    // comes from the case's own change.
    const Json complete = {{"price", "8800"},    {"phone", "13800000000"},   {"starttime", "600"},
                           {"endtime", "1320"}, {"personalimages", "a.jpg"}};
    EXPECT_EQ(rentout::publishProblem(complete), std::nullopt);
    // Cases with two faults fix the order: price before phone, phone before image, start time
    // before image. A missing phone and an emptied one get different messages, while a missing
    // price and a price of 0 share one. The limit is in fen, so 499900 passes and 500000 does not;
    // the 27-digit price must be refused too, not wrap round to a small number.
    const struct {
        const char* what;
        Json change;  // keys set (a null removes the key)
        const char* toast;
    } cases[] = {
        {"no price and no phone", {{"price", nullptr}, {"phone", nullptr}}, "请填写价格"},
        {"a price of 0", {{"price", "0"}}, "请填写价格"},
        {"5000 yuan", {{"price", "500000"}}, "均价不能超过4999元"},
        {"4999 yuan", {{"price", "499900"}}, nullptr},
        {"a huge price", {{"price", "123456789012345678901234500"}}, "均价不能超过4999元"},
        {"no phone", {{"phone", nullptr}, {"personalimages", nullptr}}, "请填写手机"},
        {"an emptied phone", {{"phone", ""}}, "手机填写不正确"},
        {"no start", {{"starttime", nullptr}, {"personalimages", nullptr}}, "请设置时间段"},
        {"no end", {{"endtime", nullptr}}, "请设置时间段"},
        {"no image", {{"personalimages", nullptr}}, "请设置个人形象图"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so that one case's missing keys do not carry over into
        // the next.
        Json dic = complete;
        for (const auto& [key, value] : c.change.items()) {
            // Erasing matters: storing the null would leave the key present, which is not the
            // missing field the case is about.
            if (value.is_null()) {
                dic.erase(key);
            } else {
                dic[key] = value;
            }
        }
        const auto problem = rentout::publishProblem(dic);
        // A null toast stands for an offer that passes. It is sorted out first because a null
        // pointer must not reach the text comparison.
        if (c.toast) {
            EXPECT_EQ(problem, c.toast);
        } else {
            EXPECT_EQ(problem, std::nullopt);
        }
    }
}

// Both overloads are covered, optional text and Json, each with its own form of nothing. Spaces
// around a letter do not make a text blank.
TEST(RentoutRules, blankIsNoneNullOrOnlySpacesAndLineEnds) {
    EXPECT_TRUE(rentout::isBlankString(std::optional<std::string>()));
    EXPECT_TRUE(rentout::isBlankString(Json(nullptr)));
    for (const char* text : {"", " ", " \n\t ", "\xE3\x80\x80"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(rentout::isBlankString(std::optional<std::string>(text)));
    }
    EXPECT_FALSE(rentout::isBlankString(std::optional<std::string>(" a ")));
    EXPECT_FALSE(rentout::isBlankString(Json("沐柚")));
}

// Builds a list the way the chooser holds it, from pairs of id and text. The tests give custom
// tags the id 0. A LabelList is a pointer, so nullptr stands for a list that was never made, as
// distinct from an empty one.
LabelList labels(std::vector<std::pair<std::int64_t, std::string>> tags) {
    auto list = std::make_shared<std::vector<LabelRef>>();
    for (auto& [id, text] : tags) {
        auto tag = PersonalLabelSettingModel::custom(text);
        tag->_id = id;
        list->push_back(tag);
    }
    return list;
}

TEST(RentoutTags, theChoiceMakesTheRowTextAndTheTwoFields) {
    // The row text puts a space before each tag, so "  画画" with its own two spaces ends up behind
    // three. Custom names go to skill and standard ids to rentalrange, each joined by commas. The
    // default 可以租 needs both lists to be empty or missing; with standard tags only, skill is an
    // empty text.
    const struct {
        const char* what;
        LabelList standard, custom;
        const char* row;
        const char* skill;
        const char* rentalrange;
    } cases[] = {
        {"both kinds", labels({{101, "跑步"}, {202, "看电影"}}), labels({{0, "  画画"}}), " 跑步 看电影   画画", "  画画", "101,202"},
        {"standard only", labels({{101, "跑步"}}), nullptr, " 跑步", "", "101"},
        {"custom only", labels({}), labels({{0, "做饭"}, {0, "遛狗"}}), " 做饭 遛狗", "做饭,遛狗", ""},
        {"none at all", labels({}), labels({}), "可以租", "可以租", ""},
        {"never made", nullptr, nullptr, "可以租", "可以租", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TagChoice choice = tagChoice(c.standard, c.custom);
        EXPECT_EQ(choice.rowText, c.row);
        EXPECT_EQ(choice.skill, c.skill);
        EXPECT_EQ(choice.rentalrange, c.rentalrange);
    }
}

TEST(RentoutTags, aPostTakesAllTheNamesAndTheStandardIds) {
    // Here the standard names come first and the custom ones after them in a single text, while
    // obtype takes the standard ids alone. With no tags there are no names at all, not an empty
    // text and not the 可以租 of the offer.
    const struct {
        const char* what;
        LabelList standard, custom;
        std::optional<std::string> names;
        const char* obtype;
    } cases[] = {
        {"both kinds", labels({{101, "跑步"}, {202, "看电影"}}), labels({{0, "  画画"}}), "跑步,看电影,  画画", "101,202"},
        {"custom only", labels({}), labels({{0, "做饭"}, {0, "遛狗"}}), "做饭,遛狗", ""},
        {"none at all", labels({}), labels({}), std::nullopt, ""},
        {"never made", nullptr, nullptr, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PostTagChoice choice = postTagChoice(c.standard, c.custom);
        EXPECT_EQ(choice.names, c.names);
        EXPECT_EQ(choice.obtype, c.obtype);
    }
}

TEST(RentoutTags, aCustomTagIsCheckedForBlanknessLengthCommasAndTheLimit) {
    // The limit is six characters, not bytes: seven Chinese characters are refused, and four with
    // two leading spaces just pass. The count passed in is the number already chosen, so 2 leaves
    // room for one more and 3 does not.
    const struct {
        std::optional<std::string> text;
        std::size_t chosen;
        std::optional<CustomTagProblem> problem;
    } cases[] = {
        {std::nullopt, 0, CustomTagProblem::Blank},
        {"   ", 0, CustomTagProblem::Blank},
        {"1234567", 0, CustomTagProblem::TooLong},
        {"七个字的标签呀", 0, CustomTagProblem::TooLong},
        {"  四个字符", 0, std::nullopt},  // six with its spaces
        {"a,b", 0, CustomTagProblem::HasComma},
        {"画画", 2, std::nullopt},
        {"画画", 3, CustomTagProblem::TooMany},
        {"1234567", 3, CustomTagProblem::TooLong},  // the text is told first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)") + " with " + std::to_string(c.chosen));
        EXPECT_EQ(customTagProblem(c.text, c.chosen), c.problem);
    }
    EXPECT_EQ(customTagProblemText(CustomTagProblem::HasComma), "标签不能包含逗号");
    // The height is 436 for none and for two tags and 36 more for three and for five, so it grows
    // in steps and not with each tag.
    EXPECT_EQ(specialBlockHeight(0), 436);
    EXPECT_EQ(specialBlockHeight(2), 436);
    EXPECT_EQ(specialBlockHeight(3), 472);
    EXPECT_EQ(specialBlockHeight(5), 472);
}

TEST(RentoutTags, theCatalogueKeepsTheReplyOrderDropsItsOwnSpecialCategoryAndAppendsTheChoosers) {
    // The names are not in sorted order, so a parser that sorts its keys would fail the order
    // check below. 休闲 has no tagList and an unknown key, and is kept all the same.
    const Json data = Json::parse(R"({
        "运动": {"_id": 1, "classes": "运动", "imgurl": "http://p/1.png", "type": 1,
                 "tagList": [{"tag": "跑步", "_id": 101, "pid": 1}, {"tag": "游泳", "_id": 102, "pid": 1}]},
        "特殊技能": {"_id": 8, "classes": "特殊技能", "tagList": [{"tag": "x", "_id": 801}]},
        "音乐": {"_id": 2, "classes": "音乐", "tagList": []},
        "休闲": {"_id": 3, "classes": "休闲", "extra": true}
    })");
    const auto categories = catalogueCategories(data, "http://host:9/");
    ASSERT_TRUE(categories);
    std::vector<std::string> names;
    for (const auto& c : *categories) names.push_back(c->classes);
    EXPECT_EQ(names, (std::vector<std::string>{"运动", "音乐", "休闲", "特殊技能"}));
    EXPECT_EQ(categories->front()->tagNames(), "跑步,游泳");
    EXPECT_EQ(categories->front()->imgurl, "http://p/1.png");
    // The base address passed in ends in a slash, and the joined address must still have only one
    // there. The appended category has no tags, so the reply's own tag x is gone with its
    // category.
    EXPECT_EQ(categories->back()->imgurl, "http://host:9/image/skillimg1/jinengdaren.png");
    EXPECT_EQ(categories->back()->tagNames(), "");
    // Data that is not an object gives no result at all, which a caller can tell from a catalogue
    // without categories.
    EXPECT_FALSE(catalogueCategories(Json::array(), "http://host"));
    EXPECT_FALSE(catalogueCategories(nullptr, "http://host"));
}

}  // namespace
}  // namespace muyou::test
