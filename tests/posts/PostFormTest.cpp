// The skill and demand post form against the loopback server: its rows, the weekday card, the
// half-hour span, the tag chooser and the map place, the demand date with its weekday and
// validity, the sex list, the checks of "保存" in each kind's order, the exact fields of
// "updateRentInfo2.do", one post at a time, and what a success or a refusal does.

#include <algorithm>

#include <gtest/gtest.h>

#include "PostFormFixture.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/pickers/PickerView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/YCJPickerView.h"
#include "posts/PostFormRules.h"
#include "platform/views/controls/SearchBar.h"
#include "posts/RequirementMapViewController.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::Json;

// Full section and row paths, as typeIn and field take them. Price shares section 0 with the
// picked rows, while the contacts and the free text have sections of their own.
const IndexPath kPrice{0, 1}, kPhone{1, 0}, kWeChat{1, 1}, kAsk{2, 0};
// Rows of section 0. The two kinds agree up to the age row and then part, so 5 is the weekdays of
// a skill post but the date of a demand post, and 6 is the span of one and the weekday of the
// other. Use a constant only with the kind it belongs to.
constexpr int kTags = 0, kAddress = 2, kSex = 3, kAge = 4, kDays = 5, kSkillSpan = 6, kDate = 5, kWeekday = 6,
              kDemandSpan = 7, kValidity = 8;

// The row of a day on the weekday card.
int dayRow(const std::string& day) {
    // The row is the day's place in the shared list, so 周三 gives 2. A text that is not in the list
    // gives the list's length, one past the last row.
    const auto& days = postform::weekdays();
    return int(std::find(days.begin(), days.end(), day) - days.begin());
}

// Helpers that fill the form through its cards as a user would. Call openForm first, because they
// reach the form through the pointer it sets. A failed ASSERT inside a helper leaves that helper
// alone, and the test goes on after it.
class PostForm : public PostFormFixture {
protected:
    // Ticks the days on the weekday card, in order, and confirms.
    void pickDays(const std::vector<std::string>& taps) {
        openRow(kDays);
        // Read after the row is tapped, and kept so that the last check can ask this same card
        // whether it has left the screen.
        auto card = form().skillWeekPickView;
        ASSERT_TRUE(card);
        ASSERT_TRUE(ui.isOnScreen(*card));
        for (const auto& day : taps) {
            ASSERT_TRUE(ui.tapRow(card->mainTableView(), {0, dayRow(day)}));
            ASSERT_TRUE(ui.settle());
        }
        ASSERT_TRUE(ui.within(card->footerView()).tap("确定"));
        ASSERT_TRUE(ui.settle());
        EXPECT_FALSE(card->superview());
    }
    // Spins the half-hour wheels to the rows and confirms.
    void pickSpan(int row0, int startRow, int endRow) {
        openRow(row0);
        // The age band uses this same member, so it has to be read after openRow has brought up
        // the card for this row.
        auto card = form().pickerView;
        ASSERT_TRUE(card);
        // A row is a half hour counted from midnight on both wheels: 18 gives 09:00 and 37 gives
        // 18:30.
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 0, startRow));
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 1, endRow));
        ASSERT_TRUE(ui.within(*card).tap("确定"));
        ASSERT_TRUE(ui.settle());
    }
    // Opens the date card, turns the month and day wheels, and confirms.
    void pickDate(int monthRow, int dayRow) {
        openRow(kDate);
        auto card = form().datePickerView;
        ASSERT_TRUE(card);
        // Wheel rows count from 0, so 4 is May, where the fixed clock already puts the card. The
        // month wheel is turned just for another month.
        if (monthRow != 4) {
            ASSERT_TRUE(ui.spinPicker(card->datePicker(), 1, monthRow));
        }
        // Day rows also count from 0: row 1 is the 2nd, which is tomorrow for a clock at 1 May.
        ASSERT_TRUE(ui.spinPicker(card->datePicker(), 2, dayRow));
        ASSERT_TRUE(ui.within(*card).tap("确定"));
        ASSERT_TRUE(ui.settle());
    }
    void pickSex(const std::string& choice) {
        openRow(kSex);
        auto card = form().chooseView;
        ASSERT_TRUE(card);
        // A tap on the choice itself settles it; this list has no confirming step like the wheels.
        ASSERT_TRUE(ui.within(*card).tap(choice));
        ASSERT_TRUE(ui.settle());
    }
    void pickAgeBand(int row) {
        openRow(kAge);
        auto card = form().pickerView;
        ASSERT_TRUE(card);
        ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 0, row));
        ASSERT_TRUE(ui.within(*card).tap("确定"));
        ASSERT_TRUE(ui.settle());
    }
    void typeAsk(const std::string& text) {
        auto& view = *row<RequirementSkillPublishTextviewCell>(kAsk).textView;
        ASSERT_TRUE(ui.replaceText(view, text));
        form().view()->endEditing(true);
        ASSERT_TRUE(ui.settle());
    }
    // Everything of a skill post but its tags: a price, the weekdays, a span and the text.
    void fillSkillButTags() {
        typeIn(kPrice, "60");
        pickDays({"周一"});
        pickSpan(kSkillSpan, 18, 37);
        typeAsk("陪跑步");
    }
    // Everything of a demand post but its tags.
    void fillDemand() {
        typeIn(kPrice, "80");
        pickSex("女");
        pickAgeBand(2);
        // Tomorrow, 2016-05-02, lies within the one to seven days the form takes and gives a
        // validity of 1. A date outside that range would leave the row unset.
        pickDate(4, 1);
        // Hands the place over directly, without going through the map screen.
        form().addressChosen("人民广场");
        pickSpan(kDemandSpan, 20, 22);
        typeAsk("找人陪看展");
    }
    // Waits out the success HUD and what follows it.
    void afterSuccess() {
        advance(0.6);
        ASSERT_TRUE(ui.settle());
    }
};

TEST_F(PostForm, aSkillPostShowsTheSessionsSexAgeAndContactsAndOffersNoWayBack) {
    // Must be stored before the form opens, since the address row is expected to show it straight
    // away.
    platform::UserDefaults::standard().setString(std::string("静安寺"), "myCurrentAddress");
    openForm(true);
    EXPECT_EQ(valueOf(kAddress), "静安寺");
    EXPECT_EQ(form().saveDataDic["address"], "静安寺");
    EXPECT_EQ(form().titleLabelString(), "技能详情");
    EXPECT_EQ(valueOf(kTags), "请选择技能");
    EXPECT_EQ(valueOf(kSex), "男");
    EXPECT_EQ(valueOf(kAge), "25");
    EXPECT_EQ(valueOf(kDays), "请输入技能日期");
    EXPECT_EQ(field(kPrice).placeholder(), "请输入价格(如60元/小时)");
    EXPECT_EQ(field(kPhone).text(), "13800000009");
    EXPECT_EQ(field(kWeChat).text(), "wx-9");
    EXPECT_EQ(table().numberOfRows(0), 7);
    EXPECT_DOUBLE_EQ(table().rectForRow(kAsk).height(), 168);
    EXPECT_FALSE(ui.shows("返回"));
    // The session's coding goes out unchanged.
    EXPECT_EQ(form().saveDataDic["gender"], 2);
    EXPECT_EQ(form().saveDataDic["age"], 25);
}

TEST_F(PostForm, aSkillPostGoesOutWithItsChosenTagsDaysSpanAndPlace) {
    // Replaces the catalogue with one category of two tags, so the ids in the post are known. It
    // has to be routed before the chooser asks for the list.
    api.route("cacheData/getSkillTagList",
              accepted(R"({"运动":{"_id":1,"classes":"运动","imgurl":"","type":1,"tagList":[)"
                       R"({"tag":"跑步","_id":101,"pid":1},{"tag":"游泳","_id":102,"pid":1}]}})"));
    openForm(true);

    // The tag chooser: two tags of the first category, confirmed.
    const auto chosen = chooseTags({1, 0});
    // Items were ticked as 1 then 0, so 游泳 comes before 跑步. The names and the ids are each joined
    // by commas in that same order, which keeps 102 paired with 游泳 in the sent fields.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(valueOf(kTags), "游泳,跑步");

    // The map place picker hands its text back.
    ASSERT_TRUE(ui.tapRow(table(), {0, kAddress}));
    ASSERT_TRUE(ui.settle());
    auto* map = ui.top<RequirementMapViewController>();
    ASSERT_TRUE(map);
    // The surrounding spaces are deliberate: the row and the sent address must both keep them
    // untrimmed.
    ASSERT_TRUE(ui.typeInSearchBar(map->searchBar(), " 徐家汇 "));
    ASSERT_TRUE(ui.tap("确定"));
    ASSERT_TRUE(ui.settle());
    ASSERT_EQ(ui.top<RequirementSkillPublishController>(), &form());
    EXPECT_EQ(valueOf(kAddress), " 徐家汇 ");

    typeIn(kPrice, "60");
    // The second tap on 周三 unticks it, which leaves 周一 alone.
    pickDays({"周三", "周一", "周三"});
    EXPECT_EQ(valueOf(kDays), "周一");
    pickSpan(kSkillSpan, 18, 37);
    EXPECT_EQ(valueOf(kSkillSpan), "09:00~18:30");
    typeAsk("陪跑步");
    save();

    ASSERT_EQ(posts(), 1u);
    const auto sent = lastPost();
    EXPECT_EQ(sent.field("token"), "tok-9");
    EXPECT_EQ(sent.field("struts"), "1");
    EXPECT_EQ(sent.field("rentalrange"), "游泳,跑步");
    EXPECT_EQ(sent.field("obtype"), "102,101");
    EXPECT_EQ(sent.field("address"), " 徐家汇 ");
    EXPECT_EQ(sent.field("datetime"), "周一");
    EXPECT_EQ(sent.field("timequantum"), "09:00~18:30");
    EXPECT_EQ(sent.field("price"), "60");
    EXPECT_EQ(sent.field("gender"), "2");
    EXPECT_EQ(sent.field("age"), "25");
    EXPECT_EQ(sent.field("phone"), "13800000009");
    EXPECT_EQ(sent.field("wechat"), "wx-9");
    EXPECT_EQ(sent.field("ask"), "陪跑步");
    // Validity belongs to the demand post, so a skill post must not carry the field at all.
    EXPECT_FALSE(sent.hasField("validity"));

    EXPECT_EQ(ui.huds(), std::vector<std::string>{"发布成功,请等待审核"});
    afterSuccess();
    // Without a back button, success switches to the first tab and does not pop the form, unlike a
    // form opened with one.
    EXPECT_EQ(tabBar().selectedIndex(), 0u);
    EXPECT_EQ(tabBar()._messageNaVC->topViewController(), &form());  // the form stays on its stack
}

TEST_F(PostForm, theWeekdayCardsChoiceOfNothingChangesNothing) {
    openForm(true);
    pickDays({"周二"});
    // Two taps on 周五 cancel out, so the card is confirmed with nothing ticked. The earlier 周二 must
    // survive in both the row and the stored value.
    pickDays({"周五", "周五"});
    EXPECT_EQ(valueOf(kDays), "周二");
    EXPECT_EQ(form().saveDataDic["datetime"], "周二");
}

TEST_F(PostForm, aSkillPostStopsAtItsChecksInOrder) {
    openForm(true);
    fillSkillButTags();
    // Everything but the tags is filled, so this toast can come from the tag check alone.
    save();
    ui.expectToast("请选择技能");
    EXPECT_EQ(posts(), 0u);
    advance(1.1);

    form().tagChosen("跑步", "101");
    struct Case {
        const char* phone;
        const char* toast;  // none: sent
    };
    // The check counts characters: 10 and 12 are refused, while 11 pass even as letters. The
    // accepted number stays last because a success moves the app to the first tab, away from this
    // form.
    for (const Case& c : {Case{"1380000000", "手机号位数填写不正确"}, Case{"138000000091", "手机号位数填写不正确"},
                          Case{"abcdefghijk", nullptr}}) {
        SCOPED_TRACE(c.phone);
        typeIn(kPhone, c.phone);
        const auto before = posts();
        save();
        if (c.toast) {
            ui.expectToast(c.toast);
            EXPECT_EQ(posts(), before);
        } else {
            EXPECT_EQ(posts(), before + 1);
        }
        advance(1.1);
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(PostForm, aPriceTypedThenDeletedGoesOutEmpty) {
    openForm(true);
    fillSkillButTags();
    form().tagChosen("跑步", "101");
    // The price was 60 a moment ago; clearing it has to replace that value with an empty one, and
    // an empty price does not stop a skill post.
    typeIn(kPrice, "");
    save();
    ASSERT_EQ(posts(), 1u);
    EXPECT_EQ(lastPost().field("price"), "");
}

TEST_F(PostForm, theSkillPostTakesSexAndAgeFromTheProfileWhateverTheWayOfSigningIn) {
    struct Case {
        const char* name;
        bool socialFlag;  // the defaults' "gender" "0", which only a social sign-in writes
        // In the session's coding 2 shows as 男, 1 as 女, and 0 counts as not set.
        int gender;
        int age;
        const char* sexRow;
        const char* ageRow;
        const char* toast;  // none: the post goes out
    };
    const Case cases[] = {
        {"phone sign-in, sex and age set", false, 2, 25, "男", "25", nullptr},
        {"social sign-in, sex and age set", true, 1, 25, "女", "25", nullptr},
        {"phone sign-in, no sex", false, 0, 25, "请前往个人中心设置性别", "25", "请去个人中心设置并发布性别"},
        {"social sign-in, no sex", true, 0, 25, "请前往个人中心设置性别", "25", "请去个人中心设置并发布性别"},
        {"no age", true, 2, 0, "男", "请前往个人中心设置年龄", "请去个人中心设置并发布年龄"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already written "0", so the phone sign-in cases must clear the flag
        // explicitly. The expected rows and toasts depend on the session's values and not on this
        // flag.
        platform::UserDefaults::standard().setString(c.socialFlag ? std::optional<std::string>("0") : std::nullopt,
                                                     "gender");
        Json session = defaultSession();
        session["gender"] = c.gender;
        session["age"] = c.age;
        // The server's record grows across the cases, so each one compares with the count at its
        // own start.
        const auto before = posts();
        openForm(true, false, session);
        EXPECT_EQ(valueOf(kSex), c.sexRow);
        EXPECT_EQ(valueOf(kAge), c.ageRow);
        fillSkillButTags();
        form().tagChosen("跑步", "101");
        save();
        if (c.toast) {
            ui.expectToast(c.toast);
            EXPECT_EQ(posts(), before);
        } else {
            ASSERT_EQ(posts(), before + 1);
            EXPECT_EQ(lastPost().field("gender"), std::to_string(c.gender));
            EXPECT_EQ(lastPost().field("age"), std::to_string(c.age));
        }
        advance(1.1);
        // Takes this case's form off the stack; the next openForm selects the third tab again,
        // even after a success has left it.
        tabBar()._messageNaVC->popToRootViewController(false);
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(PostForm, withoutASessionNothingIsSent) {
    Json session = defaultSession();
    // The rest of the form is complete, so the missing token is the one thing left to stop the
    // post.
    session["token"] = nullptr;
    openForm(true, false, session);
    fillSkillButTags();
    form().tagChosen("跑步", "101");
    save();
    ui.expectToast("请重新登录");
    EXPECT_EQ(posts(), 0u);
}

TEST_F(PostForm, theDemandDateIsTakenOnlyOneToSevenDaysAhead) {
    openForm(false);
    EXPECT_EQ(form().titleLabelString(), "需求详情");
    EXPECT_EQ(table().numberOfRows(0), 9);
    EXPECT_EQ(valueOf(kValidity), "7天");

    pickDate(4, 0);  // today
    ui.expectToast("时间选择不正确");
    EXPECT_EQ(valueOf(kDate), "请输入日期");
    // The row shows 7天 from the start, but that is display only: no validity is stored until a
    // date is accepted.
    EXPECT_FALSE(form().saveDataDic.contains("validity"));
    advance(1);

    pickDate(4, 1);  // tomorrow, a Monday
    EXPECT_EQ(valueOf(kDate), "2016-05-02");
    EXPECT_EQ(valueOf(kWeekday), "周一");
    EXPECT_EQ(valueOf(kValidity), "1天");
    EXPECT_EQ(form().saveDataDic["validity"], "1");

    pickDate(4, 7);  // seven days ahead
    EXPECT_EQ(valueOf(kValidity), "7天");
    EXPECT_EQ(valueOf(kWeekday), "周日");
    EXPECT_EQ(form().saveDataDic["validity"], "7");

    // Row 8 is 9 May and row 3 of the next month is 4 June. Both are refused and must leave the
    // accepted 2016-05-08 and its validity untouched. The June case shows that whole months count,
    // not just the day difference.
    for (const auto& [month, day] : {std::pair{4, 8}, std::pair{5, 3}}) {  // eight days, a month and three days
        SCOPED_TRACE(day);
        advance(1);
        pickDate(month, day);
        ui.expectToast("时间选择不正确");
        EXPECT_EQ(valueOf(kDate), "2016-05-08");
        EXPECT_EQ(form().saveDataDic["validity"], "7");
    }
}

TEST_F(PostForm, theSexListCodesTheDemandPost) {
    openForm(false);
    EXPECT_EQ(valueOf(kSex), "请输入性别");
    // This coding differs from the session's: 男 is 1 here but 2 in the session, and 女 is 0 here
    // but 1 there. The two must not be mixed when values are passed on.
    for (const auto& [choice, code] : {std::pair{"不限", -1}, std::pair{"女", 0}, std::pair{"男", 1}}) {
        SCOPED_TRACE(choice);
        pickSex(choice);
        EXPECT_EQ(valueOf(kSex), choice);
        EXPECT_EQ(form().saveDataDic["gender"], code);
    }
}

TEST_F(PostForm, aDemandPostWithoutTagsGoesWithoutThemAndPopsWhenItCameWithABackButton) {
    openForm(false, true);
    EXPECT_TRUE(ui.shows("返回"));
    fillDemand();
    EXPECT_EQ(valueOf(kAge), "20-25岁");
    save();
    ASSERT_EQ(posts(), 1u);
    const auto sent = lastPost();
    // With no tags chosen both fields are left out entirely, not sent empty.
    EXPECT_FALSE(sent.hasField("rentalrange"));
    EXPECT_FALSE(sent.hasField("obtype"));
    EXPECT_EQ(sent.field("struts"), "0");
    EXPECT_EQ(sent.field("gender"), "0");
    EXPECT_EQ(sent.field("age"), "20-25岁");
    EXPECT_EQ(sent.field("datetime"), "2016-05-02");
    EXPECT_EQ(sent.field("validity"), "1");
    EXPECT_EQ(sent.field("address"), "人民广场");
    EXPECT_EQ(sent.field("timequantum"), "10:00~11:00");
    afterSuccess();
    // Opened with a back button, the form pops itself on success and the third tab stays selected.
    EXPECT_EQ(tabBar().selectedIndex(), 2u);
    EXPECT_NE(ui.top<RequirementSkillPublishController>(), &form());
}

TEST_F(PostForm, aDemandPostStopsAtItsChecksInOrder) {
    openForm(false);
    // Each round fills in just the value the last toast asked for, so the next toast shows which
    // check follows: price, then sex, then age.
    save();
    ui.expectToast("请填写价格");
    advance(1.1);
    typeIn(kPrice, "80");
    save();
    ui.expectToast("请输入性别");
    advance(1.1);
    pickSex("不限");
    save();
    ui.expectToast("请输入年龄");
    EXPECT_EQ(posts(), 0u);
}

TEST_F(PostForm, tapsWhileAPostIsOnItsWayAreIgnoredAndARefusalKeepsTheForm) {
    openForm(false);
    fillDemand();
    // Keeps the reply back until release(), which leaves a stretch in which the post is still on
    // its way.
    auto held = holdNext("updateRentInfo2.do", refused("token错误"), accepted("null"));
    ASSERT_TRUE(ui.scrollToText("保存"));
    ASSERT_TRUE(ui.tap("保存"));
    // Waits until the server has the request, so that the two further taps really fall while it is
    // unanswered.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo("updateRentInfo2.do").size() == 1; }));
    EXPECT_TRUE(form().isPosting());
    ASSERT_TRUE(ui.tap("保存"));
    ASSERT_TRUE(ui.tap("保存"));
    held->release();
    finishRequests();
    EXPECT_EQ(posts(), 1u);
    // The server's token错误 is not shown as it stands; the user gets the same request to sign in
    // again as when the session has no token.
    ui.expectToast("请重新登录");
    EXPECT_FALSE(form().isPosting());
    EXPECT_EQ(valueOf(kDate), "2016-05-02");
    advance(1);
    save();
    // A second request proves that the refusal ended the posting state and that the kept values
    // still pass the checks.
    EXPECT_EQ(posts(), 2u);
}

}  // namespace
}  // namespace muyou::test
