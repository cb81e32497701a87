/*
 * Holds the fixed choice lists of the post form, translates between sex texts and their numeric
 * codings, and decides whether a post may be sent. publishProblem walks one of two ordered check
 * tables and stops at the first failure, so changing a rule or its priority means editing a table,
 * not the loop.
 */
#include "posts/PostFormRules.h"

#include "platform/views/text/TextPositions.h"

namespace muyou::postform {

namespace {

// One row of a check table. Each row requires its field to be present; phoneLength adds the length
// test.
struct Check {
    const char* field;
    const char* message;
    bool phoneLength = false;  // the field present but not 11 characters long
};

// The skill post's checks, in order.
const std::vector<Check>& skillChecks() {
    // Row order is the order in which the user meets the messages. The phone has two rows so that
    // a missing number and one of the wrong length get different texts.
    static const std::vector<Check> checks = {
        {.field = "rentalrange", .message = "请选择技能"},
        {.field = "price", .message = "请填写价格"},
        {.field = "datetime", .message = "请填写日期"},
        {.field = "timequantum", .message = "请填写时间段"},
        {.field = "phone", .message = "请填写手机号"},
        {.field = "phone", .message = "手机号位数填写不正确", .phoneLength = true},
        {.field = "wechat", .message = "请填写微信号"},
        {.field = "ask", .message = "请填写具体内容"},
        {.field = "gender", .message = "请去个人中心设置并发布性别"},
        {.field = "age", .message = "请去个人中心设置并发布年龄"},
    };
    return checks;
}

// The demand post's checks, in order.
const std::vector<Check>& demandChecks() {
    // Unlike the skill list, this one asks for address and validity, does not ask for rentalrange,
    // and puts gender and age near the top.
    static const std::vector<Check> checks = {
        {.field = "price", .message = "请填写价格"},
        {.field = "gender", .message = "请输入性别"},
        {.field = "age", .message = "请输入年龄"},
        {.field = "datetime", .message = "请填写日期"},
        {.field = "address", .message = "请填写地址"},
        {.field = "timequantum", .message = "请填写时间段"},
        {.field = "validity", .message = "请填写有效期"},
        {.field = "phone", .message = "请填写手机号"},
        {.field = "phone", .message = "手机号位数填写不正确", .phoneLength = true},
        {.field = "wechat", .message = "请填写微信号"},
        {.field = "ask", .message = "请填写具体内容"},
    };
    return checks;
}

// The phone's length in characters (a number counts by its decimal text).
std::size_t phoneLength(const platform::Json& phone) {
    // A string is read without its JSON quotes; dump() would add two and make 11 characters count
    // as 13.
    const std::string text = phone.is_string() ? phone.get<std::string>() : phone.dump();
    return platform::utf16Length(text);
}

}  // namespace

const std::vector<std::string>& weekdays() {
    // Starts on Monday, while the name table in PostDates.cpp starts on Sunday, so an index into
    // one does not fit the other.
    static const std::vector<std::string> names = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    return names;
}

const std::vector<std::string>& sexChoices() {
    static const std::vector<std::string> choices = {"不限", "男", "女"};
    return choices;
}

const std::vector<std::string>& ageBands() {
    static const std::vector<std::string> bands = {"不限", "20岁以下", "20-25岁", "25-35岁", "35岁以上"};
    return bands;
}

std::optional<int> demandGender(const std::string& choice) {
    // Matches the exact texts of sexChoices(); rewording an entry there without changing it here
    // would give none.
    if (choice == "不限") return -1;
    if (choice == "女") return 0;
    if (choice == "男") return 1;
    return std::nullopt;
}

std::optional<std::string> sessionSexText(int sessionGender) {
    // A different coding from demandGender, where "女" is 0 and "男" is 1. Here 1 means "女", so the
    // two numbers must not be interchanged.
    if (sessionGender == 1) return "女";
    if (sessionGender == 2) return "男";
    return std::nullopt;
}

std::optional<std::string> publishProblem(const platform::Json& post, bool skill) {
    for (const Check& check : skill ? skillChecks() : demandChecks()) {
        const auto it = post.find(check.field);
        // A JSON null counts as missing, but an empty string gets past this line.
        if (it == post.end() || it->is_null()) return check.message;
        // An empty phone therefore fails here, with length 0, and gets the length message rather
        // than the missing one.
        if (check.phoneLength && phoneLength(*it) != 11) return check.message;
    }
    return std::nullopt;
}

}  // namespace muyou::postform
