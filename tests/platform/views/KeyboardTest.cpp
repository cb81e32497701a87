// The keyboard: the window's layer that slides in with the keyboard panel, or an input view, and
// the accessory bar above it; what it covers; its notifications and frames; the keys each
// keyboard type has; typing, replacing and clearing text through the driver.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/KeyboardLayer.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/Toolbar.h"

using namespace platform;

namespace {

using platform::test::shanghai;

// "HH:mm" of a moment in Asia/Shanghai.
std::string clockText(WallTime t) {
    using namespace std::chrono;
    const auto local = t + hours{8};
    const hh_mm_ss time{floor<minutes>(local - floor<days>(local))};
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", int(time.hours().count()), int(time.minutes().count()));
    return text;
}

class KeyboardTest : public test::ScreenFixture {
protected:
    std::shared_ptr<TextField> field(double y, const std::string& placeholder) {
        auto f = add(View::make<TextField>(Rect(20, y, 335, 30)));
        f->setPlaceholder(placeholder);
        return f;
    }

    std::shared_ptr<Button> button(const std::string& title, Rect frame, std::function<void()> action) {
        auto b = View::make<Button>(frame);
        b->setTitle(title);
        b->setTitleColor(Color::black());
        b->addTarget(ControlEventTouchUpInside, [action](Control&) { action(); });
        return b;
    }

    // The "取消"/"确认" bar a date field keeps above its picker.
    std::shared_ptr<Toolbar> cancelConfirmBar(std::function<void()> cancel, std::function<void()> confirm) {
        auto bar = View::make<Toolbar>(Rect(0, 0, 375, 40));
        bar->setItems({BarButtonItem::withCustomView(button("取消", Rect(0, 0, 171, 40), std::move(cancel))),
                       BarButtonItem::withCustomView(button("确认", Rect(0, 0, 171, 40), std::move(confirm)))});
        return bar;
    }

    std::shared_ptr<DatePicker> timePicker() {
        auto picker = View::make<DatePicker>();
        picker->setDatePickerMode(DatePickerMode::Time);
        picker->setLocale("zh-CN");
        picker->setTimeZone("Asia/Shanghai");
        return picker;
    }

    KeyboardLayer* layer() { return dynamic_cast<KeyboardLayer*>(window().keyboardLayer().get()); }
    Rect inWindow(const View& v) { return v.convertRectTo(v.bounds(), nullptr); }

};

TEST_F(KeyboardTest, notificationsCarryTheFrameOfTheLayerThatSlidesInAndOut) {
    std::vector<Notification> seen;
    for (const char* name : {KeyboardWillShowNotification, KeyboardDidShowNotification, KeyboardWillHideNotification,
                             KeyboardDidHideNotification}) {
        NotificationCenter::defaultCenter().addObserver(this, name, [&](const Notification& n) { seen.push_back(n); });
    }
    auto names = [&] {
        std::string s;
        for (auto& n : seen) s += n.name.substr(10) + " ";  // drop "UIKeyboard"
        return s;
    };
    auto a = field(100, "甲"), b = field(150, "乙");

    ASSERT_TRUE(ui.tap(*a));
    EXPECT_EQ(names(), "WillShowNotification ");
    const Json& info = seen[0].userInfo;
    EXPECT_EQ(keyboardFrame(info, KeyboardFrameBeginUserInfoKey), Rect(0, 667, 375, 216));
    EXPECT_EQ(keyboardFrame(info, KeyboardFrameEndUserInfoKey), Rect(0, 451, 375, 216));
    EXPECT_EQ(info[KeyboardAnimationDurationUserInfoKey], 0.25);
    EXPECT_EQ(info[KeyboardAnimationCurveUserInfoKey], int(AnimationCurve::EaseInOut));
    ASSERT_NE(layer(), nullptr);
    EXPECT_FALSE(layer()->isHidden());
    EXPECT_EQ(layer()->frame(), Rect(0, 451, 375, 216));
    EXPECT_EQ(layer()->content(), &layer()->panel());
    EXPECT_TRUE(Keyboard::isVisible());
    EXPECT_TRUE(Keyboard::isSliding());
    advance(0.25);
    EXPECT_EQ(names(), "WillShowNotification DidShowNotification ");
    EXPECT_FALSE(Keyboard::isSliding());

    // Another field: shown again from where it is, now with its accessory view on top.
    seen.clear();
    auto accessory = View::make(Rect(0, 0, 100, 44));
    b->setInputAccessoryView(accessory);
    ASSERT_TRUE(ui.tap(*b));
    EXPECT_EQ(names(), "WillShowNotification ");
    EXPECT_EQ(keyboardFrame(seen[0].userInfo, KeyboardFrameBeginUserInfoKey), Rect(0, 451, 375, 216));
    EXPECT_EQ(keyboardFrame(seen[0].userInfo, KeyboardFrameEndUserInfoKey), Rect(0, 407, 375, 260));
    EXPECT_EQ(layer()->frame(), Rect(0, 407, 375, 260));
    EXPECT_EQ(inWindow(*accessory), Rect(0, 407, 375, 44));  // as wide as the screen
    EXPECT_EQ(inWindow(layer()->panel()), Rect(0, 451, 375, 216));

    seen.clear();
    screen->view()->endEditing(true);
    EXPECT_EQ(names(), "WillHideNotification ");
    EXPECT_EQ(keyboardFrame(seen[0].userInfo, KeyboardFrameEndUserInfoKey), Rect(0, 667, 375, 260));
    EXPECT_EQ(layer()->frame(), Rect(0, 667, 375, 260));
    EXPECT_FALSE(Keyboard::isVisible());
    advance(0.25);
    EXPECT_EQ(names(), "WillHideNotification DidHideNotification ");
    EXPECT_TRUE(layer()->isHidden());
    EXPECT_EQ(accessory->superview(), nullptr);  // the layer lets it go
}

TEST_F(KeyboardTest, itCoversWhatIsUnderItForTouchesAndDrawing) {
    int taps = 0;
    auto under = add(button("下面", Rect(20, 600, 335, 44), [&] { ++taps; }));
    under->setBackgroundColor(Color::red());
    auto f = field(100, "输入");
    ASSERT_TRUE(ui.tap(*under));
    EXPECT_EQ(taps, 1);

    ASSERT_TRUE(ui.tap(*f));
    EXPECT_FALSE(ui.isOnScreen(*under));
    EXPECT_NONFATAL_FAILURE(ui.tap(*under), "is covered by KeyboardLayer");
    EXPECT_EQ(ui.tapAt({187, 622}), &layer()->panel());
    EXPECT_EQ(taps, 1);
    const ImageRef shot = renderToImage(window());
    EXPECT_NE(pixelAt(*shot, {187, 640}).rgba8(), Color::red().rgba8());
    EXPECT_EQ(pixelAt(*shot, {1, 452}).rgba8(), KeyboardLayer::backgroundColor().rgba8());

    f->resignFirstResponder();
    advance(0.25);
    EXPECT_TRUE(ui.isOnScreen(*under));
    EXPECT_TRUE(ui.tap(*under));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(pixelAt(*renderToImage(window()), {187, 640}).rgba8(), Color::red().rgba8());
}

TEST_F(KeyboardTest, aDatePickerInputViewsConfirmOnItsAccessoryBarIsTappedThroughTheDriver) {
    loop().clock().setManualWallTime(shanghai(2016, 5, 7, 8, 40));
    auto time = field(100, "请输入开始时间");
    auto picker = timePicker();
    time->setInputView(picker);
    time->setInputAccessoryView(cancelConfirmBar([&] { time->resignFirstResponder(); },
                                                 [&] {
                                                     time->setText(clockText(picker->date()));
                                                     time->resignFirstResponder();
                                                 }));
    EXPECT_FALSE(ui.shows("确认"));

    ASSERT_TRUE(ui.tap(*time));
    EXPECT_EQ(layer()->content(), picker.get());
    EXPECT_EQ(Keyboard::frame(), Rect(0, 411, 375, 256));
    EXPECT_EQ(inWindow(*picker), Rect(0, 451, 375, 216));
    EXPECT_TRUE(ui.isOnScreen(*picker));
    ASSERT_TRUE(ui.pickDate(*picker, shanghai(2016, 5, 7, 9, 5)));
    EXPECT_TRUE(ui.tap("确认"));
    EXPECT_EQ(time->text(), "09:05");
    EXPECT_FALSE(time->isFirstResponder());
    advance(0.25);
    EXPECT_FALSE(ui.shows("确认"));

    // "取消" ends editing and leaves the text as it was.
    ASSERT_TRUE(ui.tap(*time));
    ASSERT_TRUE(ui.pickDate(*picker, shanghai(2016, 5, 7, 21, 30)));
    EXPECT_TRUE(ui.tap("取消"));
    EXPECT_EQ(time->text(), "09:05");
    EXPECT_FALSE(Keyboard::isVisible());
}

TEST_F(KeyboardTest, twoFieldsShareOneWheelAndBarThatStayUpBetweenThem) {
    loop().clock().setManualWallTime(shanghai(2016, 5, 7, 8, 40));
    auto begin = field(100, "请输入开始时间"), end = field(150, "请输入结束时间");
    auto picker = timePicker();
    auto editing = [&] { return begin->isFirstResponder() ? begin : end; };
    auto bar = cancelConfirmBar([&] { screen->view()->endEditing(true); },
                                [&] {
                                    editing()->setText(clockText(picker->date()));
                                    screen->view()->endEditing(true);
                                });
    for (auto& f : {begin, end}) {
        f->setInputView(picker);
        f->setInputAccessoryView(bar);
    }
    int hides = 0;
    NotificationCenter::defaultCenter().addObserver(this, KeyboardWillHideNotification, [&](const Notification&) { ++hides; });

    ASSERT_TRUE(ui.tap(*begin));
    ASSERT_TRUE(ui.tap(*end));
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(layer()->content(), picker.get());
    EXPECT_EQ(layer()->accessory(), bar.get());
    ASSERT_TRUE(ui.pickDate(*picker, shanghai(2016, 5, 7, 18, 0)));
    EXPECT_TRUE(ui.tap("确认"));
    EXPECT_EQ(begin->text(), "");
    EXPECT_EQ(end->text(), "18:00");
    EXPECT_EQ(hides, 1);
}

TEST_F(KeyboardTest, screensPresentedWhileItShowsGoUnderItAndAlertsAbove) {
    auto f = field(100, "输入");
    ASSERT_TRUE(ui.tap(*f));
    auto other = ViewController::make();
    screen->presentViewController(other, false);
    auto alert = View::make<AlertView>("提示", "", std::weak_ptr<AlertViewDelegate>(), "好");
    alert->show();

    const auto& order = window().subviews();
    auto at = [&](const View* v) { return std::find_if(order.begin(), order.end(), [&](auto& s) { return s.get() == v; }) - order.begin(); };
    EXPECT_LT(at(other->view().get()), at(layer()));
    EXPECT_LT(at(layer()), at(alert.get()));
    EXPECT_TRUE(f->isFirstResponder());
    EXPECT_TRUE(ui.isOnScreen(layer()->panel()));
}

TEST_F(KeyboardTest, eachKeyboardTypeHasItsOwnKeys) {
    struct Case {
        KeyboardType type;
        const char* key;
        bool has;
    };
    const Case cases[] = {
        {KeyboardType::NumberPad, "7", true},      {KeyboardType::NumberPad, "a", false},
        {KeyboardType::NumberPad, ".", false},     {KeyboardType::NumberPad, "\n", false},
        {KeyboardType::DecimalPad, ".", true},     {KeyboardType::DecimalPad, "-", false},
        {KeyboardType::PhonePad, "+", true},       {KeyboardType::PhonePad, "#", true},
        {KeyboardType::PhonePad, "a", false},      {KeyboardType::ASCIICapable, "a", true},
        {KeyboardType::ASCIICapable, "中", false}, {KeyboardType::EmailAddress, "@", true},
        {KeyboardType::URL, "\n", true},           {KeyboardType::Default, "中", true},
        {KeyboardType::Default, "😀", true},       {KeyboardType::Default, "ab", false},
        {KeyboardType::Default, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\" on type " + std::to_string(int(c.type)));
        EXPECT_EQ(Keyboard::hasKey(c.type, c.key), c.has);
    }
}

TEST_F(KeyboardTest, aFingerOnADrawnKeyPressesIt) {
    auto name = field(100, "昵称");
    name->setReturnKeyType(ReturnKeyType::Done);
    int returns = 0;
    name->addTarget(ControlEventEditingDidEndOnExit, [&](Control&) { ++returns; });
    ASSERT_TRUE(ui.tap(*name));
    advance(0.25);
    KeyboardPanel& panel = layer()->panel();
    // Taps the middle of the key showing `text` (of `kind`), as a finger would.
    auto press = [&](KeyboardPanel::KeyKind kind, const std::string& text = "") {
        for (const auto& key : panel.keys()) {
            if (key.kind != kind || (!text.empty() && key.text != text)) continue;
            const Rect r = panel.convertRectTo(key.frame, nullptr);
            return ui.tapAt({r.midX(), r.midY()}) == &panel;
        }
        ADD_FAILURE() << "no key " << text;
        return false;
    };
    using Kind = KeyboardPanel::KeyKind;
    EXPECT_TRUE(press(Kind::Shift));
    EXPECT_TRUE(press(Kind::Character, "H"));  // shifted: the key shows the capital
    EXPECT_TRUE(press(Kind::Character, "i"));  // and the shift lasts one letter
    EXPECT_TRUE(press(Kind::Space));
    EXPECT_TRUE(press(Kind::Layout, "123"));
    EXPECT_TRUE(press(Kind::Character, "7"));
    EXPECT_TRUE(press(Kind::Character, "8"));
    EXPECT_TRUE(press(Kind::Delete));
    EXPECT_EQ(name->text(), "Hi 7");
    EXPECT_EQ(returns, 0);
    EXPECT_TRUE(press(Kind::Return, "完成"));
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(name->isFirstResponder());

    auto phone = field(150, "手机号");
    phone->setKeyboardType(KeyboardType::PhonePad);
    ASSERT_TRUE(ui.tap(*phone));
    advance(0.25);
    EXPECT_TRUE(press(Kind::Character, "1"));
    EXPECT_TRUE(press(Kind::Character, "0"));
    EXPECT_TRUE(press(Kind::Sign));
    EXPECT_EQ(phone->text(), "10+");
}

TEST_F(KeyboardTest, aNumberPadRefusesLettersTypedThroughIt) {
    auto phone = field(100, "请输入手机号码");
    phone->setKeyboardType(KeyboardType::NumberPad);
    ASSERT_TRUE(ui.tap(*phone));
    EXPECT_EQ(layer()->panel().keyboardType(), KeyboardType::NumberPad);

    EXPECT_EQ(Keyboard::typeKey("a"), KeyPress::NoSuchKey);
    EXPECT_EQ(phone->text(), "");
    EXPECT_EQ(Keyboard::typeKey("1"), KeyPress::Typed);
    EXPECT_NONFATAL_FAILURE(ui.typeText("23x4"), "the number pad has no key \"x\"");
    EXPECT_EQ(phone->text(), "123");
    EXPECT_NONFATAL_FAILURE(ui.pressReturn(), "the number pad has no key \"return\"");
    EXPECT_TRUE(ui.deleteBackward());
    EXPECT_EQ(phone->text(), "12");

    auto dial = field(150, "电话");
    dial->setKeyboardType(KeyboardType::PhonePad);
    ASSERT_TRUE(ui.tap(*dial));
    EXPECT_TRUE(ui.typeText("+86*#"));
    EXPECT_EQ(dial->text(), "+86*#");
    EXPECT_NONFATAL_FAILURE(ui.typeText("a"), "the phone pad has no key \"a\"");

    // A field that shows an input view has no keyboard to type on.
    auto time = field(200, "时间");
    time->setInputView(timePicker());
    ASSERT_TRUE(ui.tap(*time));
    EXPECT_EQ(Keyboard::typeKey("1"), KeyPress::NoKeyboard);
    EXPECT_NONFATAL_FAILURE(ui.typeText("1"), "shows its input view, not a keyboard");
}

TEST_F(KeyboardTest, replacingAndClearingGoThroughTheDelegateAsOneChange) {
    struct Recorder : TextFieldDelegate {
        std::vector<std::pair<TextRange, std::string>> changes;
        bool shouldChangeCharactersInRange(TextField&, TextRange range, const std::string& text) override {
            changes.emplace_back(range, text);
            return true;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    auto name = field(100, "昵称");
    name->setText("旧的名字");
    name->setDelegate(recorder);

    EXPECT_TRUE(ui.replaceText(*name, "新"));
    EXPECT_EQ(name->text(), "新");
    ASSERT_EQ(recorder->changes.size(), 1u);
    EXPECT_EQ(recorder->changes[0].first, (TextRange{0, 4}));
    EXPECT_EQ(recorder->changes[0].second, "新");

    EXPECT_TRUE(ui.clearText(*name));
    EXPECT_EQ(name->text(), "");
    ASSERT_EQ(recorder->changes.size(), 2u);
    EXPECT_EQ(recorder->changes[1].first, (TextRange{0, 1}));
    EXPECT_EQ(recorder->changes[1].second, "");

    // A paste is not typing: a number pad field takes it whole.
    auto code = field(150, "验证码");
    code->setKeyboardType(KeyboardType::NumberPad);
    EXPECT_TRUE(ui.replaceText(*code, "abc123"));
    EXPECT_EQ(code->text(), "abc123");

    auto plain = add(View::make(Rect(0, 300, 100, 40)));
    EXPECT_NONFATAL_FAILURE(ui.replaceText(*plain, "x"), "has no text to replace");
}

TEST_F(KeyboardTest, snapshotsShowTheKeyboardAndADatePickerWithItsBar) {
    loop().clock().setManualWallTime(shanghai(2016, 5, 7, 9, 12));
    auto name = field(100, "请输入昵称");
    name->setBorderStyle(TextBorderStyle::RoundedRect);
    name->setReturnKeyType(ReturnKeyType::Done);
    auto time = field(150, "请选择时间");
    time->setBorderStyle(TextBorderStyle::RoundedRect);
    auto picker = timePicker();
    time->setInputView(picker);
    time->setInputAccessoryView(cancelConfirmBar([] {}, [] {}));

    ASSERT_TRUE(ui.typeInto(*name, "沐柚"));
    const auto keyboardShot = std::filesystem::current_path() / "KeyboardTest-keyboard@2x.png";
    ASSERT_TRUE(ui.snapshot(keyboardShot));
    auto image = Image::fromFile(keyboardShot);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, {1, 452}).rgba8(), KeyboardLayer::backgroundColor().rgba8());
    EXPECT_EQ(pixelAt(*image, {20, 480}).rgba8(), Color::whiteColor().rgba8());  // the "q" key
    EXPECT_EQ(pixelAt(*image, {187, 440}).rgba8(), Color::whiteColor().rgba8());  // the screen above it
    std::cout << "snapshot: " << keyboardShot.string() << "\n";

    ASSERT_TRUE(ui.tap(*time));
    const auto pickerShot = std::filesystem::current_path() / "KeyboardTest-datepicker@2x.png";
    ASSERT_TRUE(ui.snapshot(pickerShot));
    image = Image::fromFile(pickerShot);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, {1, 415}).rgba8(), pixelAt(*image, {370, 415}).rgba8());  // the bar, end to end
    EXPECT_NE(pixelAt(*image, {1, 415}).rgba8(), Color::whiteColor().rgba8());
    EXPECT_EQ(pixelAt(*image, {1, 460}).rgba8(), KeyboardLayer::backgroundColor().rgba8());  // behind the wheels
    std::cout << "snapshot: " << pickerShot.string() << "\n";
}

class KeyboardOnALargePhone : public KeyboardTest {
protected:
    Screen device() const override { return Screen{{414, 736}, 3, std::nullopt, "iPhone7,1", "9.3", 226}; }
};

TEST_F(KeyboardOnALargePhone, theKeyboardIsTheDevicesHeightAndInputViewsKeepTheirOwn) {
    auto f = field(100, "输入");
    ASSERT_TRUE(ui.tap(*f));
    EXPECT_EQ(Keyboard::frame(), Rect(0, 510, 414, 226));
    EXPECT_EQ(inWindow(layer()->panel()), Rect(0, 510, 414, 226));

    auto other = field(150, "时间");
    auto wheel = View::make(Rect(0, 0, 320, 180));
    other->setInputView(wheel);
    ASSERT_TRUE(ui.tap(*other));
    EXPECT_EQ(Keyboard::frame(), Rect(0, 556, 414, 180));
    EXPECT_EQ(inWindow(*wheel), Rect(0, 556, 414, 180));
    EXPECT_EQ(layer()->panel().superview(), nullptr);
}

}  // namespace
