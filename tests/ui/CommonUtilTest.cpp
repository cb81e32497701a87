/*
 * Checks the stored values, messages, waiting icon and device queries of CommonUtil. The storage
 * tests look at a value from several sides: through getDataWithKey, in the defaults file read
 * afresh, and in the keychain, where the kSavingKeyP password goes instead. The screen tests call
 * a helper, move the clock and then inspect the views it left on the window. The last two replace
 * the main Screen with a made-up device and have to put it back, since that is shared state.
 */
#include <gtest/gtest.h>

#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/MediaScript.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "ui/base/CommonUtil.h"

using namespace muyou;
using platform::AuthorizationStatus;
using platform::Keychain;
using platform::PlistValue;
using platform::Rect;
using platform::UserDefaults;

namespace {

// The defaults as a new process would read them from the disk.
std::optional<PlistValue> onDisk(const std::string& key) {
    // A separate object on the same file does not share the state of standard(), so a value that
    // has not been written yet is missed here.
    UserDefaults fresh(UserDefaults::standardFile());
    return fresh.objectForKey(key);
}

// Searches the raw bytes, so a text is found under whatever key it was stored. A file that cannot
// be read counts as not containing it.
bool defaultsFileContains(const std::string& text) {
    const auto bytes = platform::readWholeFile(UserDefaults::standardFile());
    return bytes && bytes->find(text) != std::string::npos;
}

using DataCacheStore = platform::test::Fixture;

TEST_F(DataCacheStore, valuesLiveUnderTheFormedKeyAndReachTheDiskAtOnce) {
    struct Case {
        const char* key;
        PlistValue value;
    };
    const Case cases[] = {
        {"kSavingKeyA", "13800000000"},
        {"SavingKeyWifiTransferOnly", true},
        {"count", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(CommonUtil::getDataWithKey(c.key));
        ASSERT_TRUE(CommonUtil::saveDataWithKey(c.key, c.value));
        EXPECT_EQ(CommonUtil::getDataWithKey(c.key), c.value);
        EXPECT_EQ(onDisk(std::string("DATA_CACHE_") + c.key), c.value) << "written without waiting for the loop";
        // The bare key must stay empty: "count" is stored as "DATA_CACHE_count", so callers cannot
        // collide with entries written directly to the defaults.
        EXPECT_FALSE(onDisk(c.key));

        CommonUtil::clearDataWithKey(c.key);
        EXPECT_FALSE(CommonUtil::getDataWithKey(c.key));
        EXPECT_FALSE(onDisk(std::string("DATA_CACHE_") + c.key));
    }
}

TEST_F(DataCacheStore, thePasswordGoesToTheKeychainNeverToTheDefaultsFile) {
    auto& defaults = UserDefaults::standard();
    // This entry differs from the password's key only by the missing prefix. Saving and clearing
    // the password must leave it alone, which the later checks confirm.
    defaults.setString("plain-signin-password", "kSavingKeyP");  // the sign-in sequence's own entry
    const std::string password = "Secret密码-123";

    ASSERT_TRUE(CommonUtil::saveDataWithKey("kSavingKeyP", password));
    ASSERT_TRUE(CommonUtil::saveDataWithKey("kSavingKeyA", "13800000000"));

    EXPECT_EQ(Keychain::get("DATA_CACHE_kSavingKeyP"), password);
    EXPECT_FALSE(defaults.objectForKey("DATA_CACHE_kSavingKeyP"));
    EXPECT_FALSE(onDisk("DATA_CACHE_kSavingKeyP"));
    // Looking for the password itself, not for its key, also catches a copy stored under another
    // name.
    EXPECT_FALSE(defaultsFileContains(password));
    EXPECT_EQ(defaults.stringForKey("kSavingKeyP"), "plain-signin-password") << "the plain entry is untouched";
    EXPECT_EQ(onDisk("DATA_CACHE_kSavingKeyA"), PlistValue("13800000000")) << "the phone stays in the defaults";

    // With the cache dropped, the next read has to come from what the keychain really stored.
    Keychain::forgetCache();  // as a new process
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyP"), PlistValue(password));

    CommonUtil::clearDataWithKey("kSavingKeyP");
    EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP"));
    // Dropped again so that the check below shows the entry was removed from the store and not
    // just from memory.
    Keychain::forgetCache();
    EXPECT_FALSE(Keychain::get("DATA_CACHE_kSavingKeyP"));
    EXPECT_EQ(defaults.stringForKey("kSavingKeyP"), "plain-signin-password");
    EXPECT_EQ(CommonUtil::getDataWithKey("kSavingKeyA"), PlistValue("13800000000"));
}

TEST_F(DataCacheStore, aPasswordLeftInClearInTheDefaultsIsNeverReadAndGoesAtTheNextWrite) {
    auto& defaults = UserDefaults::standard();
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"saving", [] { ASSERT_TRUE(CommonUtil::saveDataWithKey("kSavingKeyP", "new-password")); }},
        {"clearing", [] { CommonUtil::clearDataWithKey("kSavingKeyP"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old entry is planted under the formed key without going through CommonUtil, which
        // would have sent it to the keychain.
        defaults.setString("old-clear-password", "DATA_CACHE_kSavingKeyP");
        // Written out now, so that the checks after act() show a removal from the file and not an
        // entry that was never there.
        defaults.synchronize();
        // The first round saves "new-password" to the keychain. Without this removal the second
        // round would find it and the check below would fail.
        Keychain::remove("DATA_CACHE_kSavingKeyP");
        EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP")) << "only the keychain is read";

        c.act();
        EXPECT_FALSE(onDisk("DATA_CACHE_kSavingKeyP"));
        EXPECT_FALSE(defaultsFileContains("old-clear-password"));
    }
}

TEST_F(DataCacheStore, aPasswordThatIsNotATextIsRefusedAndNothingIsStored) {
    platform::LogCapture log;
    // The value is a number. The keychain entry takes text, so the save reports failure and does
    // not convert it.
    EXPECT_FALSE(CommonUtil::saveDataWithKey("kSavingKeyP", 123456));
    // The log names the key, so the refusal can be traced without showing what was refused.
    EXPECT_TRUE(log.contains("DATA_CACHE_kSavingKeyP"));
    EXPECT_FALSE(log.contains("123456")) << "the value never reaches the log";
    EXPECT_FALSE(CommonUtil::getDataWithKey("kSavingKeyP"));
    EXPECT_FALSE(onDisk("DATA_CACHE_kSavingKeyP"));
}

class CommonUtilScreen : public platform::test::ScreenFixture {
protected:
    std::vector<platform::Toast*> toasts() { return ui.findAll<platform::Toast>(); }
};

TEST_F(CommonUtilScreen, aShortMessageShowsTwoSecondsAtTheCentreMovedByTheOffset) {
    CommonUtil::showMessage("已保存", 40);
    ui.advance(0.3);
    ASSERT_EQ(toasts().size(), 1u);
    const platform::Toast& toast = *toasts()[0];
    EXPECT_EQ(toast.text(), "已保存");
    // The time on screen is 0.04 s for each point of height, with 2 s as the least. Below 50
    // points the formula gives less than 2 s, so the floor decides.
    EXPECT_LT(toast.bounds().height(), 50) << "one line: the 2-second floor applies";
    EXPECT_DOUBLE_EQ(toast.center().x, 375.0 / 2);
    // The offset is added to the middle of the 667-point screen: 333.5 + 40 = 373.5, so a positive
    // offset moves the message down.
    EXPECT_DOUBLE_EQ(toast.center().y, 667.0 / 2 + 40);

    ui.advance(1.65);  // 1.95 s
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"已保存"});
    ui.advance(0.3);  // 2.25 s: faded out
    EXPECT_TRUE(toasts().empty());
}

TEST_F(CommonUtilScreen, aLongMessageStaysLongerTheTallerItIs) {
    const std::string text(600, 'x');
    CommonUtil::showMessage(text);
    ui.advance(0.3);
    ASSERT_EQ(toasts().size(), 1u);
    const double height = toasts()[0]->bounds().height();
    // Above 100 points the formula gives more than 4 s, well clear of the 2-second floor, so the
    // height alone sets the time.
    ASSERT_GT(height, 100) << "wrapped over several lines";
    EXPECT_DOUBLE_EQ(toasts()[0]->center().y, 667.0 / 2);
    const double duration = 0.04 * height;
    // 0.3 s has already passed, and this stops 0.05 s before the end. A height of 150 gives 6 s,
    // so the step would be 5.65 s.
    ui.advance(duration - 0.3 - 0.05);
    EXPECT_EQ(toasts().size(), 1u) << "still shown just before " << duration << " s";
    // This ends 0.25 s after the computed duration, which leaves time for the fade-out.
    ui.advance(0.3);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(CommonUtilScreen, anAlertHasTheHintTitleAndOneConfirmButton) {
    CommonUtil::showAlert("相机不可用");
    ui.advance(0.5);
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "提示");
    EXPECT_EQ(alerts[0].message, "相机不可用");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"确认"});
    ASSERT_TRUE(ui.tapAlertButton("确认"));
    ui.advance(1);
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(CommonUtilScreen, twoWaitingIconsInARowLeaveOneAndDismissLeavesNone) {
    CommonUtil::showWaitingIconOnWindow();
    CommonUtil::showWaitingIconOnWindow();
    const auto tagged = ui.findAll([](const platform::View& v) { return v.tag() == CommonUtil::waitingIconTag; }, true);
    // The second call must not stack another icon, or a single dismiss could leave one behind.
    ASSERT_EQ(tagged.size(), 1u);
    const platform::View& icon = *tagged[0];
    EXPECT_EQ(icon.superview(), &window());
    // Centred across: (375 - 60) / 2 = 157.5. Down the screen the centred position would be 303.5,
    // and the icon sits 30 points higher.
    EXPECT_EQ(icon.frame(), Rect(157.5, 273.5, 60, 60));
    EXPECT_DOUBLE_EQ(icon.alpha(), 0.6);
    EXPECT_EQ(icon.cornerRadius(), 5);
    ASSERT_EQ(icon.subviews().size(), 1u);
    auto* spinner = dynamic_cast<platform::ActivityIndicatorView*>(icon.subviews()[0].get());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->frame(), Rect(15, 15, 30, 30));

    CommonUtil::dismissWaitingIconOnWindow();
    EXPECT_FALSE(window().viewWithTag(CommonUtil::waitingIconTag));
    CommonUtil::dismissWaitingIconOnWindow();  // none left: nothing happens
}

TEST_F(CommonUtilScreen, permissionTestsFollowTheSystemVersionAndTheAuthorisation) {
    struct Case {
        const char* version;
        AuthorizationStatus status;
        bool album, camera;
    };
    // The rows show where each permission starts to count: the album from system 6, the camera
    // from 7. Before that access is granted whatever the status. From then on Denied and
    // Restricted refuse, while NotDetermined still passes, as the user has not said no.
    const Case cases[] = {
        {"9.3", AuthorizationStatus::Authorized, true, true},
        {"9.3", AuthorizationStatus::NotDetermined, true, true},
        {"9.3", AuthorizationStatus::Denied, false, false},
        {"9.3", AuthorizationStatus::Restricted, false, false},
        {"7.0", AuthorizationStatus::Denied, false, false},
        {"6.1.3", AuthorizationStatus::Denied, false, true},
        {"6.0", AuthorizationStatus::Restricted, false, true},
        {"5.1", AuthorizationStatus::Denied, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " status " + std::to_string(int(c.status)));
        platform::Screen device;
        device.systemVersion = c.version;
        platform::Screen::setMain(device);
        platform::mediaScript().photoLibraryAuthorization = c.status;
        platform::mediaScript().cameraAuthorization = c.status;
        EXPECT_EQ(CommonUtil::hasAlbumAccess(), c.album);
        EXPECT_EQ(CommonUtil::hasCameraAccess(), c.camera);
    }
    // Each source reads its own status.
    platform::Screen::resetMain();
    // The loop gave both sources the same status, so it could not show one being read in place of
    // the other. Here they differ.
    platform::mediaScript().photoLibraryAuthorization = AuthorizationStatus::Denied;
    platform::mediaScript().cameraAuthorization = AuthorizationStatus::Authorized;
    EXPECT_FALSE(CommonUtil::hasAlbumAccess());
    EXPECT_TRUE(CommonUtil::hasCameraAccess());
}

TEST_F(CommonUtilScreen, theMachineNameComesFromTheModelTable) {
    // An identifier that is not in the table comes back unchanged, as "iPhone7,2" does, and an
    // empty one stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"x86_64", "ios_Simulator"}, {"i386", "ios_Simulator"}, {"iPhone3,1", "iPhone_4"},
        {"iPhone1,2", "iPhone_3G"},  {"iPod4,1", "iPod_Touch_4G"}, {"iPad2,1", "iPad_2"},
        {"iPhone7,2", "iPhone7,2"},  {"", ""},
    };
    for (const auto& [identifier, name] : cases) {
        SCOPED_TRACE(identifier);
        platform::Screen device;
        device.modelIdentifier = identifier;
        platform::Screen::setMain(device);
        EXPECT_EQ(CommonUtil::getMachine(), name);
    }
    platform::Screen::resetMain();
}

}  // namespace
