/*
 * Turns profile data between its display, request and session forms, and checks it before a save.
 * The functions keep no state of their own: a working copy goes through saveProblem, then
 * profileRequestFields, and writeBackProfile copies it into the session object it is given. The
 * nickname check rests on stringConvertToInt, which decodes UTF-8 and weighs the text as UTF-16
 * units. Horoscope codes are positions in one shared name list, so both lookups agree.
 */
#include "profile/ProfileRules.h"

#include <array>

#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormatter.h"
#include "rentout/RentoutRules.h"

namespace muyou::profile {

using platform::Json;

// The order is the code: moving an entry changes the meaning of codes already stored or sent.
const std::vector<std::string>& horoscopeNames() {
    static const std::vector<std::string> names = {"白羊座", "金牛座", "双子座", "巨蟹座", "狮子座", "处女座",
                                                   "天秤座", "天蝎座", "射手座", "摩羯座", "水瓶座", "双鱼座"};
    return names;
}

std::optional<std::string> horoscopeName(std::string_view code) {
    const auto& names = horoscopeNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Compared as text, so "01" or " 1" finds nothing, while "1" gives the first name.
        if (code == std::to_string(i + 1)) return names[i];
    }
    return std::nullopt;
}

std::string horoscopeCode(std::string_view name) {
    const auto& names = horoscopeNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return std::to_string(i + 1);
    }
    return {};
}

namespace {

// The code points of a UTF-8 text; a broken sequence reads as U+FFFD, byte by byte.
std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an invalid lead.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + std::size_t(length) > utf8.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps only the lead's payload bits: the mask is 0x1F for two bytes, 0x0F for three and
        // 0x07 for four.
        char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Steps over one byte, not the whole sequence, so a valid character after a truncated
            // one is still read.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(length);
    }
    return out;
}

int nonZeroBytes(char16_t unit) { return ((unit & 0xFF) != 0 ? 1 : 0) + ((unit >> 8) != 0 ? 1 : 0); }

}  // namespace

int stringConvertToInt(std::string_view utf8) {
    int bytes = 0;
    for (const char32_t cp : codePoints(utf8)) {
        // Split into a surrogate pair: U+1F600 becomes D83D and DE00, which have 2 + 1 non-zero
        // bytes.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            bytes += nonZeroBytes(char16_t(0xD800 + (v >> 10))) + nonZeroBytes(char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            bytes += nonZeroBytes(char16_t(cp));
        }
    }
    // Six characters such as "中" have 12 non-zero bytes and weigh 6; a seventh makes 14 and weighs
    // 7. Twelve ASCII letters also weigh 6.
    return (bytes + 1) / 2;
}

std::string getXinZuo(int month, int day) {
    struct Row {
        int lastDayOfFirst;
        const char* first;
        const char* second;
    };
    // One row per month: the last day of the sign the month opens with, that sign, and the one
    // that follows. March 20 gives "双鱼座", March 21 "白羊座".
    static constexpr std::array<Row, 12> table = {{
        {19, "摩羯座", "水瓶座"}, {18, "水瓶座", "双鱼座"}, {20, "双鱼座", "白羊座"}, {19, "白羊座", "金牛座"},
        {20, "金牛座", "双子座"}, {21, "双子座", "巨蟹座"}, {22, "巨蟹座", "狮子座"}, {22, "狮子座", "处女座"},
        {22, "处女座", "天秤座"}, {23, "天秤座", "天蝎座"}, {21, "天蝎座", "射手座"}, {20, "射手座", "摩羯座"},
    }};
    if (month < 1 || month > 12 || day < 1 || day > 31) return {};
    const Row& row = table[std::size_t(month - 1)];
    return day <= row.lastDayOfFirst ? row.first : row.second;
}

std::string getXinZuo(platform::WallTime date) {
    // Reads the day in the current calendar, so a midnight made for another zone can fall on a
    // neighbouring day.
    const platform::DateComponents fields = platform::Calendar::current().components(date);
    return getXinZuo(fields.month, fields.day);
}

std::optional<platform::WallTime> birthDate(std::string_view text, const std::string& timeZone) {
    const platform::DateFormatter formatter("yyyy-MM-dd", "en_US_POSIX", timeZone);
    return formatter.date(text);
}

int ageInYears(platform::WallTime birth, platform::WallTime now, const std::string& timeZone) {
    return platform::Calendar::gregorian(timeZone).difference(birth, now).year;
}

std::optional<std::string> saveProblem(const Json& saveDic) {
    // A key holding JSON null counts as missing.
    const auto has = [&](const char* key) { return saveDic.contains(key) && !saveDic[key].is_null(); };
    if (!saveDic.contains("nickname") || rentout::isBlankString(saveDic["nickname"])) return "请输入昵称";
    const auto nickname = kv::scalarText(saveDic["nickname"]).value_or("");
    if (stringConvertToInt(nickname) > kNicknameWeightLimit) return "昵称必须小于6个字节";
    if (!has("age")) return "请输入年龄";
    if (!has("gender")) return "请输入性别";
    if (!has("height") || rentout::isBlankString(saveDic["height"])) return "请输入身高";
    if (!has("area")) return "请设置城市";
    return std::nullopt;
}

Json profileRequestFields(const Json& saveDic, const std::string& token) {
    Json fields = Json::object();
    fields["token"] = token;
    for (const auto& [key, value] : saveDic.items()) {
        // Skipped so that a "token" in the working copy cannot replace the one passed in.
        if (key == "token") continue;
        // Values with no scalar text are left out of the form.
        if (auto text = kv::scalarText(value)) fields[key] = *text;
    }
    return fields;
}

void writeBackProfile(UserPersonalInfo& session, const Json& saveDic) {
    // A missing key reads as null, so every field below is handled the same way.
    const auto value = [&](const char* key) { return saveDic.contains(key) ? saveDic[key] : Json(nullptr); };
    kv::assign(session.wechartAccount, value("wechartAccount"));
    kv::assign(session.nickname, value("nickname"));
    kv::assign(session.horoscope, value("horoscope"));
    kv::assign(session.introduction, value("introduction"));
    // Emptied first, so the old value is gone whatever the assignment makes of the new one.
    session.vocation.reset();
    kv::assign(session.vocation, value("vocation"));
    session.area.reset();
    kv::assign(session.area, value("area"));
    session.age = kv::integerValue(value("age")).value_or(0);
    session.gender = std::int32_t(kv::integerValue(value("gender")).value_or(0));
    session.height = double(kv::integerValue(value("height")).value_or(0));
}

}  // namespace muyou::profile
