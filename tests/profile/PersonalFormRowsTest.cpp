// The ready-made profile rows as a person uses them: the free-time row's two fields on one time
// wheel with "取消" / "确认", the phone row's notice, and the one-field row.

#include <memory>

#include <gtest/gtest.h>

#include "../ui/PickerFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/Toolbar.h"
#include "profile/PersonalFormRows.h"
#include "ui/forms/SectionView.h"

namespace muyou::test {
namespace {

using platform::Rect;

// Drives the ready-made profile rows inside a window with simulated taps. The fixture puts a row
// on screen with `addRow`, and `pickTime` runs one whole edit of the time row, from tapping a
// field to leaving it by a toolbar button. The tests build on these two to check what confirm and
// cancel write, that the toolbar does no harm once its row is gone, and where the subviews are
// laid out. The last test needs no window: it feeds JSON straight into the model behind the
// one-field row.
class PersonalFormRows : public PickerFixture {
protected:
    template <typename Row>
    std::shared_ptr<Row> addRow() {
        auto row = std::make_shared<Row>();
        row->setFrame(Rect(0, 100, 375, 48));
        add(row);
        window().layoutIfNeeded();
        return row;
    }
    // Edits `field`, turns the wheel to `hour`:`minute` of the day and taps `button`.
    void pickTime(PersonalTimeCell& row, platform::TextField& field, int hour, int minute, const char* button) {
        // An ASSERT here leaves only this helper, so a failed step is recorded but the calling
        // test goes on to its own checks.
        ASSERT_TRUE(ui.tap(field));
        ASSERT_TRUE(field.isFirstResponder());
        ASSERT_TRUE(ui.isOnScreen(*row.datePicker));
        ASSERT_TRUE(ui.pickDate(*row.datePicker, shanghai(2016, 5, 7, hour, minute)));
        ASSERT_TRUE(ui.tap(button));
        // Both buttons must end editing, so this holds for "取消" as well as "确认".
        EXPECT_FALSE(field.isFirstResponder());
    }
};

TEST_F(PersonalFormRows, theTimeRowWritesTheWheelsTimeIntoTheFieldBeingEditedOnlyOnConfirm) {
    setNow(2016, 5, 7, 18, 40);
    auto row = addRow<PersonalTimeCell>();
    EXPECT_EQ(row->label->text(), "空闲时间:");
    EXPECT_EQ(row->beginTextField->placeholder(), "请输入开始时间");
    EXPECT_EQ(row->endTextField->placeholder(), "请输入结束时间");
    EXPECT_EQ(row->datePicker->datePickerMode(), platform::DatePickerMode::Time);

    pickTime(*row, *row->beginTextField, 9, 5, "确认");
    EXPECT_EQ(row->beginTextField->text(), "09:05");
    EXPECT_EQ(row->endTextField->text(), "") << "only the field being edited";

    // The wheel really moves to 21:30 and then 07:00 before each cancel, so the unchanged texts
    // show that turning it writes nothing by itself.
    pickTime(*row, *row->endTextField, 21, 30, "取消");
    pickTime(*row, *row->beginTextField, 7, 0, "取消");
    EXPECT_EQ(row->beginTextField->text(), "09:05");
    EXPECT_EQ(row->endTextField->text(), "");

    pickTime(*row, *row->endTextField, 8, 15, "确认");
    EXPECT_EQ(row->endTextField->text(), "08:15") << "an end before the start stands";
    EXPECT_EQ(row->beginTextField->text(), "09:05");
}

TEST_F(PersonalFormRows, aTimeBarKeptPastItsRowDoesNothing) {
    auto row = addRow<PersonalTimeCell>();
    ASSERT_TRUE(ui.tap(*row->beginTextField));
    const std::shared_ptr<platform::TextField> field = row->beginTextField;  // someone keeps the field
    // The raw pointer stays usable after the row is gone because `field`, which the test holds,
    // has the bar as its accessory view.
    auto* bar = dynamic_cast<platform::Toolbar*>(field->inputAccessoryView());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(row->endTextField->inputAccessoryView(), bar) << "one bar for both fields";
    field->resignFirstResponder();
    row->removeFromSuperview();
    // The weak pointer proves that the row is really destroyed: if the bar or the field still
    // owned it, `expired()` would be false and the taps below would prove nothing.
    const std::weak_ptr<PersonalTimeCell> gone = row;
    row.reset();
    ASSERT_TRUE(gone.expired());

    ASSERT_EQ(bar->items().size(), 2u) << "its two buttons";
    for (const auto& item : bar->items()) {
        auto* button = dynamic_cast<platform::Button*>(item->customView().get());
        ASSERT_NE(button, nullptr);
        // The actions are sent directly because the bar left the screen with the keyboard focus
        // and can't be tapped.
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }
    EXPECT_EQ(field->text(), "");
}

TEST_F(PersonalFormRows, theRowsLayOutOnOneLineAcrossTheScreen) {
    auto time = addRow<PersonalTimeCell>();
    const double title = time->label->frame().width();
    EXPECT_EQ(time->label->frame().origin, (platform::Point{10, 16}));
    // With a title 80 wide, the begin field starts at 100 and is (375 - 30 - 80 - 20) / 2 = 122.5
    // wide. The end field's 152.5 doesn't depend on the title.
    EXPECT_EQ(time->beginTextField->frame(), Rect(20 + title, 16, (375 - 30 - title - 20) / 2, 15));
    EXPECT_EQ(time->endTextField->frame().width(), (375 - 70) / 2.0);
    EXPECT_EQ(time->endTextField->frame().x(), time->beginTextField->frame().maxX() + 20);

    auto phone = addRow<PersonalPhoneCell>();
    EXPECT_TRUE(ui.within(*phone).shows("同意约见后方可显示"));
    EXPECT_EQ(phone->label->text(), "") << "the title is the form's";
    EXPECT_EQ(phone->agreeLabel->frame().x(), phone->textField->frame().maxX());
    EXPECT_EQ(phone->textField->clearButtonMode(), platform::TextFieldViewMode::Always);

    auto section = addRow<MyInfoTableViewCell>();
    EXPECT_EQ(section->sectionView->superview(), &section->contentView());
    EXPECT_EQ(section->sectionView->frame(), Rect(0, 0, 375, 48));

    auto range = addRow<PersonalRentRangeCell>();
    EXPECT_EQ(range->textField->frame(), Rect(10, 0, 355, 48));
    EXPECT_EQ(range->textField->clearButtonMode(), platform::TextFieldViewMode::Always);
}

TEST(MyInfoRowModel, takesItsTitleAndValueByKeyAndSkipsOtherKeys) {
    MyInfoModel model;
    ASSERT_TRUE(model.setValuesForKeysWithDictionary(
        platform::Json::parse(R"({"nameStr":"微信","textFieldStr":"xiaoyou01","unknown":[1]})")));
    EXPECT_EQ(model.nameStr, "微信");
    EXPECT_EQ(model.textFieldStr, "xiaoyou01");
    // A second dictionary is merged into the model: the null clears its own key, while the absent
    // `nameStr` keeps its value.
    ASSERT_TRUE(model.setValuesForKeysWithDictionary(platform::Json::parse(R"({"textFieldStr":null})")));
    EXPECT_FALSE(model.textFieldStr) << "null is none";
    EXPECT_EQ(model.nameStr, "微信");
}

}  // namespace
}  // namespace muyou::test
