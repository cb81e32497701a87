#pragma once
// The rules of the feedback and report forms, apart from their screens: what each form checks
// before it sends, what it sends, and which reason a tap leaves chosen.
//
// Feedback: the contact is checked first, then the opinion, then the opinion's length in UTF-16
// units (a character outside the basic plane counts 2); 255 units pass, 256 do not. Neither
// input is trimmed: a contact of spaces passes.
//
// Report: at most one of five reasons is chosen; a tap on the chosen reason clears it, a tap on
// another moves the choice there. A report needs a reason or a description. Its query carries
// "descript", "beComplainUser", "reason" and "token" in that order, each key and value escaped on
// its own by the HTTP client; a value that is none leaves its key out.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Json.h"

namespace muyou::suggest_report {

// --- Feedback ---

inline constexpr std::size_t kOpinionMaxUnits = 255;
inline constexpr const char* kFeedbackPath = "feedback/findfeedbacksave";

// The toast for the first thing wrong with a feedback form, or none when it may be sent.
std::optional<std::string> feedbackProblem(const std::string& contact, const std::string& opinion);
// The form's parameters: "title" the contact, "detail" the opinion, as typed.
platform::Json feedbackParams(const std::string& contact, const std::string& opinion);

// --- Report ---

inline constexpr const char* kReportPath = "complain/findcomplainsave";
inline constexpr const char* kReportEmpty = "请完善举报内容";

// The reasons, in the order of their rows.
const std::array<std::string, 5>& reportReasons();

// The reason chosen: its row and title, or row -1 and the empty text.
struct ReasonChoice {
    int row = -1;
    std::string title;

    bool operator==(const ReasonChoice&) const = default;
};
// The choice after a tap on `row` (a row outside the reasons changes nothing).
ReasonChoice afterTap(const ReasonChoice& now, int row);

// Whether a report with this reason title and description may go: one of them is not empty.
bool reportHasContent(const std::string& reason, const std::string& description);

using QueryFields = std::vector<std::pair<std::string, std::string>>;
// The report's query, in order; "beComplainUser" and "token" are left out when none.
QueryFields reportQuery(const std::string& description, const std::optional<std::string>& userId,
                        const std::string& reason, const std::optional<std::string>& token);

// `text` with every occurrence of `secret` replaced by "***" (unchanged for an empty secret):
// what may go to the log of a reply to a request that carried the secret.
std::string withoutSecret(std::string text, std::string_view secret);

}  // namespace muyou::suggest_report
