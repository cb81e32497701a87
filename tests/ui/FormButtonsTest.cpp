// The form factories and buttons: the factory's labels, accent button, header, link button,
// labelled field and image bar button; the label factories; the underlined button's line; the
// save bar; the block button; the button with its title under its image.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"
#include "ui/forms/BVUnderlineButton.h"
#include "ui/forms/MVSaveButtonView.h"
#include "ui/forms/MyButton.h"
#include "ui/forms/UIQarnoControl.h"
#include "ui/forms/VerticalLayoutButton.h"
#include "ui/forms/ViewFactory.h"

using namespace muyou;
using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

// One value for the style button's fill, the save button and the underlines, so those tests expect
// the same accent colour.
const Color kAccent = Color::rgb(126, 206, 244);

class FormButtonsTest : public platform::test::ScreenFixture {};

class SmallPhone : public FormButtonsTest {
protected:
    // Overrides the device so that code asking for the screen's width gets 320 points.
    platform::Screen device() const override {
        platform::Screen screen;
        screen.points = {320, 568};
        return screen;
    }
};

}  // namespace

// A given width is kept and the height passed in is replaced by the measured one, so the 5 here
// has no effect. With a width of zero the label takes the size of its text in both directions.
TEST_F(FormButtonsTest, factoryLabelsWrapToAGivenWidthOrFitTheirText) {
    const std::string text = "沐柚是一个出租自己空闲时间的平台,在这里你可以找到志同道合的朋友一起唱歌、跑步、看电影。";
    const platform::Font font = platform::Font::system(14);
    auto wrapped = ViewFactory::labelWithText(text, font, Rect(10, 20, 200, 5));
    EXPECT_EQ(wrapped->textColor(), Color::rgb(51, 51, 51));
    EXPECT_EQ(wrapped->numberOfLines(), 0);
    EXPECT_EQ(wrapped->backgroundColor(), Color::clear());
    EXPECT_EQ(wrapped->textAlignment(), platform::TextAlignment::Left);
    EXPECT_EQ(wrapped->frame().origin, platform::Point(10, 20));
    EXPECT_EQ(wrapped->frame().width(), 200);
    EXPECT_DOUBLE_EQ(wrapped->frame().height(), platform::boundingRect(text, {200, 0}, font).height());
    // Guards the comparison above: were the text measured without wrapping, both heights could
    // agree on a single line.
    EXPECT_GT(wrapped->frame().height(), 3 * font.lineHeight());

    auto fitted = ViewFactory::labelWithText("短文本", Color::red(), font, Rect(10, 20, 0, 0));
    EXPECT_EQ(fitted->textColor(), Color::red());
    EXPECT_EQ(fitted->frame().origin, platform::Point(10, 20));
    EXPECT_EQ(fitted->frame().size, fitted->sizeThatFits({0, 0}));
    EXPECT_NEAR(fitted->frame().height(), font.lineHeight(), 1);

    // The template argument chooses the class that is created, and className() shows that the
    // label really is of that type and not a plain one.
    auto typed = ViewFactory::labelWithText<UIQarnoLabel>("类", Color::red(), font, Rect(0, 0, 100, 0));
    EXPECT_EQ(typed->className(), "UIQarnoLabel");
}

TEST_F(FormButtonsTest, theStyleButtonIsTheFilledAccentButton) {
    auto button = add(ViewFactory::styleButtonWithTitle("登录", Rect(15, 200, 345, 44)));
    EXPECT_EQ(button->buttonType(), platform::ButtonType::Custom);
    EXPECT_EQ(button->frame(), Rect(15, 200, 345, 44));
    EXPECT_TRUE(button->clipsToBounds());
    EXPECT_EQ(button->cornerRadius(), 5);
    EXPECT_EQ(button->currentTitle(), "登录");
    EXPECT_EQ(button->titleLabel().font(), platform::Font::system(16));
    ASSERT_NE(button->currentBackgroundImage(), nullptr);
    // The accent comes from a background image, not from the background colour, so a pixel of the
    // image is read.
    EXPECT_EQ(platform::pixelAt(*button->currentBackgroundImage(), {0.5, 0.5}).rgba8(), kAccent.rgba8());
    auto shot = platform::renderToImage(window());
    // The point lies 5 points in from the button's corner at (15, 200). That is inside the
    // rounding of radius 5 and far left of the centred title, so only the fill can show there.
    EXPECT_EQ(platform::pixelAt(*shot, {20, 205}).rgba8(), kAccent.rgba8());
    int taps = 0;
    button->addTarget(platform::ControlEventTouchUpInside, [&](auto&) { ++taps; });
    ASSERT_TRUE(ui.tap("登录"));
    EXPECT_EQ(taps, 1);
}

TEST_F(FormButtonsTest, headersLinksFieldRowsAndBarButtons) {
    auto header = ViewFactory::sectionView("最近联系人", {375, 30});
    EXPECT_EQ(header->frame(), Rect(0, 0, 375, 30));
    EXPECT_EQ(header->backgroundColor(), Color::rgb(246, 246, 246));
    auto* label = dynamic_cast<platform::Label*>(header->viewWithTag(ViewFactory::sectionLabelTag));
    ASSERT_NE(label, nullptr);
    // The label is inset by 10 on both sides: 375 - 20 = 355.
    EXPECT_EQ(label->frame(), Rect(10, 0, 355, 30));
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->font(), platform::Font::system(12));
    EXPECT_EQ(label->textColor(), Color::rgb(156, 156, 156));
    EXPECT_EQ(label->text(), "最近联系人");
    // The label is looked up by its number here, not by the constant, so a change of the tag's
    // value shows up at this line.
    EXPECT_EQ(dynamic_cast<platform::Label*>(ViewFactory::sectionView("两行", {375, 40}, 2)->viewWithTag(5001))
                  ->numberOfLines(),
              2);

    auto link = ViewFactory::linkButton({20, 30}, "查看协议", platform::Font::system(13));
    EXPECT_EQ(link->frame().origin, platform::Point(20, 30));
    EXPECT_EQ(link->frame().size, link->sizeThatFits({0, 0}));
    EXPECT_EQ(link->currentTitleColor(), Color::rgb(2, 119, 189));
    EXPECT_EQ(link->titleLabel().font(), platform::Font::system(13));

    auto parent = add(platform::View::make(Rect(0, 0, 375, 300)));
    // The x of 99 turns up in none of the results. The name starts at 10 and is 70 wide, the field
    // follows after another 10 at 90 and takes the remaining 375 - 90 = 285, and the hairline ends
    // at 50 + 45 = 95, starting half a point above that.
    auto field = ViewFactory::textFieldWithLableByFrame(Rect(99, 50, 375, 45), "昵称", *parent,
                                                       platform::FlexibleWidth, 10);
    // The order of the subviews matters to the checks below, which take the name as the first and
    // the line as the third.
    ASSERT_EQ(parent->subviews().size(), 3u);
    auto* name = dynamic_cast<platform::Label*>(parent->subviews()[0].get());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->frame(), Rect(10, 50, 70, 44));
    EXPECT_EQ(name->font(), platform::Font::system(15));
    EXPECT_EQ(field->frame(), Rect(90, 50, 285, 44));
    EXPECT_EQ(field->font(), platform::Font::system(15));
    EXPECT_EQ(parent->subviews()[2]->frame(), Rect(10, 94.5, 365, 0.5));
    EXPECT_EQ(parent->subviews()[2]->backgroundColor(), Color::rgb(239, 239, 239));
    for (auto& v : parent->subviews()) EXPECT_EQ(v->autoresizingMask(), unsigned(platform::FlexibleWidth));
    ASSERT_TRUE(ui.typeInto(*field, "阿柚"));
    EXPECT_EQ(field->text(), "阿柚");

    int taps = 0;
    for (bool isRight : {true, false}) {
        SCOPED_TRACE(isRight);
        auto item = ViewFactory::barButtonWithImage(platform::Image::solid(Color::red(), {10, 10}), [&] { ++taps; },
                                                    isRight);
        auto* button = dynamic_cast<platform::Button*>(item->customView().get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->bounds().size, Size(40, 40));
        // The 15 points go on the side away from the screen's edge, which moves the image towards
        // that edge: a left inset for a right-hand item, a right inset for a left-hand one.
        EXPECT_EQ(button->imageEdgeInsets(),
                  isRight ? (platform::EdgeInsets{0, 15, 0, 0}) : (platform::EdgeInsets{0, 0, 0, 15}));
        // The item sits in no bar on the screen, so the tap is sent straight to its button. Two
        // items sharing one counter give 2.
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }
    EXPECT_EQ(taps, 2);
}

TEST_F(FormButtonsTest, labelFactoriesColourTheirTexts) {
    struct Case {
        const char* name;
        std::shared_ptr<UIQarnoLabel> label;
        Color color;
    };
    const Rect frame(20, 0, 200, 20);
    const Case cases[] = {
        {"normal", UIQarnoControl::createNormalLabel(frame, 14, "正文", platform::TextAlignment::Left),
         Color::rgb(51, 51, 51)},
        {"gray", UIQarnoControl::createGrayColorLabel(frame, 12, "已阅读并同意《", platform::TextAlignment::Right),
         Color::rgb(150, 150, 150)},
        {"white", UIQarnoControl::createWhiteColorLabel(frame, 16, "返回", platform::TextAlignment::Center),
         Color::rgb(245, 245, 245)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.label->frame(), frame);
        EXPECT_EQ(c.label->textColor(), c.color);
    }
    EXPECT_EQ(cases[1].label->font(), platform::Font::system(12));
    EXPECT_EQ(cases[1].label->textAlignment(), platform::TextAlignment::Right);
    auto plain = UIQarnoLabel::createDefaultLabel(frame, 13, "默认");
    EXPECT_EQ(plain->textAlignment(), platform::TextAlignment::Left);
    EXPECT_EQ(plain->font(), platform::Font::system(13));

    auto code = UIQarnoControl::createGetPhoneCodeButton(Rect(250, 10, 100, 30));
    EXPECT_EQ(code->backgroundColor(), Color::rgb(126, 206, 244, 0.3));
    // The label is expected as the last subview. Casting to a reference throws if it is something
    // else, where a pointer cast would give null.
    auto& codeLabel = dynamic_cast<platform::Label&>(*code->subviews().back());
    EXPECT_EQ(codeLabel.text(), "获取验证码");
    EXPECT_EQ(codeLabel.frame(), Rect(0, 0, 100, 30));
    EXPECT_EQ(codeLabel.textAlignment(), platform::TextAlignment::Center);
    // The factory connects no action, so a button without one does nothing until its owner adds a
    // target.
    EXPECT_FALSE(code->hasActions(platform::ControlEventAllEvents));
}

TEST_F(FormButtonsTest, theUnderlineSitsUnderTheTitleByTheContentAlignments) {
    using H = platform::ContentHorizontalAlignment;
    using V = platform::ContentVerticalAlignment;
    const platform::Font font = platform::Font::system(16);
    const double textWidth = platform::textSize("找回密码", font).width;
    const double line = font.lineHeight();
    struct Case {
        const char* name;
        std::string title;
        double w, h;
        H horizontal;
        V vertical;
        // Expected start, height and length of the line in the button's own coordinates. A title
        // wider than the button gives a line from 0 that is as long as the button is wide, 60,
        // whatever the alignment.
        double fromX, y, length;
    };
    const Case cases[] = {
        {"centred", "找回密码", 100, 30, H::Center, V::Center, (100 - textWidth) / 2, std::round((30 + line) / 2),
         textWidth},
        {"right, bottom", "找回密码", 100, 30, H::Right, V::Bottom, 100 - textWidth, 29, textWidth},
        {"left, top", "找回密码", 100, 30, H::Left, V::Top, 0, std::round(line), textWidth},
        {"fill", "找回密码", 100, 30, H::Fill, V::Fill, 0, std::round(line), textWidth},
        {"wider than the button", "新用户注册新用户注册", 60, 30, H::Center, V::Center, 0, std::round((30 + line) / 2),
         60},
        {"wider, right", "新用户注册新用户注册", 60, 30, H::Right, V::Center, 0, std::round((30 + line) / 2), 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = add(platform::View::make<BVUnderlineButton>(Rect(20, 100, c.w, c.h)));
        button->setTitle(c.title);
        // The font must be the one textWidth and line were measured with, or the expected numbers
        // no longer apply.
        button->titleLabel().setFont(font);
        button->setTitleColor(kAccent);
        button->setContentHorizontalAlignment(c.horizontal);
        button->setContentVerticalAlignment(c.vertical);
        button->layoutIfNeeded();
        const auto underline = button->underline();
        // The start and length come from fractional text widths and are compared with a tolerance,
        // whereas y is rounded to a whole point and can be compared exactly.
        EXPECT_NEAR(underline.from.x, c.fromX, 1e-9);
        EXPECT_EQ(underline.from.y, c.y);
        EXPECT_EQ(underline.to.y, c.y);
        EXPECT_NEAR(underline.to.x - underline.from.x, c.length, 1e-9);
        EXPECT_LE(underline.to.x, c.w + 1e-9);
        button->removeFromSuperview();
    }
}

TEST_F(FormButtonsTest, theUnderlineIsDrawnInTheColourOfTheState) {
    auto button = add(platform::View::make<BVUnderlineButton>(platform::ButtonType::Custom));
    button->setFrame(Rect(20, 100, 120, 30));
    button->setTitle("新用户注册");
    button->titleLabel().setFont(platform::Font::system(16));
    button->setTitleColor(kAccent);
    button->setTitleColor(Color::rgb(51, 51, 51), platform::ControlStateHighlighted);
    button->layoutIfNeeded();
    EXPECT_EQ(button->underline().color, kAccent);
    button->setHighlighted(true);
    EXPECT_EQ(button->underline().color, Color::rgb(51, 51, 51));
    // The button draws the line itself, so a change of state has to request a redraw; otherwise
    // the line would keep its old colour beside a title in the new one.
    EXPECT_TRUE(button->needsDisplay());
    // Back to the normal state before the picture is taken, so the drawn line is in the accent
    // colour.
    button->setHighlighted(false);

    // Drawn: a thin accent line across the title's width at the line's height, nothing beside it.
    auto shot = platform::renderToImage(window(), 2);
    const auto u = button->underline();
    // The underline is given in the button's coordinates, so the button's origin (20, 100) is
    // added to reach the window's.
    const double y = 100 + u.from.y;
    // At scale 2 a pixel is half a point, so a quarter point above the line's y is the middle of
    // the pixel row just above it. The colour there is blended, so the checks ask only for a
    // bluish pixel that is not white.
    const Color onLine = platform::pixelAt(*shot, {20 + (u.from.x + u.to.x) / 2, y - 0.25});
    EXPECT_NE(onLine.rgba8(), Color::whiteColor().rgba8());
    EXPECT_GT(onLine.b, onLine.r);  // blue-ish, the accent blended with the white screen
    EXPECT_EQ(platform::pixelAt(*shot, {20 + u.from.x - 3, y - 0.25}).rgba8(), Color::whiteColor().rgba8());
    EXPECT_EQ(platform::pixelAt(*shot, {20 + u.to.x + 3, y - 0.25}).rgba8(), Color::whiteColor().rgba8());
}

// The button is 30 in from the left and 60 narrower than the screen, 375 - 60 = 315. It is
// reachable as a member and the bar gives it only a default title; the action comes from the
// owner.
TEST_F(FormButtonsTest, theSaveBarHoldsTheAccentButtonAtItsPlace) {
    auto bar = add(std::make_shared<MVSaveButtonView>(Rect(0, 500, 375, 120)));
    EXPECT_EQ(bar->frame(), Rect(0, 500, 375, 120));
    EXPECT_EQ(bar->backgroundColor(), Color::rgb(245, 245, 245));
    ASSERT_NE(bar->button, nullptr);
    EXPECT_EQ(bar->button->superview(), bar.get());
    EXPECT_EQ(bar->button->frame(), Rect(30, 51, 315, 40));
    EXPECT_EQ(bar->button->currentTitle(), "保存");
    EXPECT_EQ(bar->button->backgroundColor(), kAccent);
    EXPECT_EQ(bar->button->cornerRadius(), 5);
    EXPECT_TRUE(bar->button->clipsToBounds());
    // The owner retitles it and adds its own action.
    int saves = 0;
    bar->button->setTitle("提交");
    bar->button->addTarget(platform::ControlEventTouchUpInside, [&](auto&) { ++saves; });
    ASSERT_TRUE(ui.tap("提交"));
    EXPECT_EQ(saves, 1);
}

// The same formula on the narrow device: 320 - 60 = 260, with the left edge and the height
// unchanged.
TEST_F(SmallPhone, theSaveButtonIsTheScreensWidthLessSixty) {
    MVSaveButtonView bar(Rect(0, 0, 320, 100));
    EXPECT_EQ(bar.button->frame(), Rect(30, 51, 260, 40));
}

TEST_F(FormButtonsTest, theBlockButtonCarriesItsBlock) {
    auto like = add(platform::View::make<MyButton>(Rect(20, 100, 60, 30)));
    like->setTitle("赞");
    std::vector<int> changes;
    like->myButtonBlock = [&](int change) { changes.push_back(change); };
    // The button only stores the block, and a tap reaches it through this target. If the button
    // also called the block by itself, the tap would leave more than the single 1 in the list.
    like->addTarget(platform::ControlEventTouchUpInside, [&](auto&) { like->myButtonBlock(1); });
    ASSERT_TRUE(ui.tap("赞"));
    like->myButtonBlock(-1);
    EXPECT_EQ(changes, (std::vector<int>{1, -1}));
}

TEST_F(FormButtonsTest, theVerticalButtonPutsItsTitleUnderItsImage) {
    auto button = add(platform::View::make<VerticalLayoutButton>(Rect(20, 100, 80, 90)));
    button->setImage(platform::Image::solid(Color::red(), {30, 30}));
    button->setTitle("分享");
    EXPECT_EQ(button->verticalOffset(), 0);
    EXPECT_EQ(button->spacing(), 0);
    button->setVerticalOffset(5);
    button->setSpacing(3);
    // The offset and spacing are set before the layout is run, since the positions checked next
    // are worked out from them.
    button->layoutIfNeeded();
    // Half the button's width is 40. Vertically the offset of 5, half the image's 30 and a fixed 8
    // give 28, so the image ends at 43.
    EXPECT_EQ(button->imageView().center(), platform::Point(40, 5 + 15 + 8));
    const Rect title = button->titleLabel().frame();
    // The title begins at 30 + 5 + 10 + 3 = 48, which is 5 below the image: 2 of them fixed and 3
    // from the spacing. It spans the full width, so its centred text lines up with the image.
    EXPECT_EQ(title.origin, platform::Point(0, 30 + 5 + 10 + 3));
    EXPECT_EQ(title.width(), 80);
    EXPECT_GT(title.height(), 0);
    EXPECT_EQ(button->titleLabel().textAlignment(), platform::TextAlignment::Center);
    EXPECT_TRUE(ui.shows("分享"));
}
