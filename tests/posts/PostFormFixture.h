#pragma once
// The skill and demand post form in the whole app against the loopback server `api`, opened as
// the tab bar's centre menu would: the third tab selected and the form pushed on its stack. The
// session has a token, a phone, a WeChat account, the sex 2 (male) and the age 25, and the
// defaults carry the "gender" flag "0" of a sign-in that brought the sex, unless the test changes
// them before opening. The clock reads 2016-05-01 10:00 in Shanghai; posts are accepted (or,
// with `againstStandin`, kept by a stand-in service).

#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/http/HttpClient.h"
#include "platform/views/lists/CollectionView.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/NavigationController.h"
#include "rentout/RequirementRentCells.h"
#include "rentout/RequirementSkillController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "posts/RequirementSkillPublishController.h"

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
    // Opens the tag chooser from the first row, opens its first category, ticks the tags of
    // `items` in that order and confirms; answers the ticked tags' texts and ids, in order.
    std::vector<std::pair<std::string, std::int64_t>> chooseTags(const std::vector<int>& items) {
        std::vector<std::pair<std::string, std::int64_t>> chosen;
        EXPECT_TRUE(ui.tapRow(table(), {0, 0}));
        finishRequests();
        auto* chooser = ui.top<RequirementSkillController>();
        if (!chooser) throw platform::test::DriverFailure("the tag chooser did not open");
        auto& grid = chooser->mainCollectionView();
        auto* header = grid.supplementaryView(platform::collectionElementKindSectionHeader, platform::IndexPath{0, 0});
        if (!header) throw platform::test::DriverFailure("no first category");
        EXPECT_TRUE(ui.tap(*header));
        EXPECT_TRUE(ui.settle());
        for (int item : items) EXPECT_TRUE(ui.tapItem(grid, platform::IndexPath{0, item}));
        for (const auto& tag : *chooser->selectLabelArray) chosen.emplace_back(tag->tag, tag->_id);
        EXPECT_TRUE(ui.tap(chooser->confirmBtn()));
        EXPECT_TRUE(ui.settle());
        EXPECT_EQ(ui.top<RequirementSkillPublishController>(), form_.get());
        return chosen;
    }
    // Taps "保存" and lets the reply run.
    void save() {
        ASSERT_TRUE(ui.scrollToText("保存"));
        ASSERT_TRUE(ui.tap("保存"));
        finishRequests();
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
