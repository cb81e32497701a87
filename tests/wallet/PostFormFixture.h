#pragma once
// The skill and demand post form in the whole app against the loopback server `api`, opened as
// the tab bar's centre menu would: the third tab selected and the form pushed on its stack. The
// session has a token, a phone, a WeChat account, the sex 2 (male) and the age 25, and the
// defaults carry the "gender" flag "0" of a sign-in that brought the sex, unless the test changes
// them before opening. The clock reads 2016-05-01 10:00 in Shanghai; posts are accepted (or,
// with `againstStandin`, kept by a stand-in service).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/lists/CollectionView.h"
#include "rentout/RequirementRentCells.h"
#include "rentout/RequirementSkillController.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/base/BaseNavigationViewController.h"
#include "wallet/RequirementMapViewController.h"
#include "wallet/RequirementSkillPublishController.h"

namespace muyou::test {

class PostFormFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loop().clock().setManualWallTime(platform::test::shanghai(2016, 5, 1, 10, 0));
        api.route("updateRentInfo2.do", accepted(R"({"_id":1})"));
        if (againstStandin) useStandin();
        launch();
        finishRequests();
        platform::UserDefaults::standard().setString(std::string("0"), "gender");
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    static platform::Json defaultSession() {
        return platform::Json{{"token", "tok-9"},         {"_id", 9},   {"nickname", "小柚"},
                              {"phone", 13800000009.0},   {"age", 25}, {"gender", 2},
                              {"wechartAccount", "wx-9"}};
    }

    // Signs `session` in (none: signed out) and pushes a new form of the kind.
    RequirementSkillPublishController& openForm(bool skill, bool showBack = false,
                                                const platform::Json& session = defaultSession()) {
        if (!session.is_null()) UserPersonalInfo::instance()->setValuesForKeysWithDictionary(session);
        tabBar().setSelectedIndex(2);
        form_ = std::make_shared<RequirementSkillPublishController>();
        form_->isPublish = skill;
        form_->isShowBack = showBack;
        form_->setHidesBottomBarWhenPushed(true);
        tabBar()._messageNaVC->pushViewController(form_, false);
        EXPECT_TRUE(ui.settle());
        return *form_;
    }
    RequirementSkillPublishController& form() const { return *form_; }
    // Set by a test class's constructor: the app talks to a stand-in service instead of `api`.
    bool againstStandin = false;
    platform::TableView& table() const { return *form_->mainTableView; }

    template <typename Cell>
    Cell& row(platform::IndexPath indexPath) {
        auto* cell = ui.scrollToRow(table(), indexPath);
        if (!cell) throw platform::test::DriverFailure("no row");
        return dynamic_cast<Cell&>(*cell);
    }
    std::string valueOf(int row0) { return row<RequirementSkillPublishCell>({0, row0}).firstLabel->text(); }
    platform::TextField& field(platform::IndexPath indexPath) {
        return *row<RequirementSkillPublishTextfieldCell>(indexPath).textField;
    }
    // Types into a field, then ends editing.
    void typeIn(platform::IndexPath indexPath, const std::string& text) {
        ASSERT_TRUE(ui.replaceText(field(indexPath), text));
        form().view()->endEditing(true);
        ASSERT_TRUE(ui.settle());
    }
    // Taps a row of section 0 and lets its card come.
    void openRow(int row0) {
        ASSERT_TRUE(ui.tapRow(table(), {0, row0}));
        ASSERT_TRUE(ui.settle());
    }
    // Taps "保存" and lets the reply run.
    void save() {
        ASSERT_TRUE(ui.scrollToText("保存"));
        ASSERT_TRUE(ui.tap("保存"));
        finishRequests();
    }
    // Fills the open skill form's choices as a person would: the first tag of the first
    // category (its name and id given back), the place "外滩" typed in the map picker, the price
    // 150, "周六" and "周日", and 14:00~18:00.
    void composeSkillPost(std::string& tag, std::string& id) {
        ASSERT_TRUE(ui.tapRow(table(), {0, 0}));
        finishRequests();
        auto* chooser = ui.top<RequirementSkillController>();
        ASSERT_TRUE(chooser);
        auto& grid = chooser->mainCollectionView();
        ASSERT_TRUE(ui.tap(*grid.supplementaryView(platform::collectionElementKindSectionHeader, platform::IndexPath{0, 0})));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapItem(grid, platform::IndexPath{0, 0}));
        tag = (*chooser->selectLabelArray)[0]->tag;
        id = std::to_string((*chooser->selectLabelArray)[0]->_id);
        ASSERT_TRUE(ui.tap(chooser->confirmBtn()));
        ASSERT_TRUE(ui.settle());

        ASSERT_TRUE(ui.tapRow(table(), {0, 2}));
        ASSERT_TRUE(ui.settle());
        auto* map = ui.top<RequirementMapViewController>();
        ASSERT_TRUE(map);
        ASSERT_TRUE(ui.typeInSearchBar(map->searchBar(), "外滩"));
        ASSERT_TRUE(ui.tap("确定"));
        ASSERT_TRUE(ui.settle());
        ASSERT_EQ(ui.topController(), form_.get()) << "the picker closes with the place";

        typeIn({0, 1}, "150");
        ASSERT_TRUE(ui.tapRow(table(), {0, 5}));
        ASSERT_TRUE(ui.settle());
        for (int day : {5, 6}) {  // 周六, 周日
            ASSERT_TRUE(ui.tapRow(form_->skillWeekPickView->mainTableView(), {0, day}));
            ASSERT_TRUE(ui.settle());
        }
        ASSERT_TRUE(ui.within(form_->skillWeekPickView->footerView()).tap("确定"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapRow(table(), {0, 6}));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.spinPicker(form_->pickerView->mainPickerView(), 0, 28));
        ASSERT_TRUE(ui.spinPicker(form_->pickerView->mainPickerView(), 1, 36));
        ASSERT_TRUE(ui.within(*form_->pickerView).tap("确定"));
        ASSERT_TRUE(ui.settle());
    }
    std::size_t posts() const { return api.requestsTo("updateRentInfo2.do").size(); }
    platform::test::RecordedRequest lastPost() const { return api.last("updateRentInfo2.do"); }

    static platform::test::Reply accepted(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":")" + message + R"("})");
    }

private:
    std::shared_ptr<RequirementSkillPublishController> form_;
};

}  // namespace muyou::test
