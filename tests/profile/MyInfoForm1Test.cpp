// The older editor's rules without a window: the save checks in their order (and the age row they
// clear), the age by calendar year in UTC, the request fields and the write-back into the session.

#include <gtest/gtest.h>

#include "net/UserPersonalInfo.h"
#include "platform/testing/Fixture.h"
#include "profile/MyInfoForm1.h"

namespace muyou::test {
namespace {

using platform::Json;
using platform::test::shanghai;

// A form that passes every check: what a full profile shows, with a city chosen on the screen.
MyInfoForm1 sendableForm() {
    // ageString stays unset although the age row reads "26", as on a profile shown before a birth
    // date is confirmed. cityId is set, as after choosing a city on the screen. Tests for the
    // other situations change these fields.
    MyInfoForm1 form;
    form.phone = "13800000009";
    form.wechat = "wx_user9";
    form.nickname = "小柚";
    form.age = "26";
    form.horoscope = "摩羯座";
    form.sex = "女";
    form.height = "165";
    form.industry = "通信";
    form.city = "上海市";
    form.cityId = "310100";
    form.signature = "你好";
    form.vocation = 2;
    return form;
}

// The WeChat name, the age, the nickname and the empty city are checked before the age row is
// cleared; sex, height and the whole country after it. In the name, é passes with two bytes in
// UTF-8, while the refused signs take three or four.
TEST(MyInfoForm1Rules, theSaveChecksRunInTheirOrderAndClearTheAgeRowPastTheCity) {
    using Refusal = MyInfoForm1::Refusal;
    using namespace std::string_literals;
    // ageCleared says whether checkSave must have emptied the age row. That is independent of the
    // refusal: a save refused for its height has already lost the age, while one refused for its
    // nickname still has it.
    struct Case {
        const char* name;
        std::function<void(MyInfoForm1&)> change;
        std::optional<Refusal> refusal;
        bool ageCleared;
    } cases[] = {
        {"a sendable form", [](MyInfoForm1&) {}, std::nullopt, true},
        {"Latin letters, digits and underscores", [](MyInfoForm1& f) { f.wechat = "Abc_123"; }, std::nullopt, true},
        {"a two-byte letter passes", [](MyInfoForm1& f) { f.wechat = "café"; }, std::nullopt, true},
        {"a Chinese character", [](MyInfoForm1& f) { f.wechat = "wx微信"; }, Refusal{"输入的微信号有误,请重新输入", 0.5}, false},
        {"a full-width sign", [](MyInfoForm1& f) { f.wechat = "wx，9"; }, Refusal{"输入的微信号有误,请重新输入", 0.5}, false},
        {"an emoji", [](MyInfoForm1& f) { f.wechat = "wx😀"; }, Refusal{"输入的微信号有误,请重新输入", 0.5}, false},
        {"the age 0", [](MyInfoForm1& f) { f.age = "0"s; }, Refusal{"年龄大小有误~", 1.0}, false},
        {"the age 14", [](MyInfoForm1& f) { f.age = "14"s; }, Refusal{"年龄大小有误~", 1.0}, false},
        {"the age 15", [](MyInfoForm1& f) { f.age = "15"s; }, std::nullopt, true},
        {"no age yet", [](MyInfoForm1& f) { f.age = MyInfoForm1::kNoAgeHint; }, std::nullopt, true},
        {"a young age before an empty nickname",
         [](MyInfoForm1& f) {
             // Two faults at once show the order: the message about the age wins over the one
             // about the nickname.
             f.age = "5"s;
             f.nickname.clear();
         },
         Refusal{"年龄大小有误~", 1.0}, false},
        {"no nickname", [](MyInfoForm1& f) { f.nickname.clear(); }, Refusal{"请输入昵称", 0.5}, false},
        {"no city", [](MyInfoForm1& f) { f.city.clear(); }, Refusal{"请选择所在城市", 0.5}, false},
        {"no sex", [](MyInfoForm1& f) { f.sex = MyInfoForm1::kNoSexHint; }, Refusal{"请选择性别", 0.5}, true},
        {"a height of two digits", [](MyInfoForm1& f) { f.height = "17"; }, Refusal{"身高不正确", 0.5}, true},
        {"a height of four digits", [](MyInfoForm1& f) { f.height = "1750"; }, Refusal{"身高不正确", 0.5}, true},
        {"the whole country", [](MyInfoForm1& f) { f.city = "全国"; }, Refusal{"请选择全国以外的城市", 1.0}, true},
        {"no sex before the whole country",
         [](MyInfoForm1& f) {
             // "全国" is not empty, so it gets past the first city check. The missing sex is then
             // reported before the rule against the whole country.
             f.sex = MyInfoForm1::kNoSexHint;
             f.city = "全国";
         },
         Refusal{"请选择性别", 0.5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // checkSave can change the form, so each case starts from a fresh one.
        MyInfoForm1 form = sendableForm();
        c.change(form);
        // Taken after the change, since some cases set the age themselves: "14" must still be "14"
        // after its refusal, while "15" passes and becomes empty.
        const std::string ageBefore = form.age;
        EXPECT_EQ(form.checkSave(), c.refusal);
        EXPECT_EQ(form.age, c.ageCleared ? "" : ageBefore);
    }
}

// Only the years count, not the day. Born on 2002-12-15 and asked on 2016-12-14, the result is
// 2016 - 2002 = 14, though the birthday is still a day away.
TEST(MyInfoForm1Rules, theAgeIsTheYearInUtcLessTheBirthYear) {
    struct Case {
        const char* timeString;
        // The moment is given in Shanghai time, eight hours ahead of UTC. 07:00 on 1 January 2017
        // is 23:00 on 31 December 2016 in UTC, so a birth year of 2002 gives 14; an hour later UTC
        // reaches 2017 and gives 15.
        platform::WallTime now;
        // Without a birth date there is no age at all, which is kept apart from the 0 of someone
        // born this year.
        std::optional<int> age;
    } cases[] = {
        {"2016年12月14日", shanghai(2016, 12, 14, 10), 0},   // the wheel left on today
        {"2002年12月15日", shanghai(2016, 12, 14, 10), 14},  // the birthday still to come counts
        {"2001年01月01日", shanghai(2016, 12, 14, 10), 15},
        {"2002年01月01日", shanghai(2017, 1, 1, 7), 14},     // Shanghai's new year, still 2016 in UTC
        {"2002年01月01日", shanghai(2017, 1, 1, 8), 15},
        {"", shanghai(2016, 12, 14, 10), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeString);
        EXPECT_EQ(MyInfoForm1::ageByYear(c.timeString, c.now), c.age);
    }
}

TEST(MyInfoForm1Rules, aConfirmedBirthDateShowsItsAgeAndHoroscopeAndKeepsThemToSend) {
    // The dates sit on the edges of the signs: 20 December is still 射手座, 21 December already 摩羯座,
    // and 20 January already 水瓶座. The row shows the sign's name, while the request carries its
    // code as text.
    struct Case {
        const char* timeString;
        std::string age, horoscope, code;
    } cases[] = {
        {"2001年12月20日", "15", "射手座", "9"},
        {"2001年12月21日", "15", "摩羯座", "10"},
        {"1990年01月20日", "26", "水瓶座", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeString);
        MyInfoForm1 form = sendableForm();
        // One call fills both rows and also ageString, the mark that an age was chosen here.
        // Without it, requestFields leaves the age out.
        form.confirmBirthDate(c.timeString, shanghai(2016, 12, 14, 10));
        EXPECT_EQ(form.age, c.age);
        EXPECT_EQ(form.horoscope, c.horoscope);
        EXPECT_EQ(form.ageString, c.age);
        const Json fields = form.requestFields("tok-9");
        EXPECT_EQ(fields["age"], c.age);
        EXPECT_EQ(fields["horoscope"], c.code);
    }
}

TEST(MyInfoForm1Rules, theRequestSendsTheAgeAndCityOnlyWhenChosenHereAndTheHeightAsAWholeNumber) {
    MyInfoForm1 form = sendableForm();
    form.cityId.clear();
    form.vocation.reset();
    form.height = "175";
    // The whole object is compared, so "age", "area" and "vocation" must be missing, not empty.
    // The horoscope is sent as an empty text because no birth date was confirmed, even though the
    // row shows 摩羯座. 女 becomes gender "1".
    EXPECT_EQ(form.requestFields("tok-9"), (Json{{"token", "tok-9"},
                                                 {"nickname", "小柚"},
                                                 {"horoscope", ""},
                                                 {"gender", "1"},
                                                 {"height", "175"},
                                                 {"introduction", "你好"},
                                                 {"wechartAccount", "wx_user9"}}));

    form = sendableForm();
    form.sex = "男";
    // The leading zero is dropped because the height is sent as a whole number: "0175" becomes
    // "175".
    form.height = "0175";
    // This confirmation is what brings the age into the request, 2016 - 2001 = 15, and the
    // horoscope code "3" for 15 June.
    form.confirmBirthDate("2001年06月15日", shanghai(2016, 12, 14, 10));
    const Json fields = form.requestFields("tok-9");
    EXPECT_EQ(fields["age"], "15");
    EXPECT_EQ(fields["horoscope"], "3");
    EXPECT_EQ(fields["gender"], "2");
    EXPECT_EQ(fields["height"], "175");
    EXPECT_EQ(fields["vocation"], "2");
    EXPECT_EQ(fields["area"], "310100");
}

TEST(MyInfoForm1Rules, theWriteBackTakesTheTypedTextsAndTurnsTheHoroscopeRowIntoItsCode) {
    struct Case {
        const char* name;
        std::function<void(MyInfoForm1&)> change;
        // With no birth date confirmed the session keeps its 30, not the 26 in the form's row; a
        // confirmed one gives 2016 - 2001 = 15.
        std::int64_t age;
        // A chosen cityId is written as a number, so "310100" becomes 310100. With an empty cityId
        // the session's 110100 stays.
        std::optional<double> area;
        std::string horoscope;
    } cases[] = {
        {"a city chosen, no birth date", [](MyInfoForm1&) {}, 30, 310100, "10"},
        {"a birth date, no city chosen",
         [](MyInfoForm1& f) {
             f.cityId.clear();
             f.confirmBirthDate("2001年06月15日", shanghai(2016, 12, 14, 10));
         },
         15, 110100, "3"},
        {"a row that is no horoscope stays as it is", [](MyInfoForm1& f) { f.horoscope = ""; }, 30, 310100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserPersonalInfo session;
        // These starting values differ from those of the form, so the checks can tell a field that
        // was written from one that was left alone.
        session.age = 30;
        session.area = 110100;
        session.horoscope = "5";
        session.personalimages = "http://pictures.test/me.jpg";
        MyInfoForm1 form = sendableForm();
        form.height = "175";
        // Runs after the height is set and before the write-back, so writeBack sees the case's
        // final form.
        c.change(form);
        form.writeBack(session);
        EXPECT_EQ(session.nickname, "小柚");
        EXPECT_EQ(session.wechartAccount, "wx_user9");
        EXPECT_EQ(session.introduction, "你好");
        EXPECT_EQ(session.height, 175.0);
        EXPECT_EQ(session.vocation, 2.0);
        EXPECT_EQ(session.gender, 1);
        EXPECT_EQ(session.age, c.age);
        EXPECT_EQ(session.area, c.area);
        EXPECT_EQ(session.horoscope, c.horoscope);
        // writeBack changes the form too: its horoscope row goes from 摩羯座 to "10". Code that shows
        // the row afterwards would therefore show the code and not the name.
        EXPECT_EQ(form.horoscope, c.horoscope);
        // The write-back has no picture to give, so the session's images must stay as they were.
        EXPECT_EQ(session.personalimages, "http://pictures.test/me.jpg");
    }
}

TEST(MyInfoForm1Rules, theSessionShowsAsTheRowsShowIt) {
    // Missing values show as hints, except the horoscope, which shows 狮子座 when the session has
    // none. A code outside the known ones, such as "13", gives an empty row instead. Gender 1
    // shows as 女 and 2 as 男, the reverse of what requestFields does.
    struct Case {
        const char* name;
        Json session;
        std::string age, horoscope, sex, height;
    } cases[] = {
        {"a new account", Json{{"phone", 13800000009.0}}, "请输入年龄", "狮子座", "性别选定后不可更改", ""},
        {"a full profile", Json{{"age", 26}, {"horoscope", "10"}, {"gender", 2}, {"height", 165}}, "26", "摩羯座", "男", "165"},
        {"a code that is no horoscope", Json{{"horoscope", "13"}, {"gender", 1}}, "请输入年龄", "", "女", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserPersonalInfo session;
        session.setValuesForKeysWithDictionary(c.session);
        // The names of the industry and the city are handed in by the caller, not looked up from
        // the session here.
        const MyInfoForm1 form = MyInfoForm1::fromSession(session, "通信", "上海市");
        EXPECT_EQ(form.age, c.age);
        EXPECT_EQ(form.horoscope, c.horoscope);
        EXPECT_EQ(form.sex, c.sex);
        EXPECT_EQ(form.height, c.height);
        EXPECT_EQ(form.industry, "通信");
        // Showing a profile does not count as choosing: the age row may read "26", yet ageString
        // and cityId stay empty, so a request sends neither age nor area until the user picks
        // them.
        EXPECT_FALSE(form.ageString);
        EXPECT_TRUE(form.cityId.empty());
    }
}

}  // namespace
}  // namespace muyou::test
