// The "我的" tab as a person uses it: the rows and where they lead, the accreditation row for
// each state, the header's layout and its stretch under a pull, and what the header shows of
// the session.

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/BarItems.h"
#include "profile/AccreditationViewController.h"
#include "profile/PersonalInfoViewController.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::Rect;
using platform::TableViewCellAccessory;
using platform::TableViewCellSelectionStyle;

// The tests sign a session in, open the centre in the running app and check its rows, its header
// and the screens it leads to. Many change UserPersonalInfo behind the open centre and then call
// comeBack(), because the centre takes up new session values when it appears again. Cells are read
// through row(), which scrolls to the row first and throws if there is none. Text, arrow,
// highlight and the effect of a tap are checked separately, as the accreditation state governs
// them separately.
const IndexPath kAccreditation{0, 3};
const IndexPath kSettings{1, 0};

class PersonalCenter : public PersonalCenterFixture {
protected:
    // Goes to the settings and back: the centre comes into view again.
    void comeBack() {
        // Any pushed screen would do for the round trip; what counts is that the centre is covered
        // and then appears again.
        ASSERT_TRUE(ui.tapRow(table(), kSettings));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
        ASSERT_EQ(ui.topController(), &centre());
    }
};

TEST_F(PersonalCenter, theAccreditationRowFollowsTheSessionsState) {
    struct Case {
        std::optional<double> type;
        const char* text;
        bool arrow;
        bool highlights;
        bool opensForm;
    };
    // Text and tap follow different rules. 4 and a missing type read "审核未通过" with an arrow, just
    // like 3, but open no form; of the states tried, 0 and 3 alone do. State 0 has an arrow
    // without a highlight, and state 2 a highlight without an arrow.
    const Case cases[] = {
        {0.0, "未认证", true, false, true},      {1.0, "审核中", false, false, false},
        {2.0, "审核通过", false, true, false},   {3.0, "审核未通过", true, true, true},
        {4.0, "审核未通过", true, true, false},  {std::nullopt, "审核未通过", true, true, false},
    };
    openCentre();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? std::to_string(*c.type) : "none");
        // The centre is not told of this change, so the row is due to show it only after
        // comeBack().
        UserPersonalInfo::instance()->type = c.type;
        comeBack();
        auto& cell = row(kAccreditation);
        EXPECT_EQ(cell.detailLabel->text(), c.text);
        EXPECT_FALSE(cell.detailLabel->isHidden());
        EXPECT_EQ(cell.accessoryType(), c.arrow ? TableViewCellAccessory::DisclosureIndicator : TableViewCellAccessory::None);
        EXPECT_EQ(cell.selectionStyle(), c.highlights ? TableViewCellSelectionStyle::Default : TableViewCellSelectionStyle::None);
        ASSERT_TRUE(ui.tapRow(table(), kAccreditation));
        ASSERT_TRUE(ui.settle());
        auto* form = ui.top<AccreditationViewController>();
        EXPECT_EQ(form != nullptr, c.opensForm);
        if (!form) {
            EXPECT_EQ(ui.topController(), &centre());
            continue;
        }
        // The form holds its delegate weakly and the centre must be it, since an accepted
        // application is reported back that way.
        EXPECT_EQ(form->delegate.lock().get(), &centre());
        EXPECT_EQ(form->titleLabelString(), "实名认证");
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(PersonalCenter, anAcceptedApplicationReadsUnderReviewAtOnce) {
    auto session = defaultSession();
    session["type"] = 0;
    openCentre(session);
    ASSERT_TRUE(ui.tapRow(table(), kAccreditation));
    ASSERT_TRUE(ui.settle());
    auto* form = ui.top<AccreditationViewController>();
    ASSERT_TRUE(form);
    // Makes the call that reports an accepted application, without filling in the form or sending
    // anything.
    form->delegate.lock()->transformComeBackAction();
    EXPECT_EQ(UserPersonalInfo::instance()->type, 1.0);
    // Read straight from the table while the form still covers it; row() would scroll the list. A
    // null cell would mean that the row is not loaded.
    auto* underForm = dynamic_cast<PersonalCenterCell1*>(table().cellForRow(kAccreditation));
    ASSERT_TRUE(underForm);
    EXPECT_EQ(underForm->detailLabel->text(), "审核中");
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(row(kAccreditation).detailLabel->text(), "审核中");
    ASSERT_TRUE(ui.tapRow(table(), kAccreditation));
    ASSERT_TRUE(ui.settle());
    // With type now 1 the row no longer leads anywhere.
    EXPECT_EQ(ui.topController(), &centre());
}

// On a small screen the list scrolls and its cells are reused: the state text, the arrow and
// the highlight of the accreditation row stay on that row.
TEST_F(PersonalCenter, onlyTheAccreditationRowCarriesAStateAfterReloadsAndScrolling) {
    // A copy of the current screen with another size, set before the centre is opened so that it
    // is laid out for 320 x 400.
    platform::Screen small = platform::Screen::main();
    small.points = {320, 400};
    platform::Screen::setMain(small);
    auto session = defaultSession();
    session["type"] = 1;
    openCentre(session);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0 and 2 show a refused application and round 1 one under review, so the state
        // changes between reloads.
        UserPersonalInfo::instance()->type = round % 2 ? 1.0 : 3.0;
        comeBack();
        // Going to the last row and back twice moves cells out of view and in again, which gives a
        // reused cell the chance to carry the state to a wrong row.
        for (const IndexPath at : {IndexPath{1, 0}, IndexPath{0, 0}, IndexPath{1, 0}, IndexPath{0, 0}}) row(at);  // down and up
        for (int section = 0; section < 2; ++section) {
            for (int r = 0; r < (section == 0 ? 5 : 1); ++r) {
                const IndexPath at{section, r};
                SCOPED_TRACE(testing::Message() << section << "," << r);
                auto& cell = row(at);
                if (at == kAccreditation) {
                    EXPECT_FALSE(cell.detailLabel->isHidden());
                    EXPECT_EQ(cell.detailLabel->text(), round % 2 ? "审核中" : "审核未通过");
                    continue;
                }
                // A reused cell must have its text cleared as well as hidden, and its arrow and
                // highlight restored.
                EXPECT_TRUE(cell.detailLabel->isHidden());
                EXPECT_EQ(cell.detailLabel->text(), "");
                EXPECT_EQ(cell.accessoryType(), TableViewCellAccessory::DisclosureIndicator);
                EXPECT_EQ(cell.selectionStyle(), TableViewCellSelectionStyle::Default);
            }
        }
    }
    // The main screen is shared by the whole process, so later tests would otherwise run at the
    // small size.
    platform::Screen::resetMain();
}

TEST_F(PersonalCenter, eachRowOpensItsScreenWithABackItemAndTheBarHidesAgainOnReturn) {
    struct Case {
        IndexPath at;
        const char* screen;
    };
    // The accreditation and share rows are left out here, as they do not simply push a screen;
    // they have tests of their own.
    const Case cases[] = {
        {{0, 0}, "MyCovenantViewController"}, {{0, 1}, "MyReceiptsViewController"},
        {{0, 2}, "MoodDiaryViewController1"}, {{1, 0}, "SettingViewController1"},
    };
    openCentre();
    EXPECT_TRUE(stack().isNavigationBarHidden());
    // Shared by the rows and the header's button. It expects the pushed screen on top and leaves
    // with the centre on top again, so calls can follow one another.
    auto check = [&](const char* screen) {
        auto* top = ui.topController();
        ASSERT_TRUE(top);
        EXPECT_EQ(top->className(), screen);
        EXPECT_TRUE(top->hidesBottomBarWhenPushed());
        // The back item is looked for on the centre, because a navigation bar takes the back title
        // from the screen below the top one.
        ASSERT_TRUE(centre().navigationItem().backBarButtonItem());
        EXPECT_EQ(centre().navigationItem().backBarButtonItem()->title(), "返回");
        EXPECT_EQ(stack().navigationBar().tintColor(), platform::Color::whiteColor());
        EXPECT_FALSE(stack().isNavigationBarHidden());
        ASSERT_TRUE(ui.tapBack());
        finishRequests();
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(ui.topController(), &centre());
        EXPECT_TRUE(stack().isNavigationBarHidden());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // Cleared before each push, so that the item found afterwards was made by this push and
        // not by an earlier one.
        centre().navigationItem().setBackBarButtonItem(nullptr);
        ASSERT_TRUE(ui.tapRow(table(), c.at));
        finishRequests();
        ASSERT_TRUE(ui.settle());
        check(c.screen);
    }
    SCOPED_TRACE("the header's button to the profile editor");
    centre().navigationItem().setBackBarButtonItem(nullptr);
    ASSERT_TRUE(ui.tap(*header().personalBtn));
    ASSERT_TRUE(ui.settle());
    auto* editor = ui.top<PersonalInfoViewController>();
    ASSERT_TRUE(editor);
    // An editor opened from the centre gets no block to run after a save.
    EXPECT_FALSE(editor->settingSuccessBlock());
    check("PersonalInfoViewController");
}

TEST_F(PersonalCenter, theShareRowOpensTheSheetAndPushesNothing) {
    openCentre();
    ASSERT_TRUE(ui.tapRow(table(), IndexPath{0, 4}));
    ASSERT_TRUE(ui.settle());
    // One controller on the stack means the centre alone: the sheet lies over it and is not a
    // pushed screen.
    EXPECT_EQ(stack().viewControllers().size(), 1u);
    EXPECT_EQ(ui.topController(), &centre());
    EXPECT_TRUE(centre().wechatmenu());
}

TEST_F(PersonalCenter, theRowsShowTheirTitlesAndIconsInTwoGroups) {
    struct Case {
        IndexPath at;
        const char* title;
        const char* icon;
    };
    // Title and icon name differ for several rows, so both are listed.
    const Case cases[] = {
        {{0, 0}, "我的约单(我约别人)", "我的约单"}, {{0, 1}, "我的租单(别人约我)", "我的租单"},
        {{0, 2}, "心情日记", "心情日记"},           {{0, 3}, "实名认证", "实名认证"},
        {{0, 4}, "分享我的信息", "分享信息"},       {{1, 0}, "账号设置", "设置"},
    };
    openCentre();
    EXPECT_EQ(table().numberOfSections(), 2);
    EXPECT_EQ(table().numberOfRows(0), 5);
    EXPECT_EQ(table().numberOfRows(1), 1);
    // The label's height also sets the icon's side, so it is measured once and used for all the
    // rows.
    const double h = row({0, 0}).nameLabel->frame().height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto& cell = row(c.at);
        EXPECT_EQ(cell.nameLabel->text(), c.title);
        ASSERT_TRUE(cell.iconImg->image());
        EXPECT_EQ(cell.iconImg->image()->name(), c.icon);
        EXPECT_EQ(cell.frame().height(), 48);
        // The icon is square and centred in the 48-point row. With a label 20 points high it would
        // be 20 x 20 at y = 24 - 10 = 14.
        EXPECT_EQ(cell.iconImg->frame(), Rect(10, 24 - h / 2, h, h));
        EXPECT_EQ(cell.line->frame(), Rect(0, 47.5, 375, 0.5));
    }
    // The state text ends 20 points from the right edge; section 1 stands 10 points apart.
    EXPECT_DOUBLE_EQ(row(kAccreditation).detailLabel->frame().maxX(), 375 - 20);
    EXPECT_DOUBLE_EQ(table().rectForRow(kSettings).minY() - table().rectForRow({0, 4}).maxY(), 10);
}

// --- The header ---

TEST_F(PersonalCenter, theHeaderIsLaidOutForTheScreenAndStretchesUnderAPull) {
    openCentre();
    auto& h = header();
    EXPECT_EQ(h.frame(), Rect(0, 0, 375, 244));
    // Centred: (375 - 100) / 2 = 137.5. The labels follow below with gaps of 10 points: 54 + 100 +
    // 10 = 164, then 164 + 16 + 10 = 190.
    EXPECT_EQ(h.headerBtn->frame(), Rect(137.5, 54, 100, 100));
    EXPECT_EQ(h.personalBtn->frame(), Rect(303, 25, 57, 34));
    EXPECT_EQ(h.nameLabel->frame(), Rect(0, 164, 375, 16));
    EXPECT_EQ(h.mivuLabel->frame(), Rect(0, 190, 375, 16));

    // Scrolled up the header is left as it is.
    table().setContentOffset({0, 30});
    EXPECT_EQ(h.childView->frame(), Rect(0, 0, 375, 244));
    EXPECT_EQ(h.headerBtn->frame(), Rect(137.5, 54, 100, 100));

    table().setContentOffset({0, -40});
    // A pull of 40 moves the top up by 40 and adds 40 to the height, 244 + 40 = 284, so the bottom
    // edge stays at 244. The button and labels move down by half the pull: 54 + 20 = 74, 164 + 20
    // = 184 and 190 + 20 = 210.
    EXPECT_EQ(h.childView->frame(), Rect(0, -40, 375, 284));
    EXPECT_EQ(h.headerBtn->frame(), Rect(137.5, 74, 100, 100));
    EXPECT_EQ(h.nameLabel->frame(), Rect(0, 184, 375, 16));
    EXPECT_EQ(h.mivuLabel->frame(), Rect(0, 210, 375, 16));
    table().setContentOffset({0, 0});
    EXPECT_EQ(h.headerBtn->frame(), Rect(137.5, 74, 100, 100)) << "y 0 changes nothing";
}

TEST_F(PersonalCenter, withoutAHeadImageTheHeaderShowsThePlaceholderAndTheSessionsTexts) {
    auto session = defaultSession();
    session["mivuid"] = "123";
    openCentre(session);
    auto& h = header();
    // The placeholder is the button's background, apart from the image that a loaded picture sets.
    ASSERT_TRUE(h.headerBtn->backgroundImageForState(platform::ControlStateNormal));
    EXPECT_EQ(h.headerBtn->backgroundImageForState(platform::ControlStateNormal)->name(), "mine_logo_big");
    EXPECT_EQ(h.nameLabel->text(), "小柚");
    EXPECT_EQ(h.mivuLabel->text(), "沐柚号:123");
    // "@!" marks the thumbnail's address, so no request for one may have gone out.
    for (const auto& request : api.requests()) EXPECT_EQ(request.path.find("@!"), std::string::npos) << request.path;
}

TEST_F(PersonalCenter, afterAnotherAccountSignsInTheHeaderShowsItsValuesBlankIncluded) {
    auto first = defaultSession();
    first["mivuid"] = "123";
    openCentre(first);
    ASSERT_EQ(header().nameLabel->text(), "小柚");

    struct Case {
        const char* name;
        platform::Json account;
        const char* nickname;
        const char* number;
    };
    // The cases run on one centre, each after an account with other values, so a text left
    // standing would show. A nickname of spaces counts as blank, and without a number the "沐柚号:"
    // prefix is dropped too.
    const Case cases[] = {
        {"no nickname, no number", platform::Json{{"token", "tok-10"}, {"_id", 10}}, "", ""},
        {"blank nickname, a number", platform::Json{{"token", "tok-11"}, {"_id", 11}, {"nickname", "  "}, {"mivuid", "456"}},
         "", "沐柚号:456"},
        {"both", platform::Json{{"token", "tok-12"}, {"_id", 12}, {"nickname", "阿木"}, {"mivuid", "789"}}, "阿木",
         "沐柚号:789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first account brings neither nickname nor number, so the old values have to be
        // cleared out of the session beforehand.
        UserPersonalInfo::instance()->clearData();
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(c.account);
        comeBack();
        EXPECT_EQ(header().nameLabel->text(), c.nickname);
        EXPECT_EQ(header().mivuLabel->text(), c.number);
    }
}

TEST_F(PersonalCenter, theHeaderFirstAsksTheThumbnailAndEachAppearanceTheFullImage) {
    // The two pictures differ in size, so the width of the shown image, 300 or 160, tells which
    // address it came from.
    const auto url = servePicture("me.jpg", {300, 300});
    servePicture("me.jpg@!p160x", {160, 160}, platform::Color::rgb(90, 160, 220));
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(platform::Json{{"headPhotoUrl", url}});

    // The header alone, as the centre makes it: the thumbnail.
    auto alone = platform::View::make<PersonalCenterHeaderView>(Rect(0, 0, 375, 244));
    // setUp takes the address from the session, which therefore has to be filled before the header
    // is made.
    alone->setUp();
    ASSERT_TRUE(waitFor([&] { return alone->headerBtn->currentImage() && alone->headerBtn->currentImage()->size().width == 160; }));
    EXPECT_EQ(api.requestsTo("pics/me.jpg@!p160x").size(), 1u);

    // In the centre each appearance shows the full image.
    auto session = defaultSession();
    session["headPhotoUrl"] = url;
    openCentre(session);
    ASSERT_TRUE(waitFor([&] { auto image = header().headerBtn->currentImage(); return image && image->size().width == 300; }));
    // A lower bound is enough, as the number of appearances during the opening is not what is
    // tested.
    ASSERT_GE(api.requestsTo("pics/me.jpg").size(), 1u);
    // Without this the picture from the first appearance would meet the check below, whether or
    // not coming back had set it again.
    header().headerBtn->setImage(nullptr);
    comeBack();
    ASSERT_TRUE(waitFor([&] { auto image = header().headerBtn->currentImage(); return image && image->size().width == 300; }));
}

}  // namespace
}  // namespace muyou::test
