// The rent-out form against the loopback server: its rows, the checks of a publication in their
// order, the exact "letoneself/letsave" fields, the window card, what a success does, and the
// personal image's upload.

#include <gtest/gtest.h>

#include "RentFormFixture.h"
#include "home/HomeNotifications.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/pickers/PickerView.h"
#include "profile/PersonalInfoViewController.h"
#include "rentout/RequirementRentRecodeViewController.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::Json;

// Each test opens the form on a session, changes it through the driver as a person would, and
// calls publish(). It then reads either the toast or HUD shown or the fields the loopback server
// recorded. The session must be prepared before openForm(), which signs it in and launches the
// app. The form keeps its values across publications, so the steps and table cases within one test
// build on each other and their order matters. The index paths below are section and row in the
// form's table, and the helpers scroll to a row before reading it.
const IndexPath kImage{0, 0}, kTags{1, 0}, kPrice{1, 1}, kWindow{1, 2}, kPhone{2, 0}, kWeChat{2, 1}, kAsk{3, 0};

// Adds what the label rows and the window card need; the text field rows go through the fixture's
// field() and typeIn().
class RentForm : public RentFormFixture {
protected:
    // Works for rows built from RequirementSkillPublishCell, here the tags and the window. On a
    // row of another cell type the reference cast in row() throws and the test fails.
    std::string valueOf(IndexPath indexPath) { return row<RequirementSkillPublishCell>(indexPath).firstLabel->text(); }

    // Opens the window card, spins the wheels to the rows given (none: left alone), then
    // confirms or cancels.
    void pickWindow(std::optional<int> startRow, std::optional<int> endRow, bool confirm = true) {
        ASSERT_TRUE(ui.tapRow(table(), kWindow));
        ASSERT_TRUE(ui.settle());
        auto card = form().timePickerView;  // held: the form lets go of it when it closes
        ASSERT_TRUE(card);
        ASSERT_TRUE(ui.isOnScreen(*card));
        // Wheel rows count half hours from midnight, so row n is n * 30 minutes: row 20 is 10:00
        // and row 47 is 23:30.
        if (startRow) {
            ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 0, *startRow));
        }
        if (endRow) {
            ASSERT_TRUE(ui.spinPicker(card->mainPickerView(), 1, *endRow));
        }
        ASSERT_TRUE(ui.within(*card).tap(confirm ? "确定" : "取消"));
        ASSERT_TRUE(ui.settle());
        // Confirming and cancelling must both take the card and its cover out of the view tree, so
        // that the form can be tapped again and the card reopened by the next case.
        EXPECT_FALSE(card->superview());
        EXPECT_FALSE(form().menuView->superview());
    }
};

TEST_F(RentForm, theRowsShowTheSessionAndTheFirstValues) {
    openForm();
    const double W = platform::Screen::main().bounds().width();
    // The picture scales with the screen and the 30 points around it do not: a screen 414 points
    // wide gives 140 + 30 = 170.
    EXPECT_DOUBLE_EQ(table().rectForRow(kImage).height(), W * 140 / 414 + 30);
    for (IndexPath p : {kTags, kPrice, kWindow, kPhone, kWeChat}) EXPECT_DOUBLE_EQ(table().rectForRow(p).height(), 48);
    EXPECT_DOUBLE_EQ(table().rectForRow(kAsk).height(), 188);
    EXPECT_EQ(valueOf(kTags), "可以租(最多选3个)");
    EXPECT_EQ(valueOf(kWindow), "10:00-22:00");
    // A field's tag is its section times 1000 plus its row times 100, so section 1, row 1 gives
    // 1100 and section 2, row 1 gives 2100.
    EXPECT_EQ(field(kPrice).tag(), 1100);
    EXPECT_EQ(field(kPhone).tag(), 2000);
    EXPECT_EQ(field(kWeChat).tag(), 2100);
    EXPECT_EQ(field(kPrice).placeholder(), "请输入价格(4999元以内)");
    EXPECT_EQ(field(kPhone).text(), "13800000007");
    EXPECT_EQ(field(kWeChat).text(), "wx-7");
    EXPECT_TRUE(ui.shows("元/小时"));
    EXPECT_EQ(row<RequirementRentHeadImgCell>(kImage).url(), "http://pictures.test/me.jpg");
}

TEST_F(RentForm, aBlankNicknameAsksForTheProfileAndSendsNothing) {
    Json session = defaultSession();
    // Two spaces, not an empty string: a nickname of nothing but whitespace counts as missing.
    session["nickname"] = "  ";
    openForm(session);
    typeIn(kPrice, "120");
    publish();
    EXPECT_EQ(saves(), 0u);
    EXPECT_NE(ui.top<PersonalInfoViewController>(), nullptr);
}

TEST_F(RentForm, aBlankNicknameShowsItsHudForASecond) {
    Json session = defaultSession();
    session.erase("nickname");
    openForm(session);
    // The price is left empty on purpose. The profile HUD still appears, which shows that the
    // nickname is checked before the price.
    ASSERT_TRUE(ui.scrollToText("发布"));
    ASSERT_TRUE(ui.tap("发布"));
    // Read right after the tap, because settle() lets the app run on and the HUD goes away by
    // itself.
    auto huds = ui.huds();
    EXPECT_NE(std::find(huds.begin(), huds.end(), "请完善个人信息"), huds.end());
    ASSERT_TRUE(ui.settle());
    EXPECT_NE(ui.top<PersonalInfoViewController>(), nullptr);
    EXPECT_EQ(saves(), 0u);
}

// A field never edited and one edited to nothing are separate cases with the same answer. "0.5"
// counts as no price because its whole yuan are 0. The 25-digit number is beyond any 64-bit
// integer and must still be told as too high, not wrap round or read as empty.
TEST_F(RentForm, thePriceChecksComeFirstAndTellTheirToast) {
    const struct {
        std::optional<std::string> typed;
        const char* toast;
    } cases[] = {
        {std::nullopt, "请填写价格"}, {"", "请填写价格"}, {"0", "请填写价格"}, {"0.5", "请填写价格"},
        {"5000", "均价不能超过4999元"}, {"1234567890123456789012345", "均价不能超过4999元"},
    };
    openForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.value_or("never edited"));
        if (c.typed) typeIn(kPrice, *c.typed);
        publish();
        ui.expectToast(c.toast);
        EXPECT_EQ(saves(), 0u);
        // Neighbouring cases expect the same text, so time passes here to let the old toast go
        // before the next case looks for its own.
        advance(1);
    }
}

TEST_F(RentForm, thePriceGoesOutInFenOfItsWholeYuan) {
    openForm();
    // The fraction is dropped, not rounded, before the change to fen: 88.5 becomes 88 yuan and
    // 8800 fen. 4999.99 becomes 4999 yuan and 499900 fen, which also keeps it within the limit.
    for (auto [typed, fen] : {std::pair{"88.5", "8800"}, std::pair{"4999.99", "499900"}}) {
        SCOPED_TRACE(typed);
        typeIn(kPrice, typed);
        publish();
        EXPECT_EQ(lastSave().field("price"), fen);
        advance(2);
    }
}

TEST_F(RentForm, thePhoneIsCheckedAfterThePrice) {
    {
        SCOPED_TRACE("a session without phone and an untouched field");
        Json session = defaultSession();
        session.erase("phone");
        openForm(session);
        EXPECT_EQ(field(kPhone).text(), "");
        // A valid price gets the publication past the price check, so that the phone's own message
        // can show.
        typeIn(kPrice, "100");
        publish();
        ui.expectToast("请填写手机");
        EXPECT_EQ(saves(), 0u);
    }
    {
        // Continues on the form opened above, with its price of 100. An edited but empty phone is
        // told as incorrect, whereas an untouched one with no session value is told as missing.
        SCOPED_TRACE("a cleared field");
        ASSERT_TRUE(ui.clearText(field(kPhone)));
        form().view()->endEditing(true);
        publish();
        ui.expectToast("手机填写不正确");
    }
    // A number needs eleven digits and an accepted prefix: 128 is refused at full length, 138 is
    // refused with ten digits, and 138, 158 and 188 pass with eleven.
    const struct {
        const char* phone;
        bool accepted;
    } cases[] = {
        {"12800000000", false}, {"1380000000", false}, {"13800000000", true}, {"15800000000", true}, {"18800000000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        advance(2);
        // The form stays open across the cases, so the record is emptied to make saves() count
        // this case alone.
        api.clearRecord();
        typeIn(kPhone, c.phone);
        publish();
        if (c.accepted) {
            ASSERT_EQ(saves(), 1u);
            EXPECT_EQ(lastSave().field("phone"), c.phone);
        } else {
            ui.expectToast("手机填写不正确");
            EXPECT_EQ(saves(), 0u);
        }
    }
}

TEST_F(RentForm, aMissingImageIsToldLast) {
    Json session = defaultSession();
    session.erase("personalimages");
    openForm(session);
    // With this price and the session's nickname and phone, the earlier checks pass and the image
    // is all that is left to complain about.
    typeIn(kPrice, "100");
    publish();
    ui.expectToast("请设置个人形象图");
    EXPECT_EQ(saves(), 0u);
}

TEST_F(RentForm, anUntouchedFormSendsTheSessionTheDefaultWindowAndNoTags) {
    openForm();
    typeIn(kPrice, "120");
    publish();
    ASSERT_EQ(saves(), 1u);
    const auto sent = lastSave();
    EXPECT_EQ(sent.field("token"), "tok-7");
    // With no tag chosen the skill still goes out, as the row's text without its hint, while the
    // tag ids are left out altogether rather than sent empty.
    EXPECT_EQ(sent.field("skill"), "可以租");
    EXPECT_FALSE(sent.hasField("rentalrange"));
    // Times are sent as minutes since midnight: 10:00 is 10 * 60 = 600 and 22:00 is 22 * 60 =
    // 1320.
    EXPECT_EQ(sent.field("starttime"), "600");
    EXPECT_EQ(sent.field("endtime"), "1320");
    EXPECT_EQ(sent.field("phone"), "13800000007");
    EXPECT_EQ(sent.field("wechat"), "wx-7");
    EXPECT_EQ(sent.field("personalimages"), "http://pictures.test/me.jpg");
    EXPECT_FALSE(sent.hasField("ask"));
}

// Each case starts from the window the one before it left. The first leaves the start wheel alone,
// so 10:00 stays at 600 while row 47 gives 23:30, or 1410. The second sends 1320 and 600, an end
// before its start, unchanged. The last spins to 01:00 and 01:30 but cancels, so the 12:00 of the
// third case must survive; moving it elsewhere would change what it has to expect.
TEST_F(RentForm, theWindowCardSetsTheRowAndTheMinutesWithoutComparingThem) {
    openForm();
    typeIn(kPrice, "120");
    const struct {
        const char* what;
        std::optional<int> start, end;
        bool confirm;
        const char* shown;
        const char* startMinutes;
        const char* endMinutes;
    } cases[] = {
        {"the second wheel alone", std::nullopt, 47, true, "10:00-23:30", "600", "1410"},
        {"a start after the end", 44, 20, true, "22:00-10:00", "1320", "600"},
        {"start and end equal", 24, 24, true, "12:00-12:00", "720", "720"},
        {"cancelled", 2, 3, false, "12:00-12:00", "720", "720"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pickWindow(c.start, c.end, c.confirm);
        EXPECT_EQ(valueOf(kWindow), c.shown);
        publish();
        EXPECT_EQ(lastSave().field("starttime"), c.startMinutes);
        EXPECT_EQ(lastSave().field("endtime"), c.endMinutes);
        advance(2);
    }
}

TEST_F(RentForm, aTapOnTheCoverClosesTheCard) {
    openForm();
    ASSERT_TRUE(ui.tapRow(table(), kWindow));
    ASSERT_TRUE(ui.settle());
    auto card = form().timePickerView;
    ASSERT_TRUE(card);
    EXPECT_DOUBLE_EQ(form().menuView->alpha(), 0.7);
    // A point near the top left corner, on the cover and clear of the card. Closing this way acts
    // like a cancel: the window row keeps its value.
    ui.tapAt({10, 20});
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(card->superview());
    EXPECT_EQ(valueOf(kWindow), "10:00-22:00");
}

TEST_F(RentForm, theEditedDescriptionIsLiftedAboveTheKeyboardAndComesBackAfterwards) {
    openForm();
    auto& text = *row<RequirementSkillPublishTextviewCell>(kAsk).textView;
    // Taken after row() has scrolled the description into view, so the comparisons below measure
    // the keyboard's lift and not that scrolling.
    const platform::Point scrolled = table().contentOffset();
    ASSERT_TRUE(ui.tap(text));
    ASSERT_TRUE(ui.settle());
    EXPECT_GT(table().contentOffset().y, scrolled.y);
    // Its bottom, with the 110 points of room, clears the keyboard.
    const double bottom = text.convertPointTo({0, text.bounds().height()}, nullptr).y;
    EXPECT_LE(bottom, platform::Screen::main().bounds().height() - platform::Keyboard::height());
    form().view()->endEditing(true);
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(table().contentOffset(), scrolled);
}

TEST_F(RentForm, aDescriptionIsSentAsTyped) {
    openForm();
    typeIn(kPrice, "120");
    // typeIn() handles text field rows, and the description is a text view in another cell type,
    // so it is edited and ended by hand here.
    auto& text = *row<RequirementSkillPublishTextviewCell>(kAsk).textView;
    ASSERT_TRUE(ui.replaceText(text, "陪我散步"));
    form().view()->endEditing(true);
    publish();
    EXPECT_EQ(lastSave().field("ask"), "陪我散步");
}

TEST_F(RentForm, aSuccessShowsItsHudSelectsHomeStoresTheFlagAndTellsTheHomeListInThatOrder) {
    openForm();
    typeIn(kPrice, "120");
    bool heard = false;
    int owner = 0;
    // The expectations run inside the observer to catch the state at the moment of the
    // notification: by then the home tab must be selected and the HUD still up. Checked after the
    // wait, they could not tell the order of the steps.
    platform::NotificationCenter::defaultCenter().addObserver(&owner, kRemindHomeViewReloadData, [&](const platform::Notification&) {
        heard = true;
        EXPECT_EQ(tabBar().selectedIndex(), 0u);
        // The home list, which hears first, has just turned the flag stored for it to "2".
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey("isShowMe"), "2");
        const auto huds = ui.huds();
        EXPECT_NE(std::find(huds.begin(), huds.end(), "发布成功"), huds.end());
    });

    // Tapped by hand because publish() would finish the requests and go back to the form before
    // the HUD and the selected tab could be examined.
    ASSERT_TRUE(ui.scrollToText("发布"));
    ASSERT_TRUE(ui.tap("发布"));
    ASSERT_TRUE(waitForRequests());
    ASSERT_TRUE(waitFor([&] { return heard; }));
    // The observer refers to locals of this test and would hear the second publication too, so it
    // is removed as soon as it has been heard.
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
    finishRequests();
    advance(1);  // the HUD goes by itself
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.huds().empty());
    // The form keeps its values: a second publication sends the same offer again.
    ASSERT_TRUE(ui.tapTab("我要出租"));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(field(kPrice).text(), "120");
    publish();
    ASSERT_EQ(saves(), 2u);
    const auto requests = api.requestsTo("letoneself/letsave");
    // Compares all the recorded form fields at once, so a value lost or added after the first
    // success fails here.
    EXPECT_EQ(requests[0].form, requests[1].form);
}

TEST_F(RentForm, theHistoryButtonOpensTheRecordsWithoutTheTabBar) {
    openForm();
    // The button is recognised by the name of its normal image, and the size check below makes
    // sure that exactly one view matches.
    const auto history = ui.findAll([](const platform::View& view) {
        const auto* button = dynamic_cast<const platform::Button*>(&view);
        const auto image = button ? button->imageForState(platform::ControlStateNormal) : nullptr;
        return image && image->name() == "历史-4";
    });
    ASSERT_EQ(history.size(), 1u);
    ASSERT_TRUE(ui.tap(*history[0]));
    ASSERT_TRUE(ui.settle());
    auto* records = ui.top<RequirementRentRecodeViewController>();
    ASSERT_TRUE(records);
    EXPECT_TRUE(records->hidesBottomBarWhenPushed());
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.topController(), &form());
}

TEST_F(RentForm, aRefusedPublicationShowsTheServiceTextAndStays) {
    // Replaces the success routed in SetUp() before the form publishes.
    api.route("letoneself/letsave", refused("今日发布次数已满"));
    openForm();
    typeIn(kPrice, "120");
    publish();
    ui.expectToast("今日发布次数已满");
    EXPECT_EQ(tabBar().selectedIndex(), 1u);
}

// --- The personal image ---

class RentFormImage : public RentForm {
protected:
    // Stops once the choice has taken effect, with the camera open or the error alert showing. The
    // caller still has to take the photo, and the upload follows from that.
    void pickFrom(const std::string& source) {
        ASSERT_TRUE(ui.tapRow(table(), kImage));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton(source));
        ASSERT_TRUE(ui.settle());
    }
};

TEST_F(RentFormImage, theSheetOffersTheAlbumTheCameraAndCancel) {
    openForm();
    ASSERT_TRUE(ui.tapRow(table(), kImage));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front().title, "请选择图片来源");
    EXPECT_EQ(alerts.front().buttons, (std::vector<std::string>{"从手机相册选择", "拍照", "取消"}));
    ASSERT_TRUE(ui.tapAlertButton("取消"));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.imagePicker(), nullptr);
}

TEST_F(RentFormImage, withoutACameraTheDeviceSaysSo) {
    // The media script is shared by the whole process; the fixture resets it before and after each
    // test, so this does not reach the others.
    platform::mediaScript().cameraAvailable = false;
    openForm();
    pickFrom("拍照");
    const auto alerts = ui.alerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front().title, "错误信息!");
    EXPECT_EQ(alerts.front().message, "当前设备不支持拍摄功能");
    EXPECT_EQ(alerts.front().buttons, std::vector<std::string>{"确认"});
}

TEST_F(RentFormImage, anUploadShowsThePictureAndSendsItsAddressLeavingTheSessionAlone) {
    // Wider than it is high, so that the equal sides checked below can come from the crop alone.
    platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(200, 40, 90), {900, 600});
    openForm();
    pickFrom("拍照");
    ASSERT_TRUE(ui.takePhoto());
    finishRequests();
    const auto upload = api.last("letoneself/updateLetphoto");
    EXPECT_EQ(upload.field("token"), "tok-7");
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].name, "photos");
    auto& cell = row<RequirementRentHeadImgCell>(kImage);
    ASSERT_TRUE(cell.head());
    // After an upload the row holds the picture itself and no address. The address from the reply
    // is kept for the offer, and the session's own image stays as it was.
    EXPECT_FALSE(cell.url());
    EXPECT_EQ(cell.head()->size().width, cell.head()->size().height);  // the square crop
    EXPECT_EQ(UserPersonalInfo::instance()->personalimages, "http://pictures.test/me.jpg");
    typeIn(kPrice, "120");
    publish();
    EXPECT_EQ(lastSave().field("personalimages"), "http://pictures.test/new.jpg");
}

TEST_F(RentFormImage, aRefusedUploadShowsItsTextAndChangesNothing) {
    api.route("letoneself/updateLetphoto", refused("图片太大"));
    openForm();
    pickFrom("拍照");
    ASSERT_TRUE(ui.takePhoto());
    // Half a second is enough for the refusal to arrive while its toast, which lasts a second, is
    // still on screen.
    finishRequests(0.5);
    ASSERT_EQ(api.requestsTo("letoneself/updateLetphoto").size(), 1u);
    EXPECT_TRUE(ui.shows("图片太大"));  // the app's own toast, for a second
    advance(1);
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(ui.shows("图片太大"));
    EXPECT_EQ(row<RequirementRentHeadImgCell>(kImage).url(), "http://pictures.test/me.jpg");
    typeIn(kPrice, "120");
    publish();
    EXPECT_EQ(lastSave().field("personalimages"), "http://pictures.test/me.jpg");
}

TEST_F(RentFormImage, theSessionsNewImageReachesTheRowAndTheOffer) {
    openForm();
    // Changing the session does not tell the form by itself; the notification posted next makes it
    // read the image again, for the row as well as for the offer.
    UserPersonalInfo::instance()->personalimages = "http://pictures.test/changed.jpg";
    platform::NotificationCenter::defaultCenter().post(kChangeRentHeaderImageNotification);
    EXPECT_EQ(row<RequirementRentHeadImgCell>(kImage).url(), "http://pictures.test/changed.jpg");
    typeIn(kPrice, "120");
    publish();
    EXPECT_EQ(lastSave().field("personalimages"), "http://pictures.test/changed.jpg");
    // A session without an image takes the key away.
    UserPersonalInfo::instance()->personalimages.reset();
    platform::NotificationCenter::defaultCenter().post(kChangeRentHeaderImageNotification);
    advance(2);
    publish();
    ui.expectToast("请设置个人形象图");
}

TEST_F(RentFormImage, afterTheProfileEditorSavesTheOfferFollowsTheSessionEvenAfterAnUpload) {
    Json session = defaultSession();
    // The empty nickname makes the publication below open the profile editor. The upload comes
    // first, so the form already holds an address of its own that the session's image has to
    // replace.
    session["nickname"] = "";
    openForm(session);
    pickFrom("拍照");
    ASSERT_TRUE(ui.takePhoto());
    finishRequests();
    publish();
    auto* editor = ui.top<PersonalInfoViewController>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->settingSuccessBlock());
    UserPersonalInfo::instance()->nickname = "小柚";
    UserPersonalInfo::instance()->personalimages = "http://pictures.test/profile.jpg";
    // Runs the editor's success callback directly instead of saving through its page. The session
    // is updated first, so that the callback finds the new image there; the offer must then carry
    // profile.jpg and not the uploaded new.jpg.
    editor->settingSuccessBlock()();
    advance(1);  // the HUD "请完善个人信息" goes by itself
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    typeIn(kPrice, "120");
    publish();
    EXPECT_EQ(lastSave().field("personalimages"), "http://pictures.test/profile.jpg");
}

// The field row both the rent-out form and the post form fill: each kind's keyboard and unit,
// also on a row reused for another kind.
TEST(RentFormRows, aFieldRowShowsItsKindsKeyboardAndUnitAlsoWhenReused) {
    using Field = RequirementSkillPublishTextfieldCell::Field;
    struct Case {
        Field field;
        IndexPath at;
        platform::KeyboardType keyboard;
        bool unit;
        int tag;
    };
    // One cell is filled again and again with no app running, as a table does when it reuses a
    // row.
    auto cell = std::make_shared<RequirementSkillPublishTextfieldCell>(platform::TableViewCellStyle::Default, "row");
    auto& row = *cell;
    const auto delegate = std::make_shared<platform::TextFieldDelegate>();
    // Price alternates with the other kinds, so the unit label has to come, go, come back and go
    // again on the same cell. The second price sits at section 0, row 1, which gives the tag 100.
    for (const auto& c : {Case{Field::Price, {1, 1}, platform::KeyboardType::DecimalPad, true, 1100},
                          Case{Field::Phone, {2, 0}, platform::KeyboardType::NumberPad, false, 2000},
                          Case{Field::Price, {0, 1}, platform::KeyboardType::DecimalPad, true, 100},
                          Case{Field::WeChat, {2, 1}, platform::KeyboardType::ASCIICapable, false, 2100}}) {
        SCOPED_TRACE(c.tag);
        row.fill(c.field, "标题", "请输入", "text" + std::to_string(c.tag), delegate, c.at);
        EXPECT_EQ(row.label->text(), "标题");
        EXPECT_EQ(row.textField->placeholder(), "请输入");
        EXPECT_EQ(row.textField->text(), "text" + std::to_string(c.tag));
        EXPECT_EQ(row.textField->delegate(), delegate);
        EXPECT_EQ(row.textField->tag(), c.tag);
        EXPECT_EQ(row.textField->keyboardType(), c.keyboard);
        // The label must leave the content view for the other kinds, or a reused price row would
        // show its unit beside a phone number.
        EXPECT_EQ(row.unitLabel->superview() == &row.contentView(), c.unit);
    }
}

}  // namespace
}  // namespace muyou::test
