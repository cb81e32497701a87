// The search bar, the pay-password keypad, the edit menu and the general pasteboard, worked
// through the UI driver.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PayPasswordKeypad.h"
#include "platform/views/controls/SearchBar.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/overlays/EditMenu.h"
#include "platform/views/overlays/Keyboard.h"

using namespace platform;

namespace {

class InputControls : public test::ScreenFixture {};

// --- Search bar ---

struct SearchLog : SearchBarDelegate {
    std::vector<std::string> said;
    std::string refuse;  // a text it does not let in
    bool searchBarShouldBeginEditing(SearchBar&) override { return said.push_back("should begin"), true; }
    void searchBarTextDidBeginEditing(SearchBar&) override { said.push_back("began"); }
    void searchBarTextDidEndEditing(SearchBar&) override { said.push_back("ended"); }
    bool shouldChangeTextInRange(SearchBar&, TextRange, const std::string& text) override { return text != refuse; }
    void textDidChange(SearchBar&, const std::string& text) override { said.push_back("changed " + text); }
    void searchButtonClicked(SearchBar& bar) override { said.push_back("search " + bar.text()); }
    void cancelButtonClicked(SearchBar& bar) override {
        said.push_back("cancel");
        bar.resignFirstResponder();
    }
};

TEST_F(InputControls, aSearchBarTellsItsDelegateWhatIsTypedSearchedAndCancelled) {
    auto log = std::make_shared<SearchLog>();
    auto bar = add(View::make<SearchBar>(Rect(0, 64, 375, 44)));
    bar->setPlaceholder("请输入地点");
    bar->setDelegate(log);
    // The field is one of the bar's own subviews, found as a text field.
    TextField* field = nullptr;
    for (auto& sub : bar->subviews()) {
        if (!field) field = dynamic_cast<TextField*>(sub.get());
    }
    ASSERT_EQ(field, &bar->searchField());
    EXPECT_TRUE(ui.shows("请输入地点"));
    EXPECT_FALSE(ui.shows("取消"));

    log->refuse = "州";
    ASSERT_TRUE(ui.typeInSearchBar(*bar, "广州市"));
    EXPECT_EQ(bar->text(), "广市");
    EXPECT_EQ(log->said, (std::vector<std::string>{"should begin", "began", "changed 广", "changed 广市"}));
    EXPECT_EQ(field->returnKeyType(), ReturnKeyType::Search);

    log->said.clear();
    EXPECT_TRUE(ui.pressReturn());
    EXPECT_EQ(log->said, (std::vector<std::string>{"search 广市"}));
    EXPECT_TRUE(field->isFirstResponder());  // searching does not end editing

    // The clear button empties it, and the delegate hears of it.
    log->said.clear();
    window().layoutIfNeeded();
    const Rect clear = field->clearButtonRectForBounds(field->bounds());
    ui.tapAt(field->convertPointTo({clear.midX(), clear.midY()}, nullptr));
    EXPECT_EQ(bar->text(), "");
    EXPECT_EQ(log->said, (std::vector<std::string>{"changed "}));

    bar->setShowsCancelButton(true);
    EXPECT_TRUE(ui.tap("取消"));
    EXPECT_EQ(log->said.back(), "ended");
    EXPECT_EQ(log->said[log->said.size() - 2], "cancel");
    EXPECT_LT(field->frame().maxX(), bar->cancelButton().frame().minX());

    // Text set in code tells nobody.
    log->said.clear();
    bar->setText("北京");
    EXPECT_TRUE(log->said.empty());
    EXPECT_TRUE(ui.shows("北京"));
}

// --- Pay-password keypad ---

struct KeypadLog : PayPasswordKeypadDelegate {
    std::vector<std::string> said;
    void payPasswordKeypadDidFinish(PayPasswordKeypad&, const std::string& digits) override { said.push_back("finished " + digits); }
    void payPasswordKeypadDidCancel(PayPasswordKeypad&) override { said.push_back("cancelled"); }
};

TEST_F(InputControls, theKeypadTakesSixDigitsAndHandsThemOverOnOK) {
    auto log = std::make_shared<KeypadLog>();
    auto keypad = View::make<PayPasswordKeypad>();
    keypad->setDelegate(log);
    std::string completed;
    keypad->completion = [&](const std::string& digits) { completed = digits; };
    ASSERT_TRUE(keypad->show());
    EXPECT_TRUE(ui.isOnScreen(*keypad->key("5")));
    EXPECT_EQ(keypad->frame(), window().bounds());

    for (const char* key : {"1", "2", "3", "4", "5"}) ASSERT_TRUE(ui.tap(*keypad->key(key)));
    EXPECT_FALSE(keypad->key("确定")->isEnabled());
    ASSERT_TRUE(ui.tap(*keypad->key("删除")));
    EXPECT_EQ(keypad->digits(), "1234");
    for (const char* key : {"9", "0", "7"}) ASSERT_TRUE(ui.tap(*keypad->key(key)));  // the seventh is not taken
    EXPECT_EQ(keypad->digits(), "123490");
    EXPECT_TRUE(keypad->key("确定")->isEnabled());

    ASSERT_TRUE(ui.tap(*keypad->key("确定")));
    EXPECT_EQ(completed, "123490");
    EXPECT_EQ(log->said, (std::vector<std::string>{"finished 123490"}));
    EXPECT_FALSE(keypad->isVisible());

    // Shown again, it starts empty.
    ASSERT_TRUE(keypad->show());
    EXPECT_EQ(keypad->digits(), "");
    EXPECT_FALSE(keypad->key("确定")->isEnabled());
}

TEST_F(InputControls, cancellingTheKeypadAsksFirst) {
    auto log = std::make_shared<KeypadLog>();
    auto keypad = View::make<PayPasswordKeypad>();
    keypad->setDelegate(log);
    bool completed = false;
    keypad->completion = [&](const std::string&) { completed = true; };
    ASSERT_TRUE(keypad->show());
    ASSERT_TRUE(ui.tap(*keypad->key("1")));

    ASSERT_TRUE(ui.tap(*keypad->key("取消")));
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "是否放弃操作?");
    EXPECT_EQ(ui.alerts()[0].buttons, (std::vector<std::string>{"否", "是"}));
    ASSERT_TRUE(ui.tapAlertButton("否"));
    advance(0.2);
    EXPECT_TRUE(keypad->isVisible());
    EXPECT_EQ(keypad->digits(), "1");

    ASSERT_TRUE(ui.tap(*keypad->key("取消")));
    ASSERT_TRUE(ui.tapAlertButton("是"));
    advance(0.2);
    EXPECT_FALSE(keypad->isVisible());
    EXPECT_EQ(log->said, (std::vector<std::string>{"cancelled"}));
    EXPECT_FALSE(completed);
}

// --- Edit menu and pasteboard ---

TEST_F(InputControls, theEditMenuPointsAtItsTargetAndRunsTheTappedItem) {
    auto bubble = add(View::make<Label>(Rect(100, 300, 150, 40)));
    bubble->setText("你好");
    int copied = 0, deleted = 0;
    EditMenu& menu = EditMenu::shared();
    menu.setMenuItems({{"复制", [&] { ++copied; }}, {"删除", [&] { ++deleted; }}});
    menu.setTargetRect(bubble->bounds(), bubble.get());
    menu.setMenuVisible(true, true);
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.arrowDirection(), MenuArrowDirection::Down);
    EXPECT_EQ(menu.menuFrame().maxY(), 300);  // its arrow touches the target's top
    EXPECT_NEAR(menu.menuFrame().midX(), 175, 1e-9);

    ASSERT_TRUE(ui.tap("复制"));
    EXPECT_EQ(copied, 1);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(ui.shows("删除"));

    // A touch anywhere else puts it away, and the touch goes on to what it touched.
    int taps = 0;
    auto other = add(View::make<Button>(Rect(20, 500, 100, 44)));
    other->setTitle("别处");
    other->addTarget(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    menu.setMenuVisible(true);
    ASSERT_TRUE(ui.tap(*other));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(deleted, 0);

    // Near the top it opens below its target; near an edge it stays inside the window.
    bubble->setFrame(Rect(300, 30, 70, 40));
    menu.setTargetRect(bubble->bounds(), bubble.get());
    menu.setMenuVisible(true);
    EXPECT_EQ(menu.arrowDirection(), MenuArrowDirection::Up);
    EXPECT_EQ(menu.menuFrame().minY(), 70);
    EXPECT_LE(menu.menuFrame().maxX(), 375 - 8);

    // Only "删除" left: the menu shows that one; no items: it goes.
    menu.setMenuItems({{"删除", [&] { ++deleted; }}});
    EXPECT_FALSE(ui.shows("复制"));
    ASSERT_TRUE(ui.tap("删除"));
    EXPECT_EQ(deleted, 1);
    menu.setMenuVisible(true);
    menu.setMenuItems({});
    EXPECT_FALSE(menu.isMenuVisible());
    menu.setMenuVisible(true);
    EXPECT_FALSE(menu.isMenuVisible());
}

TEST_F(InputControls, thePasteboardKeepsTheLastCopyAndCountsChanges) {
    Pasteboard& board = Pasteboard::general();
    const int start = board.changeCount();
    EXPECT_EQ(board.string(), std::nullopt);
    board.setString("http://www.muyou.example/home");
    EXPECT_EQ(board.string(), "http://www.muyou.example/home");
    board.setImage(Image::named("头像"));
    EXPECT_EQ(board.string(), std::nullopt);
    EXPECT_NE(board.image(), nullptr);
    EXPECT_EQ(board.changeCount(), start + 2);
}

}  // namespace
