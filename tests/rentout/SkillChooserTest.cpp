// The skill-tag chooser and its custom tags, opened from the rent-out form's "出租内容" row: the
// count on the confirm button, the limit of three, tags matched by text, the categories opening
// and closing, the custom category last whatever the catalogue's size, the custom-tag checks,
// and what the form sends afterwards.

#include <gtest/gtest.h>

#include "RentFormFixture.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "rentout/CustomTagsView.h"
#include "rentout/RequirementSkillController.h"

namespace muyou::test {
namespace {

using platform::IndexPath;

// Drives the skill chooser from the rent-out form by taps, then checks the chooser's state, the
// form's row and the fields of the saved offer. Standard tags live in the catalogue's sections and
// custom tags in a view inside the last section, and both kinds count towards one limit of three.
// One section is open at a time, so the helper that reaches the custom tags closes a standard
// section, and a test has to tap that header again before it goes on there. The row and the offer
// follow the choice only once it is confirmed.
const IndexPath kTagsRow{1, 0};

// Helpers that return a reference throw when the view is missing: there is nothing to return then,
// and the ASSERT macros work only in functions returning void.
class SkillChooser : public RentFormFixture {
protected:
    // Waits for the requests to finish, so that the catalogue's reply, good or bad, has been dealt
    // with before a test looks at the sections.
    RequirementSkillController& openChooser() {
        EXPECT_TRUE(ui.tapRow(table(), kTagsRow));
        finishRequests();
        auto* chooser = ui.top<RequirementSkillController>();
        if (!chooser) throw platform::test::DriverFailure("the chooser did not open");
        return *chooser;
    }
    // Looked up anew at each call and valid only while the chooser is the top screen, so not after
    // confirm() or the back button.
    RequirementSkillController& chooser() const { return *ui.top<RequirementSkillController>(); }
    platform::CollectionView& grid() const { return chooser().mainCollectionView(); }

    // Scrolls to the section's title before asking the grid for the header view, so that a section
    // further down can be reached as well.
    RequirementSkillHeadView& header(std::size_t section) {
        auto& c = chooser();
        EXPECT_TRUE(ui.scrollToText(c.dataSource.at(section)->classes));
        auto* view = dynamic_cast<RequirementSkillHeadView*>(
            grid().supplementaryView(platform::collectionElementKindSectionHeader, IndexPath{int(section), 0}));
        if (!view) throw platform::test::DriverFailure("no header of section " + std::to_string(section));
        return *view;
    }
    void tapHeader(std::size_t section) {
        ASSERT_TRUE(ui.tap(header(section)));
        ASSERT_TRUE(ui.settle());
    }
    void tapTag(std::size_t section, int item) {
        ASSERT_TRUE(ui.tapItem(grid(), IndexPath{int(section), item}));
        ASSERT_TRUE(ui.settle());
    }
    // Collects the names of the categories marked open. It returns a list rather than one name, so
    // a second section left open by mistake would show up.
    std::vector<std::string> openSections() const {
        std::vector<std::string> open;
        for (const auto& c : chooser().dataSource) {
            if (c->isFirst) open.push_back(c->classes);
        }
        return open;
    }
    // Gives the standard tags only, in the order they were chosen; custom tags are read by
    // customTags(). A list not yet made counts as empty.
    std::vector<std::string> chosen() const {
        std::vector<std::string> texts;
        if (chooser().selectLabelArray) {
            for (const auto& t : *chooser().selectLabelArray) texts.push_back(t->tag);
        }
        return texts;
    }
    std::string title() const { return chooser().confirmBtn().currentTitle(); }

    // Opens the last section only if it is closed, because a tap on an open header would close it.
    // Opening it closes the standard section that was open.
    RequirementSpecialView& specialView() {
        const std::size_t last = chooser().dataSource.size() - 1;
        if (!chooser().dataSource.at(last)->isFirst) tapHeader(last);
        auto* cell = dynamic_cast<RequirementSpecialCell*>(ui.scrollToItem(grid(), IndexPath{int(last), 0}));
        if (!cell) throw platform::test::DriverFailure("no custom cell");
        ui.settle();
        return cell->mySkillFooterView();
    }
    // Types into the field and taps the add button, which is reached through the field's parent
    // view. It does not check that the tag was accepted, so tests can use it for refused texts
    // too.
    void addCustom(const std::string& text) {
        auto& view = specialView();
        ASSERT_TRUE(view.textField());
        ASSERT_TRUE(ui.replaceText(*view.textField(), text));
        auto& header = *dynamic_cast<RequirementSpecialHeaderView*>(view.textField()->superview());
        ASSERT_TRUE(ui.tap(*header.addButton));
        ASSERT_TRUE(ui.settle());
    }
    // Goes through specialView(), so merely reading the custom tags opens their section and closes
    // another.
    std::vector<std::string> customTags() {
        std::vector<std::string> texts;
        for (const auto& t : *specialView().itemsArray()) texts.push_back(t->tag);
        return texts;
    }
    // Confirming returns to the form; the chooser must be opened again before its helpers are
    // used.
    void confirm() {
        ASSERT_TRUE(ui.tap(chooser().confirmBtn()));
        ASSERT_TRUE(ui.settle());
    }
    std::string rowText() {
        return row<RequirementSkillPublishCell>(kTagsRow).firstLabel->text();
    }
};

TEST_F(SkillChooser, theCategoriesFollowTheReplyAndTheChoosersOwnSpecialOneComesLast) {
    openForm();
    auto& c = openChooser();
    EXPECT_EQ(c.titleLabelString(), "出租内容");
    // Seven categories from the reply plus the chooser's own.
    ASSERT_EQ(c.dataSource.size(), 8u);
    for (int n = 0; n < 7; ++n) EXPECT_EQ(c.dataSource[std::size_t(n)]->classes, "类" + std::to_string(n + 1));
    EXPECT_EQ(title(), "确定(0/3)");
    EXPECT_TRUE(openSections().empty());
    auto& special = header(7);
    EXPECT_EQ(special.skillTitleLabel->text(), "特殊技能");
    EXPECT_EQ(special.subItemLabel->text(), "");
    // The picture's address is built from the test server's port, as the last category does not
    // come from the reply.
    EXPECT_EQ(special.headModel()->imgurl, "http://127.0.0.1:" + std::to_string(api.port()) + "/image/skillimg1/jinengdaren.png");
    EXPECT_EQ(header(0).subItemLabel->text(), "类1甲,类1乙,类1丙");
}

TEST_F(SkillChooser, aTapOnTheOpenHeaderClosesItAndOnAnotherSwaps) {
    openForm();
    openChooser();
    tapHeader(1);
    EXPECT_EQ(openSections(), std::vector<std::string>{"类2"});
    EXPECT_EQ(grid().numberOfItems(1), 3);
    // The arrow's size tells its direction: 15 by 10 on an open section, 10 by 15 on a closed one.
    EXPECT_EQ(header(1).arrows->frame().size, (platform::Size{15, 10}));
    tapHeader(3);
    EXPECT_EQ(openSections(), std::vector<std::string>{"类4"});
    // A closed section reports no items although its category still has three tags.
    EXPECT_EQ(grid().numberOfItems(1), 0);
    EXPECT_EQ(grid().numberOfItems(3), 3);
    tapHeader(3);
    EXPECT_TRUE(openSections().empty());
    EXPECT_EQ(grid().numberOfItems(3), 0);
    EXPECT_EQ(header(3).arrows->frame().size, (platform::Size{10, 15}));
    // Opening the same section once more shows that closing it left no state behind that would
    // block it.
    tapHeader(3);
    EXPECT_EQ(openSections(), std::vector<std::string>{"类4"});
}

TEST_F(SkillChooser, aFourthTagIsRefusedAndTheCountTakesBothKinds) {
    openForm();
    openChooser();
    tapHeader(0);
    tapTag(0, 0);
    tapTag(0, 1);
    EXPECT_EQ(title(), "确定(2/3)");
    addCustom("画画");
    EXPECT_EQ(title(), "确定(3/3)");
    // Adding the custom tag opened the last section, so the first one has to be opened again
    // before its third tag can be tapped.
    tapHeader(0);
    tapTag(0, 2);
    ui.expectToast("最多只能选择3条");
    EXPECT_EQ(chosen(), (std::vector<std::string>{"类1甲", "类1乙"}));
    advance(0.6);
    EXPECT_TRUE(ui.toasts().empty());
    // Unchoosing one makes room again.
    tapTag(0, 0);
    tapTag(0, 2);
    // With 类1甲 gone, one standard and one custom tag remain, so 类1丙 fits as the third. It goes to
    // the end of the list.
    EXPECT_EQ(chosen(), (std::vector<std::string>{"类1乙", "类1丙"}));
    EXPECT_EQ(title(), "确定(3/3)");
}

TEST_F(SkillChooser, aTextInTwoCategoriesIsChosenAndUnchosenInBoth) {
    // This catalogue has 唱歌 as the fourth tag of both the first and the second category.
    api.route("cacheData/getSkillTagList", accepted(catalogue(7, true)));
    openForm();
    openChooser();
    tapHeader(0);
    tapTag(0, 3);  // "唱歌" of the first
    tapHeader(1);
    // Nobody tapped the tag in this category; it is selected because its text matches the one
    // chosen in the first.
    EXPECT_TRUE(chooser().labelArray[1][3]->isSelected);
    tapTag(1, 3);  // unchosen here, gone from the choice
    EXPECT_TRUE(chosen().empty());
    tapHeader(0);
    EXPECT_FALSE(chooser().labelArray[0][3]->isSelected);
}

TEST_F(SkillChooser, theChoiceReachesTheRowAndTheOfferAndComesBackSelected) {
    openForm();
    openChooser();
    tapHeader(2);
    tapTag(2, 0);
    tapTag(2, 2);
    addCustom("  遛狗");
    confirm();
    // A space goes before each tag, and the custom tag keeps its own two, which makes three in
    // front of 遛狗.
    EXPECT_EQ(rowText(), " 类3甲 类3丙   遛狗");
    typeIn(IndexPath{1, 1}, "120");
    publish();
    // Standard tags are sent as ids and custom ones as text, in separate fields.
    EXPECT_EQ(lastSave().field("rentalrange"), "301,303");
    EXPECT_EQ(lastSave().field("skill"), "  遛狗");

    // Opened again, the chooser must mark the earlier choice in the catalogue and count it in the
    // title before a single tap.
    auto& again = openChooser();
    EXPECT_EQ(title(), "确定(3/3)");
    tapHeader(2);
    EXPECT_TRUE(again.labelArray[2][0]->isSelected);
    EXPECT_FALSE(again.labelArray[2][1]->isSelected);
    EXPECT_TRUE(again.labelArray[2][2]->isSelected);
    EXPECT_EQ(customTags(), std::vector<std::string>{"  遛狗"});
}

// The three blocks build on each other: the tag added in the first is the one deleted in the
// second, and the third needs the empty choice the second leaves. They cannot be reordered.
TEST_F(SkillChooser, onlyOneKindSendsTheOtherEmptyAndNoneSendsTheDefault) {
    openForm();
    typeIn(IndexPath{1, 1}, "120");
    {
        SCOPED_TRACE("custom tags only");
        openChooser();
        addCustom("做饭");
        confirm();
        publish();
        EXPECT_EQ(lastSave().field("skill"), "做饭");
        EXPECT_EQ(lastSave().field("rentalrange"), "");
    }
    {
        SCOPED_TRACE("everything cleared");
        openChooser();
        auto& view = specialView();
        // Deleting takes two steps: a tap marks the tag, and the delete button then removes what
        // is marked.
        ASSERT_TRUE(ui.tapItem(view.collectionView(), IndexPath{0, 0}));
        auto& header = *dynamic_cast<RequirementSpecialHeaderView*>(view.textField()->superview());
        ASSERT_TRUE(ui.tap(*header.delButton));
        ASSERT_TRUE(ui.settle());
        confirm();
        EXPECT_EQ(rowText(), "可以租");
        publish();
        // With nothing chosen the default text is sent as the skill. In the next block one
        // standard tag is enough to make that field empty instead.
        EXPECT_EQ(lastSave().field("skill"), "可以租");
        EXPECT_EQ(lastSave().field("rentalrange"), "");
    }
    {
        SCOPED_TRACE("standard tags only");
        openChooser();
        tapHeader(0);
        tapTag(0, 1);
        confirm();
        EXPECT_EQ(rowText(), " 类1乙");
        publish();
        EXPECT_EQ(lastSave().field("skill"), "");
        EXPECT_EQ(lastSave().field("rentalrange"), "102");
    }
}

// The chooser works on the form's own list, so a tap changes it at once, even if the choice is not
// confirmed. The row text and the offer's fields are made on confirming, so they still hold the
// earlier choice, tag 101.
TEST_F(SkillChooser, leavingByTheBackButtonChangesTheFormsListsButNotItsRowOrOffer) {
    openForm();
    openChooser();
    tapHeader(0);
    tapTag(0, 0);
    confirm();
    openChooser();
    tapHeader(0);
    tapTag(0, 1);
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(rowText(), " 类1甲");
    ASSERT_EQ(form().selectLabelArray->size(), 2u);  // changed in place
    typeIn(IndexPath{1, 1}, "120");
    publish();
    EXPECT_EQ(lastSave().field("rentalrange"), "101");
}

TEST_F(SkillChooser, catalogueSizesOtherThanSevenKeepTheCustomCategoryLast) {
    bool launched = false;
    for (int count : {5, 9}) {
        SCOPED_TRACE(count);
        api.route("cacheData/getSkillTagList", accepted(catalogue(count)));
        // The second size runs in a relaunched program with the session filled in again. Tags left
        // from the first size would spoil the count of 2 expected below.
        if (launched) {
            relaunch();
            finishRequests();
            UserPersonalInfo::instance()->setValuesForKeysWithDictionary(defaultSession());
            ASSERT_TRUE(ui.tapTab("我要出租"));
            ASSERT_TRUE(ui.settle());
        } else {
            openForm();
            launched = true;
        }
        auto& c = openChooser();
        ASSERT_EQ(c.dataSource.size(), std::size_t(count + 1));
        // The custom section's index equals the number of categories in the reply, so nothing may
        // rely on it being 7.
        EXPECT_EQ(c.specialSection(), std::size_t(count));
        tapHeader(std::size_t(count - 1));
        EXPECT_EQ(grid().numberOfItems(count - 1), 3);
        tapTag(std::size_t(count - 1), 0);
        addCustom("画画");
        EXPECT_EQ(openSections(), std::vector<std::string>{"特殊技能"});
        // The custom section has one item however many tags it holds, since a single cell contains
        // the whole view.
        EXPECT_EQ(grid().numberOfItems(count), 1);
        EXPECT_EQ(grid().numberOfItems(count - 1), 0);
        EXPECT_EQ(title(), "确定(2/3)");
        tapHeader(std::size_t(count));  // closes the custom category
        EXPECT_TRUE(openSections().empty());
        EXPECT_EQ(grid().numberOfItems(count), 0);
    }
}

TEST_F(SkillChooser, aFailedCatalogueStopsTheWaitShowsTheFailureAndLeavesTheGridEmpty) {
    struct Case {
        const char* name;
        platform::test::Reply reply;
        std::string shown;
    };
    const Case cases[] = {
        {"refused", refused("服务器错误"), "服务器错误"},
        {"undecodable", platform::test::Reply::text("<html>", "text/html"), "请求失败,请检查网络连接"},
    };
    openForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("cacheData/getSkillTagList", c.reply);
        // Capturing starts before the chooser opens, because the failure is logged while the
        // catalogue's reply is handled.
        platform::LogCapture log;
        auto& chooser = openChooser();
        EXPECT_TRUE(log.contains("解析失败"));
        ASSERT_NE(chooser.waitingIcon(), nullptr);
        EXPECT_FALSE(ui.isOnScreen(*chooser.waitingIcon())) << "the waiting icon stopped";
        // A refusal shows the service's own message, and a reply that cannot be decoded shows a
        // general one. Exactly one toast is expected.
        EXPECT_EQ(ui.toasts(), std::vector<std::string>{c.shown});
        EXPECT_TRUE(chooser.dataSource.empty());
        EXPECT_EQ(grid().numberOfSections(), 0);
        // Lets the toast run out, so that the next case finds only its own.
        ui.advance(1);
        ASSERT_TRUE(ui.tapBack());
        ui.settle();
    }
}

// --- Custom tags ---

TEST_F(SkillChooser, customTagsAreCheckedAtTheAddButton) {
    openForm();
    openChooser();
    // One text for each check: blank, blank with spaces, seven characters, and a comma. Blank
    // texts share one message.
    const struct {
        const char* typed;
        const char* toast;
    } cases[] = {
        {"", "请填写添加内容"}, {"   ", "请填写添加内容"}, {"1234567", "最多填写6个字符"}, {"做,饭", "标签不能包含逗号"},
    };
    int posts = 0;
    int owner = 0;
    // The address of a local serves as the observer's identity. The callback counts into another
    // local, so it has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().addObserver(&owner, kAddSpecialLabelNotification,
                                                              [&](const platform::Notification&) { ++posts; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        addCustom(c.typed);
        ui.expectToast(c.toast);
        EXPECT_TRUE(customTags().empty());
        advance(1);
    }
    // A text refused by these checks does not announce a new tag; the first accepted one does.
    EXPECT_EQ(posts, 0);
    addCustom("  四个字符");
    EXPECT_EQ(customTags(), std::vector<std::string>{"  四个字符"});
    EXPECT_EQ(posts, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST_F(SkillChooser, theThirdTagLimitStillClosesTheKeyboardAndStillTells) {
    openForm();
    openChooser();
    tapHeader(0);
    tapTag(0, 0);
    tapTag(0, 1);
    // Two standard tags and this one fill the limit of three, so the next custom tag is one too
    // many.
    addCustom("画画");
    std::vector<double> heights;
    specialView().successBlock = [&](double height) { heights.push_back(height); };
    int posts = 0;
    int owner = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&owner, kAddSpecialLabelNotification,
                                                              [&](const platform::Notification&) { ++posts; });
    addCustom("唱歌");
    ui.expectToast("最多只能选3个");
    EXPECT_EQ(customTags(), std::vector<std::string>{"画画"});
    // Nothing was added, yet the notification is sent and the height block called. This differs
    // from a blank, long or comma text, which sends no notification.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(platform::View::firstResponder(), nullptr);
    EXPECT_EQ(title(), "确定(3/3)");
    // One call, with the height for the single custom tag that is there.
    EXPECT_EQ(heights, std::vector<double>{436});
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST_F(SkillChooser, markedTagsAreDeletedAndUnmarkedOnesKept) {
    openForm();
    openChooser();
    auto& view = specialView();
    std::vector<double> heights;
    view.successBlock = [&](double height) { heights.push_back(height); };
    // Three custom tags are allowed without standard ones.
    for (const char* text : {"一", "二", "三"}) addCustom(text);
    // One call for each added tag: one and two tags keep the height of 436, the third raises it to
    // 472.
    EXPECT_EQ(heights, (std::vector<double>{436, 436, 472}));
    auto& grid = specialView().collectionView();
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 0}));
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 1}));
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 1}));  // unmarked again
    ASSERT_TRUE(ui.tapItem(grid, IndexPath{0, 2}));
    // The marks are positions in the list. The second tap on item 1 took its mark away, so 0 and 2
    // remain.
    EXPECT_EQ(specialView().delArray(), (std::vector<int>{0, 2}));
    auto& header = *dynamic_cast<RequirementSpecialHeaderView*>(specialView().textField()->superview());
    ASSERT_TRUE(ui.tap(*header.delButton));
    ASSERT_TRUE(ui.settle());
    // Positions shift as tags are removed: once item 0 is gone, the old item 2 stands at 1. Both
    // marked tags must go and the middle one must stay.
    EXPECT_EQ(customTags(), std::vector<std::string>{"二"});
    EXPECT_FALSE(specialView().itemsArray()->front()->isSelected);
    // The marks have to be cleared with the deletion; an old position 0 would now point at the tag
    // that was kept.
    EXPECT_TRUE(specialView().delArray().empty());
    EXPECT_EQ(title(), "确定(1/3)");
    // With one tag left the view shrinks back, and the block is told the new height after a
    // deletion too.
    EXPECT_EQ(heights.back(), 436);
}

}  // namespace
}  // namespace muyou::test
