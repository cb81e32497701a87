#pragma once
// The values of the older "我的信息" editor (MyInfoViewController1) and its rules, apart from the
// screen. The form holds what each row shows, so a row scrolled out of view still counts: the
// checks, the request and the write-back read these texts, never the cells.
//
// Its own rules, unlike the newer editor's (ProfileRules.h):
// - the age of a confirmed birth date is the current year in UTC less the birth year;
// - the checks, in order: the WeChat text (no character of three or more UTF-8 bytes: no Chinese
//   character, full-width sign or emoji), an age row of "0" to "14", the nickname, the city, then
//   (the age row's text is cleared here, whatever follows) the sex, a height of three
//   characters, and a city other than "全国";
// - the request sends "age" only after a birth date was confirmed, and "horoscope" empty until
//   then; the height goes as the whole number of its text; "area" only for a city chosen here;
// - a saved form writes back the typed texts, the age and city only when chosen here, and the
//   horoscope row's code (the row itself turns from the name to the code).

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"

namespace muyou {

class UserPersonalInfo;

class MyInfoForm1 {
public:
    // A refused save: its toast and how long it stays.
    struct Refusal {
        std::string text;
        double seconds = 0.5;
        bool operator==(const Refusal&) const = default;
    };

    static constexpr const char* kNoSexHint = "性别选定后不可更改";
    static constexpr const char* kNoAgeHint = "请输入年龄";

    // The session's values as the rows show them at load. The industry and city names are looked
    // up by the screen and given here (empty when unknown).
    static MyInfoForm1 fromSession(const UserPersonalInfo& session, std::string industryName, std::string cityName);

    // The rows' texts.
    std::string phone, wechat, nickname;
    std::string age;        // "26", the hint "请输入年龄", a confirmed age, or cleared by a save
    std::string horoscope;  // a horoscope's name ("狮子座" when the session has none); its code after a save
    std::string sex;        // "男", "女" or the hint
    std::string height, industry, city, signature;
    std::string cityId;     // the id of a city chosen on this screen, as decimal text; empty: none

    std::optional<double> vocation;               // the session's industry id, or the one confirmed
    std::optional<std::string> ageString;         // the age of the last confirmed birth date
    std::optional<std::string> constellationStr;  // its horoscope name

    // A birth date confirmed on the card, as the wheel's "yyyy年MM月dd日": the age is `now`'s year
    // in UTC less the text's first four characters read as a year; the horoscope follows the
    // text's month and day. Both rows show them.
    void confirmBirthDate(std::string_view timeString, platform::WallTime now);

    // Runs the save's checks in order; none when the form can be sent. A save that gets past the
    // city check clears the age row's text (the age to send stays in `ageString`).
    std::optional<Refusal> checkSave();

    // The fields of "user/updateUserInfoNoPhoto", every value as its text.
    platform::Json requestFields(const std::string& token) const;

    // Writes an accepted save into the session and turns the horoscope row's name into its code
    // (a text that is no horoscope's name stays as it is).
    void writeBack(UserPersonalInfo& session);

    // The sex the row shows as the profile codes it: 2 "男", 1 "女", none otherwise.
    std::optional<int> sexCode() const;

    // Whether a WeChat text holds a character the account cannot have: one of three or more
    // bytes in UTF-8 (U+0800 and above).
    static bool hasWideCharacter(std::string_view text);
    // The current year in UTC less the year of the text's first four characters (none when they
    // are not a year).
    static std::optional<int> ageByYear(std::string_view timeString, platform::WallTime now);
};

}  // namespace muyou
