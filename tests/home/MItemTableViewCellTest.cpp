// The person card: its height for a record (picture proportions, tags), the frames it is built
// with and refitted to, the city icon's place, and the share icon's tap.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "home/MItemTableViewCell.h"
#include "home/HomeUserCells.h"
#include "platform/core/Json.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"

using namespace muyou;
using platform::Font;
using platform::Json;
using platform::Rect;

namespace {

class PersonCard : public platform::test::ScreenFixture {
protected:
    // Expected values are built from the screen's width, because the card's height is worked out
    // from the screen and not from a cell.
    static double W() { return platform::Screen::main().points.width; }
};

// The height is the picture scaled to the screen's width plus 50, or plus 70 and the tag cloud
// when the first tag is not blank. A picture of 200 by 300 gives w * 300 / 200 + 50 = 1.5 w + 50.
// If either size is missing, not positive or no number, the picture counts as a square of w. Only
// the first tag decides, so a blank one hides the good one after it.
TEST_F(PersonCard, theHeightFollowsThePicturesProportionsAndTheFirstTag) {
    const double w = W();
    const double oneTagCloud = SetLabelView::mesureLabelHeight({"唱歌"});
    // One tag on one line: the 18-point line and 20 around it.
    EXPECT_DOUBLE_EQ(oneTagCloud, platform::textSize("唱歌", Font::system(18)).height + 20);
    struct Case {
        const char* name;
        const char* record;
        double height;
    };
    const Case cases[] = {
        {"no sizes, no tags", R"({})", w + 50},
        {"not a record", R"([1,2])", w + 50},
        {"width 0", R"({"personImgWidth":0,"personImgHeight":300})", w + 50},
        {"height 0", R"({"personImgWidth":300,"personImgHeight":0})", w + 50},
        {"a negative width", R"({"personImgWidth":-200,"personImgHeight":300})", w + 50},
        {"only the width", R"({"personImgWidth":200})", w + 50},
        {"both sizes", R"({"personImgWidth":200,"personImgHeight":300})", w * 1.5 + 50},
        {"sizes as texts", R"({"personImgWidth":"200","personImgHeight":"100"})", w * 0.5 + 50},
        {"sizes that are no numbers", R"({"personImgWidth":"wide","personImgHeight":"tall"})", w + 50},
        {"an empty tag list", R"({"spelling":[]})", w + 50},
        {"a first tag of blanks", R"({"spelling":["  \n ","唱歌"]})", w + 50},
        {"a first tag of null", R"({"spelling":[null,"唱歌"]})", w + 50},
        {"tags as one text", R"({"spelling":"唱歌"})", w + 50},
        {"one tag", R"({"spelling":["唱歌"]})", w + 70 + oneTagCloud},
        {"one tag under a tall picture", R"({"personImgWidth":100,"personImgHeight":200,"spelling":["唱歌"]})",
         2 * w + 70 + oneTagCloud},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(MItemTableViewCell::heightForCell(Json::parse(c.record)), c.height);
    }
}

TEST_F(PersonCard, aCloudOfManyTagsAddsItsMeasuredHeight) {
    const std::vector<std::string> tags(12, "一起去看电影");
    Json record{{"spelling", tags}};
    const double cloud = SetLabelView::mesureLabelHeight(tags);
    // Makes sure the twelve tags really wrap; on a single line the test would say no more than the
    // one-tag case.
    EXPECT_GT(cloud, SetLabelView::mesureLabelHeight({"一起去看电影"}));  // several lines
    EXPECT_DOUBLE_EQ(MItemTableViewCell::heightForCell(record), W() + 70 + cloud);
}

// A number is never blank, not even 0, and neither is an empty array: only null and text without
// visible characters are.
TEST_F(PersonCard, blanksAreNoneNullAndWhiteSpaceButNeverANumber) {
    const Json values[] = {Json(), Json(""), Json(" \t\r\n"), Json("x"), Json(0), Json::array()};
    // Runs parallel to the values above, index by index, so both must change together.
    const bool blank[] = {true, true, true, false, false, false};
    // A null pointer stands for a key the record does not have.
    EXPECT_TRUE(MItemTableViewCell::isBlankString(nullptr));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i].dump());
        EXPECT_EQ(MItemTableViewCell::isBlankString(&values[i]), blank[i]);
    }
}

TEST_F(PersonCard, itIsBuiltWithTheRectsWholePointsAndRefittedToAnother) {
    // 375 wide, odd values so that the cut divisions show.
    const MItemRect rect{.width = 375, .height = 501, .pictureHeight = 361, .lineHeight = 21};
    auto card = std::make_shared<MItemTableViewCell>(rect);
    const double w = W();
    struct Case {
        const char* name;
        const platform::View* view;
        Rect frame;
    };
    // The second row of labels starts 30 below the picture height, at 391, and the icon is 16
    // high, which makes 407. The line then lies at 417 and the caption at 407 + 10 + 0.5 + 10 =
    // 427.5.
    const double cityBottom = 361 + 30 + 16;
    const double captionHeight = platform::textSize("可以租", Font::system(14)).height;
    // The picture is inset by 10 on each side: 375 - 20 = 355 and 361 - 20 = 341. The line,
    // caption and band take their width from the screen, while the other frames follow the rect,
    // so the two differ on a screen that is not 375 wide.
    const Case built[] = {
        {"card", card.get(), Rect(0, 0, 375, 501)},
        {"picture", card->headImage.get(), Rect(10, 10, 355, 341)},
        {"share", card->shareImageView.get(), Rect(315, 301, 40, 40)},
        {"name", card->labelName.get(), Rect(10, 361, 187 - 21 - 5, 21)},
        {"sex", card->sexImage.get(), Rect(10, 391, 42, 21)},
        {"age", card->labelAge.get(), Rect(30, 391, 93, 21)},
        {"city icon", card->cityImage.get(), Rect(370, 391, 16, 16)},
        {"city", card->labelCity.get(), Rect(281, 391, 73, 16)},
        {"line", card->cuttingLine.get(), Rect(10, cityBottom + 10, w - 20, 0.5)},
        {"caption", card->label.get(), Rect(10, cityBottom + 20.5, w, captionHeight)},
        {"band", card->bottomLineView.get(), Rect(0, 491, w, 10)},
    };
    for (const Case& c : built) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.view->frame(), c.frame);
    }
    EXPECT_EQ(card->label->text(), "可以租");
    EXPECT_TRUE(card->shareImageView->isHidden());
    // A card is built without a tag cloud.
    EXPECT_FALSE(card->setLabelView);

    // Refitting changes the card, the picture and the band: 320 - 20 = 300, 300 - 20 = 280 and 400
    // - 10 = 390. The caption and the name stay where the first rect put them, although the new
    // picture height is smaller.
    card->updateSubViewByFrame({.width = 320, .height = 400, .pictureHeight = 300, .lineHeight = 21});
    const Case refitted[] = {
        {"card", card.get(), Rect(0, 0, 320, 400)},
        {"picture", card->headImage.get(), Rect(10, 10, 300, 280)},
        {"caption", card->label.get(), Rect(10, cityBottom + 20.5, w, captionHeight)},
        {"band", card->bottomLineView.get(), Rect(0, 390, w, 10)},
        {"name (kept)", card->labelName.get(), Rect(10, 361, 161, 21)},
    };
    for (const Case& c : refitted) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.view->frame(), c.frame);
    }
}

TEST_F(PersonCard, theCityIconStandsFivePointsBeforeTheCitysText) {
    auto card = std::make_shared<MItemTableViewCell>(MItemRect{.width = 375, .height = 500, .pictureHeight = 360, .lineHeight = 20});
    // A short name, a long one and none at all; with no text the width is 0 and the icon ends 5
    // points before the label's right edge.
    for (const char* city : {"广州市", "乌鲁木齐市", ""}) {
        SCOPED_TRACE(city);
        card->labelCity->setText(city);
        // The icon is placed from the text's measured width, so this call has to come after the
        // text is set.
        card->sizeToFit();
        const double textWidth = platform::textSize(city, Font::system(12)).width;
        EXPECT_DOUBLE_EQ(card->cityImage->frame().maxX(), card->labelCity->frame().maxX() - textWidth - 5);
        // The icon is built 16 points square and becomes 15 once it is placed.
        EXPECT_EQ(card->cityImage->frame().size, platform::Size(15, 15));
    }
}

// Keeps every number it is told, so a test sees both how often the card reported and with which
// place.
class ShareRecorder : public MItemTableViewCellDelegate {
public:
    void shareBtnClicked(std::int64_t num) override { taps.push_back(num); }
    std::vector<std::int64_t> taps;
};

TEST_F(PersonCard, aTapOnTheShownShareIconHandsTheCardsPlaceToTheDelegate) {
    auto card = add(std::make_shared<MItemTableViewCell>(MItemRect{.width = 375, .height = 500, .pictureHeight = 360, .lineHeight = 20}));
    auto recorder = std::make_shared<ShareRecorder>();
    // The card does not keep its delegate alive, so the test holds the recorder itself. Dropping
    // it further down is what makes the delegate go away.
    card->delegate = recorder;
    // The card hands this number back unchanged, which lets a list tell which of its cards was
    // tapped.
    card->num = 7;
    window().layoutIfNeeded();

    EXPECT_FALSE(ui.isOnScreen(*card->shareImageView));  // hidden until the card's user shows it
    card->shareImageView->setHidden(false);
    ASSERT_TRUE(ui.tap(*card->shareImageView));
    EXPECT_EQ(recorder->taps, std::vector<std::int64_t>{7});

    recorder.reset();  // a delegate that is gone is told nothing
    // The icon still takes the tap; the card just finds nobody to tell.
    EXPECT_TRUE(ui.tap(*card->shareImageView));
}

TEST_F(PersonCard, theRecordIsKeptButNotShown) {
    auto card = std::make_shared<MItemTableViewCell>(MItemRect{.width = 375, .height = 500, .pictureHeight = 360, .lineHeight = 20});
    card->setDictionary(Json{{"nickname", "小雨"}, {"age", 22}});
    EXPECT_EQ(card->dictionary["nickname"], "小雨");
    // Setting the record only stores it. Filling the labels is left to whoever uses the card.
    EXPECT_EQ(card->labelName->text(), "");
    EXPECT_EQ(card->labelAge->text(), "");
}

}  // namespace
