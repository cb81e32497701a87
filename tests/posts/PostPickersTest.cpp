// The weekday card and the start/end time card on the key window, driven by taps: the ticked
// days in the order of ticking, and the period of the two rows joined by "~".

#include <algorithm>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/testing/AppFixture.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/pickers/PickerView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "posts/MVTimequantumView.h"
#include "posts/PostFormRules.h"
#include "posts/SkillWeekPickView.h"

namespace muyou::test {
namespace {

// What a card reported.
class Recorder : public SkillWeekPickViewDelegate, public MVTimequantumViewDelegate {
public:
    // Both cards report a cancel into the same flag, so one recorder can be the delegate of
    // either.
    void transformWeekPickBtnCancel() override { cancelled = true; }
    void transformWeekPickBtnConfirm(const std::vector<std::string>& d) override { days = d; }
    void cancelAction() override { cancelled = true; }
    void confirmAction(const std::string& t) override { text = t; }

    // Optional, so that a confirm with no day ticked, which reports an empty list, can be told
    // from no report at all.
    std::optional<std::vector<std::string>> days;
    std::optional<std::string> text;
    bool cancelled = false;
};

// Launches the app for its key window and puts each card there without the form, so the recorder
// stands in as the cards' owner and the tests see exactly what a card reports.
class PostPickers : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        launch();
        recorder = std::make_shared<Recorder>();
    }
    void put(const platform::ViewRef& card) {
        platform::Application::shared().keyWindow()->addSubview(card);
        ASSERT_TRUE(ui.settle());
    }
    std::shared_ptr<SkillWeekPickView> weekCard() {
        auto card = platform::View::make<SkillWeekPickView>(platform::Rect(50, 202, 275, 263), postform::weekdays());
        card->setDelegate(recorder);
        put(card);
        return card;
    }
    // Taps the day's row, scrolling the list to it as a finger would.
    void tick(SkillWeekPickView& card, const std::string& day) {
        const auto& days = postform::weekdays();
        const int row = int(std::find(days.begin(), days.end(), day) - days.begin());
        ASSERT_TRUE(ui.tapRow(card.mainTableView(), {0, row}));
        ASSERT_TRUE(ui.settle());
    }

    std::shared_ptr<Recorder> recorder;
};

TEST_F(PostPickers, theWeekdayCardReportsTheDaysInTheOrderTheyWereTicked) {
    struct Case {
        std::vector<std::string> taps;
        std::vector<std::string> reported;
    };
    // A second tap removes a day and a third adds it again at the end. For the last case the list
    // runs 周二; 周二 周四; 周四; 周四 周二.
    for (const Case& c : {Case{{"周五", "周一", "周三"}, {"周五", "周一", "周三"}},
                          Case{{"周五", "周一", "周三", "周一"}, {"周五", "周三"}},
                          Case{{"周日", "周日"}, {}},
                          Case{{}, {}},
                          Case{{"周二", "周四", "周二", "周二"}, {"周四", "周二"}}}) {
        SCOPED_TRACE(::testing::PrintToString(c.taps));
        // The recorder outlives the cases, so an earlier report must be cleared or it would pass
        // for this card's.
        recorder->days.reset();
        auto card = weekCard();
        for (const auto& day : c.taps) tick(*card, day);
        ASSERT_TRUE(ui.within(card->footerView()).tap("确定"));
        ASSERT_TRUE(recorder->days);
        EXPECT_EQ(*recorder->days, c.reported);
        // Removed here so that the next case's card does not lie on top of this one.
        card->removeFromSuperview();
    }
}

TEST_F(PostPickers, aTickedDayShowsTheTickAndCancelTellsTheOwner) {
    auto card = weekCard();
    tick(*card, "周三");
    for (int row = 0; row < 7; ++row) {
        // Scrolls to each row before reading its cell, and compares the picture with that cell's
        // own label, so one ticked day must leave the other six unticked.
        auto* cell = dynamic_cast<SkillWeekPickCell*>(ui.scrollToRow(card->mainTableView(), {0, row}));
        ASSERT_TRUE(cell);
        SCOPED_TRACE(cell->label->text());
        EXPECT_EQ(cell->myImageView->image()->name(), cell->label->text() == "周三" ? "选中" : "未选中");
    }
    ASSERT_TRUE(ui.within(card->footerView()).tap("取消"));
    EXPECT_TRUE(recorder->cancelled);
    // 周三 was ticked, yet cancelling must not hand over the choice.
    EXPECT_FALSE(recorder->days);
    EXPECT_TRUE(ui.isOnScreen(*card));  // its owner removes it
}

TEST_F(PostPickers, theTimeCardJoinsItsRowsWithATildeAndAnUntouchedRowGivesItsTitle) {
    auto card = platform::View::make<MVTimequantumView>(platform::Rect(50, 258, 275, 130));
    card->setDelegate(recorder);
    put(card);
    ASSERT_TRUE(ui.within(card->mainTableView()).tap("结束时间"));
    ASSERT_TRUE(ui.settle());
    auto wheels = card->pickerView();
    ASSERT_TRUE(wheels);
    // Unlike the form's half-hour wheels, these are the hour and the minute of a single time: rows
    // 18 and 30 give 18:30.
    ASSERT_TRUE(ui.spinPicker(wheels->mainPickerView(), 0, 18));
    ASSERT_TRUE(ui.spinPicker(wheels->mainPickerView(), 1, 30));
    ASSERT_TRUE(ui.within(*wheels).tap("确定"));
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(wheels->superview());
    // Confirming has to take away the cover as well as the wheels, or the card's own buttons would
    // stay out of reach.
    EXPECT_FALSE(card->menuView());
    EXPECT_TRUE(ui.within(*card).shows("18:30"));
    ASSERT_TRUE(ui.within(card->footerView()).tap("确定"));
    // The start row was not touched, so its title stands in the period where a time would be.
    EXPECT_EQ(recorder->text, "开始时间~18:30");

    // Wheels opened again and left by a tap on their cover change nothing.
    ASSERT_TRUE(ui.within(card->mainTableView()).tap("开始时间"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(card->menuView());
    // The card begins at 50, 258, so this point near the window's corner lies outside it and hits
    // the cover.
    ui.tapAt({5, 5});
    ASSERT_TRUE(ui.settle());
    EXPECT_FALSE(card->pickerView());
    ASSERT_TRUE(ui.within(card->footerView()).tap("确定"));
    EXPECT_EQ(recorder->text, "开始时间~18:30");
}

}  // namespace
}  // namespace muyou::test
