// The desktop window, on SDL's dummy video driver: SDL events as a person's mouse and keyboard
// make them reach the views (at the window's scale), the wheel scrolls what lies under the
// pointer, closing ends the app, frames are drawn only when the screen changed, and a screenshot
// holds the window's own pixels; F2 holds the phone to the ear and away for the proximity sensor.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop/DesktopWindow.h"
#include "desktop/MouseInput.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/media/ProximitySensor.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PageControl.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/Application.h"
#include "platform/views/render/Render.h"

using namespace platform;
using platform::desktop::DesktopWindow;

namespace {

struct RecordingDelegate : ApplicationDelegate {
    int terminated = 0;
    void willTerminate(Application&) override { ++terminated; }
};

// A hand's stroke on the mouse, let go while still moving: `pixels` up (negative: down) at an
// even speed over `seconds`, a move every `every` seconds.
struct Sweep {
    int pixels;
    double seconds, every;
};

class DesktopWindowTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        delegate = std::make_shared<RecordingDelegate>();
        Application::shared().setDelegate(delegate);
    }
    void TearDown() override {
        shell.reset();
        ScreenFixture::TearDown();
    }

    DesktopWindow& open(double scale) {
        std::string error;
        shell = DesktopWindow::open(scale, error);
        if (!shell) throw std::runtime_error("the window did not open: " + error);
        return *shell;
    }

    // Events as SDL delivers them, in window pixels, stamped as the machine stamps its own with
    // when they happened (here: now on the loop's manual clock); handled by the next pump().
    static void push(SDL_Event event) {
        event.common.timestamp = static_cast<Uint32>(std::llround(seconds() * 1000));
        SDL_PeepEvents(&event, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    static double seconds() {
        return std::chrono::duration<double>(RunLoop::main().clock().monotonic().time_since_epoch()).count();
    }
    // Makes the stroke from (x, y) and lets the window handle, each frame, what came since the one
    // before; returns once the button is let go.
    void sweep(int x, int y, const Sweep& hand) {
        const double start = seconds();
        desktop::mouse::press(x, y, start);
        shell->pump();
        const int moves = std::max(1, static_cast<int>(std::lround(hand.seconds / hand.every)));
        for (int i = 1; i <= moves; ++i) {
            const double at = start + hand.seconds * i / moves;
            while (at > seconds() + 1e-6) {
                advance(1.0 / 60);
                shell->pump();
            }
            desktop::mouse::moveTo(x, y - hand.pixels * i / moves, true, at);
            if (i == moves) desktop::mouse::release(x, y - hand.pixels, at);
        }
        shell->pump();
    }
    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
        }
        push(e);
    }
    static void wheel(int x, int y, float notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.mouseX = x, e.wheel.mouseY = y;
        push(e);
    }
    static void text(const std::string& typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, typed.c_str(), sizeof e.text.text - 1);
        push(e);
    }
    static void key(SDL_Keycode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        push(e);
    }

    std::shared_ptr<RecordingDelegate> delegate;
    std::unique_ptr<DesktopWindow> shell;
};

TEST_F(DesktopWindowTest, aClickIsATapAtThePointerInPoints) {
    DesktopWindow& window = open(2);
    int taps = 0;
    auto button = add(View::make<Button>(Rect(20, 200, 335, 44)));
    button->setTitle("登录");
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { ++taps; });

    // (100, 222) points are (200, 444) pixels at scale 2; (100, 111) pixels would miss it.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 111);
    mouse(SDL_MOUSEBUTTONUP, 100, 111);
    window.pump();
    EXPECT_EQ(taps, 0);
    mouse(SDL_MOUSEBUTTONDOWN, 200, 444);
    mouse(SDL_MOUSEBUTTONUP, 200, 444);
    window.pump();
    EXPECT_EQ(taps, 1);
    // A move with no button held is no touch.
    mouse(SDL_MOUSEMOTION, 200, 444);
    window.pump();
    EXPECT_EQ(taps, 1);
}

TEST_F(DesktopWindowTest, aDragPansTheScrollViewAndTheWheelScrollsTheOneUnderThePointer) {
    DesktopWindow& window = open(1);
    auto list = add(View::make<ScrollView>(Rect(0, 100, 375, 300)));
    list->setContentSize({375, 1000});
    auto plain = add(View::make<View>(Rect(0, 450, 375, 100)));

    mouse(SDL_MOUSEBUTTONDOWN, 180, 350);
    for (int y = 340; y >= 250; y -= 10) {
        mouse(SDL_MOUSEMOTION, 180, y);
        window.pump();
        advance(0.02);
    }
    advance(0.5);  // held still, so it does not fly on
    mouse(SDL_MOUSEBUTTONUP, 180, 250);
    window.pump();
    ui.settle();
    EXPECT_GT(list->contentOffset().y, 50);
    const double dragged = list->contentOffset().y;

    struct Case {
        const char* what;
        int y;
        float notches;
        double offset;
    };
    const std::vector<Case> cases{
        {"down two notches", 200, -2, dragged + 80},
        {"up one notch", 200, 1, dragged + 40},
        {"over a view that does not scroll", 500, -3, dragged + 40},
        {"far down: stops at the end", 200, -100, 700},
        {"far up: stops at the top", 200, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wheel(180, c.y, c.notches);
        window.pump();
        EXPECT_DOUBLE_EQ(list->contentOffset().y, c.offset);
    }
    (void)plain;
}

TEST_F(DesktopWindowTest, aListGlidesOnAtTheHandsSpeedHoweverManyMovesAFrameBrings) {
    open(1);
    auto list = add(View::make<ScrollView>(Rect(0, 100, 375, 300)));
    list->setContentSize({375, 100000});
    // How far the content glides on beyond where the hand left it.
    auto glide = [&](const Sweep& hand) {
        list->setContentOffset({0, 0});
        sweep(180, 350, hand);
        EXPECT_TRUE(list->isDecelerating());
        ui.settle();
        return list->contentOffset().y - hand.pixels;
    };
    struct Case {
        const char* what;
        Sweep hand;
        double fewest, most;  // the glide's bounds
    };
    const std::vector<Case> cases{
        {"a short drag at 220 px/s", {60, 60 / 220.0, 0.004}, 20, 300},
        {"a slow drag at 80 px/s", {60, 0.75, 0.010}, 5, 100},
        {"a flick of 300 px in 0.1 s", {300, 0.1, 0.004}, 600, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A frame brings several moves, handled back to back; they glide on as far as the same
        // stroke's moves coming one a frame.
        const double together = glide(c.hand);
        const double apart = glide({c.hand.pixels, c.hand.seconds, 1.0 / 60});
        EXPECT_GE(together, c.fewest);
        EXPECT_LE(together, c.most);
        EXPECT_NEAR(together, apart, apart * 0.05);
    }
}

TEST_F(DesktopWindowTest, typedTextGoesToTheFirstResponderThroughItsKeyboard) {
    DesktopWindow& window = open(1);
    auto name = add(View::make<TextField>(Rect(20, 100, 335, 40)));
    auto phone = add(View::make<TextField>(Rect(20, 160, 335, 40)));
    phone->setKeyboardType(KeyboardType::PhonePad);
    int returns = 0;
    name->addTarget(ControlEventEditingDidEndOnExit, [&](Control&) { ++returns; });

    text("ab");  // no first responder: nowhere to go
    window.pump();
    ui.tap(*name);
    text("你好ab");
    key(SDLK_BACKSPACE);
    key(SDLK_RETURN);
    window.pump();
    EXPECT_EQ(name->text(), "你好a");
    EXPECT_EQ(returns, 1);

    ui.tap(*phone);
    text("1a2");  // the phone pad has no letters
    window.pump();
    EXPECT_EQ(phone->text(), "12");
    // Nor a return key: the machine's Return ends the editing there.
    key(SDLK_RETURN);
    window.pump();
    EXPECT_FALSE(phone->isFirstResponder());
    EXPECT_EQ(phone->text(), "12");
}

TEST_F(DesktopWindowTest, closingTheWindowEndsTheApp) {
    DesktopWindow& window = open(1);
    UserDefaults::standard().setString("1", "closed");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    window.pump();
    EXPECT_TRUE(window.isClosed());
    EXPECT_EQ(delegate->terminated, 1);
    // The defaults reached the disk: a fresh store of the file reads them back.
    EXPECT_EQ(UserDefaults(UserDefaults::standardFile()).stringForKey("closed"), "1");
    window.pump();  // nothing more happens once closed
    EXPECT_EQ(delegate->terminated, 1);
}

TEST_F(DesktopWindowTest, framesAreDrawnOnlyWhenTheScreenChanged) {
    DesktopWindow& window = open(1);
    auto label = add(View::make<Label>(Rect(20, 100, 200, 20)));
    label->setText("一");
    auto dots = add(View::make<PageControl>(Rect(20, 300, 100, 37)));
    dots->setNumberOfPages(3);
    window.pump();
    EXPECT_EQ(window.framesDrawn(), 1u);
    window.pump();
    window.pump();
    EXPECT_EQ(window.framesDrawn(), 1u);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"a text", [&] { label->setText("二"); }},
        {"a frame", [&] { label->setFrame(Rect(20, 120, 200, 20)); }},
        {"hidden", [&] { label->setHidden(true); }},
        {"shown again", [&] { label->setHidden(false); }},
        {"a colour", [&] { label->setBackgroundColor(Color::rgb(255, 0, 0)); }},
        {"a view added", [&] { add(View::make<View>(Rect(0, 0, 10, 10))); }},
        {"what only a view's own drawing shows", [&] { dots->setCurrentPage(1); }},
    };
    std::uint64_t frames = window.framesDrawn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        window.pump();
        EXPECT_EQ(window.framesDrawn(), frames + 1);
        window.pump();
        EXPECT_EQ(window.framesDrawn(), frames + 1);
        frames = window.framesDrawn();
    }

    // While an animation runs, every pump draws.
    View::animate(0.5, [&] { label->setAlpha(0.5); });
    window.pump();
    advance(0.1);
    window.pump();
    EXPECT_EQ(window.framesDrawn(), frames + 2);
}

TEST_F(DesktopWindowTest, aScreenshotHoldsTheWindowsOwnPixels) {
    DesktopWindow& window = open(2);
    auto red = add(View::make<View>(Rect(10, 300, 100, 50)));
    red->setBackgroundColor(Color::rgb(255, 0, 0));
    const auto file = home() / "shot.png";
    ASSERT_TRUE(window.screenshot(file));
    const auto image = Image::fromFile(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 750);
    // Pixels: points times 2.
    const Color inside = pixelAt(*image, {120, 650});
    EXPECT_NEAR(inside.r, 1, 0.01);
    EXPECT_NEAR(inside.g, 0, 0.01);
    const Color outside = pixelAt(*image, {120, 800});
    EXPECT_NEAR(outside.g, 1, 0.01);
    EXPECT_NEAR(outside.a, 1, 0.01);
}

}  // namespace

TEST_F(DesktopWindowTest, theWindowsFocusIsTheApplicationsActivity) {
    DesktopWindow& window = open(1);
    auto focus = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    };
    Application::shared().becomeActive();
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    window.pump();
    EXPECT_EQ(Application::shared().state(), ApplicationState::Inactive);
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    window.pump();
    EXPECT_EQ(Application::shared().state(), ApplicationState::Active);
    // An app sent to the background stays there when the window gains the focus.
    Application::shared().enterBackground();
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    window.pump();
    EXPECT_EQ(Application::shared().state(), ApplicationState::Background);
}

// F2 as a hand holding the phone to the ear: what the sensor reads after one press, and the
// notifications it posts, by what the device profile and the sensor's monitoring allow.
TEST_F(DesktopWindowTest, f2HoldsThePhoneToTheEarForAMonitoringSensor) {
    struct Case {
        const char* what;
        bool supported;
        bool monitoring;
        bool nearAfterPress;
        int notesAfterPress;
    };
    const Case cases[] = {
        {"a sensor monitoring reads near and says so", true, true, true, 1},
        {"a sensor not monitoring reads far and says nothing", true, false, false, 0},
        {"a device without the sensor has nothing to read", false, true, false, 0},
    };
    LogCapture log;
    DesktopWindow& window = open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProximitySensor::resetDevice();
        ProximitySensor& sensor = ProximitySensor::device();
        sensor.setSupported(c.supported);
        sensor.setMonitoringEnabled(c.monitoring);
        int notes = 0;
        NotificationCenter::defaultCenter().addObserver(this, kProximityStateDidChangeNotification,
                                                        [&](const Notification&) { ++notes; });
        key(SDLK_F2);
        window.pump();
        EXPECT_EQ(sensor.proximityState(), c.nearAfterPress);
        EXPECT_EQ(notes, c.notesAfterPress);
        // The next press takes it away again.
        key(SDLK_F2);
        window.pump();
        EXPECT_FALSE(sensor.proximityState());
        EXPECT_EQ(notes, 2 * c.notesAfterPress);
        NotificationCenter::defaultCenter().removeObserver(this);
    }
}

// The chat turns the sensor on when a voice starts playing: a phone already held to the ear
// reads near from then on, and reads near again each time monitoring returns.
TEST_F(DesktopWindowTest, aPhoneHeldToTheEarBeforeMonitoringReadsNearOnceItStarts) {
    LogCapture log;
    DesktopWindow& window = open(1);
    ProximitySensor& sensor = ProximitySensor::device();
    std::vector<bool> notes;
    NotificationCenter::defaultCenter().addObserver(this, kProximityStateDidChangeNotification,
                                                    [&](const Notification&) { notes.push_back(sensor.proximityState()); });

    key(SDLK_F2);
    window.pump();
    EXPECT_FALSE(sensor.proximityState());
    // A key held down repeats; the repeats move no hand.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.sym = SDLK_F2;
    repeat.key.repeat = 1;
    push(repeat);
    window.pump();

    sensor.setMonitoringEnabled(true);
    window.pump();
    EXPECT_TRUE(sensor.proximityState());
    EXPECT_EQ(notes, (std::vector<bool>{true}));

    sensor.setMonitoringEnabled(false);
    window.pump();
    sensor.setMonitoringEnabled(true);
    window.pump();
    EXPECT_EQ(notes, (std::vector<bool>{true, true}));

    key(SDLK_F2);
    window.pump();
    EXPECT_FALSE(sensor.proximityState());
    EXPECT_EQ(notes, (std::vector<bool>{true, true, false}));
    NotificationCenter::defaultCenter().removeObserver(this);
}
