// Input controls worked through the UI driver: the search bar.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/SearchBar.h"

using namespace platform;

namespace {

class InputControls : public test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        screen = ViewController::make();
        show(screen);
    }

    template <typename T>
    std::shared_ptr<T> add(std::shared_ptr<T> view) {
        screen->view()->addSubview(view);
        return view;
    }

    ViewControllerRef screen;
};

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

}  // namespace
