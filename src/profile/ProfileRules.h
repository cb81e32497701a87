#pragma once
// The rules of the "我的信息" editor, apart from its screen: the nickname's weight, the horoscope
// of a birth date and its code, the age in whole years, the checks a save runs in order and the
// write-back of a saved profile into the session.
//
// The working copy of the editor is a JSON object keyed by the request's field names
// ("nickname", "age", "horoscope", "gender", "height", "vocation", "area", "introduction",
// "wechartAccount"); it is sent as it stands, plus "token".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"

namespace muyou {

class UserPersonalInfo;

namespace profile {

// The twelve horoscopes in code order: "1" is the first name, "12" the last.
const std::vector<std::string>& horoscopeNames();
// The name of a code text "1".."12"; none for any other text.
std::optional<std::string> horoscopeName(std::string_view code);
// The code text of a name; empty when the name is none of the twelve.
std::string horoscopeCode(std::string_view name);

// The weight of a nickname: the non-zero bytes of its UTF-16 little-endian form, plus one,
// halved (remainder dropped). A character whose two bytes are both non-zero counts 2 bytes, one
// with a zero byte (ASCII, or U+4E00 "一") 1; a character outside the basic plane is two units.
int stringConvertToInt(std::string_view utf8);
inline constexpr int kNicknameWeightLimit = 6;

// The horoscope of a calendar month and day (1-based), by the Western table; empty for a month
// or day outside 1-12 and 1-31.
std::string getXinZuo(int month, int day);
// The same of a moment's month and day in the device's time zone.
std::string getXinZuo(platform::WallTime date);

// Local midnight of a "yyyy-MM-dd" text in the calendar's zone (empty: the device's); none for
// another text.
std::optional<platform::WallTime> birthDate(std::string_view text, const std::string& timeZone = {});
// The whole years from `birth` to `now` in the Gregorian calendar of the zone (empty: the
// device's); 0 for a birth less than a year ahead, negative further ahead.
int ageInYears(platform::WallTime birth, platform::WallTime now, const std::string& timeZone = {});

// What the save refuses, in the order it checks: "请输入昵称", "昵称必须小于6个字节",
// "请输入年龄", "请输入性别", "请输入身高", "请设置城市"; none when the copy can be sent.
std::optional<std::string> saveProblem(const platform::Json& saveDic);

// The form of "user/updateUserInfoNoPhoto": the working copy as texts, with "token" added.
platform::Json profileRequestFields(const platform::Json& saveDic, const std::string& token);

// Writes an accepted working copy into the session: the texts as they are (absent keys clear
// them), age and gender by their integer reading, height as the whole number of its text
// ("175.5" keeps 175, "abc" 0), the industry and city ids as numbers.
void writeBackProfile(UserPersonalInfo& session, const platform::Json& saveDic);

}  // namespace profile
}  // namespace muyou
