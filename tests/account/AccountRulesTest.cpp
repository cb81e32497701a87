// The account forms' input checks and the login screen's message rewriting, as tables.

#include <cmath>

#include <gtest/gtest.h>

#include "account/AccountRules.h"
#include "account/LoginViewController.h"
#include "account/SignInSequence.h"
#include "platform/core/Json.h"

namespace muyou {
namespace {

using Problem = std::optional<AccountInputProblem>;
using F = AccountField;

// Every row goes through the bare format test and through both purposes, and the three must agree:
// a number that passes gives no problem under either purpose, and one that fails gives the same
// field with a sentence of the form's own.
TEST(PhoneForCode, onlyElevenDigitsBeginning13_15Or18PassAndTheTwoFormsWordTheRefusalApart) {
    struct Case {
        std::string phone;
        bool passes;
    };
    // Each refused row breaks one thing: the second digit, the first digit, the length by one
    // either way, a letter at the end or a space in front. The last row begins with a full-width
    // １, so it has eleven characters but thirteen bytes in UTF-8; it must fail because that
    // character is not the ASCII digit.
    const Case cases[] = {
        {"13800000000", true},  {"15912345678", true},   {"18000000000", true},
        {"12800000000", false}, {"14800000000", false},  {"16800000000", false}, {"17800000000", false},
        {"19800000000", false}, {"23800000000", false},  {"1380000000", false},  {"138000000000", false},
        {"1380000000a", false}, {" 13800000000", false}, {"１3800000000", false},
    };
    for (const auto& c : cases) {
        // The trace adds the row's text to a failure message. As the checks are EXPECTs, the
        // remaining rows still run after a failure, and one run shows all the rows that break.
        SCOPED_TRACE(c.phone);
        EXPECT_EQ(isMobilePhoneNumber(c.phone), c.passes);
        const Problem signUp = checkPhoneForCode(c.phone, CodePurpose::SignUp);
        const Problem reset = checkPhoneForCode(c.phone, CodePurpose::PasswordReset);
        if (c.passes) {
            EXPECT_EQ(signUp, std::nullopt);
            EXPECT_EQ(reset, std::nullopt);
        } else {
            // The parentheses around the braced value are needed: without them the preprocessor
            // would split the macro's arguments at the comma between the text and the field.
            EXPECT_EQ(signUp, (AccountInputProblem{"请输入正确手机号码", F::Phone}));
            EXPECT_EQ(reset, (AccountInputProblem{"手机号输入不正确", F::Phone}));
        }
    }
    // An empty number counts as missing, not as malformed, and here both purposes use the same
    // sentence.
    EXPECT_EQ(checkPhoneForCode("", CodePurpose::SignUp), (AccountInputProblem{"请输入手机号", F::Phone}));
    EXPECT_EQ(checkPhoneForCode("", CodePurpose::PasswordReset), (AccountInputProblem{"请输入手机号", F::Phone}));
}

// Down the rows one more rule is met each time, so the expected problem walks through the order of
// the checks: phone, code, password, repeat, equality, agreement. The early rows break several
// rules at once, so moving a check forward changes what they report.
TEST(SignUpForm, reportsTheFirstProblemInTheFormsOrderAndChecksNoFormatOrLength) {
    struct Case {
        const char* name;
        std::string phone, code, password, repeat;
        bool accepted;
        Problem expected;
    };
    // In "no password" the repeat "x" also differs from the empty password, which proves that the
    // missing password is reported ahead of the mismatch. The agreement row names no field,
    // because no text field is at fault.
    const Case cases[] = {
        {"all empty", "", "", "", "", false, AccountInputProblem{"请输入手机号", F::Phone}},
        {"no code", "138", "", "", "", false, AccountInputProblem{"请输入手机验证码", F::Code}},
        {"no password", "138", "1", "", "x", false, AccountInputProblem{"请输入密码", F::Password}},
        {"no repeat", "138", "1", "abc", "", false, AccountInputProblem{"请重复输入密码", F::Repeat}},
        {"repeat differs", "138", "1", "abc", "abd", false, AccountInputProblem{"两次输入的密码不一致", F::Repeat}},
        {"agreement not accepted", "138", "1", "abc", "abc", false,
         AccountInputProblem{"请阅读并同意沐柚用户协议", F::None, 1.0}},
        {"a short phone and a 3-character password go out", "1", "1", "abc", "abc", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkSignUp(c.phone, c.code, c.password, c.repeat, c.accepted), c.expected);
    }
}

// Here lengths do count: eleven characters for the phone and six to twelve for the password. The
// length of the repeat is tested before its equality, so "123456" with "12345", which is both
// short and different, reports the length and sends the focus to the new password instead of the
// repeat.
TEST(PasswordResetForm, countsCharactersAndSendsAShortRepeatBackToTheNewPassword) {
    struct Case {
        const char* name;
        std::string phone, code, password, repeat;
        Problem expected;
    };
    const std::string phone = "13800000000";
    // The thirteen-character row has the repeat "1", short and different too, yet the new
    // password's own length is reported first. The Chinese password is six characters but eighteen
    // bytes in UTF-8, so a byte count would refuse it as longer than twelve. 1380000000a passes
    // because only its length is looked at, while isMobilePhoneNumber refuses the same text.
    const Case cases[] = {
        {"no phone", "", "", "", "", AccountInputProblem{"请输入手机号", F::Phone}},
        {"ten digits", "1380000000", "1", "123456", "123456", AccountInputProblem{"手机号位数不正确", F::Phone}},
        {"twelve digits", "138000000000", "1", "123456", "123456", AccountInputProblem{"手机号位数不正确", F::Phone}},
        {"no code", phone, "", "123456", "123456", AccountInputProblem{"请输入手机验证码", F::Code}},
        {"no password", phone, "1", "", "123456", AccountInputProblem{"请输入密码", F::Password}},
        {"five characters", phone, "1", "12345", "12345", AccountInputProblem{"密码位数不正确", F::Password}},
        {"thirteen characters", phone, "1", "1234567890123", "1", AccountInputProblem{"密码位数不正确", F::Password}},
        {"no repeat", phone, "1", "123456", "", AccountInputProblem{"请重复输入密码", F::Repeat}},
        {"short repeat", phone, "1", "123456", "12345", AccountInputProblem{"密码位数不正确", F::Password}},
        {"repeat differs", phone, "1", "123456", "123457", AccountInputProblem{"两次输入的密码不一致", F::Repeat}},
        {"six characters", phone, "1", "123456", "123456", std::nullopt},
        {"twelve characters", phone, "1", "123456789012", "123456789012", std::nullopt},
        {"six Chinese characters count as six", phone, "1", "密码密码密码", "密码密码密码", std::nullopt},
        {"eleven characters with letters pass here", "1380000000a", "1", "123456", "123456", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkPasswordReset(c.phone, c.code, c.password, c.repeat), c.expected);
    }
}

// The stored password comes in as an optional. When it is absent no old password can match, and
// the answer is the same sentence as for a wrong one, so the user is not told that nothing was
// stored.
TEST(PasswordChangeForm, comparesWithTheStoredPasswordAndNeverMovesTheFocus) {
    struct Case {
        const char* name;
        std::string oldPassword, newPassword, confirmation;
        std::optional<std::string> stored;
        std::optional<std::string> expected;
    };
    // The lengths 5, 6, 12 and 13 sit on both sides of each limit. "confirmation of 5" is also
    // different from the new password, so it shows that length is judged before equality.
    const Case cases[] = {
        {"no old password", "", "123456", "123456", "old123", "请输入原密码"},
        {"old password wrong", "old124", "123456", "123456", "old123", "原密码输入不正确"},
        {"nothing stored", "old123", "123456", "123456", std::nullopt, "原密码输入不正确"},
        {"new of 5", "old123", "12345", "12345", "old123", "密码长度不符合规范"},
        {"new of 13", "old123", "1234567890123", "1234567890123", "old123", "密码长度不符合规范"},
        {"confirmation of 5", "old123", "123456", "12345", "old123", "密码长度不符合规范"},
        {"confirmation differs", "old123", "123456", "123457", "old123", "两次输入密码不一致"},
        {"6 passes", "old123", "123456", "123456", "old123", std::nullopt},
        {"12 passes", "old123", "123456789012", "123456789012", "old123", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Problem problem = checkPasswordChange(c.oldPassword, c.newPassword, c.confirmation, c.stored);
        // This has to be an ASSERT: the lines below read both optionals, which is defined only
        // when both hold a value. Two empty optionals agree, and the loop then moves on to the
        // next row.
        ASSERT_EQ(problem.has_value(), c.expected.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->text, *c.expected);
        EXPECT_EQ(problem->focus, F::None);
        // EXPECT_EQ compares doubles exactly, so the check has to return the very value of the
        // literal 0.8; a sum that rounds differently would fail here.
        EXPECT_EQ(problem->seconds, 0.8);
    }
}

// Only emptiness is tested, so a single space counts as a password. With both fields empty the
// phone is reported first.
TEST(LoginScreenRules, onlyEmptyFieldsAreRefusedAndTwoServerTextsAreRewritten) {
    EXPECT_EQ(checkLoginInput("", "")->text, "请输入手机号");
    EXPECT_EQ(checkLoginInput("", "")->focus, LoginInputProblem::Field::Phone);
    EXPECT_EQ(checkLoginInput("1", "")->text, "请输入密码");
    EXPECT_EQ(checkLoginInput("1", "")->focus, LoginInputProblem::Field::Password);
    EXPECT_FALSE(checkLoginInput("x", " ").has_value());

    struct Case {
        std::string errDesc, shown;
        bool opensSignUp;
    };
    // A text is rewritten only when it matches as a whole: the first one with a "!" added comes
    // back as it was. Only the "not registered" text also sets opensSignUp, and an empty
    // description stays empty.
    const Case cases[] = {
        {"账号或密码错误", "账号或密码错误，请重新输入，也可点击忘记密码找回", false},
        {"手机号未注册或绑定", "该手机号未注册,请先注册", true},
        {"当前网络不好，请稍后再试一试", "当前网络不好，请稍后再试一试", false},
        {"账号或密码错误!", "账号或密码错误!", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errDesc);
        const auto message = loginFailureMessage(c.errDesc);
        EXPECT_EQ(message.text, c.shown);
        EXPECT_EQ(message.opensSignUp, c.opensSignUp);
    }
}

TEST(SignInLog, theUserRecordGoesToTheLogWithoutTokenAndIMPassword) {
    const auto record = platform::Json::parse(
        R"({"_id":7,"token":"secret-token","chatpwd":"secret-im","personChatId":"u7","nickname":"七"})");
    const std::string line = userRecordForLog(record);
    // The search covers the whole line and not just the two keys, so a secret copied under another
    // name would be found as well.
    EXPECT_EQ(line.find("secret-token"), std::string::npos);
    EXPECT_EQ(line.find("secret-im"), std::string::npos);
    EXPECT_NE(line.find("\"personChatId\":\"u7\""), std::string::npos);
    EXPECT_NE(line.find("\"_id\":7"), std::string::npos);
    // A value that is no object is written as plain JSON, quotes included, instead of failing,
    // since the data of a reply can have any shape.
    EXPECT_EQ(userRecordForLog(platform::Json("not a record")), "\"not a record\"");
}

}  // namespace
}  // namespace muyou

namespace muyou {
namespace {

TEST(LoginTextMeasure, wrapsByWordsWithinTheWidthAndRoundsEachSideUp) {
    // A width of 1000 leaves the short text on one line, while 80 forces the longer one to wrap.
    const platform::Size oneLine = LoginViewController::labelAutoCalculateRectWith("找回密码", 16, {1000, 1000});
    const platform::Size wrapped =
        LoginViewController::labelAutoCalculateRectWith("已有账号，直接登录 或者 新用户注册", 16, {80, 1000});
    for (const platform::Size& size : {oneLine, wrapped}) {
        // A number equal to its own ceiling is whole, so the rounding is checked without knowing
        // the font's measurements.
        EXPECT_EQ(size.width, std::ceil(size.width));
        EXPECT_EQ(size.height, std::ceil(size.height));
    }
    EXPECT_GT(oneLine.width, 0);
    // Rounding up cannot break this limit, because 80 is itself whole: a width of 79.3 becomes 80.
    EXPECT_LE(wrapped.width, 80);
    // The 1 allows for rounding. If a line were 18.4 high, one line would give 19 and two lines,
    // 36.8, would give 37, which is less than 2 * 19 but equal to 2 * 19 - 1.
    EXPECT_GE(wrapped.height, 2 * oneLine.height - 1);
}

}  // namespace
}  // namespace muyou
