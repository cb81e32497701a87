// The profile editors' birthday cards worked in the desktop window (SDL's dummy video driver) with
// the mouse, through the window's own event path, as a person works them: drags (held still
// before the button lets go, or let go beyond the window's edge, or let go where the window never
// heard it) and wheel turns, then the card's confirm button at once. The card keeps the year its
// wheel shows, resting on a row. A stroke let go while the hand still moves turns the wheel as far
// as the hand's speed carries it, however many of the mouse's moves each frame brings.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PersonalInfoFixture.h"
#include "desktop/DesktopWindow.h"
#include "desktop/MouseInput.h"
#include "platform/core/RunLoop.h"
#include "platform/views/core/Screen.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/pickers/PickerView.h"
#include "profile/PersonalDatePickerView.h"

namespace muyou::test {
namespace {

using namespace platform;
using platform::desktop::DesktopWindow;
namespace mouse = platform::desktop::mouse;

// What the hand does to a year wheel, in rows away from where the card opened (the test turns
// them the way its wheel has room for).
struct Stroke {
    enum Kind {
        Drag,           // pressed in the band, moved `rows` rows, held still, let go there
        DragUnheard,    // the same, but the window never hears the button let go: the pointer
                        // then moves on with the button up
        Wheel,          // `rows` notches of the wheel over the band
    } kind;
    int rows;
    bool beyondEdge = false;  // a drag the button lets go of outside the window
};

struct Case {
    const char* what;
    std::vector<Stroke> strokes;
    int yearsOn;  // rows of the year wheel away from where the card opened
};

const std::vector<Case>& cases() {
    static const std::vector<Case> list{
        {"a drag held still, then confirmed", {{Stroke::Drag, 2}}, 2},
        {"a wheel turn, then confirmed", {{Stroke::Wheel, 3}}, 3},
        {"a drag, then the wheel both ways, then confirmed", {{Stroke::Drag, 2}, {Stroke::Wheel, 3}, {Stroke::Wheel, -1}}, 4},
        {"a drag let go beyond the window's edge", {{Stroke::Drag, 12, true}}, 12},
        {"a drag whose release the window never heard", {{Stroke::DragUnheard, 2}}, 2},
    };
    return list;
}

// A stroke let go while the hand still moves: `pixels` up (bringing later rows into the band) at
// an even speed over `seconds`, a move every `every` seconds.
struct Sweep {
    int pixels;
    double seconds, every;
};

class BirthdayCardsInTheWindow : public PersonalInfoFixture {
protected:
    static constexpr double scale = 2;

    void SetUp() override {
        PersonalInfoFixture::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        setNow(2026, 6, 14, 10);
    }
    void TearDown() override {
        shell.reset();
        PersonalInfoFixture::TearDown();
    }

    DesktopWindow& window() {
        if (!shell) {
            std::string error;
            shell = DesktopWindow::open(scale, error);
            if (!shell) throw std::runtime_error("the window did not open: " + error);
        }
        return *shell;
    }
    // A point of `view` in window pixels.
    static std::pair<int, int> pixel(const View& view, Point p) {
        const Point w = view.convertPointTo(p, nullptr);
        return {int(w.x * scale), int(w.y * scale)};
    }
    // The machine's frame: SDL's events handled, the screen drawn; the clock a frame on.
    void frame() {
        window().pump();
        advance(1.0 / 60);
    }

    // `rows` towards later rows (fewer when negative).
    void work(PickerWheel& wheel, const Stroke& stroke, int rows) {
        const auto [x, y] = pixel(wheel, {wheel.bounds().midX(), wheel.bounds().midY()});
        if (stroke.kind == Stroke::Wheel) {
            // Later rows lie below: the wheel turned towards the person.
            for (int i = 0; i < std::abs(rows); ++i) mouse::turnWheel(x, y, rows > 0 ? -1 : 1);
            frame();
            return;
        }
        // Up brings later rows into the band, a third of a row a move, a move a frame.
        const int to = y - int(rows * wheel.rowHeight() * scale);
        const Size window = Screen::main().points;
        EXPECT_EQ(stroke.beyondEdge, to < 0 || to >= window.height * scale);
        mouse::press(x, y);
        frame();
        for (int at = y; at != to;) {
            const int step = int(wheel.rowHeight() * scale / 3);
            at = at > to ? std::max(to, at - step) : std::min(to, at + step);
            mouse::moveTo(x, at);
            frame();
        }
        advance(0.2);  // held still
        frame();
        if (stroke.kind == Stroke::Drag) {
            mouse::release(x, to);
        } else {
            mouse::moveTo(x, to + 200, false);
            mouse::moveTo(x, to + 400, false);
        }
        frame();
    }

    // Makes the stroke over the wheel's middle, the window handling each frame what came since the
    // one before, and lets the wheel come to rest.
    void sweep(PickerWheel& wheel, const Sweep& hand) {
        auto now = [] {
            return std::chrono::duration<double>(RunLoop::main().clock().monotonic().time_since_epoch()).count();
        };
        const auto [x, y] = pixel(wheel, {wheel.bounds().midX(), wheel.bounds().midY()});
        const double start = now();
        mouse::press(x, y, start);
        const int moves = std::max(1, int(std::lround(hand.seconds / hand.every)));
        for (int i = 1; i <= moves; ++i) {
            const double at = start + hand.seconds * i / moves;
            while (at > now() + 1e-6) frame();
            mouse::moveTo(x, y - hand.pixels * i / moves, true, at);
            if (i == moves) mouse::release(x, y - hand.pixels, at);
        }
        for (int frames = 0; frames < 600 && (frames == 0 || wheel.isMoving()); ++frames) frame();
        EXPECT_FALSE(wheel.isMoving());
    }

    // Works the wheel as the case says (`way` 1: towards later rows, -1: earlier ones), then
    // clicks the card's confirm button at once; the wheel must then rest on a row.
    void workThenConfirm(const Case& c, int way, PickerWheel& wheel, const View& confirm) {
        for (const Stroke& stroke : c.strokes) work(wheel, stroke, way * stroke.rows);
        EXPECT_FALSE(wheel.isMoving());
        EXPECT_EQ(wheel.contentOffset().y, wheel.offsetForRow(wheel.selectedRow()));
        const auto [x, y] = pixel(confirm, {confirm.bounds().midX(), confirm.bounds().midY()});
        mouse::press(x, y);
        mouse::release(x, y);
        frame();
    }

    std::unique_ptr<DesktopWindow> shell;
};

TEST_F(BirthdayCardsInTheWindow, theAgeCardKeepsTheYearItsWheelShows) {
    bool launched = false;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        UserPersonalInfo::instance()->clearData();
        openEditor(fullProfile(), !launched);
        launched = true;
        tapRow(1, 2);
        auto& card = *editor().datePickerView();
        ASSERT_EQ(card.currentYear(), "1970");  // this clock's year is past the card's list
        PickerWheel& years = *card.datePicker().wheel(0);
        frame();
        workThenConfirm(c, 1, years, card.footerView().confirmButton());
        EXPECT_EQ(years.selectedRow(), c.yearsOn);
        const int year = 1970 + c.yearsOn;
        EXPECT_EQ(card.currentYear(), std::to_string(year));
        EXPECT_FALSE(card.superview());
        // Born on the 14th of June: the birthday is today.
        EXPECT_EQ(shown(1, 2), std::to_string(2026 - year));
        save();  // which closes the editor
        EXPECT_EQ(lastSave().field("age"), std::to_string(2026 - year));
        ASSERT_TRUE(ui.settle());
    }
}

TEST_F(BirthdayCardsInTheWindow, aStrokeLetGoWhileMovingTurnsTheWheelAsFarAsTheHandWent) {
    struct Case {
        const char* what;
        Sweep hand;
        int fewestRows, mostRows;
    };
    const std::vector<Case> cases{
        {"a 60 px drag at 220 px/s", {60, 60 / 220.0, 0.004}, 1, 3},
        {"a slow drag of 60 px at 80 px/s", {60, 0.75, 0.010}, 1, 1},
        {"a flick of 300 px in 0.1 s", {300, 0.1, 0.004}, 10, 46},
    };
    bool launched = false;
    for (const Case& c : cases) {
        // The mouse's moves come several to a frame, handled back to back, or one a frame: the
        // wheel turns as far either way.
        std::vector<int> rows;
        for (const double every : {c.hand.every, 1.0 / 60}) {
            const bool together = every == c.hand.every;
            SCOPED_TRACE(std::string(c.what) + (together ? ", several moves a frame" : ", a move a frame"));
            UserPersonalInfo::instance()->clearData();
            openEditor(fullProfile(), !launched);
            launched = true;
            tapRow(1, 2);
            auto& card = *editor().datePickerView();
            ASSERT_EQ(card.currentYear(), "1970");
            PickerWheel& years = *card.datePicker().wheel(0);
            frame();
            sweep(years, {c.hand.pixels, c.hand.seconds, every});
            rows.push_back(years.selectedRow());
            EXPECT_GE(rows.back(), c.fewestRows);
            EXPECT_LE(rows.back(), c.mostRows);
            // The card's confirm button keeps the year the wheel shows.
            const View& confirm = card.footerView().confirmButton();
            const auto [x, y] = pixel(confirm, {confirm.bounds().midX(), confirm.bounds().midY()});
            mouse::press(x, y);
            mouse::release(x, y);
            frame();
            const int year = 1970 + rows.back();
            EXPECT_EQ(card.currentYear(), std::to_string(year));
            save();
            EXPECT_EQ(lastSave().field("age"), std::to_string(2026 - year));
            ASSERT_TRUE(ui.settle());
        }
        EXPECT_EQ(rows.front(), rows.back()) << c.what;
    }
}

TEST_F(BirthdayCardsInTheWindow, theOlderEditorsDateCardKeepsTheYearItsWheelShows) {
    bool launched = false;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        openOlderEditor(fullProfile(), !launched);
        launched = true;
        tapRow(1, 2);
        ASSERT_TRUE(older().birthDateCard());
        DatePicker& picker = *older().datePicker();
        // The year wheel ends at this year, the card's maximum: it is turned back from there.
        const auto& fields = picker.wheels().fields();
        const auto yearWheel = std::find(fields.begin(), fields.end(), DateField::Year) - fields.begin();
        PickerWheel& years = *picker.pickerView().wheel(int(yearWheel));
        const int thisYear = years.rowCount() - 1;
        ASSERT_EQ(years.selectedRow(), thisYear);
        frame();
        Button* keep = nullptr;
        for (const auto& view : older().birthDateCard()->subviews()) {
            if (auto* button = dynamic_cast<Button*>(view.get()); button && button->currentTitle() == "保存") keep = button;
        }
        ASSERT_TRUE(keep);
        workThenConfirm(c, -1, years, *keep);
        EXPECT_EQ(years.selectedRow(), thisYear - c.yearsOn);
        EXPECT_EQ(older().form.age, std::to_string(c.yearsOn));
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
}

}  // namespace
}  // namespace muyou::test
