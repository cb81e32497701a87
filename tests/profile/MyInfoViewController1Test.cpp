// The older "我的信息" editor, pushed as an opener would and driven as a user would: the save's
// refusals with their toasts, the birth-date card and its age, what a save sends and writes back,
// the sex lock and card, a row scrolled out of view, the personal image, the preview, the
// keyboard's lift and the form as a picture.

#include <gtest/gtest.h>

#include "PersonalInfoFixture.h"
#include "home/SelectCityViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/text/Font.h"
#include "profile/PreViewViewController.h"
#include "ui/overlays/CardPresenter.h"
#include "ui/texts/StringExtension.h"

namespace muyou::test {
namespace {

using platform::Json;
using platform::Rect;
using platform::test::shanghai;

// The tests drive the pushed editor through `ui` and judge it by the texts its rows show, the
// requests that reached `api` and the values in UserPersonalInfo. Typically a test opens the
// editor on a profile, edits rows with tapRow, typeIn or the helpers below, calls save() and reads
// saves() and lastSave(). A refused save is known by its toast and an unchanged count of requests.
// Toasts, fades and the HUD run on the clock that advance() moves, so the waits between steps are
// part of what is tested. An ASSERT inside a helper ends the helper alone, not the test that
// called it.
class OlderEditor : public PersonalInfoFixture {
protected:
    // Opens the birth-date card, turns its wheel to the day (none: leaves it) and taps its "保存".
    void confirmBirthDate(std::optional<platform::WallTime> day) {
        tapRow(1, 2);
        ASSERT_TRUE(older().birthDateCard());
        // With no day the card confirms whatever its wheel opened on, which is the current day.
        if (day) {
            ASSERT_TRUE(ui.pickDate(*older().datePicker(), *day));
        }
        // The search is limited to the card because the form's own button at the foot of the table
        // is also called "保存".
        ASSERT_TRUE(ui.within(*older().birthDateCard()).tap("保存"));
        ASSERT_TRUE(ui.settle());
    }
    // Opens the city picker and takes its "全国", or answers for it with a city of the list.
    void chooseCity(const std::string& name, std::optional<std::int64_t> id = std::nullopt) {
        tapRow(2, 2);
        auto* picker = ui.top<SelectCityViewController>();
        ASSERT_TRUE(picker);
        // With an id the list is bypassed: the editor gets the city through CitySelect, the call a
        // picker's choice would make, and the picker is popped by hand. Without one the entry is
        // tapped by its name.
        if (id) {
            CityInfo city;
            city.areaName = name;
            city._id = id;
            older().CitySelect(city);
            picker->navigationController()->popViewController(true);
        } else {
            finishRequests(0.2);
            ASSERT_TRUE(ui.tap(name));
        }
        ASSERT_TRUE(ui.settle());
        // Compares addresses, so the pop must have led back to the same editor with its typed
        // values, not to a new one.
        ASSERT_EQ(ui.top<MyInfoViewController1>(), &older());
    }
    // Lets the toasts of a refused save go.
    void toastsGone() {
        // Outlasts the longest toast expected here, which lasts one second.
        advance(1.5);
        ASSERT_TRUE(ui.settle());
    }
    // Wants the whole text to match. HUD messages are listed apart from toasts, so a test can tell
    // which of the two was used.
    bool hudShows(const std::string& text) const {
        const auto huds = ui.huds();
        return std::find(huds.begin(), huds.end(), text) != huds.end();
    }
};

TEST_F(OlderEditor, aNewAccountIsRefusedCheckByCheckWithEachToastAndTheAgeRowEmptiesPastTheCity) {
    setNow(2016, 12, 14, 10);
    openOlderEditor(newAccount());
    EXPECT_EQ(shown(0, 0), "13800000009");
    EXPECT_EQ(shown(1, 2), "请输入年龄");
    EXPECT_EQ(shown(1, 3), "狮子座");
    EXPECT_EQ(shown(1, 4), "性别选定后不可更改");

    // The steps build on each other: every act supplies what the save before it was refused for or
    // reaches a further check, so their order shows the order of the checks. The bad WeChat name
    // is refused while the nickname is still empty, so that check comes first and lets an empty
    // WeChat name pass. "全国" counts as a chosen city at the city check and is turned down only at
    // the end, after sex and height.
    struct Step {
        std::function<void()> act;
        std::string toast;
        double seconds;
    } steps[] = {
        {[] {}, "请输入昵称", 0.5},
        {[&] { typeIn(0, 1, "wx微信"); }, "输入的微信号有误,请重新输入", 0.5},
        {[&] {
             typeIn(0, 1, "wx_Reader9");
             typeIn(1, 0, "小柚");
         },
         "请选择所在城市", 0.5},
        {[&] { chooseCity("全国"); }, "请选择性别", 0.5},
        {[&] { chooseSex("男"); }, "身高不正确", 0.5},
        {[&] { typeIn(2, 0, "175"); }, "请选择全国以外的城市", 1.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.toast);
        s.act();
        save();
        ui.expectToast(s.toast);
        advance(0.65);  // a one-second toast outlasts this, a half-second one has gone
        // 0.65 lies between the two durations: the five half-second toasts must be gone and the
        // last step's one-second toast must still be up.
        EXPECT_EQ(!ui.toasts().empty(), s.seconds > 0.5);
        toastsGone();
        EXPECT_TRUE(ui.toasts().empty());
    }
    EXPECT_EQ(shown(1, 2), "");  // emptied by the saves past the city check
    // Seven rows were typed or chosen and six saves tapped, but a refusal comes before any request
    // is made.
    EXPECT_EQ(saves(), 0u);
}

TEST_F(OlderEditor, theBirthDateCardsAgeIsTheYearLessTheBirthYearAndUnderFifteenIsRefused) {
    // Month and day play no part in the age. In December 2016 a birth on 2002-01-01 gives 2016 -
    // 2002 = 14 and is refused, while 2001-12-31 gives 15 and is sent although the fifteenth
    // birthday is still days away.
    struct Case {
        const char* name;
        std::optional<platform::WallTime> day;
        std::string age;
        bool sent;
    } cases[] = {
        {"the wheel left on today", std::nullopt, "0", false},
        {"fourteen years back", shanghai(2002, 1, 1, 0), "14", false},
        {"fifteen years back", shanghai(2001, 12, 31, 0), "15", true},
    };
    // The app is launched for the first case alone; the later ones push a new editor in the
    // running app.
    bool launched = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since the waits of the case before have moved the clock on.
        setNow(2016, 12, 14, 10);
        openOlderEditor(fullProfile(), !launched);
        launched = true;
        // Requests add up over the cases, so the count is compared with the one taken here and not
        // with a fixed number.
        const std::size_t before = saves();
        confirmBirthDate(c.day);
        EXPECT_EQ(shown(1, 2), c.age);
        save();
        EXPECT_EQ(saves(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(lastSave().field("age"), c.age);
            EXPECT_EQ(lastSave().field("horoscope"), "10");  // 12-31: 摩羯座
        } else {
            ui.expectToast("年龄大小有误~");
            // Seeing the toast again after 0.65 seconds proves that it is not one of the
            // half-second ones.
            advance(0.65);
            ui.expectToast("年龄大小有误~");
            toastsGone();
            // A refused save leaves the editor on the stack, so it has to be left by hand before
            // the next case pushes another.
            ASSERT_TRUE(ui.tapBack());
        }
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(OlderEditor, theBirthDateCardComesAtOnceOffersNoLaterDayAndClosesOnCancelOrItsLayer) {
    setNow(2016, 12, 14, 10);
    openOlderEditor(fullProfile());
    auto* window = platform::Application::shared().keyWindow();
    for (const char* close : {"取消", "layer"}) {
        SCOPED_TRACE(close);
        // The tap is made without settling, so that the clock read next is still the moment of
        // opening and the fade has not yet moved on.
        ASSERT_TRUE(ui.tapRow(table(), platform::IndexPath{1, 2}));
        const auto opened = loop().clock().now();
        const auto card = older().birthDateCard();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->superview(), window);  // before the layer's fade has run
        // 40 points are left on both sides of the 375-point screen: 375 - 2 * 40 = 295.
        EXPECT_EQ(card->frame(), Rect(40, 200, 295, 270));
        EXPECT_EQ(older().menuView()->layer()->superview(), window);
        // The limit is the moment of the tap itself, taken anew at each opening.
        EXPECT_EQ(older().datePicker()->maximumDate(), opened);
        EXPECT_EQ(older().timeString(), "2016年12月14日");
        ASSERT_TRUE(ui.settle());
        EXPECT_DOUBLE_EQ(older().menuView()->layer()->alpha(), 0.7);
        // Turning the wheel changes timeString at once, before anything is confirmed. Closing the
        // card must then leave the rows alone.
        ASSERT_TRUE(ui.pickDate(*older().datePicker(), shanghai(1990, 3, 8, 0)));
        EXPECT_EQ(older().timeString(), "1990年03月08日");
        if (std::string(close) == "取消") {
            ASSERT_TRUE(ui.within(*card).tap("取消"));
        } else {
            // The point lies left of and above the card, which begins at (40, 200), so the tap
            // lands on the layer.
            ui.tapAt({20, 100});
        }
        ASSERT_TRUE(ui.settle());
        EXPECT_FALSE(card->superview());
        EXPECT_FALSE(older().menuView()->layer()->superview());
        // The wheel's 1990 would give 26 as well, so it is the sign that tells them apart: 8 March
        // is not 摩羯座.
        EXPECT_EQ(shown(1, 2), "26");
        EXPECT_EQ(shown(1, 3), "摩羯座");
    }
    // No birth date confirmed: no age goes out and the horoscope goes empty.
    save();
    ASSERT_EQ(saves(), 1u);
    EXPECT_FALSE(lastSave().hasField("age"));
    EXPECT_EQ(lastSave().field("horoscope"), "");
    EXPECT_FALSE(lastSave().hasField("area"));  // no city chosen here
}

TEST_F(OlderEditor, aSaveRefusedAtTheHeightKeepsTheAgeForTheNextSuccessWhichWritesTheSessionAndPops) {
    setNow(2016, 12, 14, 10);
    openOlderEditor(fullProfile());
    // 2016 - 2001 = 15, the lowest age that is accepted.
    confirmBirthDate(shanghai(2001, 6, 15, 0));
    EXPECT_EQ(shown(1, 2), "15");
    EXPECT_EQ(shown(1, 3), "双子座");
    // Too short a height stops the save after the age row has already been emptied, which is the
    // state this test needs.
    typeIn(2, 0, "17");
    save();
    ui.expectToast("身高不正确");
    EXPECT_EQ(shown(1, 2), "");
    toastsGone();

    typeIn(2, 0, "175");
    tapRow(2, 1);
    // Gives the layer's fade time to end before the card's button is tapped.
    advance(0.31);
    ASSERT_TRUE(ui.tap(older().vocationView()->footerView()->confirmButton()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(2, 1), "互联网");
    // The id is what matters for the request: the row shows the name, but "area" carries 110100.
    chooseCity("北京市", 110100);
    EXPECT_EQ(shown(2, 2), "北京市");
    save();
    ASSERT_EQ(saves(), 1u);
    const auto sent = lastSave();
    EXPECT_EQ(sent.field("token"), "tok-9");
    EXPECT_EQ(sent.field("nickname"), "小柚");
    // The row has been blank since the refused save, so this 15 comes from the confirmed birth
    // date and not from the shown text.
    EXPECT_EQ(sent.field("age"), "15");
    // Chosen values travel as codes, not as the texts on the rows: 双子座 goes as 3 and 互联网 as 1.
    EXPECT_EQ(sent.field("horoscope"), "3");
    EXPECT_EQ(sent.field("gender"), "1");
    EXPECT_EQ(sent.field("height"), "175");
    EXPECT_EQ(sent.field("vocation"), "1");
    EXPECT_EQ(sent.field("area"), "110100");
    EXPECT_EQ(sent.field("introduction"), "你好");
    EXPECT_EQ(sent.field("wechartAccount"), "wx-9");

    EXPECT_TRUE(hudShows("保存成功"));
    EXPECT_EQ(older().form.horoscope, "3");  // the row shows the code as the screen goes
    // Read before the screen has settled: the session is already written while the pop is still to
    // come. Age, height, vocation and area are held as numbers there, though they were sent as
    // text.
    const auto session = UserPersonalInfo::instance();
    EXPECT_EQ(session->age, 15);
    EXPECT_EQ(session->height, 175.0);
    EXPECT_EQ(session->vocation, 1.0);
    EXPECT_EQ(session->area, 110100.0);
    EXPECT_EQ(session->horoscope, "3");
    EXPECT_EQ(session->gender, 1);
    // The defaults keep the sex as its text, where the session and the request hold 1.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("myGender"), "女");
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.top<MyInfoViewController1>(), nullptr);
    EXPECT_EQ(blockRuns, 1);
    advance(1.1);
    EXPECT_FALSE(platform::StatusHUD::visible());
    // Checked again once the HUD has gone, so that a second, delayed run of the opener's block
    // would be noticed.
    EXPECT_EQ(blockRuns, 1);
}

TEST_F(OlderEditor, aFailedSaveShowsOnlySaveFailedAndKeepsTheScreenAndTheSession) {
    // The refusal has a message of its own, so the test can tell whether the editor shows that or
    // its own text.
    api.route("user/updateUserInfoNoPhoto", refused("昵称已被占用"));
    openOlderEditor(fullProfile());
    typeIn(1, 0, "新名字");
    save();
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(hudShows("保存失败"));
    EXPECT_FALSE(ui.shows("昵称已被占用"));
    EXPECT_TRUE(ui.toasts().empty());
    // The typed nickname must not reach the session unless the service has taken it.
    EXPECT_EQ(UserPersonalInfo::instance()->nickname, "小柚");
    // No value at all is expected, as against the "女" that a successful save leaves.
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey("myGender"));
    EXPECT_EQ(ui.top<MyInfoViewController1>(), &older());
    EXPECT_EQ(blockRuns, 0);
    advance(1.1);
    EXPECT_FALSE(platform::StatusHUD::visible());
}

TEST_F(OlderEditor, aRowScrolledOutOfViewStillCountsInTheSave) {
    openOlderEditor(fullProfile());
    typeIn(0, 1, "wx_new");
    typeIn(3, 1, "新签名");
    // Far enough for the table to give up the cells of the first rows, which the check on the
    // WeChat row below confirms. With no cell to read from, the typed text has to come from what
    // the editor keeps itself.
    ASSERT_TRUE(ui.swipe(table(), 0, -600));  // to the end of the form
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.scrollToText("保存"));
    EXPECT_EQ(table().cellForRow(platform::IndexPath{0, 1}), nullptr);  // the WeChat row is out of view
    save();
    ASSERT_EQ(saves(), 1u);
    EXPECT_EQ(lastSave().field("wechartAccount"), "wx_new");
    EXPECT_EQ(lastSave().field("introduction"), "新签名");
}

TEST_F(OlderEditor, aSavedSexIsLockedAndAnUnsavedOneIsChosenOnACardThatTheLayerDrops) {
    openOlderEditor(fullProfile());  // gender 1
    tapRow(1, 4);
    ui.expectToast("已保存过性别,不可修改");
    advance(0.65);
    ui.expectToast("已保存过性别,不可修改");
    EXPECT_FALSE(older().ycChooseView());
    toastsGone();

    // Changed behind the open editor: the lock is looked up in the session at the tap, and 0 means
    // that no sex has been saved.
    UserPersonalInfo::instance()->gender = 0;
    ASSERT_TRUE(ui.tapRow(table(), platform::IndexPath{1, 4}));
    const auto card = older().ycChooseView();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->superview());  // the card waits for the fade
    advance(0.31);
    // Centred on the 375 x 667 screen: (375 - 250) / 2 = 62.5 and (667 - 88) / 2 = 289.5.
    EXPECT_EQ(card->frame(), Rect(62.5, 289.5, 250, 88));
    ASSERT_TRUE(ui.tap("男"));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(shown(1, 4), "男");
    // A choice takes the card off the window but keeps the object, whereas a tap on the layer,
    // tried next, makes the editor let go of it.
    EXPECT_FALSE(card->superview());
    EXPECT_EQ(older().ycChooseView(), card);  // kept for the next choice

    ASSERT_TRUE(ui.tapRow(table(), platform::IndexPath{1, 4}));
    advance(0.31);
    ui.tapAt({20, 100});
    // Stops partway through the fade, when the layer must still be in the window.
    advance(0.15);
    EXPECT_TRUE(older().menuView()->layer()->superview());  // fading out
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(card->superview());
    EXPECT_FALSE(older().menuView()->layer()->superview());
    EXPECT_FALSE(older().ycChooseView());
    EXPECT_EQ(shown(1, 4), "男");
}

// Both cases run in one editor. The reply is held back so that the waiting icon can be seen during
// the upload, then released to check the toast and the session.
TEST_F(OlderEditor, thePersonalImageGoesUpAsAPhotoPartAndOnlyThePersonalImageChanges) {
    struct Case {
        const char* name;
        platform::test::Reply reply;
        // The accepted reply's data is a JSON string, hence the quotes inside the raw literal. A
        // refusal shows the service's own message and leaves the old address in place.
        std::string toast, personalImage;
    } cases[] = {
        {"accepted", accepted(R"("http://pictures.test/me-new.jpg")", "上传成功"), "上传成功", "http://pictures.test/me-new.jpg"},
        {"refused", refused("图片太大"), "图片太大", "http://pictures.test/old.jpg"},
    };
    platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(200, 40, 90), {900, 600});
    int posted = 0;
    // Counts the posts of the head image's notification, which a change of the personal image must
    // not cause.
    platform::NotificationCenter::defaultCenter().addObserver(this, "ChangeMyRentViewControllerHeaderImage",
                                                              [&posted](const platform::Notification&) { ++posted; });
    openOlderEditor(fullProfile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = holdNext("user/updatePersonalimage", c.reply, c.reply);
        auto session = UserPersonalInfo::instance();
        // Both addresses are put back for each case, because the accepted upload replaces the
        // first of them.
        session->personalimages = "http://pictures.test/old.jpg";
        session->headPhotoUrl = "http://pictures.test/head.jpg";
        tapRow(1, 1);
        const auto alerts = ui.alerts();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.front().title, "请选择图片来源");
        EXPECT_EQ(alerts.front().buttons, (std::vector<std::string>{"取消", "拍照", "从手机相册选择"}));
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        ASSERT_TRUE(waitFor([&] { return api.inFlight() == 1; }));
        ASSERT_TRUE(older().waitingIcon());
        EXPECT_FALSE(older().waitingIcon()->isHidden());  // while the upload runs
        held->release();
        finishRequests(0.1);
        const auto upload = api.last("user/updatePersonalimage");
        EXPECT_EQ(upload.field("token"), "tok-9");
        ASSERT_EQ(upload.files.size(), 1u);
        EXPECT_EQ(upload.files[0].name, "photo");
        EXPECT_TRUE(older().waitingIcon()->isHidden());
        ui.expectToast(c.toast);
        EXPECT_EQ(session->personalimages, c.personalImage);
        EXPECT_EQ(session->headPhotoUrl, "http://pictures.test/head.jpg");
        toastsGone();
    }
    EXPECT_EQ(posted, 0);
    // The observer writes to the local `posted` by reference, so it must be gone before the test
    // returns.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(OlderEditor, withoutACameraTheSourceGivesItsErrorAlert) {
    platform::mediaScript().cameraAvailable = false;
    openOlderEditor(fullProfile());
    tapRow(1, 1);
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front().title, "错误信息!");
    EXPECT_EQ(alerts.front().message, "当前设备不支持拍摄功能");
    // The alert ends the matter: nothing is uploaded.
    EXPECT_EQ(api.requestsTo("user/updatePersonalimage").size(), 0u);
}

TEST_F(OlderEditor, thePreviewGetsTheShownTextsAndTheSexTextGivesItNoSexIcon) {
    openOlderEditor(fullProfile());
    typeIn(1, 0, "预览名");
    ASSERT_TRUE(ui.tap("预览"));
    ASSERT_TRUE(ui.settle());
    auto* preview = ui.top<PreViewViewController>();
    ASSERT_TRUE(preview);
    // The name was typed but never saved, so the preview takes what the rows show and not the
    // session.
    EXPECT_EQ(preview->name, "预览名");
    EXPECT_EQ(preview->age, "26");
    // The profile has a sex, yet the preview is left without a value for it, unlike the other
    // fields.
    EXPECT_EQ(preview->sex, std::nullopt);
    EXPECT_EQ(preview->height, "165");
    EXPECT_EQ(preview->industry, "通信");
    EXPECT_EQ(preview->area, "上海市");
    EXPECT_EQ(preview->constellation, "摩羯座");
    EXPECT_EQ(preview->signature, "你好");
    EXPECT_EQ(preview->wechartAccount, "wx-9");
    EXPECT_EQ(saves(), 0u);
}

TEST_F(OlderEditor, theFormShowsItsOwnTitlesPlaceholdersUnitAndSaveButton) {
    openOlderEditor(fullProfile());
    EXPECT_EQ(older().navigationItem().title(), "我的信息");
    ASSERT_TRUE(older().navigationItem().rightBarButtonItem());
    EXPECT_EQ(older().navigationItem().rightBarButtonItem()->style(), platform::BarButtonItemStyle::Done);
    EXPECT_EQ(table().backgroundColor(), std::optional(platform::Color::whiteColor()));
    // The line under a row runs the full width in (1, 4) and (2, 2), the last rows of their
    // sections. Elsewhere it is inset by 10 points on both sides: 375 - 20 = 355.
    struct Case {
        int section, row;
        bool arrow, fullLine;
    } cases[] = {
        {0, 0, false, false}, {0, 1, false, false}, {1, 0, false, false}, {1, 1, true, false},
        {1, 2, true, false},  {1, 3, false, false}, {1, 4, true, true},   {2, 0, false, false},
        {2, 1, true, false},  {2, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "," + std::to_string(c.row));
        auto& cell = row(c.section, c.row);
        EXPECT_EQ(cell.frame().height(), 48);
        // Rows come in two cell classes without a shared `line`. The pointer cast gives null for
        // the other class; the reference cast after it throws if the cell is neither.
        const auto* two = dynamic_cast<MyInfoTwoLabelViewCell*>(&cell);
        const auto line = two ? two->line : dynamic_cast<MyInfoViewCell&>(cell).line;
        EXPECT_EQ(cell.accessoryType() == platform::TableViewCellAccessory::DisclosureIndicator, c.arrow);
        EXPECT_EQ(line->frame(), c.fullLine ? Rect(0, 47.5, 375, 0.5) : Rect(10, 47.5, 355, 0.5));
    }
    auto& image = labelRow(1, 1);
    EXPECT_EQ(image.nameLabel->text(), "个人形象图");
    EXPECT_EQ(image.nameLabel->frame().width(), sizeWithFont("个人形象图", platform::Font::system(14), {0, 0}).width + 20);
    EXPECT_FALSE(image.textFieldLabel->superview());
    EXPECT_EQ(field(0, 1).placeholder(), "请输入微信");
    auto& height = dynamic_cast<MyInfoViewCell&>(row(2, 0));
    EXPECT_EQ(height.heightLabel->text(), "cm");
    // Text rows share the unit label, which stays empty outside the height row.
    EXPECT_EQ(dynamic_cast<MyInfoViewCell&>(row(1, 0)).heightLabel->text(), "");
    // The field is tapped first, so the keyboard type is read once editing has begun.
    ASSERT_TRUE(ui.tap(*height.textField));
    EXPECT_EQ(height.textField->keyboardType(), platform::KeyboardType::NumberPad);
    table().endEditing(true);
    ASSERT_TRUE(ui.settle());
    auto* save = ui.scrollToText("保存");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->frame(), Rect(15, 20, 345, 44));
    EXPECT_EQ(save->superview()->frame().height(), 200);
}

TEST_F(OlderEditor, fromTheFirstSignatureEditingTheKeyboardLiftsTheWholeTable) {
    openOlderEditor(fullProfile());
    const Rect start = table().frame();
    ASSERT_TRUE(ui.tap(field(1, 0)));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(table().frame(), start);  // not watched before the signature
    table().endEditing(true);
    ASSERT_TRUE(ui.settle());

    ASSERT_TRUE(ui.tap(field(3, 1)));
    ASSERT_TRUE(ui.settle());
    // The table is moved up by the keyboard's height and keeps its own height; it is not
    // shortened.
    EXPECT_EQ(table().frame(), Rect(0, -platform::Keyboard::height(), 375, start.height()));
    table().endEditing(true);
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(table().frame(), start) << "back as it was, as high as the screen less its bars";
    EXPECT_EQ(start, Rect(0, 0, 375, 667 - 64));
}

TEST_F(OlderEditor, missingListsAreFetchedAndTheirRowsFillWhenTheyArrive) {
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(fullProfile());
    launch();
    finishRequests();
    // The files are removed after the launch and the loads counted from there, so whatever the
    // launch fetched does not hide the editor's own requests.
    for (const char* file : {ReferenceLists::kCityFile, ReferenceLists::kVocationFile}) {
        std::filesystem::remove(ReferenceLists::path(file));
    }
    const std::size_t cityLoads = api.requestsTo("city/findcitylist").size();
    const std::size_t industryLoads = api.requestsTo("cacheData/getIndustryList").size();
    pushOlderEditor();
    finishRequests();
    // Exactly one more request for each list, and the rows get their names from the replies
    // without being touched.
    EXPECT_EQ(api.requestsTo("city/findcitylist").size(), cityLoads + 1);
    EXPECT_EQ(api.requestsTo("cacheData/getIndustryList").size(), industryLoads + 1);
    EXPECT_EQ(shown(2, 1), "通信");
    EXPECT_EQ(shown(2, 2), "上海市");
    EXPECT_TRUE(std::filesystem::exists(ReferenceLists::path(ReferenceLists::kCityFile)));
    EXPECT_TRUE(std::filesystem::exists(ReferenceLists::path(ReferenceLists::kVocationFile)));
}

TEST_F(OlderEditor, anIndustryCardWithoutAListSaysSoAndItsLayerLetsTheUserOut) {
    openOlderEditor(fullProfile());
    // Removed once the editor is open. The row keeps its "通信", so the card alone feels the loss.
    std::filesystem::remove(ReferenceLists::path(ReferenceLists::kVocationWholeFile));
    tapRow(2, 1);
    EXPECT_TRUE(hudShows("网络连接失败，请重启该app~~~~~~"));
    auto& card = *older().vocationView();
    EXPECT_FALSE(card.hasList());
    // The card comes up even without a list, so tapping beside it has to remove both card and
    // layer.
    EXPECT_TRUE(card.superview());
    advance(1);
    ui.tapAt({20, 100});
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(card.superview());
    EXPECT_FALSE(older().vocationMenuView()->layer()->superview());
    EXPECT_EQ(shown(2, 1), "通信");
}

TEST_F(OlderEditor, theFormAsAPersonSeesIt) {
    // A fixed clock keeps the picture independent of the day on which the test runs.
    setNow(2016, 12, 14, 10);
    openOlderEditor(fullProfile());
    EXPECT_TRUE(ui.matchesReference("older-my-information"));
}

}  // namespace
}  // namespace muyou::test
