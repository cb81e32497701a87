// The accreditation form's rules without a window: which ID numbers pass, the order of the
// checks, and the application's fields.

#include <gtest/gtest.h>

#include "profile/AccreditationRules.h"

namespace muyou::accreditation {
namespace {

// The table pairs a number with the expected answer. Length and characters both count: 15 digits
// pass, and so do 17 digits followed by a digit, X or x, while 16 or 19 digits, a space inside,
// another letter at the end or an X in front fail.
TEST(AccreditationRules, idNumbersOf15Or18CharactersWithAnXAtTheEndPass) {
    struct Case {
        const char* number;
        bool passes;
    };
    // The first and third numbers share their first 17 digits and both pass, one ending in X and
    // the other in 1. The last character is therefore not checked against the digits before it.
    const Case cases[] = {
        {"11010519491231002X", true},  {"11010519491231002x", true},  {"110105194912310021", true},
        {"110105491231002", true},     {"11010519491231002A", false}, {"1101051949123100", false},
        {"110105 9491231002", false},  {"1101051949123100211", false}, {"X10105194912310021", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(isIdNumber(c.number), c.passes);
    }
}

TEST(AccreditationRules, theChecksRunInOrderAndTheFirstFailureIsShown) {
    const std::array<std::string, 3> full{"u1", "u2", "u3"};
    const std::array<std::string, 3> oneMissing{"u1", "", "u3"};
    // A photo address made of a blank and a line break has to count like the empty one in
    // `oneMissing`.
    const std::array<std::string, 3> blankUrl{"u1", "u2", " \n"};
    struct Case {
        const char* name;
        std::array<std::string, 3> photos;
        std::optional<std::string> realName, number;
        std::optional<std::string> problem;
    };
    // The order shows in rows that break several rules at once: the first has no photo, name or
    // number and reports the photo, the third has photos but neither text and reports the name. A
    // row whose `problem` is nullopt expects the form to pass.
    const Case cases[] = {
        {"a missing photo comes first", oneMissing, std::nullopt, std::nullopt, "请上传验证图片"},
        {"a blank photo address is missing", blankUrl, "张三", "110105491231002", "请上传验证图片"},
        {"then the name", full, std::nullopt, std::nullopt, "请填写姓名"},
        {"blanks are no name", full, "  \t ", "110105491231002", "请填写姓名"},
        {"then the number", full, "张三", " ", "请填写身份证号"},
        {"then its form", full, "张三", "12345", "身份证号填写不正确"},
        {"all good", full, "张三", "110105491231002", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problem(c.photos, c.realName, c.number), c.problem);
    }
}

TEST(AccreditationRules, theApplicationCarriesTheTextsAsTypedAndTheSlotsInOrder) {
    // Blanks around the name and the small x must survive: the checks look past blanks, but
    // nothing is trimmed or capitalised for sending.
    const auto fields = applicationFields({"front", "back", "head"}, " 张三 ", "11010519491231002x");
    EXPECT_EQ(fields, (platform::Json{{"realname", " 张三 "},
                                      {"idnumber", "11010519491231002x"},
                                      {"identitycard", "front"},
                                      {"identitycardnegative", "back"},
                                      {"personalphoto", "head"}}));
    EXPECT_EQ(slotOfTag(100), 0u);
    EXPECT_EQ(slotOfTag(200), 1u);
    EXPECT_EQ(slotOfTag(300), 2u);
    // A tag that belongs to no slot gives nullopt, not slot 0, so callers have to test the result
    // before using it as an index.
    EXPECT_EQ(slotOfTag(0), std::nullopt);
}

}  // namespace
}  // namespace muyou::accreditation
