/*
 * Drives the wallet's balance screen and its pay password forms against canned replies, checking
 * what they show, what they send and what they leave alone. The fixture stands in for a sign-in by
 * writing the token and the pay password flag into the shared UserPersonalInfo. A test sets a
 * route's reply first, then pushes a screen or taps a button, waits for the requests, and reads
 * labels, toasts and the requests `api` recorded. The flag outlives a test, so SetUp puts it back
 * to 0 and a test that needs a password already set writes 1 itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "wallet/WalletScreens.h"

namespace muyou::test {

namespace {

using platform::test::Reply;

// The wallet pushed on the fourth tab's stack as a presenter would, against `api`.
class WalletScreensTest : public AppFixture {
protected:
    static constexpr const char* kToken = "wallet-token";

    void SetUp() override {
        AppFixture::SetUp();
        launch();
        UserPersonalInfo::instance()->token = kToken;
        UserPersonalInfo::instance()->containspaypwd = 0;
        tabBar().setSelectedIndex(3);
        ui.settle();
    }

    // Returns once the requests the screen sends on appearing are answered, so their routes must
    // be set before the call. The shared pointer keeps the screen readable when others cover it.
    template <class Screen>
    std::shared_ptr<Screen> push() {
        auto screen = std::make_shared<Screen>();
        screen->setHidesBottomBarWhenPushed(true);
        pushOnPersonalTab(screen, false);
        ui.settle();
        finishRequests();
        return screen;
    }
    // `data` is pasted in as raw JSON, so it has to be a complete value: "null" gives a null, not
    // a text.
    static Reply accepted(const std::string& data) {
        return Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    // The message is put between quotes without escaping and so must hold no quote or backslash.
    static Reply refused(const std::string& message) {
        return Reply::json(R"({"errorCode":21,"errormsg":")" + message + R"("})");
    }
    // A failed ASSERT ends only this helper; the calling test runs on to its own checks.
    void tapAndFinish(const std::string& title) {
        ASSERT_TRUE(ui.tap(title));
        finishRequests();
    }
};

}  // namespace

TEST_F(WalletScreensTest, theBalanceShowsInYuanThroughSinglePrecisionWithBothCounts) {
    struct Case {
        long long fen;
        const char* shown;
    };
    // 123.45 in single precision is about 123.449997 and so rounds down to 123.4, where double
    // precision would give 123.5. 0.25 is exact in binary, and the tie goes to the even digit,
    // 0.2.
    for (const Case& c : {Case{12345, "123.4"}, Case{25, "0.2"}, Case{0, "0.0"}, Case{100, "1.0"}}) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(balanceText(c.fen), c.shown);
    }

    // One count comes as a number and the other as a string; both forms must reach their labels.
    api.route("queryUserBalance.do", accepted(R"({"balance":12345,"payCount":3,"completCount":"7"})"));
    auto wallet = push<myWalletViewController>();
    EXPECT_EQ(wallet->leftCount->text(), "123.4");
    EXPECT_EQ(wallet->unPayCount->text(), "3");
    EXPECT_EQ(wallet->completeCount->text(), "7");
    const auto sent = api.requestsTo("queryUserBalance.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("token"), kToken);

    // A refusal keeps what was shown.
    api.route("queryUserBalance.do", refused("token错误"));
    // Covering the wallet with another screen and going back makes it ask for the balance again,
    // now with the refusal.
    push<settingPwdViewController>();
    ASSERT_TRUE(ui.tapBack());
    finishRequests();
    EXPECT_TRUE(ui.shows("请重新登录"));
    EXPECT_EQ(wallet->leftCount->text(), "123.4");

    // A reply without a count, or with a null one, keeps what that label showed.
    for (const char* reply : {R"({"balance":500,"completCount":8})", R"({"balance":500,"payCount":null,"completCount":8})"}) {
        SCOPED_TRACE(reply);
        api.route("queryUserBalance.do", accepted(reply));
        push<settingPwdViewController>();
        ASSERT_TRUE(ui.tapBack());
        finishRequests();
        EXPECT_EQ(wallet->leftCount->text(), "5.0");
        EXPECT_EQ(wallet->unPayCount->text(), "3");
        EXPECT_EQ(wallet->completeCount->text(), "8");
    }
}

TEST_F(WalletScreensTest, theFourOlderPhonesSetTheButtonsFortyApart) {
    for (const char* model : {"iPhone4,1", "iPhone3,1", "iPhone3,2", "iPhone3,3", "iPhone5,1", "iPhone7,2"}) {
        SCOPED_TRACE(model);
        // The expected value is worked out from the name: the three iPhone3 models and iPhone4,1
        // are narrow, while iPhone5,1 and iPhone7,2 are the counterexamples.
        const bool narrow = std::string(model).starts_with("iPhone3") || std::string(model) == "iPhone4,1";
        EXPECT_EQ(isNarrowWalletModel(model), narrow);
    }
    platform::Screen screen = platform::Screen::main();
    screen.modelIdentifier = "iPhone4,1";
    // The main screen is shared state: it is changed before the wallet is made, and reset at the
    // end so that later tests do not run on this model.
    platform::Screen::setMain(screen);
    api.route("queryUserBalance.do", accepted(R"({"balance":0})"));
    auto wallet = push<myWalletViewController>();
    EXPECT_EQ(wallet->btnMargin, 40);
    EXPECT_EQ(wallet->withdrawBtn->frame().minY(), wallet->rechargeBtn->frame().maxY() + 40);
    platform::Screen::resetMain();
}

TEST_F(WalletScreensTest, settingThePayPasswordOnceLeavesOnlyTheChangeRow) {
    api.route("queryUserBalance.do", accepted(R"({"balance":0})"));
    push<myWalletViewController>();
    auto* setting = ui.findByAccessibilityLabel("支付密码");
    ASSERT_NE(setting, nullptr);
    ASSERT_TRUE(ui.tap(*setting));
    ui.settle();
    auto* menu = dynamic_cast<settingPwdViewController*>(ui.topController());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->settingPwdView->isHidden());

    ASSERT_TRUE(ui.tap("设置支付密码"));
    ui.settle();
    auto* form = dynamic_cast<setPwdViewController*>(ui.topController());
    ASSERT_NE(form, nullptr);
    // Two empty fields are equal, so comparing them alone would let this through; it has to be
    // refused as well.
    ASSERT_TRUE(ui.tap("确定"));
    EXPECT_TRUE(ui.shows("两次输入密码不一致")) << "both fields empty";
    ASSERT_TRUE(ui.typeInto(*form->passWordTextField, "123456"));
    ASSERT_TRUE(ui.typeInto(*form->confirmPassWordTextField, "123457"));
    ASSERT_TRUE(ui.tap("确定"));
    EXPECT_TRUE(api.requestsTo("setPayPwd.do").empty());

    // The field still holds 123457, so its text is replaced rather than typed after.
    ASSERT_TRUE(ui.replaceText(*form->confirmPassWordTextField, "123456"));
    api.route("setPayPwd.do", accepted("null"));
    platform::LogCapture log;
    tapAndFinish("确定");
    const auto sent = api.requestsTo("setPayPwd.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("payPwd"), "123456");
    EXPECT_EQ(sent[0].field("token"), kToken);
    // The flag changes with the accepted reply; after a refusal it stays 0, as the expired session
    // test checks.
    EXPECT_EQ(UserPersonalInfo::instance()->containspaypwd, 1);
    ui.settle();
    EXPECT_EQ(ui.topController(), menu) << "the form pops itself";
    EXPECT_TRUE(menu->settingPwdView->isHidden());
    // With the first row hidden, the change row moves up to the top of the menu.
    EXPECT_EQ(menu->changePwdBtn->superview()->frame().minY(), 10);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("123456"), std::string::npos) << line;
}

TEST_F(WalletScreensTest, changingChecksTheNewPairAndSendsAnEmptyOldPassword) {
    UserPersonalInfo::instance()->containspaypwd = 1;
    auto form = push<changePayPassWordViewController>();
    struct Case {
        const char* old;
        const char* fresh;
        const char* again;
        const char* toast;  // none: sent
    };
    api.route("updatePayPwd.do", accepted("null"));
    // The old password is asked for only when the new pair differs: row one has no old password
    // and a differing pair and is stopped, while the last row has none and an equal pair and is
    // sent. Two empty new fields count as a mismatch, and an equal pair must still be six digits.
    const Case cases[] = {
        {"", "123400", "432100", "请输入旧密码"},
        {"111100", "123400", "432100", "两次新密码不一致"},
        {"111100", "", "", "两次新密码不一致"},
        {"111100", "1234", "1234", "支付密码须为6位数字"},
        {"", "123400", "123400", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.old) + "/" + c.fresh + "/" + c.again);
        ASSERT_TRUE(ui.replaceText(*form->oldPassWordTextField, c.old));
        ASSERT_TRUE(ui.replaceText(*form->passWordNewTextField, c.fresh));
        ASSERT_TRUE(ui.replaceText(*form->confirmNewPasswordTextField, c.again));
        const auto before = api.requestsTo("updatePayPwd.do").size();
        tapAndFinish("确定");
        if (c.toast) {
            EXPECT_TRUE(ui.shows(c.toast));
            EXPECT_EQ(api.requestsTo("updatePayPwd.do").size(), before);
            // Lets the toast go before the next row. Rows two and three expect the same text, so a
            // toast left standing could pass for the new one.
            ui.advance(1.0);
        } else {
            const auto sent = api.requestsTo("updatePayPwd.do");
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back().field("oldPaypwd"), "");
            EXPECT_EQ(sent.back().field("newPayPwd"), "123400");
        }
    }
}

TEST_F(WalletScreensTest, aPayPasswordTheKeypadCannotEnterIsRefusedAtSetting) {
    auto set = push<setPwdViewController>();
    // Covers too short, too long and letters in place of digits. The last shape is six full-width
    // digits, which look right but are other characters than the keypad's 0 to 9.
    for (const char* shape : {"1234", "12345", "1234567", "12345a", "abcdef", "１２３４５６"}) {
        SCOPED_TRACE(shape);
        ASSERT_TRUE(ui.replaceText(*set->passWordTextField, shape));
        ASSERT_TRUE(ui.replaceText(*set->confirmPassWordTextField, shape));
        tapAndFinish("确定");
        EXPECT_TRUE(ui.shows("支付密码须为6位数字"));
        EXPECT_TRUE(api.requestsTo("setPayPwd.do").empty());
        EXPECT_EQ(ui.topController(), set.get());
        ui.advance(1.0);
    }
}

TEST_F(WalletScreensTest, anExpiredSessionSaysSignInAgainOnEveryRequestAndChangesNothing) {
    api.route("setPayPwd.do", refused("token错误"));
    api.route("updatePayPwd.do", refused("token错误"));
    auto set = push<setPwdViewController>();
    ASSERT_TRUE(ui.typeInto(*set->passWordTextField, "135790"));
    ASSERT_TRUE(ui.typeInto(*set->confirmPassWordTextField, "135790"));
    tapAndFinish("确定");
    EXPECT_TRUE(ui.shows("请重新登录"));
    EXPECT_EQ(UserPersonalInfo::instance()->containspaypwd, 0);
    EXPECT_EQ(ui.topController(), set.get());

    auto change = push<changePayPassWordViewController>();
    ASSERT_TRUE(ui.typeInto(*change->passWordNewTextField, "246800"));
    ASSERT_TRUE(ui.typeInto(*change->confirmNewPasswordTextField, "246800"));
    // The same toast is expected from both forms, so the first must be gone before the second is
    // tapped. The old password stays empty, which an equal new pair allows.
    ui.advance(1.0);
    tapAndFinish("确定");
    EXPECT_TRUE(ui.shows("请重新登录"));
    EXPECT_EQ(ui.topController(), change.get());
}

}  // namespace muyou::test

namespace muyou::test {

TEST_F(WalletScreensTest, referencePicturesOfTheWalletAndItsPasswordForms) {
    // Fixed figures keep the picture the same from run to run.
    api.route("queryUserBalance.do", accepted(R"({"balance":12345,"payCount":2,"completCount":5})"));
    push<myWalletViewController>();
    EXPECT_TRUE(ui.matchesReference("wallet"));
    push<changePayPassWordViewController>();
    EXPECT_TRUE(ui.matchesReference("wallet-change-pay-password"));
}

}  // namespace muyou::test
