/*
 * Plain functions behind the two forms: each takes the typed texts or the present choice and
 * returns a message, a set of parameters or a new choice, and changes nothing it was given.
 */
#include "settings/SuggestAndReportRules.h"

#include "platform/views/text/TextPositions.h"

namespace muyou::suggest_report {

std::optional<std::string> feedbackProblem(const std::string& contact, const std::string& opinion) {
    if (contact.empty()) return "请输入您的手机号码或邮箱";
    if (opinion.empty()) return "请输入您的意见或需要改进的地方";
    if (platform::utf16Length(opinion) > kOpinionMaxUnits) return "字数过长,限定255字以内";
    return std::nullopt;
}

platform::Json feedbackParams(const std::string& contact, const std::string& opinion) {
    platform::Json params = platform::Json::object();
    params["title"] = contact;
    params["detail"] = opinion;
    return params;
}

const std::array<std::string, 5>& reportReasons() {
    static const std::array<std::string, 5> reasons = {"色情", "反动等不良信息", "暴力", "虚假信息", "欺诈骗钱"};
    return reasons;
}

ReasonChoice afterTap(const ReasonChoice& now, int row) {
    const auto& reasons = reportReasons();
    // The range is checked before the cast and the indexing, since a negative row would turn into
    // a huge index.
    if (row < 0 || row >= static_cast<int>(reasons.size())) return now;
    if (row == now.row) return {};
    return {.row = row, .title = reasons[static_cast<std::size_t>(row)]};
}

bool reportHasContent(const std::string& reason, const std::string& description) {
    return !reason.empty() || !description.empty();
}

QueryFields reportQuery(const std::string& description, const std::optional<std::string>& userId,
                        const std::string& reason, const std::optional<std::string>& token) {
    QueryFields query;
    query.emplace_back("descript", description);
    if (userId) query.emplace_back("beComplainUser", *userId);
    query.emplace_back("reason", reason);
    if (token) query.emplace_back("token", *token);
    return query;
}

std::string withoutSecret(std::string text, std::string_view secret) {
    // An empty text is found at every position, so the loop below would insert asterisks without
    // end.
    if (secret.empty()) return text;
    // The search resumes 3 characters on, past the "***" just written, so a secret made of
    // asterisks cannot match its own replacement. With "ab" in "xabab" the hits are at 1 and then
    // 4, giving "x******".
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

}  // namespace muyou::suggest_report
