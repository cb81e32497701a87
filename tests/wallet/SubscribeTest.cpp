/*
 * Fills in the appointment form row by row and sends it to the loopback server. Sending checks the
 * rows from the top and stops at the first empty one with a toast, so a test reaches a later check
 * by filling everything above it. Once all checks pass, a single request carries the values:
 * success closes the form, while a refusal shows the server's message and leaves it open.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/DateSettings.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "wallet/SubscribeViewController.h"

namespace muyou::test {

namespace {

using platform::test::Reply;

// The form pushed as a presenter would, for user "88"; the date and time rows on Shanghai time.
class SubscribeTest : public AppFixture {
protected:
    // The time zone and the clock are fixed before the form is made, so the pickers work from a
    // known moment. The user id is set before the push and comes back in the request as "yid".
    void SetUp() override {
        AppFixture::SetUp();
        platform::DateSettings::setTimeZone("Asia/Shanghai");
        launch();
        loop().clock().setManualWallTime(platform::test::shanghai(2016, 5, 7, 9, 12));
        UserPersonalInfo::instance()->token = "subscribe-token";
        tabBar().setSelectedIndex(3);
        ui.settle();
        form = std::make_shared<SubscribeViewController>();
        form->userId = "88";
        pushOnPersonalTab(form, false);
        ui.settle();
    }
    // The time zone setting is global; left in place it would carry over into later tests.
    void TearDown() override {
        platform::DateSettings::reset();
        AppFixture::TearDown();
    }
    // Scrolls the row into view first, since a table need not hold a cell for a row out of sight.
    // The index must name an existing row of section 0, as the result is used without a check.
    HomeSubscribeCell& row(int index) {
        return static_cast<HomeSubscribeCell&>(*ui.scrollToRow(*form->tableView, platform::IndexPath{0, index}));
    }
    // Tapping the field brings up its picker, and the chosen moment counts once the button is
    // tapped. Pass "取消" to turn the wheels and then drop the choice.
    void pick(int index, platform::WallTime when, const char* button = "确认") {
        auto& field = *row(index).datePickerTextField;
        ASSERT_TRUE(ui.tap(field));
        ASSERT_TRUE(ui.pickDate(field.datePicker(), when));
        ASSERT_TRUE(ui.tap(button));
        ui.settle();
    }
    // Ends editing after typing, which puts the keyboard away. A test that needs the field still
    // in hand must call typeInto itself.
    void type(int index, const std::string& text) {
        ASSERT_TRUE(ui.typeInto(*row(index).textField, text));
        form->view()->endEditing(true);
    }
    // The requirement stands in section 1, apart from the rows that row() reaches, and has to be
    // scrolled into view before it can be typed into. Editing is not ended here.
    void typeRequirement(const std::string& text) {
        ui.scrollToRow(*form->tableView, platform::IndexPath{1, 0});
        ASSERT_TRUE(ui.typeInto(*form->requirementView(), text));
    }
    void send() {
        ASSERT_TRUE(ui.tap("确定发送"));
        finishRequests();
    }

    std::shared_ptr<SubscribeViewController> form;
};

}  // namespace

TEST_F(SubscribeTest, theChecksRunInRowOrderAndTheRequestCarriesTheFormattedValues) {
    api.route("queryPlaceInsert.do", Reply::json(R"({"errorCode":0,"errormsg":"成功"})"));
    // Each call proves two things: the toast names the first row still empty, and no request has
    // gone out. The pause lets that toast pass before the next call looks for its own.
    const auto expect = [&](const char* toast) {
        send();
        EXPECT_TRUE(ui.shows(toast)) << toast;
        EXPECT_TRUE(api.requestsTo("queryPlaceInsert.do").empty());
        ui.advance(1.0);
    };
    expect("请输入约见日期");
    pick(0, platform::test::shanghai(2016, 5, 20, 9, 12));
    expect("请输入约见时间");
    // The day given here is 7 May, not the 20 May chosen in the date row. The request takes the
    // day from row 0 and just the hour and minute from this one, giving 09:05.
    pick(1, platform::test::shanghai(2016, 5, 7, 9, 5));
    expect("请输入约见地点");
    type(2, "西湖");
    expect("请输入联系手机");
    type(3, "13800000001");
    expect("请输入您的需求");

    // Picked again and cancelled, the confirmed date stays.
    pick(0, platform::test::shanghai(2016, 6, 1, 9, 12), "取消");
    typeRequirement("一起喝茶");
    send();
    const auto sent = api.requestsTo("queryPlaceInsert.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("token"), "subscribe-token");
    EXPECT_EQ(sent[0].field("yid"), "88");
    EXPECT_EQ(sent[0].field("reservationdate"), "16年05月20日");
    EXPECT_EQ(sent[0].field("reservationtime"), "09:05");
    EXPECT_EQ(sent[0].field("reservation"), "西湖");
    EXPECT_EQ(sent[0].field("iphone"), "13800000001");
    // This row was left empty and did not stop the sending; the request carries 未填写 in its place.
    EXPECT_EQ(sent[0].field("willing"), "未填写");
    EXPECT_EQ(sent[0].field("ask"), "一起喝茶");
    ui.settle();
    EXPECT_NE(ui.topController(), form.get()) << "success closes the form";
    EXPECT_TRUE(ui.shows("预约请求已经发送"));
}

TEST_F(SubscribeTest, theFieldInHandCountsAndARefusalKeepsTheForm) {
    pick(0, platform::test::shanghai(2016, 5, 20, 9, 12));
    pick(1, platform::test::shanghai(2016, 5, 7, 9, 5));
    type(2, "西湖");
    typeRequirement("一起喝茶");
    // Uses typeInto rather than type(), which would end editing and so miss the case under test: a
    // value that must be read from a field still in use.
    ASSERT_TRUE(ui.typeInto(*row(3).textField, "13800000001"));  // still being edited
    api.route("queryPlaceInsert.do", Reply::json(R"({"errorCode":9,"errormsg":"token错误"})"));
    // On this screen the keyboard covers the button; on a taller one it does not, and the send
    // comes while the field is still in hand.
    ASSERT_TRUE(row(3).textField->isFirstResponder());
    form->confirmButtonAction();
    finishRequests();
    EXPECT_FALSE(ui.shows("请输入联系手机"));
    ASSERT_EQ(api.requestsTo("queryPlaceInsert.do").size(), 1u);
    EXPECT_EQ(api.requestsTo("queryPlaceInsert.do")[0].field("iphone"), "13800000001");
    EXPECT_TRUE(ui.shows("token错误"));
    // After a refusal the form is still on top, with the user's entries at hand for another try.
    EXPECT_EQ(ui.topController(), form.get());
}

TEST_F(SubscribeTest, aRequirementTypedAndDeletedShowsThePlaceholderAndDoesNotSend) {
    typeRequirement("嗨");
    auto* view = form->requirementView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(ui.shows("嗨,约我做什么呢"));
    // Deletes the single character typed above, so the view is empty again although it has been
    // edited. The placeholder must return and must not be taken for the user's own text when
    // sending.
    ASSERT_TRUE(ui.deleteBackward());
    ui.settle();
    EXPECT_TRUE(ui.shows("嗨,约我做什么呢"));
    pick(0, platform::test::shanghai(2016, 5, 20, 9, 12));
    pick(1, platform::test::shanghai(2016, 5, 7, 9, 5));
    type(2, "西湖");
    // The phone check asks for something in the row, not for a full number: "1" gets past it, so
    // the requirement is the one thing left to complain about.
    type(3, "1");
    send();
    EXPECT_TRUE(ui.shows("请输入您的需求"));
}

}  // namespace muyou::test
