// Controls: target-action events from touches, buttons, text input through the delegate,
// switches, page controls, scroll views, image view frames, bar items. (The keyboard has its
// own tests, KeyboardTest.cpp.)

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/TestTexts.h"
#include "platform/testing/driver/OneLayout.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/EventDispatch.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PageControl.h"
#include "platform/views/core/Screen.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/controls/Switch.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/screens/Toolbar.h"
#include "platform/views/text/TextLayout.h"

namespace platform {
namespace {

using Log = std::vector<std::string>;

// Shared ground for the tests: one 375 by 667 root view that a test adds its controls to. Touches
// go in at the root rather than being handed to a control, so a test also covers how the touch
// finds its view, and points are in root's coordinates.
class Controls : public test::Fixture {
protected:
    std::shared_ptr<View> root = View::make(Rect(0, 0, 375, 667));

    // The observer goes first: its lambda captures locals of the test body, which are gone by now,
    // so a notification posted while editing ends must not reach it. Editing is then ended by
    // force, which no delegate can refuse, before the screen is reset and the base fixture takes
    // itself down.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        root->endEditing(true);
        Screen::resetMain();
        test::Fixture::TearDown();
    }

    void touch(TouchPhase phase, Point p) { dispatchTouch(*root, phase, p); }

    // Names every control event `control` sends into `log`.
    static void record(Control& control, Log& log) {
        // One entry per event, each registered on its own, so a log holds the events in the order
        // the control sent them and tells apart two events caused by the same touch.
        const std::map<unsigned, const char*> names = {
            {ControlEventTouchDown, "down"},         {ControlEventTouchDownRepeat, "repeat"},
            {ControlEventTouchDragInside, "drag in"}, {ControlEventTouchDragOutside, "drag out"},
            {ControlEventTouchDragEnter, "enter"},   {ControlEventTouchDragExit, "exit"},
            {ControlEventTouchUpInside, "up in"},    {ControlEventTouchUpOutside, "up out"},
            {ControlEventTouchCancel, "cancel"},     {ControlEventValueChanged, "value"},
            {ControlEventEditingDidBegin, "begin"},  {ControlEventEditingChanged, "changed"},
            {ControlEventEditingDidEnd, "end"},      {ControlEventEditingDidEndOnExit, "exit on return"},
        };
        for (auto& [event, name] : names) {
            // The log is captured by reference and must outlive whatever the control still sends.
            // The name is copied into the closure, since the map is gone once record returns.
            // Listening is not neutral for text fields: a target for "exit on return" makes Return
            // end editing, so a test of Return has to take it off again.
            control.addTarget(event, [&log, name = std::string(name)](Control&) { log.push_back(name); });
        }
    }
};

// --- Touch events ---

TEST_F(Controls, touchesBecomeControlEvents) {
    struct Step {
        TouchPhase phase;
        Point point;
    };
    // The button covers x 10 to 110 and y 10 to 50, so {300, 20} and {20, 200} lie outside it.
    // Crossing the edge sends the drag event first and the enter or exit after it: in "drag out
    // and lift" the move to {30, 20} gives "drag in", the move to {300, 20} gives "drag out" and
    // "exit", and lifting there gives "up out". A second tap close by sends "down" again before
    // "repeat".
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool enabled;
        Log events;
    } cases[] = {
        {"tap", {{TouchPhase::Began, {20, 20}}, {TouchPhase::Ended, {20, 20}}}, true, {"down", "up in"}},
        {"double tap",
         {{TouchPhase::Began, {20, 20}}, {TouchPhase::Ended, {20, 20}}, {TouchPhase::Began, {22, 20}},
          {TouchPhase::Ended, {22, 20}}},
         true,
         {"down", "up in", "down", "repeat", "up in"}},
        {"drag out and lift",
         {{TouchPhase::Began, {20, 20}}, {TouchPhase::Moved, {30, 20}}, {TouchPhase::Moved, {300, 20}},
          {TouchPhase::Ended, {300, 20}}},
         true,
         {"down", "drag in", "drag out", "exit", "up out"}},
        {"out and back in",
         {{TouchPhase::Began, {20, 20}}, {TouchPhase::Moved, {20, 200}}, {TouchPhase::Moved, {20, 30}},
          {TouchPhase::Ended, {20, 30}}},
         true,
         {"down", "drag out", "exit", "drag in", "enter", "up in"}},
        {"cancelled", {{TouchPhase::Began, {20, 20}}, {TouchPhase::Cancelled, {20, 20}}}, true, {"down", "cancel"}},
        {"disabled", {{TouchPhase::Began, {20, 20}}, {TouchPhase::Ended, {20, 20}}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advance(1);  // no tap series across cases
        auto button = View::make<Button>(Rect(10, 10, 100, 40));
        root->addSubview(button);
        button->setEnabled(c.enabled);
        Log log;
        record(*button, log);
        for (const Step& s : c.steps) touch(s.phase, s.point);
        EXPECT_EQ(log, c.events);
        // However the touch ended, by lifting inside or outside, by cancelling or on a disabled
        // button, no highlight may be left behind.
        EXPECT_FALSE(button->isHighlighted());
        // The button's targets write to this round's log, so it has to leave the tree before the
        // next case touches the same spot.
        button->removeFromSuperview();
    }
}

TEST_F(Controls, highlightFollowsTheFingerAndTargetsCanBeRemoved) {
    auto button = View::make<Button>(Rect(10, 10, 100, 40));
    root->addSubview(button);
    touch(TouchPhase::Began, {20, 20});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->state(), unsigned(ControlStateHighlighted));
    // 50 points below the button's lower edge: the finger is still down, but both the highlight
    // and the inside flag are dropped.
    touch(TouchPhase::Moved, {20, 100});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTouchInside());
    touch(TouchPhase::Ended, {20, 100});

    int mine = 0, theirs = 0, downs = 0;
    // Only the addresses matter: they serve as owner tokens for removing targets later. They must
    // be two separate objects, while their values are not read.
    const int me = 0, them = 0;
    // Registered ahead of the target it removes, so the removal happens while that one is still
    // waiting for its turn in the same event.
    button->addTarget(ControlEventTouchUpInside, [&](Control& c) {
        ++theirs;
        c.removeTarget(&me);  // changing the targets while they run is safe
    }, &them);
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { ++mine; }, &me);
    button->addTarget(ControlEventTouchDown, [&](Control&) { ++downs; }, &them);
    tap(*root, {20, 20});
    EXPECT_EQ(mine, 1);  // already under way when removed
    tap(*root, {20, 20});
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(theirs, 2);
    // Naming an event strips just that registration: the third tap still raises theirs to 3, while
    // downs stays at the 2 it got from the first two taps.
    button->removeTarget(&them, ControlEventTouchDown);
    tap(*root, {20, 20});
    EXPECT_EQ(theirs, 3);
    EXPECT_EQ(downs, 2);
    EXPECT_TRUE(button->hasActions(ControlEventTouchUpInside));
    // A null owner matches all owners, and with no event named it clears all events, so nothing is
    // left to report.
    button->removeTarget(nullptr);
    EXPECT_FALSE(button->hasActions(ControlEventAllEvents));
}

// A screen that keeps its button and wants to hear from it: the weak target form.
class SendingScreen : public std::enable_shared_from_this<SendingScreen> {
public:
    // The screen owns the button, so a target holding the screen strongly would close a cycle and
    // neither would be freed. That is why wire() hands over weak pointers.
    std::shared_ptr<Button> button = View::make<Button>(Rect(10, 10, 100, 40));
    Log log;
    // Must be called after make_shared has returned: inside the constructor weak_from_this() is
    // still empty, and the targets would have no owner to run on.
    void wire() {
        button->addTarget(weak_from_this(), &SendingScreen::tapped, ControlEventTouchUpInside);
        button->addTarget(weak_from_this(), &SendingScreen::touched, ControlEventTouchDown);
    }
    // A handler may take the sender as its own class, here Button rather than Control, or take
    // nothing at all, as touched() does.
    void tapped(Button& sender) { log.push_back(sender.currentTitle() + " tapped"); }
    void touched() { log.push_back("touched"); }
};

TEST_F(Controls, weakTargetsRunWhileTheirOwnerLivesAndDoNotKeepItAlive) {
    auto screen = std::make_shared<SendingScreen>();
    screen->wire();
    screen->button->setTitle("发送");
    root->addSubview(screen->button);
    tap(*root, {20, 20});
    EXPECT_EQ(screen->log, (Log{"touched", "发送 tapped"}));

    // The target was added through a weak pointer but is removed by the owner's plain address.
    // Only the touch-down entry goes, so the next tap adds one line instead of two.
    screen->button->removeTarget(screen.get(), ControlEventTouchDown);
    tap(*root, {20, 20});
    EXPECT_EQ(screen->log, (Log{"touched", "发送 tapped", "发送 tapped"}));

    // The owner holds the button, the button only hears of the owner: dropping the owner frees it.
    std::weak_ptr<SendingScreen> gone = screen;
    // A reference of its own keeps the button usable after the screen that created it is gone.
    const auto button = screen->button;
    screen.reset();
    EXPECT_TRUE(gone.expired());
    // An entry whose owner has died still counts as an action: it is skipped when the event is
    // sent, not dropped when the owner goes.
    EXPECT_TRUE(button->hasActions(ControlEventTouchUpInside));
    tap(*root, {20, 20});  // nothing left to run, nothing breaks

    // The owner may be named by a base class of the member's class, as screens name themselves.
    struct Base : std::enable_shared_from_this<Base> {
        virtual ~Base() = default;
    };
    struct Derived : Base {
        int taps = 0;
        void tapped(Control&) { ++taps; }
    };
    auto derived = std::make_shared<Derived>();
    // weak_from_this() gives a weak_ptr<Base> here while the method belongs to Derived, so
    // addTarget must accept an owner type other than the method's class. The dead screen's entry
    // is still on the button, and the tap passes over it.
    button->addTarget(derived->weak_from_this(), &Derived::tapped, ControlEventTouchUpInside);
    tap(*root, {20, 20});
    EXPECT_EQ(derived->taps, 1);
}

// --- Buttons ---

TEST_F(Controls, buttonStatesFallBackToNormal) {
    auto button = View::make<Button>(ButtonType::Custom);
    button->setTitle("登录");
    button->setTitle("按下", ControlStateHighlighted);
    // Title and colour fall back separately: when selected, the button shows this red together
    // with the normal title, because no selected title was set.
    button->setTitleColor(Color::red(), ControlStateSelected);
    EXPECT_EQ(button->currentTitle(), "登录");
    EXPECT_EQ(button->currentTitleColor(), Color::whiteColor());
    button->setHighlighted(true);
    // The label is read with no layout in between, so a change of state has to reach it at once.
    EXPECT_EQ(button->titleLabel().text(), "按下");
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->titleLabel().text(), "登录");
    EXPECT_EQ(button->titleLabel().textColor(), Color::red());
    // The lookup takes the combined state as a whole and then goes to normal. It does not try
    // Selected by itself, which would give red.
    button->setEnabled(false);  // selected and disabled: nothing of its own, so normal
    EXPECT_EQ(button->currentTitleColor(), Color::whiteColor());
    // Passing nullopt takes the state's title away rather than setting an empty one, so the lookup
    // falls back to the normal title again.
    button->setTitle(std::nullopt, ControlStateHighlighted);
    EXPECT_EQ(button->titleForState(ControlStateHighlighted), "登录");

    auto system = View::make<Button>(ButtonType::System);
    EXPECT_EQ(system->currentTitleColor(), Color::rgb(0, 122, 255));
    // A system button takes its title colour from the tint, so changing the tint recolours it
    // without a setTitleColor call. Highlighting then fades that same colour to an alpha below one
    // half.
    system->setTintColor(Color::green());
    EXPECT_EQ(system->currentTitleColor(), Color::green());
    system->setHighlighted(true);
    EXPECT_LT(system->currentTitleColor().a, 0.5);
}

TEST_F(Controls, buttonLaysOutImageAndTitleWithInsets) {
    const double titleHeight = std::ceil(Font::system(15).lineHeight());  // 21
    // The picture is 20 by 20 and the two-character title 30 wide, 50 together. Centred in 200 by
    // 44 the pair starts at (200 - 50) / 2 = 75, the title follows at 95, and the picture's top is
    // (44 - 20) / 2 = 12. A left image inset of 15 narrows the space the picture is centred in, so
    // it moves by 7.5, to 82.5, and the title stays where it was.
    struct Case {
        const char* name;
        std::function<void(Button&)> setUp;
        Rect image, title;
    } cases[] = {
        {"centred pair", [](Button&) {}, {75, 12, 20, 20}, {95, 22 - titleHeight / 2, 30, titleHeight}},
        {"image inset on the left moves it half as far",
         [](Button& b) { b.setImageEdgeInsets({0, 15, 0, 0}); }, {82.5, 12, 20, 20},
         {95, 22 - titleHeight / 2, 30, titleHeight}},
        {"left aligned after a content inset",
         [](Button& b) {
             b.setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
             b.setContentEdgeInsets({0, 10, 0, 0});
         },
         {10, 12, 20, 20}, {30, 22 - titleHeight / 2, 30, titleHeight}},
        {"top aligned", [](Button& b) { b.setContentVerticalAlignment(ContentVerticalAlignment::Top); },
         {75, 0, 20, 20}, {95, 0, 30, titleHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = View::make<Button>(Rect(0, 0, 200, 44));
        button->setImage(Image::solid(Color::red(), {20, 20}));
        button->setTitle("登录");
        c.setUp(*button);
        button->layoutIfNeeded();
        EXPECT_EQ(button->imageView().frame(), c.image);
        EXPECT_EQ(button->titleLabel().frame(), c.title);
    }
    auto button = View::make<Button>();
    button->setTitle("登录");
    button->setImage(Image::solid(Color::red(), {20, 20}));
    // The order is top, left, bottom, right. The width gains 6 + 8 = 14 and the height 5 + 7 = 12.
    // The height starts from the title's 21 because it is taller than the 20-point picture, so the
    // fitting size is 64 by 33.
    button->setContentEdgeInsets({5, 6, 7, 8});
    EXPECT_EQ(button->sizeThatFits({}), (Size{50 + 14, titleHeight + 12}));
}

TEST_F(Controls, aFillingButtonsImageViewTakesItsBoundsWhateverThePicturesSize) {
    // A photo button: both alignments filling, the picture drawn by the image view's content mode.
    struct Case {
        const char* name;
        Size picture;
    } cases[] = {{"a photo far wider than the button", {800, 600}},
                 {"a tall photo", {300, 1200}},
                 {"a picture smaller than the button", {20, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = View::make<Button>(Rect(10, 20, 85, 85));
        button->setContentHorizontalAlignment(ContentHorizontalAlignment::Fill);
        button->setContentVerticalAlignment(ContentVerticalAlignment::Fill);
        button->setImage(Image::solid(Color::red(), c.picture));
        button->layoutIfNeeded();
        // The bounds, not the frame: the image view sits at the button's own origin, {0, 0, 85,
        // 85}, for pictures larger and smaller than the button alike.
        EXPECT_EQ(button->imageView().frame(), button->bounds());
    }
    // With a title beside it, the filling image leaves the title its width.
    auto titled = View::make<Button>(Rect(0, 0, 200, 44));
    titled->setContentHorizontalAlignment(ContentHorizontalAlignment::Fill);
    titled->setImage(Image::solid(Color::red(), {20, 20}));
    titled->setTitle("登录");
    titled->layoutIfNeeded();
    // Filling stretches the picture beyond its 20 points: the title keeps its 30, so the image
    // view takes the remaining 170 and the two meet without a gap.
    EXPECT_DOUBLE_EQ(titled->imageView().frame().width() + titled->titleLabel().frame().width(), 200);
    EXPECT_DOUBLE_EQ(titled->titleLabel().frame().x(), titled->imageView().frame().maxX());
}

// --- Text fields ---

// A delegate that takes at most 11 digits, as a phone number field does, and logs what it is asked.
struct PhoneDelegate : TextFieldDelegate {
    Log log;
    // Tests flip these answers between steps to refuse one request at a time. Clearing is answered
    // but not logged, so exact comparisons of the log do not see it.
    bool mayBegin = true, mayEnd = true, mayClear = true, mayReturn = true;
    bool textFieldShouldBeginEditing(TextField&) override { log.push_back("should begin"); return mayBegin; }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("did begin"); }
    bool textFieldShouldEndEditing(TextField&) override { log.push_back("should end"); return mayEnd; }
    void textFieldDidEndEditing(TextField&) override { log.push_back("did end"); }
    bool textFieldShouldClear(TextField&) override { return mayClear; }
    bool textFieldShouldReturn(TextField&) override { log.push_back("return"); return mayReturn; }
    // Asked before the change is made: the range is the part about to be replaced, in UTF-16
    // units, and the text is what takes its place. A deletion arrives as a range with empty text.
    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& text) override {
        log.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " " + text);
        // Empty text contains no character outside the set, so the search gives npos and deletions
        // pass as digits.
        const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
        // The length after the change, taking away the replaced part before adding the new one.
        // With eleven digits and an empty range, one more gives 11 - 0 + 1 = 12 and is refused,
        // while deleting one gives 11 - 1 + 0 = 10.
        return digits && utf16Length(field.text()) - range.length + utf16Length(text) <= 11;
    }
};

TEST_F(Controls, typingGoesThroughTheDelegateLikeKeystrokes) {
    auto field = View::make<TextField>(Rect(0, 0, 200, 40));
    auto delegate = std::make_shared<PhoneDelegate>();
    field->setDelegate(delegate);
    root->addSubview(field);
    Log events;
    record(*field, events);
    int posted = 0;
    // Registered under this so that TearDown can remove it. Comparing the object counts changes to
    // this field alone.
    NotificationCenter::defaultCenter().addObserver(this, TextFieldTextDidChangeNotification,
                                                    [&](const Notification& n) { posted += n.object == field.get(); });

    for (const char* key : {"1", "3", "8", "a", "0"}) field->insertText(key);
    EXPECT_EQ(field->text(), "1380");  // the refused letter left it as it was
    EXPECT_EQ(posted, 4);
    EXPECT_EQ(std::count(events.begin(), events.end(), "changed"), 4);
    // Seven digits in one insertion bring the text from 4 to exactly 11, which the delegate still
    // allows. Inserted text is judged as a whole, not digit by digit.
    field->insertText("0000000");
    field->insertText("9");  // a twelfth digit
    EXPECT_EQ(field->text(), "13800000000");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "1380000000");
    // Location 10, length 1 and nothing after the space: the last of eleven digits is replaced by
    // empty text.
    EXPECT_EQ(delegate->log.back(), "10,1 ");
    // The selection covers "1380", so typing replaces it: "139" goes in front of the six zeros
    // left over, and the caret lands behind the typed text at 3.
    field->setSelectedRange({0, 4});
    field->insertText("139");
    EXPECT_EQ(field->text(), "139000000");
    EXPECT_EQ(field->selectedRange(), (TextRange{3, 0}));

    posted = 0;
    field->setText("x");  // code sets the text quietly
    EXPECT_EQ(posted, 0);
    // Without a delegate, anything goes; deleting counts UTF-16 units.
    field->setDelegate({});
    // The emoji is a surrogate pair, two UTF-16 units, yet one deletion takes both. Removing a
    // single unit would leave half a character behind.
    field->setText("号\U0001F600");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "号");
    field->deleteBackward();
    // The field is already empty here, and deleting once more must simply do nothing.
    field->deleteBackward();
    EXPECT_EQ(field->text(), "");
}

TEST_F(Controls, editingBeginsAndEndsThroughTheDelegate) {
    auto field = View::make<TextField>(Rect(0, 0, 200, 40));
    auto other = View::make<TextField>(Rect(0, 50, 200, 40));
    auto delegate = std::make_shared<PhoneDelegate>();
    field->setDelegate(delegate);
    root->addSubview(field);
    root->addSubview(other);
    Log events;
    record(*field, events);

    // A refusal leaves "should begin" in the log with no "did begin" after it, which is why the
    // log below holds the question twice and the answer once.
    delegate->mayBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    delegate->mayBegin = true;
    tap(*root, {10, 10});  // a tap starts editing
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(delegate->log, (Log{"should begin", "should begin", "did begin"}));
    // Editing starts within the tap, after the touch goes down and before "up in" is sent.
    EXPECT_EQ(events, (Log{"down", "begin", "up in"}));

    delegate->mayEnd = false;
    // Another field can take over only if the current one gives way, so the refusal to end makes
    // this call fail and leaves the first field in charge.
    EXPECT_FALSE(other->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // mayEnd is still false here: force overrides the delegate's refusal, but "end" and "did end"
    // are still sent.
    EXPECT_TRUE(root->endEditing(true));  // forced
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(events.back(), "end");
    EXPECT_EQ(delegate->log.back(), "did end");

    // Return: asks the delegate; only a listener for "did end on exit" ends editing.
    field->removeTarget(nullptr, ControlEventEditingDidEndOnExit);
    delegate->mayEnd = true;
    field->becomeFirstResponder();
    // The newline is not inserted: the digits go into the text first, then the newline acts as the
    // Return key and the delegate is asked.
    field->insertText("12\n");
    EXPECT_EQ(field->text(), "12");
    EXPECT_TRUE(field->isFirstResponder());
    // The target does nothing when called; having one registered is what lets Return end editing.
    field->addTarget(ControlEventEditingDidEndOnExit, [](Control&) {});
    delegate->mayReturn = false;
    field->insertText("\n");
    EXPECT_TRUE(field->isFirstResponder());
    delegate->mayReturn = true;
    field->insertText("\n");
    EXPECT_FALSE(field->isFirstResponder());
    // One for each newline above, including the one the delegate refused and the one that came
    // before any target was registered.
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "return"), 3);
}

TEST_F(Controls, clearButtonAsksTheDelegate) {
    auto field = View::make<TextField>(Rect(0, 0, 200, 40));
    auto delegate = std::make_shared<PhoneDelegate>();
    field->setDelegate(delegate);
    field->setClearButtonMode(TextFieldViewMode::Always);
    root->addSubview(field);
    field->setText("138");
    const Rect clearRect = field->clearButtonRectForBounds(field->bounds());
    // A 19-point square, 5 points in from the right edge and centred in the height: 200 - 5 - 19 =
    // 176 and (40 - 19) / 2 = 10.5.
    EXPECT_EQ(clearRect, Rect(176, 10.5, 19, 19));
    EXPECT_LT(field->textRectForBounds(field->bounds()).maxX(), clearRect.minX());
    delegate->mayClear = false;
    // The tap goes to the middle of the computed rectangle, so the place that reacts must agree
    // with the place reported.
    tap(*root, {clearRect.midX(), clearRect.midY()});
    EXPECT_EQ(field->text(), "138");
    delegate->mayClear = true;
    tap(*root, {clearRect.midX(), clearRect.midY()});
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isClearButtonShown());  // nothing to clear
}

TEST_F(Controls, textRectsHonourInsetsViewsAndSubclasses) {
    struct Inset : TextField {
        using TextField::TextField;
        // Only the text rectangle is overridden. The editing and placeholder rectangles must be
        // derived from it through the virtual call, so both come out as {15, 3, 170, 34}, and a
        // subclass need not repeat itself.
        Rect textRectForBounds(const Rect& b) const override { return b.inset({3, 15, 3, 15}); }
    };
    Inset inset(Rect(0, 0, 200, 40));
    EXPECT_EQ(inset.editingRectForBounds(inset.bounds()), Rect(15, 3, 170, 34));
    EXPECT_EQ(inset.placeholderRectForBounds(inset.bounds()), Rect(15, 3, 170, 34));

    TextField field(Rect(0, 0, 200, 40));
    field.setLeftView(View::make(Rect(0, 0, 30, 20)));
    field.setLeftViewMode(TextFieldViewMode::Always);
    field.setBorderStyle(TextBorderStyle::RoundedRect);
    field.layoutIfNeeded();
    // The left view keeps its own size and is centred in the height: (40 - 20) / 2 = 10.
    EXPECT_EQ(field.leftView()->frame(), Rect(0, 10, 30, 20));
    // The text starts right at the left view's edge, 30, and the rounded border takes 7 on the
    // right: 200 - 30 - 7 = 163.
    EXPECT_EQ(field.textRectForBounds(field.bounds()), Rect(30, 0, 163, 40));
    field.setSecureTextEntry(true);
    field.setText("密码ab");
    // One bullet for each character, not for each byte: the two Chinese characters take three
    // bytes each in UTF-8 but give one bullet each.
    EXPECT_EQ(field.displayedText(), "••••");
    // Secure entry is measured as it is drawn: bullets close together, not a character apart.
    field.setFont(Font::system(20));
    field.setBorderStyle(TextBorderStyle::None);
    field.setLeftView(nullptr);
    // With the border and the left view removed, only the text counts: 4 × 0.55 × 20 = 44.
    EXPECT_EQ(field.sizeThatFits({}).width, 44);  // four bullets 0.55 em apart
}

// --- Text views ---

TEST_F(Controls, textViewTakesLinesThroughItsDelegate) {
    // Allows up to 20 UTF-16 units and counts the changes that went through, so a refused
    // insertion shows as a count that stays put.
    struct Short : TextViewDelegate {
        int changes = 0;
        bool shouldChangeTextInRange(TextView& v, TextRange range, const std::string& text) override {
            return utf16Length(v.text()) - range.length + utf16Length(text) <= 20;
        }
        void textViewDidChange(TextView&) override { ++changes; }
    };
    auto delegate = std::make_shared<Short>();
    auto view = View::make<TextView>(Rect(0, 0, 100, 60));
    view->setFont(Font::system(14));
    view->setDelegate(delegate);
    root->addSubview(view);
    const double line = Font::system(14).lineHeight();
    // An empty view is still one line high, with 16 points of top and bottom inset around it.
    EXPECT_NEAR(view->contentSize().height, 16 + line, 1e-9);

    tap(*root, {50, 30});
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(Keyboard::isVisible());
    view->insertText("第一行\n第二行\n第三行");
    EXPECT_EQ(view->text(), "第一行\n第二行\n第三行");
    EXPECT_NEAR(view->contentSize().height, 16 + 3 * line, 1e-3);
    // The content is taller than the 60-point view, so typing scrolls until its lower edge meets
    // the view's: the offset is the content height less 60.
    EXPECT_NEAR(view->contentOffset().y, 16 + 3 * line - 60, 1e-3);  // the end in sight
    // The text so far is 11 units, newlines included, and these ten would make 21. The whole
    // insertion is refused, not cut to fit.
    view->insertText("这一段太长了放不下啊");  // over 20 characters: refused
    EXPECT_EQ(delegate->changes, 1);
    view->deleteBackward();
    EXPECT_EQ(view->text(), "第一行\n第二行\n第三");
    EXPECT_EQ(delegate->changes, 2);
    // Making the view read-only while it is being edited has to end the editing too.
    view->setEditable(false);
    EXPECT_FALSE(view->isFirstResponder());
}

// Typing into a text view holding an Arabic word and a hundred thousand lines after it with no
// letters (a text pasted from a chat), after newlines or after U+2029 (PARAGRAPH SEPARATOR), lays
// the text out at each keystroke in work that grows with its size, not its lines, and the view
// is as tall as one layout of the text.
TEST_F(Controls, typingIntoALongTextOfLinesWithoutLettersCostsWorkByItsSize) {
    std::string paragraphSeparators;
    // U+2029 takes three bytes in UTF-8, so this text has as many lines as the other but about
    // three times the bytes. The limits below are set by bytes and allow for that.
    for (int n = 0; n < 100'000; ++n) paragraphSeparators += "\u2029";
    for (const std::string& lines : {std::string(100'000, '\n'), paragraphSeparators}) {
        SCOPED_TRACE(lines.substr(0, 1) == "\n" ? "newlines" : "U+2029");
        auto view = View::make<TextView>(Rect(0, 0, 200, 300));
        view->setFont(Font::system(14));
        root->addSubview(view);
        view->setText("حسنا" + lines);
        tap(*root, {100, 150});
        ASSERT_TRUE(view->isFirstResponder());
        // Reset after the text is set and editing has begun, so the counters hold the work of the
        // three keystrokes alone.
        resetLongTextWork();
        for (const char* typed : {"1", "2", "\n"}) view->insertText(typed);
        const std::size_t bytes = view->text().size();
        ASSERT_GT(bytes, 100'000u);
        // For the newline text: 8 bytes of Arabic, 100,000 newlines and the 3 typed characters
        // make 100,011 bytes, so the limit is 6 × (781 + 4) = 4710 blocks. Work repeated for each
        // line would go far past that.
        EXPECT_LE(longTextWork().blocks, 3 * 2 * (bytes / 128 + 4)) << "three keystrokes, at most two layouts each";
        EXPECT_LE(longTextWork().directionBytes, 3 * 2 * 3 * bytes);
        EXPECT_LE(longTextWork().mostParagraphs, 130u) << "a block's own 128, its context's and the empty one after its end";

        const EdgeInsets inset = view->textContainerInset();
        // The width the lines really get: the view's 200 less the container insets and the line
        // padding on both sides. The reference layout must use the same width, or its lines would
        // break elsewhere and the heights could not be compared.
        const double textWidth = 200 - inset.left - inset.right - 2 * TextView::lineFragmentPadding;
        const test::OneLayout one = test::oneLayout(view->text(), TextStyle{Font::system(14)}, textWidth);
        EXPECT_NEAR(view->contentSize().height, inset.top + one.height + inset.bottom, 1e-3);
        // The caret put at a line's start far down brings that line into sight where one layout has it.
        for (const std::size_t line : {one.lines.size() / 3, one.lines.size() / 2, one.lines.size() - 2}) {
            view->setSelectedRange({one.lines[line].start, 0});
            const double top = inset.top + one.lines[line].top;
            // Together the two checks say the whole line is in sight: its top is not above the
            // view's upper edge, and its bottom is not below the lower edge 300 points further
            // down.
            EXPECT_LE(view->contentOffset().y, top + 1e-3);
            EXPECT_GE(view->contentOffset().y + 300, top + Font::system(14).lineHeight() - 1e-3);
        }
        // Gives up editing and leaves the tree, so the second text starts with a fresh view at the
        // same spot.
        view->resignFirstResponder();
        view->removeFromSuperview();
    }
}

// --- Switches, page controls, indicators ---

TEST_F(Controls, switchAndPageControlSendValueChanged) {
    // The requested 200 by 200 is ignored: a switch keeps its origin and takes its fixed size of
    // 51 by 31.
    auto toggle = View::make<Switch>(Rect(10, 10, 200, 200));
    root->addSubview(toggle);
    EXPECT_EQ(toggle->frame(), Rect(10, 10, 51, 31));
    Log log;
    record(*toggle, log);
    tap(*root, {20, 20});
    EXPECT_TRUE(toggle->isOn());
    // Set from code, the switch sends nothing, so the log below holds the single "value" from the
    // tap, sent ahead of "up in".
    toggle->setOn(false);
    EXPECT_EQ(log, (Log{"down", "value", "up in"}));

    auto pages = View::make<PageControl>(Rect(0, 100, 375, 37));
    pages->setNumberOfPages(3);
    root->addSubview(pages);
    EXPECT_EQ(PageControl::sizeForNumberOfPages(3), (Size{39, 37}));
    int changes = 0;
    pages->addTarget(ControlEventValueChanged, [&](Control&) { ++changes; });
    // The side of the tap chooses the direction: 300 lies in the right half of the 375 points and
    // goes forward, 10 in the left half and goes back.
    tap(*root, {300, 110});
    EXPECT_EQ(pages->currentPage(), 1);
    tap(*root, {300, 110});
    tap(*root, {300, 110});  // no page after the last
    EXPECT_EQ(pages->currentPage(), 2);
    tap(*root, {10, 110});
    EXPECT_EQ(pages->currentPage(), 1);
    // 0 to 1, 1 to 2 and 2 back to 1. The tap on the last page changed nothing and so sent
    // nothing.
    EXPECT_EQ(changes, 3);
    // Page 1 no longer exists when one page is left, so the current page is pulled back to 0.
    pages->setNumberOfPages(1);
    EXPECT_EQ(pages->currentPage(), 0);

    ActivityIndicatorView spinner(ActivityIndicatorStyle::WhiteLarge);
    EXPECT_EQ(spinner.frame().size, (Size{37, 37}));
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_FALSE(spinner.isHidden());
    // Set while it is spinning, so stopping no longer hides it. Before its first start it was
    // hidden because hiding when stopped is the default.
    spinner.setHidesWhenStopped(false);
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isHidden());
}

// --- Scroll views ---

struct ScrollLog : ScrollViewDelegate {
    Log log;
    // Counted rather than logged, so the log holds just the stages of a drag, however many moves
    // it takes.
    int scrolls = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("drag"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        log.push_back(decelerate ? "let go, moving" : "let go");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("stopped"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("animation done"); }
};

TEST_F(Controls, scrollViewFollowsTheFingerAndSpringsBack) {
    auto scroll = View::make<ScrollView>(Rect(0, 0, 300, 400));
    scroll->setContentSize({300, 1000});
    auto delegate = std::make_shared<ScrollLog>();
    scroll->setDelegate(delegate);
    root->addSubview(scroll);
    // Two moves, the first to the midpoint, so each drag gives two scroll steps. From 300 to 100
    // the finger passes 200, and the offset goes to 100 and then 200.
    auto drag = [&](double fromY, double toY) {
        touch(TouchPhase::Began, {100, fromY});
        touch(TouchPhase::Moved, {100, (fromY + toY) / 2});
        touch(TouchPhase::Moved, {100, toY});
        touch(TouchPhase::Ended, {100, toY});
    };

    drag(300, 100);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 200}));
    EXPECT_EQ(delegate->log, (Log{"drag", "let go"}));
    EXPECT_EQ(delegate->scrolls, 2);

    delegate->log.clear();
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {100, 300});
    // This point is below the 400-point view, but the drag goes on: the touch stays with the view
    // it began in.
    touch(TouchPhase::Moved, {100, 500});  // 400 down from 200: 200 past the top, shown half
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -100}));
    touch(TouchPhase::Ended, {100, 500});
    // The offset already reads as its resting place at the moment of letting go, while the view
    // still counts as decelerating. "stopped" comes once the clock has moved on.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(scroll->isDecelerating());
    advance(0.3);
    EXPECT_EQ(delegate->log, (Log{"drag", "let go, moving", "stopped"}));

    scroll->setBounces(false);
    // Pulls down while already at the top. Without bouncing the offset stays at 0 instead of
    // showing half the pull.
    drag(100, 300);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    scroll->setScrollEnabled(false);
    drag(300, 100);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));

    delegate->log.clear();
    // Scrolling from code still works with finger scrolling switched off. The rectangle ends at
    // 900, so the smallest move that shows it all is 900 - 400 = 500.
    scroll->scrollRectToVisible(Rect(0, 800, 10, 100), true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 500}));
    advance(0.3);
    EXPECT_EQ(delegate->log, (Log{"animation done"}));
    scroll->setContentInset({0, 0, 50, 0});
    // The lower inset extends the range: 1000 + 50 - 400 = 650.
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 650}));
}

TEST_F(Controls, pagingSnapsToTheNearestPageOrTheNextOneOnAFlick) {
    auto scroll = View::make<ScrollView>(Rect(0, 0, 300, 400));
    scroll->setContentSize({1200, 400});
    scroll->setPagingEnabled(true);
    root->addSubview(scroll);
    // The pauses before the two moves set the finger's speed: 100 points in 2 seconds is slow, 50
    // points in 0.1 seconds is a flick.
    auto drag = [&](double fromX, double toX, double seconds) {
        touch(TouchPhase::Began, {fromX, 100});
        advance(seconds);
        touch(TouchPhase::Moved, {(fromX + toX) / 2, 100});
        advance(seconds);
        touch(TouchPhase::Moved, {toX, 100});
        touch(TouchPhase::Ended, {toX, 100});
    };
    drag(250, 150, 1);  // slow, less than half a page: back
    EXPECT_EQ(scroll->contentOffset().x, 0);
    drag(250, 50, 1);  // slow, more than half: next page
    EXPECT_EQ(scroll->contentOffset().x, 300);
    // The finger leaves the offset at 350, nearest to page 300, so distance alone would snap back.
    // The speed is what carries it on to 600.
    drag(200, 150, 0.05);  // a short flick: next page
    EXPECT_EQ(scroll->contentOffset().x, 600);
    // Lands at 600 - 240 = 360 at about 12,000 points a second. Carrying the speed on would run
    // past several pages, but a flick is held to one.
    drag(50, 290, 0.01);  // a fast long fling back still turns one page
    EXPECT_EQ(scroll->contentOffset().x, 300);
}

// --- Image views and bar items ---

TEST_F(Controls, imageViewPlaysItsFramesOnTheClock) {
    const std::vector<ImageRef> frames = {Image::solid(Color::red(), {10, 10}), Image::solid(Color::green(), {10, 10}),
                                          Image::solid(Color::blue(), {10, 10})};
    auto still = Image::solid(Color::black(), {30, 20});
    auto view = View::make<ImageView>(still);
    EXPECT_EQ(view->frame(), Rect(0, 0, 30, 20));
    view->setAnimationImages(frames);
    // The duration is for one run through all the images, so each of the three shows for 0.1
    // seconds, and two runs end after 0.6.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    view->startAnimating();
    std::vector<ImageRef> shown;
    for (int i = 0; i < 7; ++i) {
        // Read before the clock moves, so the samples fall at 0, 0.1 and so on up to 0.6. The
        // seventh is past the second run and shows the still image again.
        shown.push_back(view->displayedImage());
        advance(0.1);
    }
    EXPECT_EQ(shown, (std::vector<ImageRef>{frames[0], frames[1], frames[2], frames[0], frames[1], frames[2], still}));
    EXPECT_FALSE(view->isAnimating());

    auto highlighted = Image::solid(Color::whiteColor(), {5, 5});
    view->setHighlightedImage(highlighted);
    view->setHighlighted(true);
    EXPECT_EQ(view->displayedImage(), highlighted);
    // Fitting takes the smaller scale, 60 / 30 = 2, giving 60 by 40 with 10 left above and below.
    // Filling takes the larger, 60 / 20 = 3, giving 90 by 60 with 15 cut off on each side. The
    // placing modes below do not scale at all.
    EXPECT_EQ(contentRect(ContentMode::ScaleAspectFit, {30, 20}, Rect(0, 0, 60, 60)), Rect(0, 10, 60, 40));
    EXPECT_EQ(contentRect(ContentMode::ScaleAspectFill, {30, 20}, Rect(0, 0, 60, 60)), Rect(-15, 0, 90, 60));
    EXPECT_EQ(contentRect(ContentMode::Center, {30, 20}, Rect(0, 0, 60, 60)), Rect(15, 20, 30, 20));
    EXPECT_EQ(contentRect(ContentMode::BottomRight, {30, 20}, Rect(0, 0, 60, 60)), Rect(30, 40, 30, 20));
}

TEST_F(Controls, barButtonItemsMakeButtonsAndToolbarsSpreadThem) {
    int saves = 0;
    auto save = BarButtonItem::withTitle("保存", BarButtonItemStyle::Done, [&](BarButtonItem&) { ++saves; });
    auto custom = BarButtonItem::withCustomView(View::make(Rect(0, 0, 40, 40)));
    auto bar = View::make<Toolbar>(Rect(0, 623, 375, 44));
    bar->setItems({custom, BarButtonItem::flexibleSpace(), save, BarButtonItem::fixedSpace(10)});
    root->addSubview(bar);
    bar->layoutIfNeeded();

    // The item builds its own button, and this plain pointer stays in use after the rename below,
    // so a new title must change the same button instead of making another. The assert stops the
    // test before a null pointer is used.
    auto* button = dynamic_cast<Button*>(save->view().get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "保存");
    EXPECT_TRUE(button->titleLabel().font().bold);
    // The row starts 12 points in, and the view is centred in the bar's height: (44 - 40) / 2 = 2.
    EXPECT_EQ(custom->view()->frame(), Rect(12, 2, 40, 40));
    // The flexible space takes up what is left over and pushes the button right, up to the 10
    // points of fixed space and the 12-point margin: it ends at 353.
    EXPECT_DOUBLE_EQ(button->frame().maxX(), 375 - 12 - 10);
    tap(*root, {button->frame().midX(), 645});
    EXPECT_EQ(saves, 1);
    // Disabling the item must reach the button already on the bar, since the tap goes to that
    // button and not to the item.
    save->setEnabled(false);
    tap(*root, {button->frame().midX(), 645});
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(BarButtonItem::flexibleSpace()->view(), nullptr);

    // A renamed item is laid out again in its place: the row still ends where it did.
    save->setTitle("保存并发布");
    EXPECT_DOUBLE_EQ(button->frame().maxX(), 375 - 12 - 10);
    // Five characters of 17 points make 85. With its right edge held at 353, the button grows to
    // the left and now starts at 268.
    EXPECT_DOUBLE_EQ(button->frame().width(), std::ceil(5 * 17.0));
    custom->setCustomView(View::make(Rect(0, 0, 60, 40)));  // a new view takes the old one's place
    EXPECT_EQ(custom->view()->superview(), bar.get());
    // Read without asking for layout, so replacing the view must have placed the new one already,
    // at its own width of 60.
    EXPECT_EQ(custom->view()->frame(), Rect(12, 2, 60, 40));
}

}  // namespace
}  // namespace platform
