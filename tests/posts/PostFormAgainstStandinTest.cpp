// A signed-in user publishes a skill post end to end against the stand-in: tags from the
// service's catalogue, the place, two weekdays and a half-hour span; the service keeps the post
// as sent, open, under the user's account.

#include <gtest/gtest.h>

#include "PostFormFixture.h"
#include "standin/StandinService.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "platform/views/controls/SearchBar.h"
#include "posts/RequirementMapViewController.h"
#include "posts/SkillsDetailsViewController.h"

namespace muyou::test {
namespace {


class PostFormAgainstStandin : public PostFormFixture {
protected:
    PostFormAgainstStandin() { againstStandin = true; }
};

TEST_F(PostFormAgainstStandin, aSkillPostIsKeptAsTheFormSentIt) {
    setStandinPassword("13800000002", "secret1");
    signInOnMyTab("13800000002", "secret1");
    // A null session makes openForm skip writing its default one, so the account that just signed
    // in supplies the age, sex and phone checked below.
    auto& form = openForm(true, false, nullptr);
    EXPECT_EQ(valueOf(4), "27");

    // The tag comes from the service's own catalogue, so its text and id are taken from the
    // chooser and compared later instead of being fixed here.
    const auto chosen = chooseTags({0});
    ASSERT_EQ(chosen.size(), 1u);
    const auto& [tag, id] = chosen[0];

    ASSERT_TRUE(ui.tapRow(table(), {0, 2}));
    ASSERT_TRUE(ui.settle());
    auto* map = ui.top<RequirementMapViewController>();
    ASSERT_TRUE(map);
    ASSERT_TRUE(ui.typeInSearchBar(map->searchBar(), "外滩"));
    ASSERT_TRUE(ui.tap("确定"));
    ASSERT_TRUE(ui.settle());
    ASSERT_EQ(ui.top<RequirementSkillPublishController>(), &form);

    typeIn({0, 1}, "150");
    ASSERT_TRUE(ui.tapRow(table(), {0, 5}));
    ASSERT_TRUE(ui.settle());
    // Rows count from Monday at 0, so 5 and 6 are the weekend. Ticked in this order they are
    // stored joined by a space.
    for (int day : {5, 6}) {  // 周六, 周日
        ASSERT_TRUE(ui.tapRow(form.skillWeekPickView->mainTableView(), {0, day}));
        ASSERT_TRUE(ui.settle());
    }
    ASSERT_TRUE(ui.within(form.skillWeekPickView->footerView()).tap("确定"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapRow(table(), {0, 6}));
    ASSERT_TRUE(ui.settle());
    // Both wheels step by half an hour from midnight: row 28 is 14:00 and row 36 is 18:00.
    ASSERT_TRUE(ui.spinPicker(form.pickerView->mainPickerView(), 0, 28));
    ASSERT_TRUE(ui.spinPicker(form.pickerView->mainPickerView(), 1, 36));
    ASSERT_TRUE(ui.within(*form.pickerView).tap("确定"));
    ASSERT_TRUE(ui.settle());
    typeIn({1, 1}, "wx-aj");
    // typeIn looks for a text field cell, so this text view is filled directly and editing is
    // ended by hand.
    auto& ask = *row<RequirementSkillPublishTextviewCell>({2, 0}).textView;
    ASSERT_TRUE(ui.replaceText(ask, "带你拍外滩"));
    form.view()->endEditing(true);
    save();

    EXPECT_EQ(ui.huds(), std::vector<std::string>{"发布成功,请等待审核"});
    const auto kept = standinService()->postOfForm(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["userId"], 2);
    EXPECT_EQ((*kept)["struts"], 1);
    EXPECT_EQ((*kept)["type"], 1);
    EXPECT_EQ((*kept)["rentalrange"], tag);
    EXPECT_EQ((*kept)["obtype"], std::to_string(id));
    EXPECT_EQ((*kept)["address"], "外滩");
    EXPECT_EQ((*kept)["price"], "150");
    EXPECT_EQ((*kept)["datetime"], "周六 周日");
    EXPECT_EQ((*kept)["timequantum"], "14:00~18:00");
    EXPECT_EQ((*kept)["gender"], "2");
    EXPECT_EQ((*kept)["age"], "27");
    EXPECT_EQ((*kept)["phone"], "13800000002");
    EXPECT_EQ((*kept)["wechat"], "wx-aj");
    EXPECT_EQ((*kept)["ask"], "带你拍外滩");
}

TEST_F(PostFormAgainstStandin, theDetailOfAPostThatIsNotThereSaysSo) {
    setStandinPassword("13800000002", "secret1");
    signInOnMyTab("13800000002", "secret1");
    for (const bool skill : {true, false}) {
        SCOPED_TRACE(skill ? "skill post" : "demand post");
        auto detail = std::make_shared<SkillsDetailsViewController>();
        detail->_id = "9999";
        detail->isSkillDetail = skill;
        detail->setHidesBottomBarWhenPushed(true);
        tabBar().setSelectedIndex(2);
        tabBar()._messageNaVC->pushViewController(detail, false);
        finishRequests(0);
        ui.expectToast("该发布不存在");
        EXPECT_TRUE(detail->loadFailed());
        EXPECT_TRUE(detail->stateImg()->isHidden());
        EXPECT_EQ(detail->tableView()->numberOfRows(0), 0);
        EXPECT_FALSE(ui.shows("技能内容"));
        // Empties the stack so that the second kind starts from the tab's root and not on top of
        // the first detail.
        tabBar()._messageNaVC->popToRootViewController(false);
        ASSERT_TRUE(ui.settle());
        finishRequests(1);
    }
}

}  // namespace
}  // namespace muyou::test
