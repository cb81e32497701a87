#pragma once
// The profile editor's tests run in the whole app against the loopback server `api`: a signed-in
// session (the test gives its profile), the app launched (which writes the reference lists of
// AppFixture: cities 110100 "北京市" and 310100 "上海市", industries 1 "互联网" and 2 "通信" of the
// group "信息技术"), the clock in Asia/Shanghai, and the editor pushed as the
// personal centre pushes it (on the selected tab's stack). The save and the image upload answer success unless the test
// scripts otherwise. The older editor (MyInfoViewController1) is pushed the same way, as an
// opener would; the row helpers work on the form of whichever editor was pushed last.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/DateSettings.h"
#include "platform/core/Json.h"
#include "platform/http/HttpClient.h"
#include "platform/media/MediaScript.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/NavigationController.h"
#include "profile/MyInfoCells.h"
#include "profile/MyInfoViewController1.h"
#include "profile/PersonalInfoViewController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/pickers/MVCustomPickerFooterView.h"

namespace muyou::test {

class PersonalInfoFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::DateSettings::setTimeZone("Asia/Shanghai");
        platform::resetMediaScript();
        api.route("user/updateUserInfoNoPhoto", accepted("null", "成功"));
        api.route("user/updatePersonalimage", accepted(R"("http://pictures.test/me-new.jpg")", "上传成功"));
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        platform::resetMediaScript();
        platform::DateSettings::reset();
        AppFixture::TearDown();
    }

    static platform::test::Reply accepted(const std::string& data, const std::string& message = "成功") {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":")" + message + R"(","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":")" + message + R"("})");
    }

    // A new account: a token and a phone, nothing else.
    static platform::Json newAccount() { return platform::Json{{"token", "tok-9"}, {"_id", 9}, {"phone", 13800000009.0}}; }
    // A full profile.
    static platform::Json fullProfile() {
        return platform::Json{{"token", "tok-9"},     {"_id", 9},           {"phone", 13800000009.0},
                              {"nickname", "小柚"},   {"age", 26},          {"horoscope", "10"},
                              {"gender", 1},          {"height", 165},      {"vocation", 2},
                              {"area", 310100},       {"introduction", "你好"}, {"wechartAccount", "wx-9"}};
    }

    void setNow(int y, unsigned m, unsigned d, int hour, int minute = 0) {
        loop().clock().setManualWallTime(platform::test::shanghai(y, m, d, hour, minute));
    }

    // Launches with the session, then pushes a new editor on the home stack.
    PersonalInfoViewController& openEditor(const platform::Json& session, bool launchApp = true) {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(session);
        if (launchApp) {
            launch();
            finishRequests();
        }
        return pushEditor();
    }
    PersonalInfoViewController& pushEditor() {
        editorRef = std::make_shared<PersonalInfoViewController>();
        editorRef->setHidesBottomBarWhenPushed(true);
        editorRef->setSettingSuccessBlock([this] { ++blockRuns; });
        pushOnSelectedStack(editorRef);
        formTable = &editorRef->mainTableView();
        return *editorRef;
    }
    PersonalInfoViewController& editor() const { return *editorRef; }

    // Launches with the session, then pushes a new older editor on the home stack.
    MyInfoViewController1& openOlderEditor(const platform::Json& session, bool launchApp = true) {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(session);
        if (launchApp) {
            launch();
            finishRequests();
        }
        return pushOlderEditor();
    }
    MyInfoViewController1& pushOlderEditor() {
        olderRef = std::make_shared<MyInfoViewController1>();
        olderRef->setHidesBottomBarWhenPushed(true);
        olderRef->settingSuccessBlock = [this] { ++blockRuns; };
        pushOnSelectedStack(olderRef);
        formTable = &olderRef->mainTableView();
        return *olderRef;
    }
    MyInfoViewController1& older() const { return *olderRef; }

    void pushOnSelectedStack(const std::shared_ptr<platform::ViewController>& screen) {
        auto* stack = dynamic_cast<platform::NavigationController*>(tabBar().selectedViewController());
        if (!stack) throw platform::test::DriverFailure("no navigation stack on the selected tab");
        stack->pushViewController(screen, true);
        EXPECT_TRUE(ui.settle());
    }
    // The form of the editor pushed last (an editor the app opened: the newer one's).
    platform::TableView& table() const { return formTable ? *formTable : editor().mainTableView(); }

    platform::TableViewCell& row(int section, int rowIndex) {
        auto* cell = ui.scrollToRow(table(), platform::IndexPath{section, rowIndex});
        if (!cell) throw platform::test::DriverFailure("no row");
        return *cell;
    }
    MyInfoTwoLabelViewCell& labelRow(int section, int rowIndex) {
        return dynamic_cast<MyInfoTwoLabelViewCell&>(row(section, rowIndex));
    }
    std::string shown(int section, int rowIndex) { return labelRow(section, rowIndex).textFieldLabel->text(); }
    platform::TextField& field(int section, int rowIndex) {
        auto& cell = row(section, rowIndex);
        if (auto* f = dynamic_cast<MyInfoViewCell*>(&cell)) return *f->textField;
        return *dynamic_cast<MyInfoTextFieldCell&>(cell).textField;
    }
    // Types into a field, then ends editing with a tap on the form's background.
    void typeIn(int section, int rowIndex, const std::string& text) {
        ASSERT_TRUE(ui.replaceText(field(section, rowIndex), text));
        table().endEditing(true);
        ASSERT_TRUE(ui.settle());
    }
    void tapRow(int section, int rowIndex) {
        ASSERT_TRUE(ui.tapRow(table(), platform::IndexPath{section, rowIndex}));
        ASSERT_TRUE(ui.settle());
    }
    // Taps "保存" and lets the reply run.
    void save() {
        ASSERT_TRUE(ui.scrollToText("保存"));
        ASSERT_TRUE(ui.tap("保存"));
        finishRequests(0.1);
    }
    // Picks the birth date on the birthday card and confirms.
    void pickBirthday(int yearRow, int monthRow, int dayRow) {
        tapRow(1, 2);
        auto& card = *editor().datePickerView();
        ASSERT_TRUE(ui.spinPicker(card.datePicker(), 0, yearRow));
        ASSERT_TRUE(ui.spinPicker(card.datePicker(), 1, monthRow));
        ASSERT_TRUE(ui.spinPicker(card.datePicker(), 2, dayRow));
        ASSERT_TRUE(ui.tap(card.footerView().confirmButton()));
        ASSERT_TRUE(ui.settle());
    }
    void chooseSex(const std::string& sex) {
        tapRow(1, 4);
        ASSERT_TRUE(ui.tap(sex));
        ASSERT_TRUE(ui.settle());
    }
    platform::test::RecordedRequest lastSave() const { return api.last("user/updateUserInfoNoPhoto"); }
    std::size_t saves() const { return api.requestsTo("user/updateUserInfoNoPhoto").size(); }

    std::shared_ptr<PersonalInfoViewController> editorRef;
    std::shared_ptr<MyInfoViewController1> olderRef;
    platform::TableView* formTable = nullptr;
    int blockRuns = 0;
};

}  // namespace muyou::test
