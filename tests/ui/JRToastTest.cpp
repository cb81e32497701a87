// The app's toast on the key window: its box for short, empty and long texts, where each
// operation puts it, its fades and stay on the manual clock, two toasts at once, a tap and a
// rotation that hide it, and how it looks.

#include "ui/overlays/JRToast.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Animation.h"
#include "platform/views/core/DeviceOrientation.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"

using namespace muyou;
using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

// The font the toast is expected to use, needed here to measure texts independently of the toast.
const platform::Font kToastFont = platform::Font::boldSystem(14);

class JRToastTest : public platform::test::ScreenFixture {
protected:
    // The orientation belongs to the shared device object, so a test that turns it would leave the
    // next one sideways.
    void TearDown() override {
        platform::Device::current().setOrientation(platform::DeviceOrientation::Portrait);
        ScreenFixture::TearDown();
    }
    bool onWindow(const JRToast& toast) { return toast.contentView().superview() == &window(); }
    // Relies on the label being the last subview of the box. Casting to a reference throws
    // std::bad_cast if something else is there, so a changed layout fails the test instead of
    // reading a wrong view.
    platform::Label& label(const JRToast& toast) {
        return dynamic_cast<platform::Label&>(*toast.contentView().subviews().back());
    }
};

}  // namespace

TEST_F(JRToastTest, theBoxIsTheTextWrappedAt280PlusSixOnEachSide) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", "登录成功"},
        {"long", "网络不给力,请检查网络设置后再试一次。您的预约信息已经保存在草稿中,稍后可以继续提交。"},
        {"two paragraphs", "第一行\n第二行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JRToast toast(c.text);
        // Only the width of 280 limits the text; the zero height does not cut it, as the long text
        // still measures three lines. Empty text is taken as 0 x 0, which leaves a box of 12 x 12
        // from the margins alone.
        const Size measured =
            c.text.empty() ? Size{0, 0} : platform::boundingRect(c.text, {280, 0}, kToastFont).size;
        EXPECT_EQ(toast.contentView().frame(), Rect(0, 0, measured.width + 12, measured.height + 12));
        EXPECT_EQ(label(toast).frame(), toast.contentView().bounds());
        EXPECT_EQ(label(toast).text(), c.text);
        EXPECT_DOUBLE_EQ(toast.duration(), 2.0);
        // Constructing a toast shows nothing: it stays transparent and off the window until it is
        // shown.
        EXPECT_EQ(toast.contentView().alpha(), 0);
        EXPECT_FALSE(onWindow(toast));
    }
    // The sizes themselves: nothing, one line, and a long text wider than 280 that wraps.
    EXPECT_EQ(JRToast("").contentView().bounds().size, Size(12, 12));
    const Size line = platform::textSize("登录成功", kToastFont);
    EXPECT_EQ(JRToast("登录成功").contentView().bounds().size, Size(line.width + 12, line.height + 12));
    JRToast long_(cases[2].text);
    // More than twice 280, so the text cannot fit on two lines.
    EXPECT_GT(platform::textSize(cases[2].text, kToastFont).width, 560);
    EXPECT_LE(long_.contentView().bounds().width(), 280 + 12);
    // A line breaks when the next character no longer fits, so less than one character of 14
    // points is left over. The box is therefore between 278 and 292 wide.
    EXPECT_GT(long_.contentView().bounds().width(), 280 + 12 - 14);  // full lines of 14-pt characters
    EXPECT_DOUBLE_EQ(long_.contentView().bounds().height(), 3 * kToastFont.lineHeight() + 12);
    EXPECT_EQ(label(long_).numberOfLines(), 0);
}

TEST_F(JRToastTest, itLooksLikeADarkRoundedBoxOfWhiteBoldText) {
    JRToast toast("已保存");
    const auto& box = toast.contentView();
    EXPECT_EQ(box.backgroundColor(), Color::rgb(51, 51, 51, 0.75));
    EXPECT_EQ(box.cornerRadius(), 5);
    EXPECT_TRUE(box.clipsToBounds());
    EXPECT_EQ(box.borderWidth(), 1);
    EXPECT_EQ(box.borderColor(), Color::gray().withAlpha(0.5));
    EXPECT_EQ(box.autoresizingMask(), unsigned(platform::FlexibleWidth));
    EXPECT_EQ(label(toast).font(), kToastFont);
    EXPECT_EQ(label(toast).textColor(), Color::whiteColor());
    EXPECT_EQ(label(toast).textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(label(toast).backgroundColor(), Color::clear());
    EXPECT_EQ(JRToast::createImageWithColor(Color::red())->size(), Size(1, 1));
}

TEST_F(JRToastTest, eachOperationPlacesTheBoxOnTheKeyWindow) {
    // The size in points of the fixture's key window, on which the expected positions are worked
    // out.
    const double w = 375, h = 667;
    auto centred = JRToast::showWithText("居中");
    auto timed = JRToast::showWithText("一秒", 1.0);
    auto top = JRToast::showWithTextTopOffset("顶部", 100);
    // The offset is the gap between the box's lower edge and the window's: 375 * 70 / 320 is about
    // 82, so the box ends near 585.
    auto bottom = JRToast::showWithTextBottomOffset("连接超时,请检查网络", w * 70 / 320, 3.0);
    // Without a duration of its own it falls back to the 2 seconds that the other operations use.
    auto bottomDefault = JRToast::showWithTextBottomOffset("底部", 10);
    for (auto* toast : {&centred, &timed, &top, &bottom, &bottomDefault}) EXPECT_TRUE(onWindow(**toast));
    EXPECT_EQ(centred->contentView().center(), platform::Point(w / 2, h / 2));
    EXPECT_EQ(timed->contentView().center(), platform::Point(w / 2, h / 2));
    EXPECT_DOUBLE_EQ(centred->duration(), 2.0);
    EXPECT_DOUBLE_EQ(timed->duration(), 1.0);
    EXPECT_DOUBLE_EQ(top->contentView().frame().y(), 100);
    EXPECT_DOUBLE_EQ(top->contentView().center().x, w / 2);
    EXPECT_DOUBLE_EQ(top->duration(), 2.0);
    EXPECT_DOUBLE_EQ(bottom->contentView().frame().maxY(), h - w * 70 / 320);
    EXPECT_DOUBLE_EQ(bottom->duration(), 3.0);
    EXPECT_DOUBLE_EQ(bottomDefault->contentView().frame().maxY(), h - 10);
    EXPECT_DOUBLE_EQ(bottomDefault->duration(), 2.0);
}

TEST_F(JRToastTest, itFadesInStaysItsDurationFadesOutAndLeaves) {
    std::weak_ptr<JRToast> weak;
    // A plain pointer that keeps nothing alive. It may be used only while the toast is still held,
    // so it is not touched after the fade-out has ended.
    platform::Button* box = nullptr;
    {
        // The block lets go of the only strong reference held by the test, so whatever keeps the
        // toast alive from here on is its own doing.
        auto toast = JRToast::showWithText("已保存", 1.0);
        weak = toast;
        box = &toast->contentView();
    }
    // Nobody else holds the toast: its scheduled fade-out does.
    ASSERT_FALSE(weak.expired());
    // alpha() gives the value being animated towards, which is why it reads 1 at once while the
    // fade-in is still running.
    EXPECT_EQ(box->alpha(), 1);
    EXPECT_TRUE(platform::isAnimating(*box));
    advance(JRToast::fadeDuration);
    EXPECT_FALSE(platform::isAnimating(*box));
    EXPECT_TRUE(ui.shows("已保存"));

    // The duration counts from the moment of showing and includes the fade-in. This step brings
    // the total to 0.99 of 1.0 seconds.
    advance(1.0 - JRToast::fadeDuration - 0.01);
    EXPECT_EQ(box->alpha(), 1);
    EXPECT_FALSE(platform::isAnimating(*box));
    advance(0.01);  // its duration is up: the fade-out starts
    EXPECT_EQ(box->alpha(), 0);
    EXPECT_TRUE(platform::isAnimating(*box));
    // The box has to stay on the window during the fade-out, or it would vanish abruptly.
    EXPECT_EQ(box->superview(), &window());
    advance(JRToast::fadeDuration);
    // Lets the work left on the loop finish, so that the last reference to the toast is gone
    // before it is checked.
    loop().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(ui.shows("已保存"));
    EXPECT_TRUE(window().subviews().size() == 1u);  // the screen alone
}

TEST_F(JRToastTest, twoToastsOverlapAndEachGoesOnItsOwnSchedule) {
    auto first = JRToast::showWithText("第一条", 1.0);
    advance(0.5);
    auto second = JRToast::showWithText("第二条", 1.0);
    ASSERT_TRUE(onWindow(*first) && onWindow(*second));
    // The second toast neither replaces nor shifts the first; they lie on the same spot.
    EXPECT_EQ(first->contentView().center(), second->contentView().center());
    const auto& views = window().subviews();
    EXPECT_EQ(views.back().get(), &second->contentView());  // the later one on top
    EXPECT_TRUE(ui.shows("第二条"));

    // The first was shown at 0 and the second at 0.5. This reaches 1.0 plus the fade, when the
    // first has ended its run and the second is only half a second and a fade old.
    advance(0.5 + JRToast::fadeDuration);  // the first has gone
    loop().runUntilIdle();
    EXPECT_FALSE(onWindow(*first));
    EXPECT_TRUE(onWindow(*second));
    EXPECT_EQ(second->contentView().alpha(), 1);
    advance(0.5 + JRToast::fadeDuration);
    loop().runUntilIdle();
    EXPECT_FALSE(onWindow(*second));
}

TEST_F(JRToastTest, aTapHidesItAtOnceAndItsTimerChangesNothingLater) {
    // The returned strong reference ends with this statement, leaving the toast to its own timer.
    std::weak_ptr<JRToast> weak = JRToast::showWithText("点我关闭", 2.0);
    // Lets the fade-in end first, so that the animation seen after the tap can only be the
    // fade-out.
    ASSERT_TRUE(ui.settle());
    auto* box = &weak.lock()->contentView();
    ASSERT_TRUE(ui.tap("点我关闭"));
    EXPECT_EQ(box->alpha(), 0);
    EXPECT_TRUE(platform::isAnimating(*box));
    advance(JRToast::fadeDuration);
    EXPECT_FALSE(ui.shows("点我关闭"));
    ASSERT_FALSE(weak.expired());  // its timer still holds it
    // Goes past the original two seconds, so the timer fires on a toast that is already hidden. It
    // must only release the toast, not bring it back or fade it again.
    advance(2.0);
    loop().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(window().subviews().size(), 1u);
}

TEST_F(JRToastTest, turningTheDeviceHidesIt) {
    auto toast = JRToast::showWithText("旋转", 2.0);
    ASSERT_TRUE(ui.settle());
    // The change alone has to start the fade-out; no tap and no time passing is involved.
    platform::Device::current().setOrientation(platform::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(toast->contentView().alpha(), 0);
    advance(JRToast::fadeDuration);
    EXPECT_FALSE(onWindow(*toast));
}

TEST_F(JRToastTest, withoutAKeyWindowNothingShowsAndNothingIsScheduled) {
    std::weak_ptr<JRToast> weak;
    {
        // A second window made key takes the place of the fixture's; once it is gone, none is key.
        auto other = std::make_shared<platform::Window>();
        other->makeKeyAndVisible();
    }
    // Confirms the starting point, since with a key window left the checks below would prove
    // nothing.
    ASSERT_EQ(platform::Application::shared().keyWindow(), nullptr);
    // The result is dropped at the end of the statement, so a toast still alive afterwards would
    // have to be held by a scheduled fade-out.
    weak = JRToast::showWithText("无窗口", 1.0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(JRToastTest, anEmptyTextShowsNothingWhicheverOperationAsks) {
    const std::size_t before = window().subviews().size();
    // The list holds weak references, and the returned toasts are released while it is being
    // built. Any that survives must be held by something scheduled.
    std::vector<std::weak_ptr<JRToast>> asked = {
        JRToast::showWithText(""),
        JRToast::showWithText("", 1.0),
        JRToast::showWithTextTopOffset("", 100),
        JRToast::showWithTextBottomOffset("", 10, 3.0),
    };
    // Calls show() directly as well, so the refusal of empty text is checked on the toast itself
    // and not only through the static operations.
    auto kept = std::make_shared<JRToast>("");
    kept->show();
    EXPECT_FALSE(onWindow(*kept));
    EXPECT_EQ(window().subviews().size(), before);
    // Nothing was scheduled to hold them: they are gone as soon as the callers let go.
    for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_TRUE(asked[i].expired()) << i;
    // Longer than the longest duration asked for, 3 seconds, so that a late effect of any of them
    // would show.
    advance(3.5);
    EXPECT_EQ(window().subviews().size(), before);
}

TEST_F(JRToastTest, snapshotOfAToastAtTheCentre) {
    // A known white background makes the blended colour predictable: 51 * 0.75 + 255 * 0.25 = 102.
    screen->view()->setBackgroundColor(Color::whiteColor());
    auto toast = JRToast::showWithText("手机号码格式不正确", 1.0);
    ASSERT_TRUE(ui.settle());
    const auto file = std::filesystem::current_path() / "JRToastTest-toast@2x.png";
    ASSERT_TRUE(ui.snapshot(file));
    std::cout << "snapshot: " << file.string() << "\n";
    auto image = platform::Image::fromFile(file);
    ASSERT_TRUE(image);
    // The size is in points, as are the positions sampled below, so the frame of the box can be
    // used directly.
    EXPECT_EQ(image->size(), Size(375, 667));
    const Rect box = toast->contentView().frame();
    // The box: RGB 51 at alpha 0.75 over white reads 102; its margin has no text.
    EXPECT_EQ(platform::pixelAt(*image, {box.x() + 4, box.midY()}).rgba8(), Color::rgb(102, 102, 102).rgba8());
    EXPECT_EQ(platform::pixelAt(*image, {box.maxX() - 4, box.midY()}).rgba8(), Color::rgb(102, 102, 102).rgba8());
    // Outside the box, and its rounded corner: the white screen.
    EXPECT_EQ(platform::pixelAt(*image, {box.x() - 2, box.midY()}).rgba8(), Color::whiteColor().rgba8());
    // With a radius of 5 the corner's centre is at (5, 5) in the box. The point (0.5, 0.5) is
    // about 6.4 away from it, outside the curve.
    EXPECT_EQ(platform::pixelAt(*image, {box.x() + 0.5, box.y() + 0.5}).rgba8(), Color::whiteColor().rgba8());
    // White text along the middle line of the box.
    int light = 0;
    // Skips the margin of 6 on both sides and goes in half points, fine enough to hit the thin
    // strokes of the characters.
    for (double x = box.x() + 6; x < box.maxX() - 6; x += 0.5) {
        // The box itself reads 102 / 255 = 0.4, so only the white text can pass 0.9. The count
        // asks for clearly more than a stray pixel without depending on exact glyph shapes.
        if (platform::pixelAt(*image, {x, box.midY()}).r > 0.9) ++light;
    }
    EXPECT_GT(light, 10);
}
