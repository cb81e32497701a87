// The form row: where its parts go in each way the screens set it up, the arrow placed at
// once, the tap and its switches, input in the field; and the inset text field it holds.

#include "ui/forms/SectionView.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/text/TextLayout.h"
#include "ui/forms/InsetsTextField.h"

using namespace muyou;
using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

// The tests measure titles with this font to work out where the field starts, so it has to be the
// font the row gives its label; the layout test checks that.
const platform::Font kTitleFont = platform::Font::system(14);

double titleWidth(const std::string& title) { return platform::textSize(title, kTitleFont).width; }

class SectionViewTest : public platform::test::ScreenFixture {};

}  // namespace

TEST_F(SectionViewTest, aNewRowHoldsItsPartsInOrderAndStyled) {
    auto row = SectionView::viewWithTitle("更新版本", "当前版本 1.2.0", Rect(0, 64, 375, 45));
    EXPECT_EQ(row->frame(), Rect(0, 64, 375, 45));
    EXPECT_EQ(row->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(row->titleLeftPadding, 15);
    EXPECT_EQ(row->titleLabel->text(), "更新版本");
    EXPECT_EQ(row->contentTextField->text(), "当前版本 1.2.0");
    // Subviews run from back to front: the button lies under the other parts, which must let
    // touches through for the row to be tapped. The field does so by starting with interaction
    // off, as checked further down.
    const std::vector<platform::View*> order = {row->bgButton(), row->iconImageView.get(), row->titleLabel.get(),
                                                row->contentTextField.get(), row->topSeparator(), row->arrowView(),
                                                row->separator()};
    ASSERT_EQ(row->subviews().size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(row->subviews()[i].get(), order[i]) << i;

    EXPECT_EQ(row->titleLabel->textColor(), Color::rgb(51, 51, 51));
    auto& field = *row->contentTextField;
    // The row takes back what the field's own initialisers set: there the inset is 15 by default
    // and a background image is present, here 0 and none.
    EXPECT_EQ(field.paddding, 0);
    EXPECT_EQ(field.background(), nullptr);
    EXPECT_EQ(field.textColor(), Color::rgb(102, 102, 102));
    EXPECT_EQ(field.textAlignment(), platform::TextAlignment::Right);
    EXPECT_EQ(field.font(), platform::Font::system(14));
    EXPECT_FALSE(field.isUserInteractionEnabled());
    EXPECT_TRUE(row->topSeparator()->isHidden());
    EXPECT_TRUE(row->arrowView()->isHidden());
    EXPECT_FALSE(row->separator()->isHidden());
    EXPECT_EQ(row->separator()->backgroundColor(), Color::rgb(210, 210, 210));
    EXPECT_EQ(row->arrowView()->bounds().size, Size(7, 18));
    EXPECT_EQ(row->bgButton()->currentBackgroundImage()->size(), Size(1, 1));
    // The two images have to differ, or a press on the row would not show.
    EXPECT_NE(row->bgButton()->backgroundImageForState(platform::ControlStateHighlighted),
              row->bgButton()->backgroundImageForState(platform::ControlStateNormal));

    // A row made with a frame alone has no parts, and its operations do nothing.
    SectionView plain(Rect(0, 0, 375, 45));
    EXPECT_TRUE(plain.subviews().empty());
    plain.setIsShowArrow(true);
    plain.setIconImage(platform::Image::solid(Color::red(), {24, 24}));
    plain.setIsCanInputContent(true);
    plain.setIsClosePressed(true);
    plain.setSeparatorLeftPadding(15);
    plain.setTextFiledPadding(20);
    plain.layoutSubviews();
    EXPECT_TRUE(plain.subviews().empty());
}

TEST_F(SectionViewTest, theLayoutPassPlacesThePartsForEachKindOfRow) {
    struct Case {
        const char* name;
        std::string title;
        double height;
        bool icon;
        double separatorLeft, separatorRight;
        Rect titleFrame, fieldFrame, separatorFrame;
    };
    // The field starts 10 points after the title's text and ends 27 short of the right inset: with
    // an inset of 10 that is 375 - 10 - 27 = 338, whatever the title's width. Without a title the
    // gap of 10 goes too, so the field starts at 15.
    const double version = titleWidth("更新版本");
    // titleFrame is as wide as the row less the left padding and the right inset, 375 - 15 - 10 =
    // 350 in the last case, not as wide as its text. With an icon, title and field start 15 past
    // its right edge: 15 + 24 + 15 = 54.
    const Case cases[] = {
        // The input rows of the sign-in screens: no title, an icon the screen puts at (15, 10).
        {"icon, no title", "", 46, true, 0, 0, Rect(39 + 15, 0, 360, 46), Rect(39 + 15, 0, 375 - 15 - 39 - 27, 46),
         Rect(0, 45.5, 375, 0.5)},
        // The about screen's rows: a title, the line inset 15.
        {"title", "更新版本", 45, false, 15, 0, Rect(15, 0, 360, 45),
         Rect(version + 10 + 15, 0, 375 - 15 - (version + 10) - 27, 45), Rect(15, 44.5, 360, 0.5)},
        {"nothing", "", 45, false, 0, 0, Rect(15, 0, 360, 45), Rect(15, 0, 375 - 15 - 27, 45), Rect(0, 44.5, 375, 0.5)},
        {"right inset", "更新版本", 50, false, 15, 10, Rect(15, 0, 350, 50),
         Rect(version + 10 + 15, 0, 375 - 15 - 10 - (version + 10) - 27, 50), Rect(15, 49.5, 350, 0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = add(SectionView::viewWithTitle(c.title, "", Rect(0, 100, 375, c.height)));
        row->setSeparatorLeftPadding(c.separatorLeft);
        row->setSeparatorRightPadding(c.separatorRight);
        if (c.icon) {
            row->setIconImage(platform::Image::solid(Color::red(), {24, 24}));
            // Setting the image gives the icon the image's size and centres it in the row's
            // height: (46 - 24) / 2 = 11. It is then moved to y 10, as the screens do, before the
            // layout pass runs.
            EXPECT_EQ(row->iconImageView->frame(), Rect(15, (c.height - 24) / 2, 24, 24));
            row->iconImageView->setFrame(Rect(15, 10, 24, 24));
        }
        // layoutIfNeeded does nothing for a view that is not marked, so the row is marked to make
        // sure the pass runs after the last changes.
        row->setNeedsLayout();
        row->layoutIfNeeded();
        EXPECT_EQ(row->bgButton()->frame(), Rect(0, 0, 375, c.height));
        EXPECT_EQ(row->topSeparator()->frame(), Rect(0, 0, 375, 0.5));
        EXPECT_EQ(row->titleLabel->frame(), c.titleFrame);
        EXPECT_EQ(row->titleLabel->font(), kTitleFont);
        EXPECT_EQ(row->contentTextField->frame(), c.fieldFrame);
        EXPECT_EQ(row->separator()->frame(), c.separatorFrame);
        // The arrow gets its frame although it is hidden: nothing in this test turns it on.
        EXPECT_EQ(row->arrowView()->frame(), Rect(375 - 7 - 15, (c.height - 18) / 2, 7, 18));
        row->removeFromSuperview();
    }
}

TEST_F(SectionViewTest, theArrowPlacesFieldAndArrowAtOnceUntilTheNextLayout) {
    auto row = add(SectionView::viewWithTitle("用户使用协议", "", Rect(0, 100, 375, 45)));
    row->layoutIfNeeded();
    // The arrow switch puts the field 15 points after the title's text, while the layout pass puts
    // it 10 after, so the field moves 5 to the left at the next pass.
    const double x = 15 + titleWidth("用户使用协议") + 15;

    row->setIsShowArrow(true);
    EXPECT_TRUE(row->isShowArrow());
    EXPECT_FALSE(row->arrowView()->isHidden());
    EXPECT_EQ(row->contentTextField->frame(), Rect(x, 0, 375 - x - 27, 45));
    EXPECT_EQ(row->arrowView()->frame(), Rect(353, 13.5, 7, 18));

    // Hiding the arrow gives the field some of its room back: the right margin falls from 27 to
    // 15, to which the inset of 5 is added.
    row->setSeparatorRightPadding(5);
    row->setIsShowArrow(false);
    EXPECT_TRUE(row->arrowView()->isHidden());
    EXPECT_EQ(row->contentTextField->frame(), Rect(x, 0, 375 - x - 5 - 15, 45));

    // The layout pass puts its own frames back, keeping the arrow's room.
    row->setNeedsLayout();
    row->layoutIfNeeded();
    const double grown = titleWidth("用户使用协议") + 10;
    EXPECT_EQ(row->contentTextField->frame(), Rect(grown + 15, 0, 375 - 15 - 5 - grown - 27, 45));
}

TEST_F(SectionViewTest, theLinesFollowTheirSwitchesAndInsets) {
    auto row = add(SectionView::viewWithTitle("设置", "", Rect(0, 100, 375, 45)));
    row->layoutIfNeeded();
    row->setIsShowTopSeparatorLine(true);
    EXPECT_FALSE(row->topSeparator()->isHidden());
    row->setIsShowTopSeparatorLine(false);
    EXPECT_TRUE(row->topSeparator()->isHidden());
    row->setSeparatorHidden(true);
    EXPECT_TRUE(row->separator()->isHidden());
    EXPECT_TRUE(row->separatorHidden());
    row->setSeparatorHidden(false);
    EXPECT_FALSE(row->separator()->isHidden());
    // With a left inset of 15 and none on the right the line runs from 15 to the right edge.
    row->setSeparatorLeftPadding(15);
    EXPECT_EQ(row->separator()->frame(), Rect(15, 44.5, 360, 0.5));
    EXPECT_DOUBLE_EQ(row->separator()->frame().maxX(), 375);
    // Each inset moves the line without a layout pass: the width becomes 375 - 15 - 20 = 340, and
    // y stays at 45 - 0.5 = 44.5.
    row->setSeparatorRightPadding(20);
    EXPECT_EQ(row->separator()->frame(), Rect(15, 44.5, 340, 0.5));
}

TEST_F(SectionViewTest, aTapCallsTheBlockUnlessTheTapIsTurnedOffForGood) {
    auto row = add(SectionView::viewWithTitle("用户使用协议", "", Rect(0, 100, 375, 45)));
    int calls = 0;
    SectionView* tapped = nullptr;
    // The block is handed the row that was tapped, so one block can serve several rows.
    row->selectBlock = [&](SectionView& r) {
        ++calls;
        tapped = &r;
    };
    ASSERT_TRUE(ui.tap("用户使用协议"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tapped, row.get());

    row->setIsClosePressed(true);
    EXPECT_FALSE(row->bgButton()->isEnabled());
    // The point is the middle of the row, which spans y 100 to 145, so the tap really falls on the
    // disabled button.
    ui.tapAt({187, 122});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(row->bgButton()->isHighlighted());
    row->setIsClosePressed(false);  // does not turn it back on
    EXPECT_FALSE(row->bgButton()->isEnabled());
    ui.tapAt({187, 122});
    EXPECT_EQ(calls, 1);

    // Without a block a tap does nothing.
    auto other = add(SectionView::viewWithTitle("关于我们", "", Rect(0, 200, 375, 45)));
    ASSERT_TRUE(ui.tap("关于我们"));
}

TEST_F(SectionViewTest, anInputRowTakesTypingAndAReadOnlyOneDoesNot) {
    auto row = add(SectionView::viewWithTitle("", "", Rect(0, 100, 375, 46)));
    row->contentTextField->setPlaceholder("请输入手机号码");
    row->contentTextField->setTextAlignment(platform::TextAlignment::Left);
    row->setIsClosePressed(true);
    // The row's own interaction is switched off first to show that setIsCanInputContent(true)
    // turns on both the row and the field. Passing false later turns off only the field.
    row->setUserInteractionEnabled(false);
    row->setIsCanInputContent(true);
    EXPECT_TRUE(row->isUserInteractionEnabled());
    EXPECT_TRUE(row->contentTextField->isUserInteractionEnabled());
    ASSERT_TRUE(ui.typeInto(*row->contentTextField, "13800000000"));
    EXPECT_EQ(row->contentTextField->text(), "13800000000");
    // Focus is given up here, so that finding none at the end means the tap did not start input,
    // rather than depending on focus left from typing.
    row->contentTextField->resignFirstResponder();

    row->setIsCanInputContent(false);
    EXPECT_FALSE(row->contentTextField->isUserInteractionEnabled());
    EXPECT_TRUE(row->isUserInteractionEnabled());  // the row's own stays on
    ui.tapAt({187, 123});
    EXPECT_FALSE(row->contentTextField->isFirstResponder());
}

TEST_F(SectionViewTest, theFieldsInsetsComeFromTheRow) {
    auto row = add(SectionView::viewWithTitle("更新版本", "当前版本 1.2.0", Rect(0, 100, 375, 45)));
    row->layoutIfNeeded();
    row->setTextFiledPadding(20);
    row->setTextFiledVerticalPadding(4);
    EXPECT_EQ(row->textFiledPadding(), 20);
    EXPECT_EQ(row->contentTextField->paddding, 20);
    EXPECT_EQ(row->contentTextField->verticalPadding, 4);
    // The insets count on both sides: 2 x 20 = 40 off the width and 2 x 4 = 8 off the height,
    // which takes the laid-out field's 45 to 37.
    const Rect bounds = row->contentTextField->bounds();
    EXPECT_EQ(row->contentTextField->textRectForBounds(bounds),
              Rect(20, 4, bounds.width() - 40, bounds.height() - 8));
    EXPECT_TRUE(ui.shows("当前版本 1.2.0"));
}

TEST(InsetsTextField, eachInitialiserSetsItsInsetsAndTheLook) {
    struct Case {
        const char* name;
        InsetsTextField field;
        double padding, vertical;
    };
    Case cases[] = {
        {"init", InsetsTextField(), 15, 0},
        {"frame", InsetsTextField(Rect(0, 0, 200, 40)), 15, 0},
        {"padding", InsetsTextField(Rect(0, 0, 200, 40), 8), 8, 0},
        {"both", InsetsTextField(Rect(0, 0, 200, 40), 8, 5), 8, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.field.paddding, c.padding);
        EXPECT_EQ(c.field.verticalPadding, c.vertical);
        EXPECT_NE(c.field.background(), nullptr);
        EXPECT_EQ(c.field.textColor(), Color::rgb(80, 80, 80));
        EXPECT_EQ(c.field.textAlignment(), platform::TextAlignment::Left);
        EXPECT_EQ(c.field.contentVerticalAlignment(), platform::ContentVerticalAlignment::Center);
        // The rects are worked out from the bounds passed in, not from the field's own frame,
        // which is empty in the first case. Padding 8 and vertical 5 give (8, 5, 184, 30).
        const Rect b(0, 0, 200, 40);
        const Rect expected(c.padding, c.vertical, 200 - 2 * c.padding, 40 - 2 * c.vertical);
        // Text, editing and placeholder rects must be the same, or the text would jump when
        // editing begins.
        EXPECT_EQ(c.field.textRectForBounds(b), expected);
        EXPECT_EQ(c.field.editingRectForBounds(b), expected);
        EXPECT_EQ(c.field.placeholderRectForBounds(b), expected);
    }
    EXPECT_EQ(InsetsTextField().frame(), Rect());
    // Cap insets mark the edges of the background that are not stretched, here 30 points at the
    // left and 23 at the top.
    EXPECT_EQ(InsetsTextField().background()->capInsets().left, 30);
    EXPECT_EQ(InsetsTextField().background()->capInsets().top, 23);
}
