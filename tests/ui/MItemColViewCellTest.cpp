// The collection cell of an image and a caption: its layout for its frame, the caption's font
// on narrow and wider screens, and the background that follows its model's selection.

#include <memory>

#include <gtest/gtest.h>

#include "platform/testing/Fixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "ui/base/BaseModel.h"
#include "ui/lists/MItemColViewCell.h"

using namespace muyou;
using platform::Color;
using platform::Rect;

class MItemColViewCellTest : public platform::test::Fixture {
protected:
    // The main screen is shared by the whole program and the font test replaces it, so it is put
    // back after each test, or later ones would measure against the wrong width.
    void TearDown() override {
        platform::Screen::resetMain();
        Fixture::TearDown();
    }
};

TEST_F(MItemColViewCellTest, laysOutItsBackgroundImageAndCaptionForItsFrame) {
    MItemColViewCell cell(Rect(0, 0, 80, 60));
    EXPECT_EQ(cell.myBackgroundView()->frame(), Rect(40 - 35, 2, 70, 70));
    // The image keeps 5 points on each side, 80 - 10 by 60 - 10, and the caption starts where it
    // ends, at 5 + 50 = 55.
    EXPECT_EQ(cell.imgView()->frame(), Rect(5, 5, 70, 50));
    EXPECT_EQ(cell.text()->frame(), Rect(5, 55, 70, 20));
    EXPECT_EQ(cell.text()->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(cell.text()->textColor(), Color::rgb(51, 51, 51));
}

TEST_F(MItemColViewCellTest, captionFontFollowsTheScreenWidth) {
    struct Case {
        double width, fontSize;
    };
    // 359 and 360 stand on either side of the limit: the larger font starts at exactly 360.
    for (const Case c : {Case{320, 10}, Case{359, 10}, Case{360, 14}, Case{375, 14}}) {
        SCOPED_TRACE(c.width);
        platform::Screen screen;
        screen.points = {c.width, 568};
        // Set before the cell is built, because nothing afterwards tells the cell about a new
        // width.
        platform::Screen::setMain(screen);
        MItemColViewCell cell(Rect(0, 0, 80, 60));
        EXPECT_EQ(cell.text()->font().size, c.fontSize);
    }
}

TEST_F(MItemColViewCellTest, theBackgroundShowsTheModelsSelection) {
    MItemColViewCell cell(Rect(0, 0, 80, 60));
    auto model = std::make_shared<BaseModel>();
    cell.setModel(model);
    EXPECT_EQ(cell.myBackgroundView()->backgroundColor(), Color::whiteColor());
    model->isSelected = true;
    // The pointer is the same as before and only its flag changed, so the setter must not skip an
    // equal model.
    cell.setModel(model);
    EXPECT_EQ(cell.model(), model);
    EXPECT_EQ(cell.myBackgroundView()->backgroundColor(), Color::rgb(245, 245, 245));
    // Null is accepted and counts as not selected, which clears the grey left by the model before.
    cell.setModel(nullptr);
    EXPECT_EQ(cell.myBackgroundView()->backgroundColor(), Color::whiteColor());
}
