// The driver's verbs for keyboard input, pickers and search bars.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/core/RunLoop.h"
#include "platform/testing/driver/Driver.h"
#include "platform/views/controls/SearchBar.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/pickers/PickerView.h"
#include "platform/views/text/TextLayout.h"

namespace platform::test {

namespace {

// How long a wheel may take to come to rest after a stroke, and the clock's step meanwhile.
constexpr double restLimit = 5;
constexpr double restStep = 0.05;
// Strokes allowed for one spin: enough for thousands of rows.
constexpr int strokeLimit = 400;

// The text and selection of a text field or text view, or none for other views.
struct TextTarget {
    TextField* field = nullptr;
    TextView* textView = nullptr;

    explicit operator bool() const { return field || textView; }
    const std::string& text() const { return field ? field->text() : textView->text(); }
    void selectAll() const {
        const TextRange all{0, utf16Length(text())};
        if (field) field->setSelectedRange(all);
        else textView->setSelectedRange(all);
    }
    // Replaces the selection through the delegate, as a paste does.
    void paste(const std::string& text) const {
        if (field) field->insertText(text);
        else textView->insertText(text);
    }
};

TextTarget textTarget(const View& view) {
    auto& v = const_cast<View&>(view);
    return {dynamic_cast<TextField*>(&v), dynamic_cast<TextView*>(&v)};
}

std::string formatDate(WallTime t) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    return std::to_string(seconds) + " s after 1970 (UTC)";
}

}  // namespace

bool Driver::replaceText(const View& view, const std::string& text) {
    const TextTarget target = textTarget(view);
    if (!target) {
        failure() << "a " << view.className() << " has no text to replace\n" << dumpTree();
        return false;
    }
    tap(view);
    if (!view.isFirstResponder()) {
        failure() << "tapping the " << view.className() << " did not make it first responder\n" << dumpTree();
        return false;
    }
    const ViewRef keep = const_cast<View&>(view).sharedFromThis();
    target.selectAll();
    if (text.empty()) {
        if (!target.text().empty()) Keyboard::pressDelete();
    } else {
        target.paste(text);
    }
    RunLoop::main().runUntilIdle();
    return true;
}

bool Driver::clearText(const View& view) {
    const TextTarget target = textTarget(view);
    if (!target) {
        failure() << "a " << view.className() << " has no text to clear\n" << dumpTree();
        return false;
    }
    tap(view);
    if (!view.isFirstResponder()) {
        failure() << "tapping the " << view.className() << " did not make it first responder\n" << dumpTree();
        return false;
    }
    target.selectAll();
    return target.text().empty() || deleteBackward();
}

namespace {

enum class Spin {
    Rested,       // on the row asked for
    Elsewhere,    // on another row: the picker turned it (a date past a limit turns back)
    NotOnScreen,  // no finger can reach it
    Restless,     // it never came to rest
};

// Spins the wheel with the finger until `row` rests in the band, stroke after stroke; stops early
// when the wheel rests elsewhere than a stroke left it.
Spin spin(Driver& ui, PickerWheel& wheel, int row) {
    const double rowHeight = wheel.rowHeight();
    for (int stroke = 0; stroke < strokeLimit && wheel.selectedRow() != row; ++stroke) {
        ui.window().layoutIfNeeded();
        const Rect visible = ui.visibleRect(wheel);
        if (visible.isEmpty() || !ui.isOnScreen(wheel) || visible.height() < 2 * rowHeight) return Spin::NotOnScreen;
        // Up brings later rows into the band. A stroke stays inside the wheel's visible part and
        // holds still before the finger lifts, so the wheel stops where the finger left it.
        const int before = wheel.selectedRow();
        const int most = std::max(1, int((visible.height() - rowHeight) / rowHeight));
        const int rows = std::clamp(row - before, -most, most);
        const double distance = rows * rowHeight;
        const Point from{visible.midX(), visible.midY() + distance / 2}, to{visible.midX(), visible.midY() - distance / 2};
        const int steps = std::max(2, int(std::ceil(std::abs(distance) / (rowHeight / 2))));
        Window& window = ui.window();
        window.sendTouch(TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            ui.advance(0.016);
            const double t = double(i) / steps;
            window.sendTouch(TouchPhase::Moved, {from.x, from.y + (to.y - from.y) * t});
        }
        ui.advance(0.1);
        window.sendTouch(TouchPhase::Moved, to);
        window.sendTouch(TouchPhase::Ended, to);
        RunLoop::main().runUntilIdle();
        for (double waited = 0; wheel.isMoving() && waited < restLimit; waited += restStep) ui.advance(restStep);
        if (wheel.isMoving()) return Spin::Restless;
        if (wheel.selectedRow() != before + rows) break;
    }
    return wheel.selectedRow() == row ? Spin::Rested : Spin::Elsewhere;
}

}  // namespace

bool Driver::spinPicker(PickerView& picker, int component, int row) {
    const ViewRef keep = picker.sharedFromThis();
    PickerWheel* wheel = picker.wheel(component);
    if (!wheel) {
        failure() << "the picker has no component " << component << "\n" << dumpTree();
        return false;
    }
    if (row < 0 || row >= wheel->rowCount()) {
        failure() << "component " << component << " of the picker has no row " << row << " (it has "
                      << wheel->rowCount() << ")\n" << dumpTree();
        return false;
    }
    switch (spin(*this, *wheel, row)) {
        case Spin::Rested: return true;
        case Spin::Elsewhere:
            failure() << "the picker's wheel " << component << " came to rest on row " << wheel->selectedRow()
                          << ", not on row " << row << "\n" << dumpTree();
            return false;
        case Spin::NotOnScreen:
            failure() << "the picker's wheel " << component << " is not on screen to spin\n" << dumpTree();
            return false;
        case Spin::Restless:
            failure() << "the picker's wheel " << component << " did not come to rest\n" << dumpTree();
            return false;
    }
    return false;
}

bool Driver::pickDate(DatePicker& picker, WallTime date) {
    const ViewRef keep = picker.sharedFromThis();
    const DateWheels& wheels = picker.wheels();
    if (!wheels.canShow(date)) {
        failure() << "the date picker cannot show " << formatDate(date)
                      << " (outside its minimum and maximum dates, or off its minute interval)";
        return false;
    }
    // The coarsest wheels first: a month's day count follows its year and month.
    std::vector<int> order(wheels.fields().size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return wheels.fields()[a] < wheels.fields()[b]; });
    auto standsOnDate = [&] {
        return std::all_of(order.begin(), order.end(), [&](int w) { return wheels.selectedRow(w) == wheels.rowFor(w, date); });
    };
    // A spin may move another wheel (a day cut back to the month's last day): go round again.
    for (int round = 0; round < 3 && !standsOnDate(); ++round) {
        for (int w : order) {
            const int target = wheels.rowFor(w, date);
            if (target < 0) break;  // a day the present month lacks: after its month has turned
            if (wheels.selectedRow(w) == target) continue;
            // A wheel the picker turns back (a limit passed on the way) is tried again next round.
            const Spin outcome = spin(*this, *picker.pickerView().wheel(w), target);
            if (outcome == Spin::NotOnScreen || outcome == Spin::Restless) {
                failure() << "the date picker's wheel " << w
                              << (outcome == Spin::NotOnScreen ? " is not on screen to spin" : " did not come to rest") << "\n"
                              << dumpTree();
                return false;
            }
        }
    }
    if (!standsOnDate()) {
        failure() << "the date picker came to rest on " << formatDate(picker.date()) << ", not on " << formatDate(date);
        return false;
    }
    return true;
}

bool Driver::typeInSearchBar(SearchBar& bar, const std::string& text) {
    const ViewRef keep = bar.sharedFromThis();
    tap(bar.searchField());
    if (!bar.searchField().isFirstResponder()) {
        failure() << "tapping the search bar's field did not make it first responder\n" << dumpTree();
        return false;
    }
    return typeText(text);
}

}  // namespace platform::test
