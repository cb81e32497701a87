#pragma once
// The rules of the real-name accreditation form, apart from its views: which entry is missing or
// wrong (in the order the form checks them), whether a text is an identity-card number, and the
// fields of the application. Blank is none or empty after trimming white space and line breaks;
// the name and number are sent as typed, untrimmed.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

namespace muyou::accreditation {

inline constexpr const char* kUploadPath = "realname/uploadRealname";
inline constexpr const char* kApplyPath = "realname/realnameInsert";

// The photo slots' tags, in slot order: the card's front, its back, the head photo.
inline constexpr std::array<int, 3> kSlotTags{100, 200, 300};
// The slot of a tag (0, 1, 2), or none for any other tag.
std::optional<std::size_t> slotOfTag(int tag);

// 15 or 18 characters: 14 or 17 digits, then a digit, "x" or "X".
bool isIdNumber(std::string_view text);

// The message of the first check that fails, or none when the entries can be sent:
//   a blank photo URL   "请上传验证图片"
//   a blank name        "请填写姓名"
//   a blank number      "请填写身份证号"
//   not a number        "身份证号填写不正确"
std::optional<std::string> problem(const std::array<std::string, 3>& photoUrls, const std::optional<std::string>& name,
                                   const std::optional<std::string>& number);

// The application's fields after "token" (which the request service puts first).
platform::Json applicationFields(const std::array<std::string, 3>& photoUrls, const std::string& name,
                                 const std::string& number);

}  // namespace muyou::accreditation
