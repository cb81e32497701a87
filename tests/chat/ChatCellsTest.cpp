// Message cells: reuse identifiers, row heights without a cell, and where the head image and the
// bubble of a received message go.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chat/EMChatViewCell.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"

using namespace muyou;
using platform::Rect;

namespace {

// The text, address, duration and nickname are filled in whatever the type, so one builder serves
// each kind of bubble. The last argument is 0 for a one-to-one chat and 1 for a group.
std::shared_ptr<MessageModel> cellModel(int type, bool mine, int conversationType = 0) {
    auto m = std::make_shared<MessageModel>();
    m->type = type;
    m->isSender = mine;
    m->messageType = conversationType;
    m->content = "好";
    m->address = "北京";
    m->time = 3;
    m->nickName = "小雨";
    return m;
}

class ChatCells : public platform::test::ScreenFixture {};

TEST_F(ChatCells, twelveReuseIdentifiersBySideAndKind) {
    struct Case {
        int type;
        const char* kind;
    };
    // Types 0, 6 and 7 have no kind of their own and share the bare prefix. That leaves six
    // endings on two sides, which makes the twelve identifiers.
    const Case cases[] = {{1, "Text"}, {2, "Image"}, {3, "Video"}, {4, "Location"}, {5, "Audio"}, {0, ""}, {6, ""}, {7, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(EMChatViewCell::cellIdentifierForMessageModel(*cellModel(c.type, true)),
                  std::string("MessageCellSender") + c.kind);
        EXPECT_EQ(EMChatViewCell::cellIdentifierForMessageModel(*cellModel(c.type, false)),
                  std::string("MessageCellReceiver") + c.kind);
    }
}

TEST_F(ChatCells, rowHeightsComeFromTheBubbleClassWithAMinimum) {
    // Asked from the font instead of written as a number, so the text row's expected height
    // follows the font in use.
    const double textLine = platform::Font::system(14).lineHeight();
    struct Case {
        const char* name;
        std::shared_ptr<MessageModel> model;
        double height;
    };
    auto wide = cellModel(2, true);
    // The received picture below keeps the model's default size and is expected to be 136 + 25 + 8
    // = 169 high, against 139 for this one.
    wide->size = {400, 300};
    // The text case works out like this: with a line height of 16.7, trunc(32.7) + 25 is 57, which
    // beats the minimum of 50, and 8 more gives 65.
    const Case cases[] = {
        {"voice", cellModel(5, true), 74},
        {"location", cellModel(4, false), 144},
        {"no bubble", cellModel(0, true), 73},
        {"command", cellModel(7, false), 73},
        {"one-line text", cellModel(1, true), std::max(50.0, std::trunc(textLine + 16) + 25) + 8},
        {"wide image", wide, 106 + 25 + 8},
        {"tall image", cellModel(2, false), 136 + 25 + 8},
        {"received group voice", cellModel(5, false, 1), 78},
        {"my group voice", cellModel(5, true, 1), 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(EMChatViewCell::tableViewHeightForRow(*c.model), c.height);
    }
    // The base class knows no bubble: its 48 equals the bottom edge of the head image, 8 + 40.
    EXPECT_DOUBLE_EQ(EMChatViewBaseCell::tableViewHeightForRow(*cellModel(1, true)), 48);
}

TEST_F(ChatCells, aReceivedOneToOneTextHasItsHeadAt5AndItsBubbleAt50By8WithNoStatusBox) {
    auto m = cellModel(1, false);
    auto cell = std::make_shared<EMChatViewCell>(m, EMChatViewCell::cellIdentifierForMessageModel(*m));
    cell->setFrame(Rect(0, 0, 375, EMChatViewCell::tableViewHeightForRow(*m)));
    cell->setMessageModel(m);
    add(cell);
    // The frames read below are results of layout, so this must come after the model is set and
    // the cell is in the window.
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->headImageView().frame(), Rect(5, 8, 40, 40));
    ASSERT_TRUE(cell->bubbleView());
    EXPECT_EQ(cell->bubbleView()->frame().origin, (platform::Point{50, 8}));
    EXPECT_TRUE(cell->nameLabel().isHidden());
    // A received one-to-one cell has neither of these views at all, which differs from having them
    // hidden.
    EXPECT_FALSE(cell->activityView());
    EXPECT_FALSE(cell->retryButton());
    EXPECT_EQ(cell->headImageView().cornerRadius(), 3);
    EXPECT_TRUE(cell->headImageView().clipsToBounds());
}

TEST_F(ChatCells, aReceivedGroupMessageShowsTheNameAndPutsTheBubbleAt25) {
    auto m = cellModel(5, false, 1);
    auto cell = std::make_shared<EMChatViewCell>(m, EMChatViewCell::cellIdentifierForMessageModel(*m));
    // 78 is the height the row height test expects for a received group voice.
    cell->setFrame(Rect(0, 0, 375, 78));
    cell->setMessageModel(m);
    add(cell);
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->nameLabel().isHidden());
    EXPECT_EQ(cell->nameLabel().text(), "小雨");
    EXPECT_EQ(cell->nameLabel().frame().origin, (platform::Point{55, 8}));
    EXPECT_DOUBLE_EQ(cell->nameLabel().frame().width(), 180);
    EXPECT_EQ(cell->bubbleView()->frame().origin, (platform::Point{50, 25}));
}

TEST_F(ChatCells, aCellWithoutABubbleShowsTheHeadOnly) {
    auto m = cellModel(7, true);
    auto cell = std::make_shared<EMChatViewCell>(m, EMChatViewCell::cellIdentifierForMessageModel(*m));
    // No model is set after construction, so both answers come from what the constructor builds. A
    // message of mine gets its activity view even without a bubble.
    EXPECT_FALSE(cell->bubbleView());
    EXPECT_TRUE(cell->activityView());
}

}  // namespace
