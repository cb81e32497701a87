// The profile-completion wizard, driven step by step in the running app: the nickname check, the
// sex confirmation, the birthday card, the two rulers, "跳过" in and outside guide mode, and what
// the finished wizard writes into the session.

#include <gtest/gtest.h>

#include <chrono>

#include "account/ProfileWizardRules.h"
#include "account/RegisterHeadImageViewController.h"
#include "account/RegisterMyBirthdayViewController.h"
#include "account/RegisterMyHeightViewController.h"
#include "account/RegisterMySexViewController.h"
#include "account/RegusterMyWeightViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/DateSettings.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/MediaScript.h"
#include "platform/views/core/Screen.h"
#include "platform/views/pickers/PickerView.h"
#include "ui/pickers/PersonInfoDatePickerView.h"
#include "AccountAppFixture.h"

namespace muyou::test {
namespace {

namespace wizard = profile_wizard;

using platform::test::shanghai;

// The highest height the label showed while the ruler moved (read after each move, as the
// label is set by the step, which hears of the move after its observers).
struct HighestShown : platform::ScrollViewObserver, std::enable_shared_from_this<HighestShown> {
    // Keeps a reference, not a copy, so the label must outlive this observer.
    explicit HighestShown(const platform::Label& label) : label(label) {}
    void scrollViewDidScroll(platform::ScrollView&) override {
        // The queued task holds only a weak pointer, so it does nothing if the observer is gone by
        // the time it runs. weak_from_this() needs the object to be owned by a shared_ptr, hence
        // make_shared where it is created.
        platform::RunLoop::main().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->highest = std::max(self->highest, std::stoi(self->label.text()));
        });
    }
    const platform::Label& label;
    int highest = 0;
};

// Drives the real screens. Each pass helper expects the wizard on its own step, completes it and
// returns the next one, so a test calls them in the order name, sex, birthday, height.
class ProfileWizardTest : public AccountAppFixture {
protected:
    void SetUp() override {
        AccountAppFixture::SetUp();
        platform::DateSettings::setTimeZone("Asia/Shanghai");
        // Counts the posts, since the number tells the two ways of ending apart: one outside guide
        // mode, none in it.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, RegisterWizardStep::popLoginNotification, [this](const platform::Notification&) { ++popLoginPosts; });
    }
    void TearDown() override {
        platform::DateSettings::reset();
        AccountAppFixture::TearDown();
    }

    // Launches the app and opens the wizard's first step: outside guide mode on the "我的" tab's
    // stack, in guide mode alone on a stack of its own presented over the tab bar.
    RegisterHeadImageViewController& open(bool guide) {
        // Tests that loop over devices or cases call this more than once; the first call launches
        // and later ones relaunch, so each round starts from a new first step.
        if (launched_) {
            relaunch(true);
        } else {
            launch();
        }
        launched_ = true;
        // Reset after the launch, so that only posts made by this run of the wizard are counted.
        popLoginPosts = 0;
        auto first = std::make_shared<RegisterHeadImageViewController>();
        // The mode is set before the step is shown, as it decides how the wizard ends.
        first->isGuide = guide;
        if (guide) {
            tabBar().presentViewController(std::make_shared<BaseNavigationViewController>(first), false);
        } else {
            tabBar().setSelectedIndex(3);
            first->setHidesBottomBarWhenPushed(true);
            pushOnPersonalTab(first, true);
        }
        ui.settle();
        return *first;
    }

    template <class Step>
    Step& current() {
        // The lookup gives null when another screen is on top. Throwing here fails the test at the
        // wrong step instead of going on with a null pointer.
        auto* step = ui.top<Step>();
        if (!step) throw std::logic_error("the wizard is not on the expected step");
        return *step;
    }

    RegisterMySexViewController& passName(const std::string& name) {
        ui.replaceText(*current<RegisterHeadImageViewController>().nameTextField, name);
        // A tap beside the head ends editing: on a small screen the keyboard covers "下一步".
        ui.tapAt({5, 80});
        ui.settle();
        ui.tap("下一步");
        ui.settle();
        return current<RegisterMySexViewController>();
    }
    RegisterMyBirthdayViewController& passSex(bool man) {
        auto& step = current<RegisterMySexViewController>();
        // Tapping a head only raises the alert; the step moves on, and stores the sex, after "确定".
        ui.tap(man ? *step.manHeadButton : *step.womanHeadButton);
        ui.settle();
        ui.tapAlertButton("确定");
        ui.settle();
        return current<RegisterMyBirthdayViewController>();
    }
    // Opens the card, spins it to the day and confirms.
    void pickBirthday(int year, int month, int day) {
        ui.tap("选择生日");
        ui.settle();
        auto& card = ui.find<PersonInfoDatePickerView>();
        // The pickers take row numbers, not values. With 1949 as the first year, 7 May 1990 is row
        // 41, row 4 and row 6.
        ui.spinPicker(card.datePicker(), 0, year - PersonInfoDatePickerView::firstYear);
        ui.spinPicker(card.datePicker(), 1, month - 1);
        ui.spinPicker(card.datePicker(), 2, day - 1);
        // The search is limited to the card, so a button with the same text elsewhere on the
        // screen cannot be hit.
        ui.within(card).tap("确定");
        ui.settle();
    }
    RegisterMyHeightViewController& passBirthday(int year, int month, int day) {
        pickBirthday(year, month, day);
        ui.tap("下一步");
        ui.settle();
        return current<RegisterMyHeightViewController>();
    }
    // Leaves the ruler where it stands, so the stored height is whatever the label shows at that
    // moment.
    RegusterMyWeightViewController& passHeight() {
        ui.tap("下一步");
        ui.settle();
        return current<RegusterMyWeightViewController>();
    }

    // Drags the ruler by (dx, dy) from its middle and holds still before lifting.
    void dragRuler(platform::ScrollView& ruler, double dx, double dy) {
        // The finger moves in screen positions, so the ruler's rectangle is converted before its
        // middle is taken. The end point may lie beyond the ruler or even the screen: 250 points
        // from the middle of a 320-point screen.
        const auto frame = ruler.convertRectTo(ruler.bounds(), nullptr);
        const platform::Point middle{frame.midX(), frame.midY()};
        ui.dragAndHold(middle, {middle.x + dx, middle.y + dy});
    }

    // An empty optional means the key was never written, which differs from a stored empty text.
    static std::optional<std::string> stored(const char* key) {
        return platform::UserDefaults::standard().stringForKey(key);
    }

    int popLoginPosts = 0;

private:
    // Set by the first open() and kept for the whole test, so that a later open() knows to
    // relaunch.
    bool launched_ = false;
};

TEST_F(ProfileWizardTest, theNicknameCountsUtf16UnitsFromTwoToTwelve) {
    open(false);
    struct Case {
        const char* name;
        std::string typed;
        std::optional<std::string> toast;  // none: step 2 comes
    };
    // An emoji here takes two UTF-16 units and a CJK character one: six plus three times two makes
    // 12, which passes, while eleven plus two makes 13, which does not. Counting code points would
    // refuse the lone emoji, and counting bytes would refuse the mix, which has 30.
    const Case cases[] = {
        {"nothing typed", "", "请填写昵称"},
        {"one letter", "a", "请输入2-12位昵称"},
        {"one CJK character", "柚", "请输入2-12位昵称"},
        {"two", "ab", std::nullopt},
        {"twelve", "abcdefghijkl", std::nullopt},
        {"thirteen", "abcdefghijklm", "请输入2-12位昵称"},
        {"an emoji alone counts two", "😀", std::nullopt},
        {"eleven and an emoji make thirteen", "abcdefghijk😀", "请输入2-12位昵称"},
        {"six CJK and three emoji make twelve", "沐柚沐柚沐柚😀😀😀", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.replaceText(*current<RegisterHeadImageViewController>().nameTextField, c.typed);
        ui.tap("下一步");
        ui.settle();
        if (c.toast) {
            ui.expectToast(*c.toast);
            EXPECT_NE(ui.top<RegisterHeadImageViewController>(), nullptr);
            // Neighbouring cases expect the same toast, so this one gets time to go; left on
            // screen it could satisfy the next check by itself.
            advance(0.8);
            continue;
        }
        EXPECT_NE(ui.top<RegisterMySexViewController>(), nullptr);
        // The name is stored exactly as typed, emoji included.
        EXPECT_EQ(stored(wizard::nameKey), c.typed);
        // An accepted name has moved the wizard on, so it goes back for the next case to find step
        // 1 on top.
        ui.tapBack();
        ui.settle();
    }
}

// Presses "下一步" with the keyboard still up, so the step has to read the field's current text
// without waiting for the editing to end.
TEST_F(ProfileWizardTest, textTypedWhileTheFieldIsStillEditedCounts) {
    auto& first = open(false);
    ui.typeInto(*first.nameTextField, "a");
    ui.tap("下一步");
    ui.expectToast("请输入2-12位昵称");
    advance(0.8);
    // Typing adds to what is there: "a" was refused as one unit, and "ab" is just long enough.
    ui.typeInto(*first.nameTextField, "b");
    // Without this the test could pass on a field that had already lost the focus and so prove
    // nothing about unfinished editing.
    ASSERT_TRUE(first.nameTextField->isFirstResponder());
    ui.tap("下一步");
    ui.settle();
    EXPECT_FALSE(first.nameTextField->isFirstResponder());
    EXPECT_NE(ui.top<RegisterMySexViewController>(), nullptr);
    EXPECT_EQ(stored(wizard::nameKey), "ab");
}

TEST_F(ProfileWizardTest, theHeadShowsAPhotoTakenWithTheCameraOrSaysTheDeviceHasNone) {
    // Says what the device can do before the screen opens; the same screen meets a working camera
    // further down, so the answer has to be taken at the tap and not once at the start.
    platform::mediaScript().cameraAvailable = false;
    auto& first = open(false);
    EXPECT_EQ(first.headImage->backgroundImageForState(platform::ControlStateNormal)->name(), "头像");
    ui.tap(*first.headImage);
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "请选择图片来源");
    EXPECT_EQ(ui.alerts()[0].buttons, (std::vector<std::string>{"取消", "拍照", "从手机相册选择"}));
    ui.tapAlertButton("拍照");
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "错误信息!");
    EXPECT_EQ(ui.alerts()[0].message, "当前设备不支持拍摄功能");
    EXPECT_EQ(ui.alerts()[0].buttons, std::vector<std::string>{"确认"});
    // Choosing the camera on a device without one ends in the alert alone, with no picker
    // presented behind it.
    EXPECT_EQ(ui.imagePicker(), nullptr);
    ui.tapAlertButton("确认");
    ui.settle();

    // "取消" does nothing.
    ui.tap(*first.headImage);
    ui.settle();
    ui.tapAlertButton("取消");
    ui.settle();
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_EQ(ui.imagePicker(), nullptr);

    platform::mediaScript().cameraAvailable = true;
    // Deliberately not square: 64 by 48 makes the crop visible, since an uncropped photo would
    // keep its width of 64.
    platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(10, 200, 30), {64, 48});
    ui.tap(*first.headImage);
    ui.settle();
    ui.tapAlertButton("拍照");
    ui.settle();
    auto* picker = ui.imagePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sourceType(), platform::ImagePickerSourceType::Camera);
    // Editing is what cuts the photo to a square before it becomes the head.
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->mediaTypes(), std::vector<std::string>{platform::mediaTypeImage});
    ASSERT_TRUE(ui.takePhoto());
    ui.settle();
    EXPECT_EQ(ui.imagePicker(), nullptr);
    const auto head = first.headImage->backgroundImageForState(platform::ControlStateNormal);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->size(), platform::Size(48, 48));  // the middle square of the photo
    // The picker closes onto the very same step, so a nickname already typed there is not lost
    // with a new screen.
    EXPECT_EQ(ui.top<RegisterHeadImageViewController>(), &first);
}

// Picks one head, cancels, then confirms the other. Using two different heads shows that the
// cancelled choice reaches neither the stored value nor the next step.
TEST_F(ProfileWizardTest, aCancelledSexIsForgottenAndTheConfirmedHeadIsHandedOn) {
    open(false);
    auto& step = passName("小柚");
    ui.tap(*step.manHeadButton);
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "性别选定后无法更改");
    EXPECT_EQ(ui.alerts()[0].buttons, (std::vector<std::string>{"取消", "确定"}));
    ui.tapAlertButton("取消");
    ui.settle();
    EXPECT_EQ(ui.top<RegisterMySexViewController>(), &step);
    // The key stays absent after the cancel, not merely empty: the tap alone writes nothing.
    EXPECT_FALSE(stored(wizard::sexKey).has_value());

    ui.tap(*step.womanHeadButton);
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    auto& birthday = current<RegisterMyBirthdayViewController>();
    // The sex travels to the birthday step by two routes, as the step's own field and as the
    // stored value, and both must agree.
    EXPECT_EQ(birthday.sexStr, "女");
    EXPECT_EQ(birthday.headImg->image()->name(), "女");
    EXPECT_EQ(stored(wizard::sexKey), "女");
}

TEST_F(ProfileWizardTest, theBirthdayIsNeededAndOnlyAConfirmedDateCounts) {
    // The card opens on the current day, so the clock is fixed before the wizard is opened.
    loop().clock().setManualWallTime(shanghai(2026, 6, 15, 10));
    open(false);
    passName("小柚");
    auto& step = passSex(true);

    ui.tap("下一步");
    ui.expectToast("请选择生日");
    advance(0.8);

    // The card opens on today, with 1949 as its first year; "取消" and a tap on the cover both
    // close it without a date.
    ui.tap("选择生日");
    ui.settle();
    auto& card = ui.find<PersonInfoDatePickerView>();
    EXPECT_EQ(card.yearArray().front(), "1949");
    // Months and days come as two digits, so joining the three texts gives the stored form
    // directly.
    EXPECT_EQ(card.currentYear() + "-" + card.currentMonth() + "-" + card.currentDay(), "2026-06-15");
    ASSERT_NE(step.menuView, nullptr);
    EXPECT_DOUBLE_EQ(step.menuView->alpha(), 0.7);
    ui.within(card).tap("取消");
    ui.settle();
    EXPECT_TRUE(ui.findAll<PersonInfoDatePickerView>().empty());
    // The step still holds the cover, so being off the screen is judged by its missing superview
    // and not by a null pointer.
    EXPECT_EQ(step.menuView->superview(), nullptr);
    ui.tap("选择生日");
    ui.settle();
    ui.tapAt({5, 5});  // the cover, above the card
    ui.settle();
    EXPECT_TRUE(ui.findAll<PersonInfoDatePickerView>().empty());
    // The button keeps its first title, so neither way of closing the card left a date behind,
    // although the card was standing on a valid day.
    EXPECT_TRUE(ui.shows("选择生日"));
    EXPECT_FALSE(step.birthdayStr.has_value());
    ui.tap("下一步");
    ui.expectToast("请选择生日");
    advance(0.8);

    // The single digits 5 and 7 must be padded; the same text appears on the button, in the step
    // and in the stored value.
    pickBirthday(1990, 5, 7);
    EXPECT_TRUE(ui.shows("1990-05-07"));
    EXPECT_EQ(step.birthdayStr, "1990-05-07");
    ui.tap("下一步");
    ui.settle();
    auto& height = current<RegisterMyHeightViewController>();
    // The figure's name is the sex chosen two steps earlier with a 1 added, handed on through the
    // birthday step.
    EXPECT_EQ(height.imgName, "男1");
    EXPECT_EQ(stored(wizard::birthdayKey), "1990-05-07");
}

TEST_F(ProfileWizardTest, theHeightRulerFallsByOneForEach165thOfItsTravel) {
    open(false);
    passName("小柚");
    passSex(false);
    auto& step = passBirthday(1990, 5, 7);
    EXPECT_EQ(step.imgName, "女1");
    EXPECT_EQ(step.heightLabel->text(), "225");
    ASSERT_EQ(step.mainScrollView->contentOffset().y, 0);

    // One unit of height takes 766.61 / 165 = 4.646 points of this travel.
    const double travel = 1160 - 0.58979 * 667;  // 766.61 points on this screen
    struct Case {
        const char* name;
        double offset;
        std::string shown;
    };
    // Only whole units passed are subtracted: half way is 82.5 units, so 225 - 82 = 143. The 0.01
    // on either side of a unit's edge keeps floating-point rounding from deciding the case.
    const Case cases[] = {
        {"top", 0, "225"},
        {"just short of one step", travel / 165 - 0.01, "225"},
        {"one step", travel / 165 + 0.01, "224"},
        {"ten steps", travel * 10 / 165 + 0.01, "215"},
        {"half way", travel / 2, "143"},
        {"bottom", travel, "60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the offset in code moves the label at once, so the reading is checked without
        // settling.
        step.mainScrollView->setContentOffset({0, c.offset});
        EXPECT_EQ(step.heightLabel->text(), c.shown);
    }

    // By finger: pulled down past the top it reads more while it springs back, then 225 again.
    step.mainScrollView->setContentOffset({0, 0});
    auto seen = std::make_shared<HighestShown>(*step.heightLabel);
    // Attached only for the pull past the top; the peak lasts just while the ruler springs back
    // and is gone once it has settled.
    step.mainScrollView->addObserver(seen);
    dragRuler(*step.mainScrollView, 0, 60);
    ui.settle();
    step.mainScrollView->removeObserver(seen.get());
    EXPECT_GT(seen->highest, 225);
    EXPECT_EQ(step.heightLabel->text(), "225");
    // Pushed up well past the bottom it comes to rest at the end: 60.
    for (int stroke = 0; stroke < 4; ++stroke) dragRuler(*step.mainScrollView, 0, -300);
    // Four strokes of 300 points make 1200, well over the 766.61 of travel, so the exact pull of
    // each stroke does not matter.
    ui.settle();
    EXPECT_EQ(step.heightLabel->text(), "60");

    ui.tap("下一步");
    ui.settle();
    EXPECT_EQ(current<RegusterMyWeightViewController>().imgName, "女1");
    // Leaving the step stores the shown number as text.
    EXPECT_EQ(stored(wizard::heightKey), "60");
}

TEST_F(ProfileWizardTest, theWeightRulerRunsFrom27Point5To136) {
    struct Device {
        double width, height;
        std::string atStart;
    };
    // The ruler starts at 12.5 points, and a narrower screen has more travel for the same 108.5
    // units. On 320 that gives 27.5 + 12.5 * 108.5 / 543 = 30.0, on 375 it gives 27.5 + 12.5 *
    // 108.5 / 488 = 30.3.
    for (const Device& device : {Device{320, 568, "30.0"}, Device{375, 667, "30.3"}}) {
        SCOPED_TRACE(device.width);
        platform::Screen screen;
        screen.points = {device.width, device.height};
        // The screen is changed before open(), as the steps lay out their rulers from its size.
        platform::Screen::setMain(screen);
        open(false);
        passName("小柚");
        passSex(true);
        passBirthday(1990, 5, 7);
        auto& step = passHeight();
        // This last step has no way past it but "确定", which is why the skip tests stop at step 4.
        EXPECT_FALSE(ui.shows("跳过"));
        EXPECT_EQ(step.weightLabel->text(), device.atStart);
        EXPECT_EQ(step.mainScrollView->contentOffset().x, 12.5);

        for (int stroke = 0; stroke < 4; ++stroke) dragRuler(*step.mainScrollView, 250, 0);
        ui.settle();
        EXPECT_EQ(step.mainScrollView->contentOffset().x, 0);
        EXPECT_EQ(step.weightLabel->text(), "27.5");
        for (int stroke = 0; stroke < 6; ++stroke) dragRuler(*step.mainScrollView, -250, 0);
        ui.settle();
        // The end of the travel is 543 points on the narrow device and 488 on the wide one, and
        // both read 136.0.
        EXPECT_EQ(step.mainScrollView->contentOffset().x, 823 - (device.width - 40));
        EXPECT_EQ(step.weightLabel->text(), "136.0");
    }
}

// "跳过" on each of steps 1 to 4, in and outside guide mode.
class ProfileWizardSkipTest : public ProfileWizardTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(ProfileWizardSkipTest, skipEndsTheWizardAndLeavesTheSessionAndTheStoredValues) {
    const auto [guide, stepNumber] = GetParam();
    auto& first = open(guide);
    // Taken while the first step is still on its stack, since skipping outside guide mode pops the
    // steps.
    auto* stack = first.navigationController();
    // What an earlier run left.
    auto& defaults = platform::UserDefaults::standard();
    // The old values differ from everything the walk enters, so each check can tell an overwritten
    // value from an untouched one.
    defaults.setString("旧名", wizard::nameKey);
    defaults.setString("女", wizard::sexKey);
    defaults.setString("1980-01-01", wizard::birthdayKey);
    defaults.setString("170", wizard::heightKey);
    auto session = UserPersonalInfo::instance();
    // The session differs from both the old and the new stored values, so a skip that copied
    // either of them would show.
    session->nickname = "原来的";
    session->gender = 1;
    session->age = 30;
    session->height = 160;

    // On step 1 the new name is only typed. The check below still expects the old one, as "下一步"
    // and not typing stores it.
    if (stepNumber == 1) ui.replaceText(*first.nameTextField, "新名字");
    // The conditions add up: for step 3 the name and the sex are passed, and the wizard then
    // stands on the birthday.
    if (stepNumber > 1) passName("新名字");
    if (stepNumber > 2) passSex(true);
    if (stepNumber > 3) passBirthday(1990, 5, 7);
    ui.tap("跳过");
    ui.settle();

    EXPECT_EQ(session->nickname, "原来的");
    EXPECT_EQ(session->gender, 1);
    EXPECT_EQ(session->age, 30);
    EXPECT_EQ(session->height, 160);
    // Only the steps passed before the skip stored their values.
    EXPECT_EQ(stored(wizard::nameKey), stepNumber > 1 ? "新名字" : "旧名");
    EXPECT_EQ(stored(wizard::sexKey), stepNumber > 2 ? "男" : "女");
    EXPECT_EQ(stored(wizard::birthdayKey), stepNumber > 3 ? "1990-05-07" : "1980-01-01");
    // Untouched for each parameter, as no run passes the height step before it skips.
    EXPECT_EQ(stored(wizard::heightKey), "170");

    if (guide) {
        // A new tab bar over the wizard, whose steps stay beneath it.
        auto* shown = dynamic_cast<BaseTabBarViewController*>(stack->presentedViewController());
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isAppeared());
        // The wizard was presented over the first tab bar, so finding that one again would mean no
        // new one had been made.
        EXPECT_NE(shown, &tabBar());
        // One controller for each step reached: a skip on step 3 leaves three.
        EXPECT_EQ(stack->viewControllers().size(), static_cast<std::size_t>(stepNumber));
        EXPECT_EQ(popLoginPosts, 0);
    } else {
        // Outside guide mode the same tab bar stays, goes to its first tab, and the personal stack
        // is back to its root.
        EXPECT_EQ(tabBar().selectedIndex(), 0u);
        EXPECT_EQ(tabBar().personCenterNaVC->viewControllers().size(), 1u);
        EXPECT_EQ(popLoginPosts, 1);
    }
}

// Two modes by four steps, eight runs; Range leaves out its upper end, so 5 is not a step. The
// names must be unique and hold only characters the test framework takes, for example guideStep1
// and inTheTabBarStep4.
INSTANTIATE_TEST_SUITE_P(EveryStep, ProfileWizardSkipTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(1, 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "guide" : "inTheTabBar") + "Step" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_F(ProfileWizardTest, theFinishedWizardWritesNameSexAgeAndHeightIntoTheSession) {
    struct Case {
        const char* name;
        bool guide;
        bool man;
        int birthMonth, birthDay;
        int gender;
        long long age;
    };
    // Now: 15 June 2026, 10:00 in Shanghai.
    const Case cases[] = {
        {"a man whose anniversary is today", false, true, 6, 15, 2, 36},
        {"a woman whose anniversary is tomorrow", true, false, 6, 16, 1, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loop().clock().setManualWallTime(shanghai(2026, 6, 15, 10));
        auto* stack = open(c.guide).navigationController();
        passName("小柚子");
        passSex(c.man);
        auto& height = passBirthday(1990, c.birthMonth, c.birthDay);
        // Where the ruler comes to rest depends on the drag, so no fixed height is expected; the
        // label's own reading is kept and compared with the session.
        dragRuler(*height.mainScrollView, 0, -200);
        ui.settle();
        const std::string shownHeight = height.heightLabel->text();
        // Proves that the ruler moved. At the starting 225 the later comparison could pass without
        // the drag having had any effect.
        EXPECT_LT(std::stoi(shownHeight), 225);
        passHeight();
        ui.tap("确定");
        ui.settle();

        auto session = UserPersonalInfo::instance();
        EXPECT_EQ(session->nickname, "小柚子");
        EXPECT_EQ(session->gender, c.gender);
        EXPECT_EQ(session->age, c.age);
        // The height is text on the label and in the store but a number in the session.
        EXPECT_EQ(session->height, std::stod(shownHeight));
        if (c.guide) {
            EXPECT_NE(dynamic_cast<BaseTabBarViewController*>(stack->presentedViewController()), nullptr);
            EXPECT_EQ(popLoginPosts, 0);
        } else {
            EXPECT_EQ(tabBar().selectedIndex(), 0u);
            EXPECT_EQ(tabBar().personCenterNaVC->viewControllers().size(), 1u);
            EXPECT_EQ(popLoginPosts, 1);
        }
    }
}

}  // namespace
}  // namespace muyou::test
