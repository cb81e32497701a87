// The two earlier change-password screens: their checks in order, where the focus goes, the
// wait, and what a change stores (CommonUtil's keychain entry only) before the screen pops.

#include <gtest/gtest.h>

#include "account/ChagePasswordViewController.h"
#include "account/StoredCredentials.h"
#include "account/newChangePasswordViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/UserDefaults.h"
#include "ui/base/CommonUtil.h"
#include "AccountAppFixture.h"

namespace muyou::test {
namespace {

// Signed in with the password "signin1"; CommonUtil's store holds "old123" from an earlier change.
template <class Screen>
class EarlierPasswordFixture : public AccountAppFixture {
protected:
    // The sign-in's password and the one in CommonUtil's store differ on purpose. A screen that
    // compared with the wrong store, or wrote to it, would show up in the tests below.
    void SetUp() override {
        AccountAppFixture::SetUp();
        launch();
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(
            platform::Json::parse(R"({"token":"tok-0","_id":1234,"phone":13800000000})"));
        StoredCredentials::setPhone("13800000000");
        StoredCredentials::setPassword("signin1");
        CommonUtil::saveDataWithKey("kSavingKeyP", "old123");
        // The tab is selected first so that the screen pushed on the personal tab's stack is the
        // one in view and can take taps.
        tabBar().setSelectedIndex(3);
        auto pushed = std::make_shared<Screen>();
        pushed->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(pushed, true);
        ui.settle();
        // The raw pointer does not own the screen; the navigation stack does. After a pop it must
        // not be followed, and a test that goes on has to set it to a new screen.
        screen = pushed.get();
    }

    // The optional keeps an entry that was never written or was cleared apart from one that holds
    // an empty text.
    std::optional<platform::PlistValue> keptPassword() const { return CommonUtil::getDataWithKey("kSavingKeyP"); }

    Screen* screen = nullptr;
};

using NewChangePasswordTest = EarlierPasswordFixture<newChangePasswordViewController>;

TEST_F(NewChangePasswordTest, theFieldsAreSecureAndTheChecksRunInOrder) {
    for (auto* field : {screen->oldPasswordTextField.get(), screen->passwordTextField.get(),
                        screen->confirmPasswordTextField.get()}) {
        EXPECT_TRUE(field->isSecureTextEntry());
    }
    struct Case {
        const char* name;
        std::string oldPassword, newPassword, repetition, toast;
    };
    // The first row breaks several rules at once and must report the missing old password. The
    // second types the password the user really signed in with and is still refused, because the
    // comparison is with "old123" under kSavingKeyP. "a short repetition" differs from the new
    // password as well, so length is judged before equality.
    const Case cases[] = {
        {"an empty old password comes before any length fault", "", "1", "2", "请输入原密码"},
        {"the sign-in's password is not the one kept here", "signin1", "123456", "123456", "原密码输入不正确"},
        {"five", "old123", "12345", "12345", "密码长度不符合规范"},
        {"thirteen", "old123", "1234567890123", "1234567890123", "密码长度不符合规范"},
        {"a short repetition", "old123", "123456", "12345", "密码长度不符合规范"},
        {"differing", "old123", "123456", "123457", "两次输入密码不一致"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.replaceText(*screen->oldPasswordTextField, c.oldPassword);
        ui.replaceText(*screen->passwordTextField, c.newPassword);
        ui.replaceText(*screen->confirmPasswordTextField, c.repetition);
        // The confirmation is typed last and so holds the focus when the button is tapped. It must
        // keep it even when the fault lies in another field.
        auto* focused = screen->confirmPasswordTextField.get();
        ui.tap("保存");
        ui.expectToast(c.toast);
        EXPECT_TRUE(focused->isFirstResponder());  // the focus does not move
        // The two waits bracket the display time: the toast is still there after 0.7 seconds and
        // gone after 1.2, which fits the 0.8 seconds that checkPasswordChange gives its problems.
        advance(0.7);
        ui.expectToast(c.toast);
        advance(0.5);
        EXPECT_TRUE(ui.toasts().empty());
    }
    finishRequests();
    // Counted once after the loop, this covers all the rows: a fault found on the screen never
    // reaches the service.
    EXPECT_EQ(api.requestsTo("user/updatePassword").size(), 0u);
}

// Even the password of the sign-in is refused. With the entry gone there is nothing to compare
// with, and the screen does not fall back on StoredCredentials.
TEST_F(NewChangePasswordTest, withNothingKeptEveryAttemptIsRefused) {
    CommonUtil::clearDataWithKey("kSavingKeyP");
    ui.replaceText(*screen->oldPasswordTextField, "signin1");
    ui.replaceText(*screen->passwordTextField, "123456");
    ui.replaceText(*screen->confirmPasswordTextField, "123456");
    ui.tap("保存");
    ui.expectToast("原密码输入不正确");
}

TEST_F(NewChangePasswordTest, aChangeOfSixOrTwelveKeepsTheRepetitionShowsTheMessageAndPops) {
    for (const std::string password : {"abc123", "abcdef123456"}) {
        SCOPED_TRACE(password);
        // The kept password is read before the change because it is needed twice: typed as the old
        // password and expected as oldPwd. In the first pass it is "old123"; in the second it is
        // "abc123", which the first pass stored.
        const auto before = keptPassword();
        // Holding the reply keeps the request open, so the waiting message can be seen before the
        // answer removes it.
        auto change = hold("user/updatePassword", accepted("null", "修改成功"));
        ui.replaceText(*screen->oldPasswordTextField, *before->get<std::string>());
        ui.replaceText(*screen->passwordTextField, password);
        ui.replaceText(*screen->confirmPasswordTextField, password);
        ui.tap("保存");
        EXPECT_EQ(ui.huds(), std::vector<std::string>{"操作中,请稍候"});
        // The release must come before finishRequests(), since the held reply is not sent until
        // then.
        change->release();
        finishRequests();

        const auto sent = api.last("user/updatePassword");
        EXPECT_EQ(sent.field("oldPwd"), *before->get<std::string>());
        EXPECT_EQ(sent.field("pwd"), password);
        EXPECT_TRUE(ui.huds().empty());
        ui.expectToast("修改成功");
        EXPECT_EQ(ui.top<newChangePasswordViewController>(), nullptr);
        EXPECT_EQ(keptPassword(), platform::PlistValue(password));
        // No new sign-in, and the sign-in's own password stays.
        EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
        EXPECT_EQ(StoredCredentials::password(), "signin1");
        // The defaults are written out first, so that the search reads their current content from
        // the file. Not finding the new password there shows that the change left no copy in them.
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        const auto defaults = platform::readWholeFile(platform::UserDefaults::standardFile());
        ASSERT_TRUE(defaults.has_value());
        EXPECT_EQ(defaults->find(password), std::string::npos);

        // The change popped the screen, so the second pass needs a new one, and `screen` must
        // follow it.
        auto again = std::make_shared<newChangePasswordViewController>();
        pushOnPersonalTab(again, true);
        ui.settle();
        screen = again.get();
    }
}

TEST_F(NewChangePasswordTest, aRefusalKeepsTheScreenItsFieldsAndTheKeptPassword) {
    // "old123" matches the kept password, so the checks on the screen pass and this refusal really
    // comes from the reply.
    api.route("user/updatePassword", refused("原密码错误"));
    ui.replaceText(*screen->oldPasswordTextField, "old123");
    ui.replaceText(*screen->passwordTextField, "new456");
    ui.replaceText(*screen->confirmPasswordTextField, "new456");
    ui.tap("保存");
    finishRequests();
    ui.expectToast("原密码错误");
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_EQ(ui.top<newChangePasswordViewController>(), screen);
    EXPECT_EQ(screen->passwordTextField->text(), "new456");
    EXPECT_EQ(keptPassword(), platform::PlistValue("old123"));
}

using ChagePasswordTest = EarlierPasswordFixture<ChagePasswordViewController>;

// This screen checks only that the fields are filled and that the two new ones agree. It does not
// compare the old password with the kept one: "x" gets past that field although "old123" is
// stored.
TEST_F(ChagePasswordTest, everyFieldIsSecureAndEachFaultFocusesItsField) {
    auto* oldField = screen->oldPasswordSection->contentTextField.get();
    auto* newField = screen->passwordSection1->contentTextField.get();
    auto* repeatField = screen->passwordSection2->contentTextField.get();
    for (auto* field : {oldField, newField, repeatField}) EXPECT_TRUE(field->isSecureTextEntry());
    for (const char* text : {"请输入原密码", "请输入6-12位新密码", "请重复输入6-12位新密码"}) {
        EXPECT_TRUE(ui.shows(text)) << text;
    }

    struct Case {
        const char* name;
        std::string oldPassword, newPassword, repetition, toast;
        platform::TextField* focus;
    };
    // In the first three rows exactly one field is empty, and that field must take the focus. "a"
    // with "b" gets as far as the comparison, so no length is tested before it, and the focus then
    // goes to the repetition.
    const Case cases[] = {
        {"no old password", "", "a", "a", "请输入原密码", oldField},
        {"no new password", "x", "", "a", "请输入新密码", newField},
        {"no repetition", "x", "a", "", "请重复输入新密码", repeatField},
        {"differing", "x", "a", "b", "两次输入的新密码不一致", repeatField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.replaceText(*oldField, c.oldPassword);
        ui.replaceText(*newField, c.newPassword);
        ui.replaceText(*repeatField, c.repetition);
        // Start from the other end, so that the focus has to move.
        ui.tap(c.focus == oldField ? *repeatField : *oldField);
        ui.tap("保存");
        ui.expectToast(c.toast);
        EXPECT_TRUE(c.focus->isFirstResponder());
        // These toasts are shorter than the other screen's: they are gone after 0.6 seconds, where
        // those still show after 0.7.
        advance(0.6);
        EXPECT_TRUE(ui.toasts().empty());
    }
    finishRequests();
    EXPECT_EQ(api.requestsTo("user/updatePassword").size(), 0u);
}

// "whatever" is not the kept password and goes out all the same, so the old password is judged by
// the service alone. Once it accepts, the one-character "a" replaces "old123" in CommonUtil's
// store.
TEST_F(ChagePasswordTest, aOneCharacterPasswordIsSentBehindTheWaitKeptAndThePagePops) {
    auto change = hold("user/updatePassword", accepted("null", "修改成功"));
    ui.replaceText(*screen->oldPasswordSection->contentTextField, "whatever");
    ui.replaceText(*screen->passwordSection1->contentTextField, "a");
    ui.replaceText(*screen->passwordSection2->contentTextField, "a");
    ui.tap("保存");
    // An ASSERT is needed because the next line dereferences the icon.
    ASSERT_NE(screen->waitingIcon(), nullptr);
    EXPECT_TRUE(ui.isOnScreen(*screen->waitingIcon()));
    change->release();
    finishRequests();

    const auto sent = api.last("user/updatePassword");
    EXPECT_EQ(sent.field("oldPwd"), "whatever");
    EXPECT_EQ(sent.field("pwd"), "a");
    ui.expectToast("修改成功");
    EXPECT_EQ(ui.top<ChagePasswordViewController>(), nullptr);
    EXPECT_EQ(keptPassword(), platform::PlistValue("a"));
    EXPECT_EQ(StoredCredentials::password(), "signin1");
    EXPECT_EQ(api.requestsTo("user/login").size(), 0u);
}

TEST_F(ChagePasswordTest, aRefusalKeepsTheScreenItsFieldsAndTheKeptPassword) {
    api.route("user/updatePassword", refused("原密码错误"));
    ui.replaceText(*screen->oldPasswordSection->contentTextField, "wrong");
    ui.replaceText(*screen->passwordSection1->contentTextField, "new456");
    ui.replaceText(*screen->passwordSection2->contentTextField, "new456");
    ui.tap("保存");
    finishRequests();
    ui.expectToast("原密码错误");
    // The icon is looked up again without a null check because it still exists after the wait;
    // what ends is its being on screen. The screen itself stays, so `screen` may still be followed
    // here.
    EXPECT_FALSE(ui.isOnScreen(*screen->waitingIcon()));
    EXPECT_EQ(ui.top<ChagePasswordViewController>(), screen);
    EXPECT_EQ(screen->passwordSection2->contentTextField->text(), "new456");
    EXPECT_EQ(keptPassword(), platform::PlistValue("old123"));
}

}  // namespace
}  // namespace muyou::test
