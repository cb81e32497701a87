// The skill post form as a person sees it at 375 × 667, compared with its reference pictures:
// the form with its first values chosen, and the weekday card over the dimmed form.

#include <gtest/gtest.h>

#include "PostFormFixture.h"

namespace muyou::test {
namespace {

using PostFormSnapshot = PostFormFixture;

TEST_F(PostFormSnapshot, theSkillFormAndItsWeekdayCard) {
    openForm(true);
    form().tagChosen("跑步,游泳", "101,102");
    form().addressChosen("徐家汇");
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("post_form_skill"));

    ASSERT_TRUE(ui.tapRow(table(), {0, 5}));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(form().skillWeekPickView);
    ASSERT_TRUE(ui.tapRow(form().skillWeekPickView->mainTableView(), {0, 2}));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("post_form_weekday_card"));
}

}  // namespace
}  // namespace muyou::test
