// The rules of the feedback and report forms, without a screen.

#include <gtest/gtest.h>

#include "settings/SuggestAndReportRules.h"

namespace muyou::suggest_report {
namespace {

// The contact is looked at before the opinion, so two empty fields give the contact's message
// alone. The length is counted in UTF-16 units, not bytes or characters: "字" is one unit though
// three UTF-8 bytes, and the emoji lies outside the basic plane and takes two.
TEST(FeedbackRules, theFirstProblemIsNamedAndLengthsCountUtf16Units) {
    struct Case {
        const char* name;
        std::string contact, opinion;
        std::optional<std::string> problem;
    };
    std::string cjk254;
    // 254 of these plus one emoji make 256 and are refused, while 254 plus "a" make 255 and pass.
    for (int i = 0; i < 254; ++i) cjk254 += "字";
    const Case cases[] = {
        {"both empty: the contact only", "", "", "请输入您的手机号码或邮箱"},
        {"no contact, an opinion", "", "好", "请输入您的手机号码或邮箱"},
        {"no opinion", "a", "", "请输入您的意见或需要改进的地方"},
        {"a contact of spaces passes", "   ", "好", std::nullopt},
        {"255 units pass", "a", std::string(255, 'a'), std::nullopt},
        {"256 units do not", "a", std::string(256, 'a'), "字数过长,限定255字以内"},
        {"254 CJK and one emoji make 256", "a", cjk254 + "😀", "字数过长,限定255字以内"},
        {"254 CJK and one letter make 255", "a", cjk254 + "a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedbackProblem(c.contact, c.opinion), c.problem);
    }
}

// Matches are replaced from left to right without overlap, so "aa" in "aaa" leaves the last
// letter. An empty secret must return the text unchanged, and with "*" as the secret the stars
// just written must not be masked again.
TEST(ReportRules, aSecretIsMaskedWhereverItAppears) {
    struct Case {
        std::string text, secret, expected;
    };
    const Case cases[] = {
        {R"({"token":"t1","a":"t1t1"})", "t1", R"({"token":"***","a":"******"})"},
        {"no secret here", "", "no secret here"},
        {"a*b", "*", "a***b"},
        {"aaa", "aa", "***a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.secret);
        EXPECT_EQ(withoutSecret(c.text, c.secret), c.expected);
    }
}

}  // namespace
}  // namespace muyou::suggest_report
