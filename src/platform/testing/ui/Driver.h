#pragma once
// The UI test driver: finds views on the key window's screen and works them the way a person
// would. Taps are real touches through the window: hit testing decides who gets them, so
// hidden, disabled and covered views get nothing. Typing goes keystroke by keystroke through
// the first responder's delegate. Failures to find what a call needs are test failures
// (ADD_FAILURE) with the call returning false or none.
//
// "On screen" means: in the key window; neither it nor an ancestor hidden or transparent
// (alpha below 0.01); some part inside the window and its clipping ancestors; and not wholly
// under an opaque view drawn above it. Finders look at views on screen unless asked for `all`.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/views/core/View.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/screens/ViewController.h"
#include "platform/views/core/Window.h"

namespace platform {
class Button;
class CollectionView;
class CollectionViewCell;
class ScrollView;
class TableView;
class TableViewCell;
}  // namespace platform

namespace platform::test {

class Driver {
public:
    // The key window; a test failure (and a throw) when there is none.
    Window& window() const;

    // --- Finding, front-most first (the view drawn last comes first) ---
    std::vector<View*> findAll(const std::function<bool(const View&)>& match, bool all = false) const;
    // Views showing `text` exactly: a label's text, a button's title, a text field's or text
    // view's text (its placeholder while empty). A match inside another match (a button's title
    // label) is left out.
    std::vector<View*> findByText(const std::string& text, bool all = false) const;
    std::vector<View*> findByClass(const std::string& className, bool all = false) const;
    View* findByTag(int tag, bool all = false) const;
    View* findByAccessibilityLabel(const std::string& label, bool all = false) const;
    template <typename T>
    std::vector<T*> findAll(bool all = false) const {
        std::vector<T*> found;
        for (View* v : findAll([](const View& v) { return dynamic_cast<const T*>(&v) != nullptr; }, all)) {
            found.push_back(static_cast<T*>(v));
        }
        return found;
    }
    // Whether some view on screen shows `text`.
    bool shows(const std::string& text) const { return !findByText(text).empty(); }
    bool isOnScreen(const View& view) const;
    // The part of `view` a person can see, in window coordinates (empty when none).
    Rect visibleRect(const View& view) const;
    // What a view shows as text (see findByText); none for other views.
    static std::optional<std::string> textOf(const View& view);

    // --- Gestures ---
    // Taps the centre of the view's visible part (`tapCount` taps in quick succession: 2 is a
    // double tap). True when the touch landed on the view or inside it; false (no touch at all)
    // when it is not on screen.
    bool tap(const View& view, int tapCount = 1);
    // Taps the front-most view on screen showing `text`.
    bool tap(const std::string& text);
    // Taps at a window point; returns the view the last tap hit (compare only: the tap may have
    // destroyed it).
    const View* tapAt(Point windowPoint, int tapCount = 1);
    // Holds the finger on the view's centre for `seconds` of the clock, then lifts it.
    bool longPress(const View& view, double seconds = 1.0);
    // Moves the finger from one window point to another in `steps` moves over `seconds`.
    void drag(Point from, Point to, double seconds = 0.3, int steps = 6);
    // Drags across the view's centre by (dx, dy).
    bool swipe(const View& view, double dx, double dy);

    // --- Typing into the first responder, one keystroke per character ---
    void typeText(const std::string& text);
    // Taps the field (it becomes first responder), then types.
    bool typeInto(const View& field, const std::string& text);
    void deleteBackward(int count = 1);
    void pressReturn() { typeText("\n"); }

    // --- Bars, alerts and sheets ---
    bool tapTab(std::size_t index);
    bool tapTab(const std::string& title);
    // The back button of the front-most navigation bar on screen.
    bool tapBack();
    // A button of the front-most alert or sheet on screen.
    bool tapAlertButton(const std::string& title);

    // --- Reading the screen ---
    std::vector<std::string> toasts() const;
    // A test failure unless a toast on screen shows `text`.
    void expectToast(const std::string& text) const;
    // Progress HUDs (label, then details when there are any) and the status HUD (its text).
    std::vector<std::string> huds() const;
    struct ShownAlert {
        std::string title, message;
        std::vector<std::string> buttons;  // by index
    };
    // Alerts and sheets on screen, front-most first.
    std::vector<ShownAlert> alerts() const;

    // The screen on top: from the window's root through presented screens, the selected tab
    // and the top of navigation stacks.
    ViewController* topController() const;
    template <typename T>
    T* top() const {
        return dynamic_cast<T*>(topController());
    }

    // --- Lists: tables, collections, pull-to-refresh (DriverLists.cpp) ---
    // Drags the list a finger's length at a time (slowly, so it does not fly on) until the row's
    // (item's) cell is wholly in view, or as far as the content goes; returns the cell. A test
    // failure (and none) when there is no such row or it never comes into view.
    TableViewCell* scrollToRow(TableView& table, IndexPath row);
    CollectionViewCell* scrollToItem(CollectionView& collection, IndexPath item);
    // Scrolls the row (item) into view and taps its cell.
    bool tapRow(TableView& table, IndexPath row);
    bool tapItem(CollectionView& collection, IndexPath item);
    // Swipes the row leftwards; returns its delete button, or none (a test failure) when no
    // delete button opened.
    Button* swipeToDelete(TableView& table, IndexPath row);
    // Taps a title of the table's index bar.
    bool tapSectionIndex(TableView& table, const std::string& title);
    // Drags the content to its top, then pulls it down past its refresh header (or the chat's
    // drag refresh control) and lets go. For a header: a test failure unless it is refreshing
    // then.
    bool pullToRefresh(ScrollView& scrollView);
    // Drags the content to its end, then pulls it up past its load-more footer and lets go; a
    // test failure unless the footer is refreshing then.
    bool pullToLoadMore(ScrollView& scrollView);
    // Drags from one window point to another and holds still before lifting, so the content
    // stops where the finger did.
    void dragAndHold(Point from, Point to, int steps = 6);
    // Two fingers about the middle of the view's visible part, ending `scale` times as far apart.
    bool pinch(const View& view, double scale);

    // --- Time and output ---
    void advance(double seconds);
    // The tree under `root` (none: the window) as indented text, one view a line: class, frame,
    // text, tag and states.
    std::string dumpTree(const View* root = nullptr) const;
    // The window drawn to a PNG file.
    bool snapshot(const std::filesystem::path& file) const;

private:
    // Hit-testable centre of the view's visible part, or none.
    std::optional<Point> tapPoint(const View& view) const;
    void touch(TouchPhase phase, Point point) const;
};

}  // namespace platform::test
