#pragma once
// The rules of the skill and demand post form, apart from its screen: the lists its cards show,
// the codings of sex it sends, and the checks of "保存".
//
// The checks are presence checks in a fixed order for each kind of post: the first field the
// post lacks gives its message; a field present but empty passes. The phone alone is also
// measured: it must be 11 characters long, whatever they are.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou::postform {

// "周一" ... "周日", the weekday card's rows.
const std::vector<std::string>& weekdays();
// "不限", "男", "女", the demand post's sex list.
const std::vector<std::string>& sexChoices();
// "不限", "20岁以下", "20-25岁", "25-35岁", "35岁以上", the demand post's age bands.
const std::vector<std::string>& ageBands();

// A demand post's "gender" for a choice of the sex list: "不限" -1, "女" 0, "男" 1; none for
// another text.
std::optional<int> demandGender(const std::string& choice);
// What the skill post's sex row shows for the session's sex: "女" for 1, "男" for 2; none while
// the session has none (0 or another value).
std::optional<std::string> sessionSexText(int sessionGender);

// The message of the first check `post` fails, or none when it may be sent.
std::optional<std::string> publishProblem(const platform::Json& post, bool skill);

}  // namespace muyou::postform
