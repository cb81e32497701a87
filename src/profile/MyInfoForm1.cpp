/*
 * Keeps the editor's values as texts and turns them into checks, request fields and session
 * values. A form starts from the session, is changed by typing and by confirmed choices, passes
 * checkSave, goes out through requestFields and, once accepted, returns to the session through
 * writeBack. The optional values and the empty city id record whether something was chosen here,
 * which decides what is sent and stored. checkSave and writeBack also change the form, so rows
 * showing the age or the horoscope need a redraw after them.
 */
#include "profile/MyInfoForm1.h"

#include <algorithm>
#include <charconv>

#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Calendar.h"
#include "platform/views/text/TextPositions.h"
#include "profile/ProfileRules.h"

namespace muyou {

using platform::Json;

namespace {

// The number a text of digits holds; none for a text that is not all digits.
std::optional<int> digitsValue(std::string_view text) {
    // from_chars stops at the first non-digit and reports overflow, so the end must be the text's
    // end: "26" gives 26, "26岁" and "99999999999" give none. It accepts a leading minus, hence the
    // separate test, which comes after the empty test because front() needs a character.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// A text as the profile's whole-number fields read it: the decimal number at its start.
std::int64_t integerOf(const std::string& text) { return kv::integerValue(Json(text)).value_or(0); }

}  // namespace

// ageString, constellationStr and cityId stay unset here, which is how later steps know that
// nothing was chosen on this screen. An age of 0 counts as not given and shows the hint. A
// horoscope code without a known name shows an empty row.
MyInfoForm1 MyInfoForm1::fromSession(const UserPersonalInfo& session, std::string industryName, std::string cityName) {
    const auto numberText = [](const std::optional<double>& number) {
        return number ? kv::scalarText(Json(*number)).value_or("") : std::string();
    };
    MyInfoForm1 form;
    form.phone = numberText(session.phone);
    form.wechat = session.wechartAccount.value_or("");
    form.nickname = session.nickname.value_or("");
    form.age = session.age != 0 ? std::to_string(session.age) : kNoAgeHint;
    if (session.horoscope) {
        form.horoscope = profile::horoscopeName(*session.horoscope).value_or("");
    } else {
        form.horoscope = "狮子座";
    }
    form.sex = session.gender == 2 ? "男" : session.gender == 1 ? "女" : kNoSexHint;
    form.height = numberText(session.height);
    form.industry = std::move(industryName);
    form.city = std::move(cityName);
    form.signature = session.introduction.value_or("");
    form.vocation = session.vocation;
    return form;
}

std::optional<int> MyInfoForm1::ageByYear(std::string_view timeString, platform::WallTime now) {
    // Without this test "199" would be read as the year 199.
    if (timeString.size() < 4) return std::nullopt;
    const auto birthYear = digitsValue(timeString.substr(0, 4));
    if (!birthYear) return std::nullopt;
    // Only the years count, not the birthday: "1995年06月15日" gives 29 on any day of 2024.
    return platform::Calendar::gregorian("UTC").components(now).year - *birthYear;
}

// A text without a readable year changes nothing. Otherwise the row texts and the values to send
// are set together, so they agree.
void MyInfoForm1::confirmBirthDate(std::string_view timeString, platform::WallTime now) {
    const auto years = ageByYear(timeString, now);
    if (!years) return;
    // "yyyy年MM月dd日": the month and the day follow the year and its "年" (three bytes).
    const auto part = [&](std::size_t at) {
        // The bound comes first because substr throws when it starts beyond the end.
        return at < timeString.size() ? digitsValue(timeString.substr(at, 2)) : std::nullopt;
    };
    // In bytes, the year fills 0 to 3, "年" 4 to 6, the month 7 and 8, "月" 9 to 11 and the day 12
    // and 13. "1995年06月15日" gives 6 and 15; an unreadable part becomes 0.
    const auto month = part(7);
    const auto day = part(12);
    ageString = std::to_string(*years);
    constellationStr = profile::getXinZuo(month.value_or(0), day.value_or(0));
    age = *ageString;
    horoscope = *constellationStr;
}

bool MyInfoForm1::hasWideCharacter(std::string_view text) {
    // UTF-8 sequences of three or more bytes start at 0xE0, while continuation bytes stay below
    // 0xC0. "é" (C3 A9) passes and "微" (starting E5) does not. The cast matters where char is
    // signed, as such bytes would compare as negative.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

std::optional<MyInfoForm1::Refusal> MyInfoForm1::checkSave() {
    if (hasWideCharacter(wechat)) return Refusal{"输入的微信号有误,请重新输入", 0.5};
    // "14" is refused and "15" passes. The hint is not a number, so it passes too; comparing the
    // number's text with the row lets a form such as "014" through.
    if (const auto shownAge = digitsValue(age); shownAge && *shownAge <= 14 && std::to_string(*shownAge) == age) {
        return Refusal{"年龄大小有误~", 1.0};
    }
    if (nickname.empty()) return Refusal{"请输入昵称", 0.5};
    if (city.empty()) return Refusal{"请选择所在城市", 0.5};
    age.clear();  // the age to send stays in ageString
    if (!sexCode()) return Refusal{"请选择性别", 0.5};
    // Counts characters: "175" passes, "99" does not.
    if (platform::characterCount(height) != 3) return Refusal{"身高不正确", 0.5};
    if (city == "全国") return Refusal{"请选择全国以外的城市", 1.0};
    return std::nullopt;
}

std::optional<int> MyInfoForm1::sexCode() const {
    if (sex == "男") return 2;
    if (sex == "女") return 1;
    return std::nullopt;
}

// ageString, not the age row, is the source of "age", because checkSave has emptied the row by
// now. Optional values without content leave their key out altogether.
Json MyInfoForm1::requestFields(const std::string& token) const {
    Json fields = Json::object();
    fields["token"] = token;
    fields["nickname"] = nickname;
    if (ageString) fields["age"] = *ageString;
    fields["horoscope"] = constellationStr ? profile::horoscopeCode(*constellationStr) : std::string();
    if (const auto code = sexCode()) fields["gender"] = std::to_string(*code);
    fields["height"] = std::to_string(integerOf(height));
    if (vocation) fields["vocation"] = kv::scalarText(Json(*vocation)).value_or("");
    if (!cityId.empty()) fields["area"] = cityId;
    fields["introduction"] = signature;
    fields["wechartAccount"] = wechat;
    return fields;
}

void MyInfoForm1::writeBack(UserPersonalInfo& session) {
    session.wechartAccount = wechat;
    session.nickname = nickname;
    session.introduction = signature;
    if (ageString) session.age = integerOf(*ageString);
    session.vocation = vocation;
    if (!cityId.empty()) session.area = double(integerOf(cityId));
    session.height = double(integerOf(height));
    // An empty code means the row holds no known name, for instance because an earlier save
    // already turned it into the code; the text is then stored as it stands.
    if (const auto code = profile::horoscopeCode(horoscope); !code.empty()) horoscope = code;
    session.horoscope = horoscope;
    if (const auto code = sexCode()) session.gender = *code;
}

}  // namespace muyou
