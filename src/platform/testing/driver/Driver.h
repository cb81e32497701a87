#pragma once
// The UI test driver: finds views on the key window's screen and works them the way a person
// would, and fails the test loudly, with the view tree printed, whenever it cannot do what the
// call says: a test cannot pass on a tap that did not happen.
//
// Taps are real touches through the window: hit testing decides who gets them. Before it
// touches, the driver checks that a person could tap the view: in the key window, neither it nor
// an ancestor hidden, not disabled, not off screen, and not covered where it is tapped by a view
// drawn above it that takes touches (a bar, an alert's cover, a HUD, the keyboard). The touch
// must land on the view found or inside it; on a view that takes no touches itself (a label, an
// image) it may land on what lies under it. Typing goes keystroke by keystroke through the first
// responder's delegate.
//
// Failures go to the failure reporter, at the caller's line, with the call returning false or
// none. The checked finders (find), which return a reference, also throw DriverFailure, which
// ends the test (or the script). Tests include the driver as platform/testing/ui/Driver.h, which
// installs a reporter that makes each failure a nonfatal GoogleTest failure; a program (the
// script runner) installs its own; with none the message goes to the standard error.
//
// Time: on a manual clock advance() moves the clock, firing what falls due; on the real clock
// (a program driving the running app) it runs the loop for that long, so taps in a series,
// long presses and settle() behave the same either way.
//
// "On screen" means: in the key window, on the screen in front; neither it nor an ancestor hidden
// or transparent (alpha below 0.01); some part inside the window and its clipping ancestors; and
// not wholly under an opaque view drawn above it. The screen in front is what a person sees: of a
// navigation stack only the top screen (the one under it, even while it slides away, is not on
// screen), of a tab bar controller only the selected tab (and the bars themselves), of a
// full-screen presentation only the presented screen (an over-full-screen one, such as an alert,
// leaves the screen under it in sight, though its cover takes the touches). Finders look at
// views on screen unless asked for `all`, and only inside the driver's scope when it has one
// (within()).
//
// The verbs come in families, one section each below: the core (finders, taps and gestures,
// bars and alerts, reading the screen, time) and text entry are defined in Driver.cpp; the
// families of lists, pickers and media add their sections and their own source files.

#include <filesystem>
#include <functional>
#include <sstream>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Geometry.h"
#include "platform/views/core/View.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/screens/ViewController.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/ViewController.h"

namespace platform {
class ImagePickerController;
class PhotoBrowser;
}  // namespace platform

namespace platform {
class DatePicker;
class PickerView;
class SearchBar;
}  // namespace platform

namespace platform {
class Button;
class CollectionView;
class CollectionViewCell;
class ScrollView;
class TableView;
class TableViewCell;
}  // namespace platform

namespace platform::test {

// Thrown after a failure that leaves the call nothing to return (a checked finder, no key
// window); it ends the test.
struct DriverFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Driver {
public:
    // Where a failure is reported: the test's line that called the driver.
    using Where = std::source_location;

    // Receives each failure: the file and line it is reported at and the message (with the view
    // tree where the call printed it). One for the process.
    using FailureReporter = std::function<void(const char* file, int line, const std::string& message)>;
    // Installs `reporter`; none puts back the default, which writes to the standard error.
    static void setFailureReporter(FailureReporter reporter);
    // The reporter in force (none: the default).
    static const FailureReporter& failureReporter();
    // Reports a failure through the reporter in force.
    static void reportFailure(Where where, const std::string& message);

    // The key window; a test failure (and a throw) when there is none.
    Window& window() const;

    // ===== Scope =====
    // A driver whose finders, and taps by text, look only at `scope` and the views inside it.
    Driver within(const View& scope) const;

    // ===== Finding, front-most first (the view drawn last comes first) =====
    std::vector<View*> findAll(const std::function<bool(const View&)>& match, bool all = false) const;
    // Views showing `text` exactly: a label's text, a button's title, a text field's or text
    // view's text (its placeholder while empty). A match inside another match (a button's title
    // label) is left out.
    // Where no view shows "TEXT[N]" itself, that names the N-th view showing TEXT in reading
    // order (top to bottom, then left to right).
    std::vector<View*> findByText(const std::string& text, bool all = false) const;
    static void sortInReadingOrder(std::vector<View*>& views);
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

    // Checked finders: the one view on screen that matches; none or several fail the test (with
    // the candidates and the tree) and throw.
    View& find(const std::string& text, Where where = Where::current()) const;
    // The one T on screen showing `text` (views of other classes showing it do not count).
    template <typename T>
    T& find(const std::string& text, Where where = Where::current()) const {
        std::vector<View*> found;
        for (View* v : findByText(text)) {
            if (dynamic_cast<T*>(v)) found.push_back(v);
        }
        return static_cast<T&>(one(found, "find<" + typeName(typeid(T)) + ">(\"" + text + "\")", {"shows", "show"},
                                   "\"" + text + "\"", where));
    }
    // The one T on screen.
    template <typename T>
    T& find(Where where = Where::current()) const {
        const auto typed = findAll<T>();
        return static_cast<T&>(one(std::vector<View*>(typed.begin(), typed.end()), "find<" + typeName(typeid(T)) + ">()",
                                   {"is", "are"}, "of the class " + typeName(typeid(T)), where));
    }

    // Whether some view on screen shows `text`.
    bool shows(const std::string& text) const { return !findByText(text).empty(); }
    bool isOnScreen(const View& view) const;
    // The root view of the screen `view` lies on when another screen hides that one (a screen
    // under a pushed or presented one, a tab not selected); none when it is in front.
    const View* screenBehind(const View& view) const;
    // The part of `view` a person can see, in window coordinates (empty when none).
    Rect visibleRect(const View& view) const;
    // What a view shows as text (see findByText); none for other views.
    static std::optional<std::string> textOf(const View& view);

    // ===== Taps and gestures =====
    // Taps the view where a person can reach it: the point nearest the centre of its visible
    // part where the touch lands on it (or, for a view that takes no touches, passes through it).
    // Fails when the view is not in the key window, hidden, disabled, off screen or covered, and
    // when the touch lands elsewhere. True when the tap landed as it should.
    bool tap(const View& view, int tapCount = 1, Where where = Where::current());
    // Taps the view on screen showing `text`. Fails when none shows it, and when several do and
    // not exactly one of them takes a tap (is or lies on a control, a tap recogniser, a text
    // input or a tab); then narrow it with within(). The tap itself is checked as above.
    bool tap(const std::string& text, Where where = Where::current());
    // A tap at a window point, unchecked; returns the view hit (compare only: the tap may have
    // destroyed it).
    const View* tapAt(Point windowPoint, int tapCount = 1);
    // Holds the finger on the view (reached as a tap is) for `seconds` of the clock, then lifts it.
    bool longPress(const View& view, double seconds = 1.0, Where where = Where::current());
    // Moves the finger from one window point to another in `steps` moves over `seconds`.
    void drag(Point from, Point to, double seconds = 0.3, int steps = 6);
    // Drags by (dx, dy) from where the view would be tapped.
    bool swipe(const View& view, double dx, double dy, Where where = Where::current());

    // ===== Text entry: into the first responder, one key per character =====
    // Through the keyboard shown for it: a key that keyboard lacks (a letter on the number pad,
    // the return key on any pad) fails the test and ends the typing, and so does a first
    // responder without a keyboard (none, or one showing an input view).
    bool typeText(const std::string& text, Where where = Where::current());
    // Taps the field (it becomes first responder), then types.
    bool typeInto(const View& field, const std::string& text, Where where = Where::current());
    bool deleteBackward(int count = 1, Where where = Where::current());
    bool pressReturn(Where where = Where::current()) { return typeText("\n", where); }

    // ===== Keyboard input, pickers and search bars (DriverPickers.cpp) =====
    // Taps the text field or text view, then puts `text` in place of all of its text as a paste
    // would: one change through its delegate, whatever its keyboard type.
    bool replaceText(const View& field, const std::string& text);
    // Taps it, selects all of its text and presses the delete key.
    bool clearText(const View& field);
    // Spins the wheel of `component` with the finger, stroke after stroke, until `row` rests in
    // the band. A test failure when there is no such row, the picker is not on screen or the
    // wheel comes to rest elsewhere.
    bool spinPicker(PickerView& picker, int component, int row);
    // Spins the date picker's wheels, the coarsest first, to `date` (to the minute where it shows
    // the time). A test failure when the picker cannot show that date (outside its range, off
    // its minute interval) or its wheels come to rest elsewhere.
    bool pickDate(DatePicker& picker, WallTime date);
    // Taps the search bar's field, then types `text` through the keyboard.
    bool typeInSearchBar(SearchBar& bar, const std::string& text);

    // ===== Bars, alerts and sheets =====
    bool tapTab(std::size_t index, Where where = Where::current());
    bool tapTab(const std::string& title, Where where = Where::current());
    // The back button of the front-most navigation bar on screen.
    bool tapBack(Where where = Where::current());
    // A button of the front-most alert or sheet on screen.
    bool tapAlertButton(const std::string& title, Where where = Where::current());

    // ===== Photos: the image picker and the photo browser (DriverMedia.cpp) =====
    // The image picker presented on top, or none.
    ImagePickerController* imagePicker() const;
    // In the picker on top, as a person would: opens the album the asset is in when the album
    // list shows, drags the grid until the asset's thumbnail shows and taps it, and taps "选取"
    // when the crop comes. `asset` is its path in the library ("相机胶卷/IMG_0001.JPG"). True
    // when the picker reported the pick; a test failure otherwise.
    bool pickPhoto(const std::string& asset);
    // With the camera: "拍照" (then "选取" when the crop comes), or "录像".
    bool takePhoto();
    bool recordMovie();
    // "取消", backing out of the crop first. True when the picker reported the cancel.
    bool cancelPhotoPick();
    // The photo browser on top, or none.
    PhotoBrowser* photoBrowser() const;
    // Swipes the browser one page at a time, `pages` forward (negative: back). True when it
    // shows the page it should.
    bool pagePhotoBrowser(int pages);
    // Taps the middle of the browser's current page, once or twice; a single tap then waits
    // out the double-tap interval, so its close has begun when this returns.
    bool tapPhotoBrowser(int tapCount = 1);

    // ===== Reading the screen =====
    std::vector<std::string> toasts() const;
    // A test failure unless a toast on screen shows `text`.
    void expectToast(const std::string& text, Where where = Where::current()) const;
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

    // ===== Lists: tables, collections, pull-to-refresh (DriverLists.cpp) =====
    // Drags the list a finger's length at a time (slowly, so it does not fly on) until the row's
    // (item's) cell is wholly in view, or as far as the content goes; returns the cell. A test
    // failure (and none) when there is no such row or it never comes into view.
    TableViewCell* scrollToRow(TableView& table, IndexPath row);
    CollectionViewCell* scrollToItem(CollectionView& collection, IndexPath item);
    // The scroll view a person scrolls up and down: of those on screen that scroll vertically,
    // the one that shows the most (the front-most of equals); none when none does.
    ScrollView* mainVerticalScrollView() const;
    // Drags the main vertical scroll view a finger's length at a time, slowly, down to its end
    // and then back up to its top, until a view inside it showing `text` (see findByText) is
    // wholly in view; returns that view. One on screen already needs no scrolling. A test
    // failure (and none) when no such view comes into view, or nothing on screen scrolls.
    View* scrollToText(const std::string& text, Where where = Where::current());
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
    // The same by way of `via`: a move shorter than a pan's start distance still drags when
    // the finger first goes past that distance.
    void dragAndHold(Point from, Point via, Point to);
    // Two fingers about the middle of the view's visible part, ending `scale` times as far apart.
    bool pinch(const View& view, double scale);

    // ===== Time =====
    void advance(double seconds);
    // Advances the clock a frame (1/60 s) at a time until nothing moves: no animation or
    // transition (screens, bars, alerts, HUDs, toast fades), no keyboard slide, no scroll view
    // decelerating or scrolling animated. Timers that are not motion (a toast's stay, a delayed
    // hide) do not hold it. Fails, naming what still moves, after `limit` seconds of the clock.
    bool settle(double limit = 10, Where where = Where::current());

    // ===== Output =====
    // The tree under `root` (none: the window) as indented text, one view a line: class, frame,
    // text, tag and states.
    std::string dumpTree(const View* root = nullptr) const;
    // The window drawn to a PNG file.
    bool snapshot(const std::filesystem::path& file) const;
    // Draws the window and compares it with the reference picture `name`.png in the references
    // folder (tests/reference of the source tree). It matches when both have the same pixel size
    // and at most 0.5% of the pixels differ by more than 24/255 in a channel, which lets the
    // anti-aliasing of text move a little but catches a moved, missing or recoloured view. On a
    // mismatch it fails and writes `name`-actual.png and `name`-diff.png (differing pixels red)
    // into the working directory. With MUYOU_UPDATE_REFERENCES=1 in the environment it writes the
    // reference instead and passes; a missing reference fails with that hint.
    bool matchesReference(const std::string& name, Where where = Where::current()) const;
    // The folder of the reference pictures (a test of the comparison itself points it elsewhere).
    static std::filesystem::path referenceFolder();
    static void setReferenceFolder(std::filesystem::path folder);

private:
    // How a tap reaches a view: the window point to touch and the view hit there, or why a
    // person could not tap it.
    struct Reach {
        std::optional<Point> point;
        ViewRef hit;
        std::string problem;
    };
    Reach reach(const View& view) const;
    // Touches the view where reach() says, holding the finger down for `hold` seconds of the
    // clock, and checks the touch landed on the view hit-tested.
    bool touchChecked(const View& view, int tapCount, double hold, const std::string& call, Where where);
    bool inScope(const View& view) const;
    // On screen but for the screen in front: shown, inside the window and not covered.
    bool isVisibleInWindow(const View& view) const;
    // The single view of `found`; else fails, saying that none or several views on screen
    // `verb` (singular, plural) `what`, and throws.
    View& one(const std::vector<View*>& found, const std::string& call, std::pair<const char*, const char*> verb,
              const std::string& what, Where where) const;
    static std::string typeName(const std::type_info& type);
    // A test failure at `where` with the tree printed.
    void fail(Where where, const std::string& message) const;
    // A failure message built with <<, reported at `where` when the statement ends.
    class FailureStream {
    public:
        explicit FailureStream(Where where) : where_(where) {}
        FailureStream(const FailureStream&) = delete;
        FailureStream& operator=(const FailureStream&) = delete;
        ~FailureStream() { reportFailure(where_, out_.str()); }
        template <typename T>
        FailureStream& operator<<(const T& value) {
            out_ << value;
            return *this;
        }

    private:
        Where where_;
        std::ostringstream out_;
    };
    FailureStream failure(Where where = Where::current()) const { return FailureStream(where); }
    void touch(TouchPhase phase, Point point) const;

    bool scoped_ = false;
    std::weak_ptr<const View> scope_;
};

}  // namespace platform::test
