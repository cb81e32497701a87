// Text as a person sees it on a screen: Chinese with several emoji in a label, a text field and a
// row, every emoji in its colours (not a black glyph of another font, nor the box of a missing
// one), and the whole compared with its reference picture.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/render/Render.h"

using namespace platform;

namespace {

class TextPicture : public test::ScreenFixture {
protected:
    void SetUp() override {
        test::ScreenFixture::SetUp();
        screen->view()->setBackgroundColor(Color::whiteColor());
    }

    // A label, a text field and a row showing `text`, one under the other.
    void show(const std::string& text) {
        label = add(View::make<Label>(Rect(15, 80, 345, 60)));
        label->setNumberOfLines(0);
        label->setFont(Font::system(17));
        label->setText(text);
        field = add(View::make<TextField>(Rect(15, 160, 345, 36)));
        field->setFont(Font::system(15));
        field->setText(text);
        row = add(View::make<TableViewCell>());
        row->setFrame(Rect(0, 210, 375, 44));
        row->textLabel().setText(text);
    }

    std::shared_ptr<Label> label;
    std::shared_ptr<TextField> field;
    std::shared_ptr<TableViewCell> row;
};

TEST_F(TextPicture, everyEmojiDrawsInColourInLabelsFieldsAndRows) {
    show("笑😀赞👍庆🎉爱❤️");
    const int emoji = 4;
    ASSERT_TRUE(ui.settle());
    const ImageRef image = renderToImage(window());

    // The runs of columns holding colourful pixels: one an emoji, the black characters between.
    auto colouredRuns = [&](const Rect& frame) {
        int runs = 0;
        bool inRun = false;
        for (double x = frame.minX(); x < frame.maxX(); x += 0.5) {
            bool coloured = false;
            for (double y = frame.minY(); y < frame.maxY() && !coloured; y += 0.5) {
                const Color c = pixelAt(*image, {x, y});
                coloured = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.4;
            }
            runs += coloured && !inRun;
            inRun = coloured;
        }
        return runs;
    };
    struct Case {
        const char* name;
        View& view;
    } cases[] = {{"label", *label}, {"text field", *field}, {"row", *row}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colouredRuns(c.view.frame()), emoji);
    }
}

TEST_F(TextPicture, emojiAmongChineseLookAsTheReferencePicture) {
    show("周末一起去爬山吧😀⛰️👍 好呀🎉❤️ 带上相机📷和零食🍙");
    field->setText("今天心情不错😊🌞");
    row->textLabel().setText("新朋友🐱请多关照🙏");

    EXPECT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("emoji-text"));
}

}  // namespace
