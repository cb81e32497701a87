// The "我的信息" editor driven as a user would: the form of a new and of a full account, the save
// checks and the wire, the sex lock, the cards over their dimming layers, the city and industry
// names from the reference lists, the personal image upload and the preview.

#include <gtest/gtest.h>

#include "PersonalInfoFixture.h"
#include "home/SelectCityViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"
#include "platform/views/core/Application.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Window.h"
#include "platform/views/pickers/PickerView.h"
#include "platform/views/text/Font.h"
#include "platform/views/web/ImageDownloader.h"
#include "platform/views/web/WebImage.h"
#include "profile/PreViewViewController.h"
#include "ui/overlays/CardPresenter.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/texts/StringExtension.h"

namespace muyou::test {
namespace {

using platform::Json;
using platform::Rect;

namespace fs = std::filesystem;

// Opens the editor on a scripted session, works its rows and cards through simulated taps, and
// compares three places: what the rows show, what the save or upload request carries, and what the
// shared session holds afterwards. Edits gather in the editor's own copy, `saveDic`, and reach the
// session only through an accepted save, while a personal image goes out at once in its own
// request. The session outlives an editor, so tests that loop over cases clear it and launch the
// app only once. Time moves only when a test advances the clock, which makes toasts and fades
// checkable at exact moments.
class PersonalInfoEditor : public PersonalInfoFixture {};

// The checks run in a fixed order: nickname, age, sex, height, city. Each step fills in just the
// value last asked for, so the next save must stop at the following one.
TEST_F(PersonalInfoEditor, aNewAccountShowsLeoAndTheSexHintAndTheSaveAsksForEachValueInTurn) {
    setNow(2016, 6, 14, 10);
    openEditor(newAccount());
    EXPECT_EQ(shown(0, 0), "13800000009");
    // No horoscope is in this session; the row falls back to this sign, and a save without a birth
    // date sends its code "5".
    EXPECT_EQ(shown(1, 3), "狮子座");
    EXPECT_EQ(shown(1, 4), "性别选定后不可更改");
    EXPECT_EQ(shown(1, 2), "");
    EXPECT_EQ(shown(2, 1), "");
    EXPECT_EQ(shown(2, 2), "");

    save();
    ui.expectToast("请输入昵称");
    typeIn(1, 0, "小柚");
    advance(1);
    save();
    ui.expectToast("请输入年龄");
    // Wheel rows count from 0: year row 30 is 1970 + 30, month row 5 is June and day row 14 is the
    // 15th.
    pickBirthday(30, 5, 14);  // 2000-06-15
    advance(1);
    save();
    ui.expectToast("请输入性别");
    chooseSex("女");
    advance(1);
    save();
    ui.expectToast("请输入身高");
    typeIn(2, 0, "165");
    advance(1);
    save();
    ui.expectToast("请设置城市");
    // None of the five refused saves got as far as a request.
    EXPECT_EQ(saves(), 0u);
    advance(1);  // the check toasts last half a second
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.toasts().empty());
}

// The limits are tested from both sides: six characters such as 小 or twelve Latin letters pass and
// one more of either fails, so a letter weighs half as much. Seven 一 still pass, so that character
// counts for less than the others. A nickname of spaces alone counts as missing.
TEST_F(PersonalInfoEditor, theNicknameWeightDecidesWhetherTheSaveGoesOut) {
    openEditor(fullProfile());
    struct Case {
        std::string nickname;
        bool sent;
        std::string refusal;
    } cases[] = {
        {"小柚小柚小柚", true, ""},
        {"小柚小柚小柚小", false, "昵称必须小于6个字节"},
        {"abcdefghijkl", true, ""},
        {"abcdefghijklm", false, "昵称必须小于6个字节"},
        {"一一一一一一一", true, ""},
        {"   ", false, "请输入昵称"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname);
        api.route("user/updateUserInfoNoPhoto", refused("稍后再试"));  // the editor stays for the next case
        // `saves()` counts the requests of the whole test, so each case compares with the count
        // taken just before it.
        const std::size_t before = saves();
        typeIn(1, 0, c.nickname);
        save();
        EXPECT_EQ(saves(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(lastSave().field("nickname"), c.nickname);
        } else {
            ui.expectToast(c.refusal);
        }
        // Two cases expect the same refusal text; a toast left over from an earlier case could
        // otherwise satisfy a later one.
        advance(2);
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(PersonalInfoEditor, aSavedSexIsLockedAndAnUnsavedOneSwitchesFreely) {
    // Gender 1 is "女" and 2 is "男", as the steps further down show; a session that already holds
    // either is locked.
    openEditor(fullProfile());  // gender 1
    tapRow(1, 4);
    ui.expectToast("已保存过性别,不可修改");
    // The tap stops at the toast: the card isn't even created.
    EXPECT_FALSE(editor().sexView());
    advance(1.5);  // a one-second toast
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.toasts().empty());

    // Before a save has carried a sex, it switches as often as wanted; a refused save keeps the
    // editor open and the session unlocked.
    UserPersonalInfo::instance()->gender = 0;
    api.route("user/updateUserInfoNoPhoto", refused("稍后再试"));
    struct Step {
        // The third step goes back to the first choice, which shows that neither an earlier choice
        // nor a refused save locks the row.
        std::string choice, gender;
    } steps[] = {{"男", "2"}, {"女", "1"}, {"男", "2"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.choice);
        chooseSex(s.choice);
        EXPECT_EQ(shown(1, 4), s.choice);
        // Tapping a sex closes the card at once; it has no confirm step.
        EXPECT_FALSE(editor().sexMenu()->isPresented());
        save();
        EXPECT_EQ(lastSave().field("gender"), s.gender);
        advance(2);
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(PersonalInfoEditor, aSuccessfulSaveSendsTheFormWritesTheSessionPopsAndRunsTheBlockOnce) {
    // The height goes out as typed, but the session keeps a whole number: "175.5" becomes 175, and
    // text without a number becomes 0.
    struct Case {
        std::string height;
        double kept;
    } cases[] = {{"175.5", 175}, {"abc", 0}};
    bool launched = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The first case's save leaves a sex in the shared session, which would lock the row for
        // the second case.
        UserPersonalInfo::instance()->clearData();
        blockRuns = 0;
        // Only the first pass launches the app; the second pushes its editor onto the stack of the
        // app already running.
        openEditor(newAccount(), !launched);
        launched = true;
        const std::size_t before = saves();
        typeIn(1, 0, "小柚");
        typeIn(0, 1, "wx-new");
        setNow(2016, 6, 14, 10);
        chooseSex("男");
        typeIn(2, 0, c.height);
        tapRow(2, 2);
        ASSERT_TRUE(ui.top<SelectCityViewController>());
        CityInfo shanghaiCity;
        shanghaiCity.areaName = "上海市";
        shanghaiCity._id = 310100;
        // The city is handed over by calling the editor's callback directly, so the picker stays
        // on top and the next line has to pop it.
        editor().CitySelect(shanghaiCity);
        tabBar().homeNaVC->popViewController(false);
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(shown(2, 2), "上海市");
        editor().saveDic["age"] = "26";  // the birthday card has its own tests

        save();
        ASSERT_EQ(saves(), before + 1);
        const auto sent = lastSave();
        EXPECT_EQ(sent.field("token"), "tok-9");
        EXPECT_EQ(sent.field("nickname"), "小柚");
        EXPECT_EQ(sent.field("age"), "26");
        EXPECT_EQ(sent.field("horoscope"), "5");  // no birth date was picked
        EXPECT_EQ(sent.field("gender"), "2");
        EXPECT_EQ(sent.field("height"), c.height);
        EXPECT_EQ(sent.field("area"), "310100");
        EXPECT_EQ(sent.field("wechartAccount"), "wx-new");
        // Industry and signature were never set. The save doesn't insist on them and leaves their
        // fields out instead of sending them empty.
        EXPECT_FALSE(sent.hasField("vocation"));
        EXPECT_FALSE(sent.hasField("introduction"));

        EXPECT_NE(std::find(ui.huds().begin(), ui.huds().end(), "保存成功"), ui.huds().end());
        const auto session = UserPersonalInfo::instance();
        EXPECT_EQ(session->nickname, "小柚");
        // The form's copy holds the age as the text "26"; the session gets it as a number.
        EXPECT_EQ(session->age, 26);
        EXPECT_EQ(session->gender, 2);
        EXPECT_EQ(session->height, c.kept);
        EXPECT_EQ(session->area, 310100.0);
        EXPECT_EQ(session->horoscope, "5");
        EXPECT_EQ(session->wechartAccount, "wx-new");
        EXPECT_FALSE(session->vocation);
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(ui.top<PersonalInfoViewController>(), nullptr);
        EXPECT_EQ(blockRuns, 1);
        // Two more seconds pass to catch a block that would run again from a delayed step after
        // the pop.
        advance(2);
        EXPECT_EQ(blockRuns, 1);
    }
}

TEST_F(PersonalInfoEditor, aRefusedSaveShowsItsTextAndWritesNothing) {
    // This replaces the success reply that the fixture's `SetUp` registered for the same path.
    api.route("user/updateUserInfoNoPhoto", refused("昵称已被占用"));
    openEditor(fullProfile());
    typeIn(1, 0, "新名字");
    typeIn(2, 0, "170");
    save();
    EXPECT_EQ(saves(), 1u);
    const auto huds = ui.huds();
    EXPECT_NE(std::find(huds.begin(), huds.end(), "昵称已被占用"), huds.end());
    // The session still has both values it was opened with, although the request carried the new
    // ones: writing waits for an accepted reply.
    EXPECT_EQ(UserPersonalInfo::instance()->nickname, "小柚");
    EXPECT_EQ(UserPersonalInfo::instance()->height, 165.0);
    EXPECT_EQ(ui.top<PersonalInfoViewController>(), &editor());
    EXPECT_EQ(blockRuns, 0);
    EXPECT_EQ(field(1, 0).text(), "新名字");  // kept for another try
}

TEST_F(PersonalInfoEditor, leavingByTheBackButtonWritesNothingAndTheNextEditorShowsTheSession) {
    openEditor(fullProfile());
    EXPECT_EQ(shown(1, 2), "26");
    // The session holds codes and the rows show names: horoscope "10" is 摩羯座, gender 1 is 女,
    // vocation 2 is 通信 and area 310100 is 上海市. The last two come from the reference lists.
    EXPECT_EQ(shown(1, 3), "摩羯座");
    EXPECT_EQ(shown(1, 4), "女");
    EXPECT_EQ(shown(2, 1), "通信");
    EXPECT_EQ(shown(2, 2), "上海市");
    EXPECT_EQ(field(2, 0).text(), "165");
    EXPECT_EQ(field(3, 1).text(), "你好");
    typeIn(1, 0, "别的名字");
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(saves(), 0u);
    EXPECT_EQ(UserPersonalInfo::instance()->nickname, "小柚");
    EXPECT_EQ(blockRuns, 0);
    // A new editor fills its form from the session, so the name typed into the abandoned one is
    // gone.
    pushEditor();
    EXPECT_EQ(field(1, 0).text(), "小柚");
}

TEST_F(PersonalInfoEditor, theWholeCountryTakesTheCityAwaySoTheNextSaveAsksForOne) {
    openEditor(fullProfile());
    tapRow(2, 2);
    auto* picker = ui.top<SelectCityViewController>();
    ASSERT_TRUE(picker);
    // The picker's own requests are finished first, so that a late reply can't change the screen
    // during the tap.
    finishRequests(0.2);
    ASSERT_TRUE(ui.tap("全国"));
    ASSERT_TRUE(ui.settle());
    ASSERT_EQ(ui.top<PersonalInfoViewController>(), &editor());
    // The row shows the choice by name, but the copy no longer has a city, so the save below stops
    // at the same check as for a new account.
    EXPECT_EQ(shown(2, 2), "全国");
    save();
    ui.expectToast("请设置城市");
    EXPECT_EQ(saves(), 0u);
}

TEST_F(PersonalInfoEditor, thePreviewTakesTheValuesBeingEditedAndSavesNothing) {
    Json session = fullProfile();
    // The session has every other value, so the preview's missing age can come only from this.
    session.erase("age");
    openEditor(session);
    typeIn(1, 0, "预览名");
    ASSERT_TRUE(ui.tap("预览"));
    ASSERT_TRUE(ui.settle());
    auto* preview = ui.top<PreViewViewController>();
    ASSERT_TRUE(preview);
    // The preview gets the typed name from the form, while the session still has the old one, as
    // the last check of this test shows.
    EXPECT_EQ(preview->name, "预览名");
    EXPECT_EQ(preview->age, std::nullopt);  // no age rather than a placeholder
    EXPECT_EQ(preview->sex, 1);
    EXPECT_EQ(preview->height, "165");
    EXPECT_EQ(preview->industry, "通信");
    EXPECT_EQ(preview->area, "上海市");
    EXPECT_EQ(preview->constellation, "摩羯座");
    EXPECT_EQ(preview->signature, "你好");
    EXPECT_EQ(preview->wechartAccount, "wx-9");
    EXPECT_TRUE(ui.shows("返回"));
    EXPECT_EQ(saves(), 0u);
    EXPECT_EQ(UserPersonalInfo::instance()->nickname, "小柚");
}

// --- The birthday card ---

TEST_F(PersonalInfoEditor, theBirthdayCardOffersTheFixedYearsAndCutsDaysBackToTheMonth) {
    setNow(2016, 3, 5, 10);
    openEditor(newAccount());
    tapRow(1, 2);
    auto& card = *editor().datePickerView();
    EXPECT_EQ(card.titleLabel().text(), "年龄选择");
    // Both ends are included: 2016 - 1970 + 1 = 47 years.
    ASSERT_EQ(card.yearArray().size(), 47u);
    EXPECT_EQ(card.yearArray().front(), "1970");
    EXPECT_EQ(card.yearArray().back(), "2016");
    EXPECT_EQ(card.currentDay(), "05");  // opened on the 5th
    // Row 4 is the fifth day, since rows count from 0.
    EXPECT_EQ(card.datePicker().selectedRowInComponent(2), 4);

    auto& wheels = card.datePicker();
    ASSERT_TRUE(ui.spinPicker(wheels, 0, 46));  // 2016
    ASSERT_TRUE(ui.spinPicker(wheels, 1, 1));   // February
    ASSERT_TRUE(ui.spinPicker(wheels, 2, 28));  // the 29th of a leap year
    EXPECT_EQ(card.currentDay(), "29");
    // February 2015 has 28 days. The day wheel loses its last row and the chosen 29th falls back
    // to the 28th, so the card never holds a date that doesn't exist.
    ASSERT_TRUE(ui.spinPicker(wheels, 0, 45));  // 2015
    EXPECT_EQ(card.currentDay(), "28");
    EXPECT_EQ(wheels.numberOfRowsInComponent(2), 28);
    ASSERT_TRUE(ui.spinPicker(wheels, 1, 0));   // January
    ASSERT_TRUE(ui.spinPicker(wheels, 2, 30));  // the 31st
    // The same rule applies when the month changes: the 31st of January becomes the 30th of April.
    ASSERT_TRUE(ui.spinPicker(wheels, 1, 3));   // April
    EXPECT_EQ(card.currentDay(), "30");
    ASSERT_TRUE(ui.tap(card.footerView().confirmButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(editor().saveDic["age"], "0");  // 2015-04-30 to 2016-03-05: not yet a year
    EXPECT_EQ(shown(1, 3), "金牛座");
    // The sign follows from the picked date: 30 April is Taurus, code 2.
    EXPECT_EQ(editor().saveDic["horoscope"], "2");
}

TEST_F(PersonalInfoEditor, onAClockPast2016TheYearWheelStartsOn1970) {
    // 2026 isn't among the years on the wheel, so only the year falls back to its first row; month
    // and day still follow the clock.
    setNow(2026, 12, 14, 10);
    openEditor(newAccount());
    tapRow(1, 2);
    auto& card = *editor().datePickerView();
    EXPECT_EQ(card.currentYear(), "1970");
    EXPECT_EQ(card.datePicker().selectedRowInComponent(0), 0);
    EXPECT_EQ(card.currentMonth(), "12");
    EXPECT_EQ(card.currentDay(), "14");
}

// For someone born on 2000-06-15 the age is 15 at 23:59 on 14 June 2016 and 16 one minute later.
// Midnight in Shanghai is still 16:00 on the 14th in UTC, so counting in UTC would give 15 for the
// second case.
TEST_F(PersonalInfoEditor, theAgeTurnsOnTheBirthdayAtLocalMidnight) {
    struct Case {
        int day, hour, minute;
        std::string age;
    } cases[] = {{14, 23, 59, "15"}, {15, 0, 0, "16"}};
    bool launched = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        setNow(2016, 6, c.day, c.hour, c.minute);
        // Each pass starts from a session without an age, so the row's value can come only from
        // the card.
        UserPersonalInfo::instance()->clearData();
        openEditor(newAccount(), !launched);
        launched = true;
        pickBirthday(30, 5, 14);  // 2000-06-15
        EXPECT_EQ(shown(1, 2), c.age);
        EXPECT_EQ(shown(1, 3), "双子座");
        EXPECT_EQ(editor().saveDic["age"], c.age);
        EXPECT_EQ(editor().saveDic["horoscope"], "3");
        EXPECT_FALSE(editor().datePickerMenu()->isPresented());
        EXPECT_FALSE(editor().datePickerView()->superview());
        // The editor is popped so that the next pass pushes a new one onto the same stack as
        // before.
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

// Cancelling keeps the form's values but not the wheels' old position: the card is the same object
// when reopened and still stands at 1990.
TEST_F(PersonalInfoEditor, cancellingTheBirthdayCardChangesNothingAndReopeningKeepsTheWheels) {
    setNow(2016, 6, 14, 10);
    openEditor(fullProfile());
    tapRow(1, 2);
    auto& card = *editor().datePickerView();
    ASSERT_TRUE(ui.spinPicker(card.datePicker(), 0, 20));  // 1990
    ASSERT_TRUE(ui.tap(card.footerView().cancelButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(card.superview());
    EXPECT_EQ(shown(1, 2), "26");
    EXPECT_EQ(editor().saveDic["horoscope"], "10");
    tapRow(1, 2);
    EXPECT_EQ(editor().datePickerView().get(), &card);
    EXPECT_EQ(card.currentYear(), "1990");
}

// --- The industry card ---

TEST_F(PersonalInfoEditor, theIndustryCardResetsItsSecondWheelAndKeepsItsPlaceWhenReopened) {
    openEditor(newAccount());
    const Json groups = {{"信息技术", Json::array({{{"_id", 1}, {"industrylist", "互联网"}}, {{"_id", 2}, {"industrylist", "通信"}}})},
                         {"教育", Json::array({{{"_id", 7}, {"industrylist", "教师"}}, {{"_id", 8}, {"industrylist", "培训"}}})}};
    // The list is replaced after the launch, which writes its own, and with the editor already on
    // screen. The card shows the new groups, so it reads the file no earlier than its opening.
    ASSERT_TRUE(platform::writePlistFile(ReferenceLists::path(ReferenceLists::kVocationWholeFile), groups));
    tapRow(2, 1);
    auto& card = *editor().vocationView();
    ASSERT_TRUE(card.hasList());
    auto& wheels = *card.mainPickerView();
    ASSERT_TRUE(ui.spinPicker(wheels, 1, 1));  // 通信
    EXPECT_EQ(card.model().industrylist, "通信");
    // The first wheel holds the groups and the second the industries of the chosen group. Were the
    // second left on row 1, confirming would give 培训 instead of 教师.
    ASSERT_TRUE(ui.spinPicker(wheels, 0, 1));  // 教育: the industries start again
    EXPECT_EQ(wheels.selectedRowInComponent(1), 0);
    ASSERT_TRUE(ui.tap(card.footerView()->confirmButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(2, 1), "教师");
    EXPECT_EQ(editor().vocationStr, "教师");
    // The copy gets the industry's id from the list, while the row and `vocationStr` get its name.
    EXPECT_EQ(editor().saveDic["vocation"], 7);
    EXPECT_FALSE(card.superview());
    EXPECT_FALSE(editor().vocationMenu()->layer()->superview());

    tapRow(2, 1);
    EXPECT_EQ(wheels.selectedRowInComponent(0), 1);
    // The wheel is turned to 培训 and then cancelled: the row must not change, yet the wheel stays
    // there for the next opening.
    ASSERT_TRUE(ui.spinPicker(wheels, 1, 1));
    ASSERT_TRUE(ui.tap(card.footerView()->cancelButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(2, 1), "教师");  // cancelled
    tapRow(2, 1);
    // Nothing is turned this time; confirming takes the position left by the cancelled visit,
    // which is 培训 with id 8.
    ASSERT_TRUE(ui.tap(card.footerView()->confirmButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(2, 1), "培训");  // the wheels stayed where they were left
    EXPECT_EQ(editor().saveDic["vocation"], 8);
}

TEST_F(PersonalInfoEditor, aGroupWithoutIndustriesConfirmsNoIndustryRatherThanThePreviousOne) {
    openEditor(newAccount());
    const Json groups = {{"信息技术", Json::array({{{"_id", 1}, {"industrylist", "互联网"}}, {{"_id", 2}, {"industrylist", "通信"}}})},
                         {"其他", Json::array()}};
    ASSERT_TRUE(platform::writePlistFile(ReferenceLists::path(ReferenceLists::kVocationWholeFile), groups));
    tapRow(2, 1);
    auto& card = *editor().vocationView();
    auto& wheels = *card.mainPickerView();
    ASSERT_TRUE(ui.spinPicker(wheels, 1, 1));  // 通信
    ASSERT_TRUE(ui.tap(card.footerView()->confirmButton()));
    ASSERT_TRUE(ui.settle());
    // An industry is confirmed first so that there is an earlier choice that could wrongly
    // survive.
    ASSERT_EQ(editor().saveDic["vocation"], 2);

    tapRow(2, 1);
    ASSERT_TRUE(ui.spinPicker(wheels, 0, 1));  // 其他: nothing to choose
    EXPECT_EQ(wheels.numberOfRowsInComponent(1), 0);
    ASSERT_TRUE(ui.tap(card.footerView()->confirmButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(2, 1), "");
    EXPECT_EQ(editor().vocationStr, "");
    // The key itself is removed, not set to an empty value, so the copy is as it was before an
    // industry was chosen.
    EXPECT_FALSE(editor().saveDic.contains("vocation"));
}

TEST_F(PersonalInfoEditor, anIndustryCardWithoutAListSaysSoAndItsLayerLetsTheUserOut) {
    struct Case {
        const char* name;
        bool writeEmpty;
    } cases[] = {{"no file", false}, {"an empty list", true}};
    bool launched = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserPersonalInfo::instance()->clearData();
        openEditor(newAccount(), !launched);
        launched = true;
        // The launch writes this file, so it has to go after the editor is opened and before the
        // card is.
        fs::remove(ReferenceLists::path(ReferenceLists::kVocationWholeFile));
        if (c.writeEmpty) {
            ASSERT_TRUE(platform::writePlistFile(ReferenceLists::path(ReferenceLists::kVocationWholeFile), Json::object()));
        }
        tapRow(2, 1);
        const auto huds = ui.huds();
        EXPECT_NE(std::find(huds.begin(), huds.end(), "网络连接失败，请重启该app~~~~~~"), huds.end());
        auto& card = *editor().vocationView();
        EXPECT_FALSE(card.hasList());
        // Without a list the card has no footer, hence no confirm or cancel button; a tap on the
        // layer is the way to close it.
        EXPECT_FALSE(card.footerView());
        EXPECT_TRUE(card.superview());
        advance(1);
        ASSERT_TRUE(ui.settle());
        // The card starts at x = 50 and y = 199.5, so this point lies on the layer alone.
        ui.tapAt({20, 100});  // the layer beside the card
        ASSERT_TRUE(ui.settle());
        EXPECT_FALSE(card.superview());
        EXPECT_FALSE(editor().vocationMenu()->layer()->superview());
        EXPECT_EQ(shown(2, 1), "");
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

// --- The cards and their layers ---

TEST_F(PersonalInfoEditor, theCardsSitOnAFadingLayerAndOnlyTheSexLayerClosesOnATap) {
    openEditor(newAccount());
    auto* window = platform::Application::shared().keyWindow();
    struct Case {
        int section, row;
        Rect frame;
        bool tapCloses;
    } cases[] = {
        {1, 2, Rect(50, 199.5, 275, 268), false},
        {2, 1, Rect(50, 199.5, 275, 268), false},
        {1, 4, Rect(62.5, 289.5, 250, 88), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "," + std::to_string(c.row));
        // The fixture's own `tapRow` would let all animations settle, and the fade could no longer
        // be watched.
        ASSERT_TRUE(ui.tapRow(table(), platform::IndexPath{c.section, c.row}));
        const auto& menu = c.section == 1 && c.row == 2 ? editor().datePickerMenu()
                         : c.section == 2               ? editor().vocationMenu()
                                                        : editor().sexMenu();
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->layer()->superview(), window);
        EXPECT_EQ(menu->layer()->frame(), Rect(0, 0, 375, 667));
        EXPECT_EQ(menu->layer()->backgroundColor(), std::optional(platform::Color::black()));
        EXPECT_FALSE(menu->card()->superview());  // not before the fade ends
        // The two steps bracket the end of a fade of 0.3 seconds: at 0.29 the card is absent, and
        // at 0.31 it is in the window over a layer with alpha 0.7.
        advance(0.29);
        EXPECT_FALSE(menu->card()->superview());
        advance(0.02);
        EXPECT_DOUBLE_EQ(menu->layer()->alpha(), 0.7);
        ASSERT_EQ(menu->card()->superview(), window);
        EXPECT_EQ(menu->card()->frame(), c.frame);
        // The card is fetched before the tap so that its superview can still be asked for after
        // the menu has closed.
        const auto card = menu->card();
        ui.tapAt({20, 100});
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(card->superview() != nullptr, !c.tapCloses);
        if (!c.tapCloses) {
            // The picker cards ignored the tap, so they are dismissed in code; the layer is
            // checked right after, without moving the clock.
            menu->dismiss(false);
        } else {
            EXPECT_DOUBLE_EQ(menu->layer()->alpha(), 0);
        }
        EXPECT_FALSE(menu->layer()->superview());
    }
}

TEST_F(PersonalInfoEditor, theRowsTitlesValuesArrowsAndLinesFollowTheirKinds) {
    openEditor(fullProfile());
    const auto title = sizeWithFont("年龄", platform::Font::system(16), {0, 0});
    // Ordinary titles share one frame, measured from a two-character title and centred in the
    // 48-point row; 8 points are added to the measured width.
    const Rect titleFrame(10, 24 - title.height / 2, title.width + 8, title.height);
    struct Case {
        int section, row;
        // `fullLine` marks the last row of a section, whose line spans the full width; the others
        // are inset by 10 on each side. `arrow` is compared only for rows that show a label.
        bool arrow, fullLine;
    } cases[] = {
        {0, 0, false, false}, {0, 1, false, true},  {1, 0, false, false}, {1, 1, true, false},
        {1, 2, true, false},  {1, 3, false, false}, {1, 4, true, true},   {2, 0, false, false},
        {2, 1, true, false},  {2, 2, true, true},   {3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "," + std::to_string(c.row));
        auto& cell = row(c.section, c.row);
        EXPECT_EQ(cell.frame().height(), 48);
        std::shared_ptr<platform::Label> name;
        std::shared_ptr<platform::View> line;
        if (auto* two = dynamic_cast<MyInfoTwoLabelViewCell*>(&cell)) {
            name = two->nameLabel, line = two->line;
            EXPECT_EQ(cell.accessoryType() == platform::TableViewCellAccessory::DisclosureIndicator, c.arrow);
        } else {
            // A cast to a reference throws when the type is wrong, so a row of some third kind
            // fails the test instead of being skipped.
            auto& field = dynamic_cast<MyInfoViewCell&>(cell);
            name = field.nameLabel, line = field.line;
        }
        if (c.section == 1 && c.row == 1) {
            // The image row has a longer title in a smaller font, with its own width but the
            // common height. Its value label isn't placed at all, as a picture takes that side.
            const double wide = sizeWithFont("首页呈现的个人形象图", platform::Font::system(14), {0, 0}).width + 20;
            EXPECT_EQ(name->frame(), Rect(10, titleFrame.y(), wide, titleFrame.height()));
            EXPECT_FALSE(dynamic_cast<MyInfoTwoLabelViewCell&>(cell).textFieldLabel->superview());
        } else {
            EXPECT_EQ(name->frame(), titleFrame);
        }
        EXPECT_EQ(line->frame(), c.fullLine ? Rect(0, 47.5, 375, 0.5) : Rect(10, 47.5, 355, 0.5));
    }
    EXPECT_EQ(labelRow(0, 0).textFieldLabel->textColor(), platform::Color::rgb(126, 206, 244));
    EXPECT_EQ(labelRow(1, 2).textFieldLabel->textColor(), platform::Color::rgb(100, 100, 100));
    EXPECT_EQ(field(0, 1).placeholder(), "请输入微信号");
    EXPECT_EQ(field(3, 1).placeholder(), "请填写签名");
}

// --- The reference lists ---

TEST_F(PersonalInfoEditor, aMissingIndustryListIsFetchedAndTheRowFillsWhenItArrives) {
    Json session = fullProfile();
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(session);
    launch();
    finishRequests();
    // Launching writes both industry files, so they are deleted after it and before the editor
    // looks for them.
    fs::remove(ReferenceLists::path(ReferenceLists::kVocationFile));
    fs::remove(ReferenceLists::path(ReferenceLists::kVocationWholeFile));
    auto held = std::make_shared<HeldReply>();
    api.routeHandler("cacheData/getIndustryList", [released = held->future()](const platform::test::RecordedRequest&) {
        // The handler blocks until the test releases it, which keeps the editor in the state
        // before the reply long enough to check it.
        released.wait();
        return platform::test::Reply::json(
            R"({"errorCode":0,"data":{"信息技术":[{"_id":1,"industrylist":"互联网"},{"_id":2,"industrylist":"通信"}]}})");
    });
    // The launch may have asked for the list already, so only the difference counts.
    const std::size_t before = api.requestsTo("cacheData/getIndustryList").size();
    pushEditor();
    EXPECT_EQ(shown(2, 1), "");
    EXPECT_EQ(shown(2, 2), "上海市");
    // The id is kept while its name is unknown; a save made now would not lose the industry.
    EXPECT_EQ(editor().saveDic["vocation"], 2);
    held->release();
    finishRequests();
    EXPECT_EQ(api.requestsTo("cacheData/getIndustryList").size(), before + 1);
    EXPECT_EQ(shown(2, 1), "通信");
    EXPECT_EQ(editor().vocationStr, "通信");
    // One reply fills both files as well as the row.
    EXPECT_TRUE(fs::exists(ReferenceLists::path(ReferenceLists::kVocationFile)));
    EXPECT_TRUE(fs::exists(ReferenceLists::path(ReferenceLists::kVocationWholeFile)));
}

TEST_F(PersonalInfoEditor, anIndustryListThatCouldNotBeWrittenIsFetchedAgainByTheNextEditorAndFillsTheCard) {
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(fullProfile());
    launch();
    finishRequests();
    fs::remove(ReferenceLists::path(ReferenceLists::kVocationFile));
    fs::remove(ReferenceLists::path(ReferenceLists::kVocationWholeFile));
    // The groups' file cannot be written this time: a folder is in its place.
    const auto inTheWay = ReferenceLists::path(ReferenceLists::kVocationWholeFile) / "in-the-way";
    // This makes the list's own path a folder with something in it, so a file can't be written
    // there.
    fs::create_directories(inTheWay);
    const std::size_t before = api.requestsTo("cacheData/getIndustryList").size();
    pushEditor();
    finishRequests();
    EXPECT_EQ(api.requestsTo("cacheData/getIndustryList").size(), before + 1);
    EXPECT_EQ(shown(2, 1), "通信") << "the name comes from the reply all the same";
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());

    // The parent of `inTheWay` is the list's path itself; removing it clears the way for the
    // second fetch to write the file.
    fs::remove_all(inTheWay.parent_path());
    pushEditor();
    finishRequests();
    EXPECT_EQ(api.requestsTo("cacheData/getIndustryList").size(), before + 2);
    tapRow(2, 1);
    auto& card = *editor().vocationView();
    ASSERT_TRUE(card.hasList());
    // With nothing turned yet, the card already stands on the first industry of the first group.
    EXPECT_EQ(card.model().industrylist, "互联网");
}

TEST_F(PersonalInfoEditor, aMissingCityListIsFetchedAtLevelTwoAndWritten) {
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(fullProfile());
    launch();
    finishRequests();
    fs::remove(ReferenceLists::path(ReferenceLists::kCityFile));
    const std::size_t before = api.requestsTo("city/findcitylist").size();
    pushEditor();
    finishRequests();
    ASSERT_EQ(api.requestsTo("city/findcitylist").size(), before + 1);
    // The request asks for level "2", and its reply must contain id 310100 for the row to show a
    // name.
    EXPECT_EQ(api.last("city/findcitylist").field("level"), "2");
    EXPECT_EQ(shown(2, 2), "上海市");
    EXPECT_EQ(editor().cityStr, "上海市");
    EXPECT_TRUE(fs::exists(ReferenceLists::path(ReferenceLists::kCityFile)));
}

// An id without a name is still a value: the row stays empty, but the save passes the city check
// and sends both ids unchanged. Choosing the whole country differs, as it removes the city from
// the copy.
TEST_F(PersonalInfoEditor, anIdTheListLacksLeavesTheRowEmptyAndStaysInTheCopy) {
    Json session = fullProfile();
    session["vocation"] = 99;
    session["area"] = 990000;
    openEditor(session);
    EXPECT_EQ(shown(2, 1), "");
    EXPECT_EQ(shown(2, 2), "");
    save();
    EXPECT_EQ(lastSave().field("vocation"), "99");
    EXPECT_EQ(lastSave().field("area"), "990000");
}

// --- The personal image ---

TEST_F(PersonalInfoEditor, anUploadedPersonalImageReachesTheSessionAndTheRentOutForm) {
    // The scripted photo stands in for the camera, so `takePhoto` below delivers this image.
    platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(200, 40, 90), {900, 600});
    openEditor(fullProfile());
    int posted = 0;
    // The handler refers to the local `posted`, so it is removed again before the test ends and
    // that variable disappears.
    platform::NotificationCenter::defaultCenter().addObserver(this, "ChangeMyRentViewControllerHeaderImage",
                                                              [&posted](const platform::Notification&) { ++posted; });
    tapRow(1, 1);
    const auto alerts = ui.alerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front().message, "请选择图片来源");
    EXPECT_EQ(alerts.front().buttons, (std::vector<std::string>{"从手机相册选择", "拍照", "取消"}));
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.takePhoto());
    finishRequests(0.1);
    ASSERT_EQ(api.requestsTo("user/updatePersonalimage").size(), 1u);
    const auto upload = api.last("user/updatePersonalimage");
    EXPECT_EQ(upload.field("token"), "tok-9");
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].name, "photos");
    ui.expectToast("上传成功");
    // The URL in the reply's `data` goes into both session fields; no save of the form is needed.
    EXPECT_EQ(UserPersonalInfo::instance()->personalimages, "http://pictures.test/me-new.jpg");
    EXPECT_EQ(UserPersonalInfo::instance()->headPhotoUrl, "http://pictures.test/me-new.jpg");
    EXPECT_EQ(posted, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// A camera-sized personal image shows in the row's small square at that square's size: decoded
// to cover it (the decoder scaling the JPEG as it reads it), never whole, in both editors.
TEST_F(PersonalInfoEditor, thePersonalImageRowDecodesItsPictureAtTheSizeOfItsSquare) {
    const std::string url = servePicture("me-large.jpg", {3200, 2400}, platform::Color::rgb(60, 140, 90));
    platform::Json session = fullProfile();
    session["personalimages"] = url;
    for (const bool olderOne : {false, true}) {
        SCOPED_TRACE(olderOne ? "the older editor" : "the editor");
        // Pictures in memory from the first pass would let the second editor show one without
        // loading it itself.
        platform::ImageDownloader::shared().clearMemory();
        if (olderOne) {
            // The app already runs from the first pass, so the older editor is pushed without a
            // launch.
            openOlderEditor(session, false);
        } else {
            openEditor(session);
        }
        auto& square = *labelRow(1, 1).pictureView;
        finishRequests();
        const auto image = square.image();
        ASSERT_TRUE(image) << "the personal image shows";
        const platform::Size shown = platform::shownPixels(square);
        EXPECT_GE(image->pixelWidth(), shown.width) << "it still covers the square";
        EXPECT_GE(image->pixelHeight(), shown.height);
        // The shorter side decides whether a picture covers the square. For a square 72 pixels
        // high it must lie between 72 and 144, against 2400 in the served picture.
        EXPECT_LE(std::min(image->pixelWidth(), image->pixelHeight()), 2 * shown.height) << "at most twice the square's pixels";
        EXPECT_EQ(platform::ImageDownloader::shared().memoryImage(url), nullptr) << "never decoded whole";
        // The memory cache tells sizes apart: the same URL finds the picture at the square's size
        // and nothing without a size.
        EXPECT_EQ(platform::ImageDownloader::shared().memoryImage(url, shown), image) << "kept at the square's size";
    }
}

TEST_F(PersonalInfoEditor, aRefusedUploadShowsItsTextAndLeavesTheSession) {
    api.route("user/updatePersonalimage", refused("图片太大"));
    openEditor(fullProfile());
    // An older picture is put in place so that the test can tell an untouched value from a cleared
    // one.
    UserPersonalInfo::instance()->personalimages = "http://pictures.test/old.jpg";
    tapRow(1, 1);
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.takePhoto());
    finishRequests(0.1);
    ui.expectToast("图片太大");
    EXPECT_EQ(UserPersonalInfo::instance()->personalimages, "http://pictures.test/old.jpg");
}

// The JPEG copies of picked images in the temporary folder.
std::size_t temporaryJpegs() {
    std::size_t count = 0;
    std::error_code ec;
    // With the error code passed in, a folder that can't be opened gives an empty range and a
    // count of 0 instead of an exception.
    for (const auto& entry : fs::directory_iterator(platform::Sandbox::tmp(), ec)) {
        count += entry.path().extension() == ".jpg" ? 1 : 0;
    }
    return count;
}

TEST_F(PersonalInfoEditor, thePickedImagesCopyIsDeletedWhateverBecomesOfTheUpload) {
    struct Case {
        const char* name;
        platform::test::Reply reply;
    };
    // (Neither editor can be left while its upload runs: its waiting view covers the window.)
    const Case cases[] = {
        {"accepted", accepted(R"("http://pictures.test/me-new.jpg")", "上传成功")},
        {"refused", refused("图片太大")},
        {"no answer", platform::test::Reply::text("busy", "text/plain", 500)},
    };
    platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(200, 40, 90), {900, 600});
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(fullProfile());
    launch();
    finishRequests();
    // Both editors go through all three outcomes, since each runs its own upload.
    for (const bool older : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(older ? "older editor, " : "editor, ") + c.name);
            auto held = holdNext("user/updatePersonalimage", c.reply, c.reply);
            if (older) {
                pushOlderEditor();
            } else {
                pushEditor();
            }
            tapRow(1, 1);
            ASSERT_TRUE(ui.tapAlertButton("拍照"));
            ASSERT_TRUE(ui.settle());
            ASSERT_TRUE(ui.takePhoto());
            // The copy is counted only once the request has arrived at the server and is held
            // there; earlier, it might not have been written yet.
            ASSERT_TRUE(waitFor([&] { return api.inFlight() == 1; }));
            EXPECT_EQ(temporaryJpegs(), 1u) << "the copy is there while the upload runs";
            held->release();
            finishRequests(1.1);
            // A count of zero here is also what lets the next case expect exactly one file.
            EXPECT_EQ(temporaryJpegs(), 0u);
            ASSERT_TRUE(ui.tapBack());
            ASSERT_TRUE(ui.settle());
        }
    }
}

TEST_F(PersonalInfoEditor, withoutACameraTheSourceGivesTheErrorAlert) {
    // The fixture resets the media script before and after each test, so the missing camera
    // doesn't affect other tests.
    platform::mediaScript().cameraAvailable = false;
    openEditor(fullProfile());
    tapRow(1, 1);
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front().title, "错误信息");
    EXPECT_EQ(alerts.front().message, "当前设备不支持拍摄功能");
    EXPECT_EQ(alerts.front().buttons, std::vector<std::string>{"确认"});
}

// --- The picture ---

TEST_F(PersonalInfoEditor, theEditorWithTheBirthdayCardOpenMatchesItsReferencePicture) {
    // The card opens on the clock's date, so a fixed time is needed for the wheels to look the
    // same in each run.
    setNow(2016, 6, 14, 10);
    openEditor(fullProfile());
    tapRow(1, 2);
    // This is longer than the 0.3-second fade, so the card is in the window when the picture is
    // compared.
    advance(0.4);
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("profile-editor-birthday"));
}

}  // namespace
}  // namespace muyou::test
