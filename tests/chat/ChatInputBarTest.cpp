// The chat's input bar on a plain screen, worked by taps and keys: its four modes, the text
// area's growth, sending, the emoji panel's keys, the more panel's buttons and the hold-to-talk
// button with its recording indicator.

#include <memory>
#include <string>
#include <vector>
#include <fmt/format.h>

#include <gtest/gtest.h>

#include "chat/DXChatBarMoreView.h"
#include "chat/DXFaceView.h"
#include "chat/DXMessageToolBar.h"
#include "chat/DXRecordView.h"
#include "chat/Emoji.h"
#include "platform/media/Image.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/overlays/Keyboard.h"

using namespace muyou;
using platform::Rect;

namespace {

// U+1F60A, the panel's first key. Tests use it both as the title to tap and as the text they
// expect back, so it has to equal that key's title exactly.
const std::string kSmile = Emoji::emojiWithCode(0x1F60A);

// The chat screen's side of the bar, as a log of what it heard.
struct BarListener : DXMessageToolBarDelegate {
    // Mode changes and recording calls share one list, so a single comparison checks their order
    // as well as their number.
    std::vector<std::string> events;
    // Heights in the order reported. Tests compare the last one with the bar's real frame, or
    // clear the list first to show that a step reported nothing.
    std::vector<double> heights;
    std::vector<std::string> sent;
    // Not owned, and null until SetUp fills it in. It must be set before a touch goes down on the
    // talk button, because the start call dereferences it.
    platform::View* screenView = nullptr;

    void didChangeFrameToHeight(double toHeight) override { heights.push_back(toHeight); }
    // Takes whatever arrives, an empty string included, so an empty list after a tap on send means
    // that the bar itself held the text back.
    bool didSendText(const std::string& text) override {
        sent.push_back(text);
        return true;
    }
    void didStyleChangeToRecord(bool toRecord) override { events.push_back(toRecord ? "toRecord" : "toText"); }
    // sharedFromThis gives the view tree a shared owner, which requires that the indicator already
    // be held by a shared_ptr.
    void didStartRecordingVoiceAction(platform::View& recordView) override {
        events.push_back("start");
        // As the chat screen does: the indicator shows in the middle of the screen.
        screenView->addSubview(recordView.sharedFromThis());
    }
    // Cancel and finish are logged and nothing more. The listener leaves the indicator where it
    // put it, so a test that then finds it without a superview knows that the bar's side took it
    // away.
    void didCancelRecordingVoiceAction(platform::View&) override { events.push_back("cancel"); }
    void didFinishRecoingVoiceAction(platform::View&) override { events.push_back("finish"); }
    void didDragOutsideAction(platform::View&) override { events.push_back("dragOutside"); }
    void didDragInsideAction(platform::View&) override { events.push_back("dragInside"); }
};

// Puts a real bar at the bottom of a plain screen and wires a BarListener to it. Tests act through
// the ui driver, then compare what the controls show (mode), where the frame is (expectHeight) and
// what the listener heard.
class InputBar : public platform::test::ScreenFixture {
protected:
    // The base goes first, since the bar is placed by the bounds of the screen it makes.
    void SetUp() override {
        ScreenFixture::SetUp();
        const Rect bounds = screen->view()->bounds();
        // 46 is the row's height with one line of text. On a screen 667 high the bar starts at 667
        // - 46 = 621, so its bottom edge meets the screen's.
        bar = DXMessageToolBar::initWithFrame(Rect(0, bounds.height() - 46, bounds.width(), 46));
        // The chat screen's more panel: a one-to-one chat's, 150 high.
        bar->setMoreView(DXChatBarMoreView::initWithFrame(Rect(0, 46, bounds.width(), 80), 0));
        // Filled in before the bar gets the listener, so that no call can arrive while the pointer
        // is still null.
        listener->screenView = screen->view().get();
        bar->setDelegate(listener);
        add(bar);
        // Lays out at once, so that the first tap finds the controls at their places.
        window().layoutIfNeeded();
    }

    double screenHeight() const { return screen->view()->bounds().height(); }
    // The bar keeps its bottom edge on the screen's.
    void expectHeight(double height) {
        // Height and bottom edge are checked together: a bar that grew downwards would have the
        // right height and still run off the screen.
        EXPECT_DOUBLE_EQ(bar->frame().height(), height);
        EXPECT_DOUBLE_EQ(bar->frame().maxY(), screenHeight());
    }
    // The mode as the user sees it.
    std::string mode() const {
        // The first selected button in this order names the mode. The keyboard suffix is added in
        // text mode alone, so a text area that kept its focus under a panel would not show in the
        // result.
        std::string m = bar->styleChangeButton().isSelected() ? "voice"
                        : bar->faceButton().isSelected()      ? "emoji"
                        : bar->moreButton().isSelected()      ? "more"
                                                              : "text";
        if (m == "text" && bar->inputTextView().isFirstResponder()) m += "+keyboard";
        return m;
    }
    void tapTextArea() { ui.tap(bar->inputTextView()); }
    // Looks the key up by tag and dereferences the result unchecked, so the emoji panel has to be
    // open when this is called.
    platform::Button& deleteKey() {
        return static_cast<platform::Button&>(*ui.findByTag(FacialView::deleteKeyTag));
    }
    // The downcast is unchecked: the bar's record view has to be a DXRecordView. It can be used
    // before it is shown, as the hint test does without touching the talk button.
    DXRecordView& indicator() { return static_cast<DXRecordView&>(*bar->recordView()); }

    // Made with the fixture, before SetUp runs, and held here for the whole test, so its life does
    // not depend on how the bar refers to it.
    std::shared_ptr<BarListener> listener = std::make_shared<BarListener>();
    std::shared_ptr<DXMessageToolBar> bar;
};

// --- The emoji panel ---

TEST(EmojiKeys, thePanelHoldsThirtyFiveTwoUnitKeysAndKnowsOnlyThem) {
    const auto keys = EmojiEmoticons::allEmoticons();
    // Fatal, because the lines below read the first, the last and the 28th entry, which a shorter
    // list would not have.
    ASSERT_EQ(keys.size(), 35u);
    EXPECT_EQ(keys.front(), "😊");
    EXPECT_EQ(keys[27], "😍");
    EXPECT_EQ(keys.back(), "😘");
    EXPECT_EQ(Emoji::allEmoji(), keys);
    EXPECT_EQ(EmojiEmoticons::smilingFaceWithHeartShapedEyes(), "😍");
    EXPECT_EQ(EmojiEmoticons::faceWithOkGesture(), Emoji::emojiWithCode(0x1F646));

    auto panel = DXFaceView::initWithFrame(Rect(0, 0, 320, 200));
    // The match is on the whole string: one key is a face, two keys in a row are not, nor is the
    // empty string. Having a bracket code plays no part either way, as the first two rows show.
    const struct {
        std::string text;
        bool face;
    } cases[] = {
        {Emoji::emojiWithCode(0x1F602), true},    // a key without a bracket code
        {Emoji::emojiWithCode(0x1F385), false},   // a bracket code without a key
        {Emoji::emojiWithCode(0x1F44D), true},
        {kSmile + kSmile, false},
        {"a", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(panel->stringIsFace(c.text), c.face);
    }
}

TEST_F(InputBar, theKeyGridOfA320PointBarHasItsSendButtonAndDeleteKeyInTheLastRow) {
    // Eight columns and five rows: 310 / 8 = 38.75 wide and 190 / 5 = 38 high for each place. The
    // 35th key has index 34, so it lands in row 34 / 8 = 4, column 34 % 8 = 2.
    auto grid = FacialView::initWithFrame(Rect(5, 5, 310, 190));
    grid->loadFacialView(1, {30, 30});
    add(grid);
    auto within = ui.within(*grid);
    // The 35 keys plus the send button and the delete key.
    EXPECT_EQ(grid->subviews().size(), 37u);
    const struct {
        const char* what;
        platform::View* view;
        Rect frame;
    } cases[] = {
        {"first key", &within.find("😊"), Rect(0, 0, 38.75, 38)},
        {"last key", &within.find("😘"), Rect(2 * 38.75, 4 * 38, 38.75, 38)},
        {"send", &within.find("发送"), Rect(222.5, 157, 48.75, 28)},
        {"delete", within.findByTag(FacialView::deleteKeyTag), Rect(271.25, 152, 38.75, 38)},
    };
    // The delete key comes from a lookup that may give null, hence the fatal check before its
    // frame is read. Exact comparison of frames works because 38.75 has an exact binary form.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.view, nullptr);
        EXPECT_EQ(c.view->frame(), c.frame);
    }
    // The keys in key order, the empty places of the last row left without one.
    const auto keys = EmojiEmoticons::allEmoticons();
    // The keys start at subview 2, after the two other buttons. Key 10, for example, has tag 10
    // and stands at x = 2 * 38.75 = 77.5, y = 38.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto* key = dynamic_cast<platform::Button*>(grid->subviews()[i + 2].get());
        ASSERT_TRUE(key);
        EXPECT_EQ(key->currentTitle(), keys[i]);
        EXPECT_EQ(key->tag(), int(i));
        EXPECT_DOUBLE_EQ(key->frame().x(), double(i % 8) * 38.75);
        EXPECT_DOUBLE_EQ(key->frame().y(), double(i / 8) * 38);
    }
}

TEST_F(InputBar, emojiKeysAppendAtTheEndAndTheDeleteKeyTakesAnEmojiWholeThenOneLetter) {
    tapTextArea();
    ui.typeText("ab");
    // The caret goes to the front, so that an insertion at the caret would give the emoji before
    // "ab" and be told apart from appending.
    bar->inputTextView().setSelectedRange({0, 0});
    ui.tap(bar->faceButton());
    ASSERT_EQ(mode(), "emoji");
    ui.tap(kSmile);
    EXPECT_EQ(bar->inputTextView().text(), "ab" + kSmile);
    ui.tap(deleteKey());
    EXPECT_EQ(bar->inputTextView().text(), "ab");
    ui.tap(deleteKey());
    EXPECT_EQ(bar->inputTextView().text(), "a");
    // The first of these two taps takes the "a"; the second meets an empty text, which has to stay
    // empty.
    ui.tap(deleteKey());
    ui.tap(deleteKey());
    EXPECT_EQ(bar->inputTextView().text(), "");

    // A character outside the panel goes whole, never half of it.
    bar->inputTextView().setText(fmt::format("x{}", Emoji::emojiWithCode(0x1F385)));
    // U+1F385 is not one of the panel's keys, so deleting it whole cannot rest on finding it in
    // the key list.
    ui.tap(deleteKey());
    EXPECT_EQ(bar->inputTextView().text(), "x");
}

TEST_F(InputBar, thePanelsSendButtonSendsTheTypedTextAndNothingWhenEmpty) {
    ui.tap(bar->faceButton());
    // Taken after the panel has opened, and the log is cleared after that, so that whatever the
    // empty send caused would stand out.
    const double height = bar->frame().height();
    listener->heights.clear();
    ui.tap("发送");
    EXPECT_TRUE(listener->sent.empty());
    EXPECT_TRUE(listener->heights.empty());
    EXPECT_DOUBLE_EQ(bar->frame().height(), height);

    ui.tap(kSmile);
    ui.tap("发送");
    EXPECT_EQ(listener->sent, std::vector<std::string>{kSmile});
    EXPECT_EQ(bar->inputTextView().text(), "");
    // Sending from the panel leaves it open, ready for the next emoji.
    EXPECT_EQ(mode(), "emoji");
}

// --- The bar ---

TEST_F(InputBar, aHeightBelowTheRowBecomesTheRowsAndTheTextLimitIsAtMost200) {
    auto low = DXMessageToolBar::initWithFrame(Rect(0, 0, 375, 30));
    EXPECT_DOUBLE_EQ(low->frame().height(), 46);
    // The minimum has to hold for a later setFrame as well as at creation: 30 becomes 46 both
    // times.
    low->setFrame(Rect(0, 0, 375, 30));
    EXPECT_DOUBLE_EQ(low->frame().height(), 46);
    EXPECT_DOUBLE_EQ(DXMessageToolBar::defaultHeight(), 46);
    EXPECT_DOUBLE_EQ(low->maxTextInputViewHeight(), 200);
    // Values above 200 are cut to 200, smaller ones are taken as they are.
    low->setMaxTextInputViewHeight(300);
    EXPECT_DOUBLE_EQ(low->maxTextInputViewHeight(), 200);
    low->setMaxTextInputViewHeight(100);
    EXPECT_DOUBLE_EQ(low->maxTextInputViewHeight(), 100);
}

TEST_F(InputBar, theTextAreaGrowsWithItsLinesUpToItsLimitAndShrinksBackToThirtySix) {
    // A limit lower than the default 200 lets a handful of lines reach it.
    bar->setMaxTextInputViewHeight(100);
    tapTextArea();
    const double keyboard = platform::Keyboard::height();
    EXPECT_DOUBLE_EQ(bar->inputTextView().frame().height(), 36);
    // The bar's frame includes the space the keyboard covers, which is how its bottom edge stays
    // on the screen's while the row moves up.
    expectHeight(46 + keyboard);

    ui.typeText("一二三四五六七八九十一二三四五六七八九十");  // two lines
    // Measured here instead of written as a number, since it depends on the font. What is checked
    // is the relation: the row grows by exactly what the text area gained over 36.
    const double twoLines = bar->inputTextView().frame().height();
    EXPECT_GT(twoLines, 36);
    EXPECT_LT(twoLines, 100);
    expectHeight(46 + (twoLines - 36) + keyboard);
    EXPECT_DOUBLE_EQ(listener->heights.back(), bar->frame().height());

    // At least seven lines, enough to pass the limit: the area stops at 100, so the row is 46 +
    // (100 - 36) = 110 high.
    ui.replaceText(bar->inputTextView(), fmt::format("{}\n{}\n1\n2\n3\n4\n5", std::string(30, 'x'), std::string(30, 'y')));
    EXPECT_DOUBLE_EQ(bar->inputTextView().frame().height(), 100);
    expectHeight(46 + 64 + keyboard);

    ui.replaceText(bar->inputTextView(), "");
    EXPECT_DOUBLE_EQ(bar->inputTextView().frame().height(), 36);
    EXPECT_DOUBLE_EQ(bar->toolbarView().frame().height(), 46);
    expectHeight(46 + keyboard);
    EXPECT_DOUBLE_EQ(listener->heights.back(), 46 + keyboard);
}

TEST_F(InputBar, theReturnKeySendsAndClearsWithoutALineBreakWhilePastedBreaksStay) {
    tapTextArea();
    ui.typeText("你好");
    ui.pressReturn();
    EXPECT_EQ(listener->sent, std::vector<std::string>{"你好"});
    EXPECT_EQ(bar->inputTextView().text(), "");

    // Text put in as a whole does not go through the return key, so its line break must neither
    // send the message nor be dropped.
    ui.replaceText(bar->inputTextView(), "第一行\n第二行");
    EXPECT_EQ(bar->inputTextView().text(), "第一行\n第二行");
    EXPECT_EQ(listener->sent.size(), 1u);
    EXPECT_GT(bar->inputTextView().frame().height(), 36);
}

TEST_F(InputBar, theVoiceToggleDiscardsTheTextShrinksTheRowAndShowsTheTalkButton) {
    tapTextArea();
    ui.replaceText(bar->inputTextView(), "一\n二\n三");
    // Without a grown row the later check for 46 would prove nothing about shrinking.
    ASSERT_GT(bar->toolbarView().frame().height(), 46);
    ui.tap(bar->styleChangeButton());
    ui.settle();
    EXPECT_EQ(mode(), "voice");
    EXPECT_EQ(bar->inputTextView().text(), "");
    expectHeight(46);
    EXPECT_TRUE(ui.shows("按住说话"));
    EXPECT_TRUE(bar->inputTextView().isHidden());
    EXPECT_EQ(listener->events, std::vector<std::string>{"toRecord"});
}

// The modes of the bar: each row reaches its starting mode by taps, takes one more tap and
// lands in the mode with the bar's height (the row plus what is under it).
TEST_F(InputBar, everyTapMovesBetweenTheModesAsTheModeTableSays) {
    const double keyboard = platform::Keyboard::height();
    enum Tap { TextArea, Voice, Face, More, EndEditing };
    // Heights are the 46-point row plus what lies under it: 200 for the emoji panel gives 246, 150
    // for the more panel gives 196. The text stays empty throughout, so the row does not grow.
    const struct {
        const char* name;
        std::vector<Tap> start;
        Tap tap;
        std::string mode;
        double height;
    } cases[] = {
        {"text, tap in the text area", {}, TextArea, "text+keyboard", 46 + keyboard},
        {"text, voice toggle", {}, Voice, "voice", 46},
        {"text with keyboard, voice toggle", {TextArea}, Voice, "voice", 46},
        {"voice, voice toggle", {Voice}, Voice, "text+keyboard", 46 + keyboard},
        {"text, emoji", {}, Face, "emoji", 246},
        {"text with keyboard, emoji", {TextArea}, Face, "emoji", 246},
        {"voice, emoji", {Voice}, Face, "emoji", 246},
        {"emoji, emoji", {Face}, Face, "text+keyboard", 46 + keyboard},
        {"text, more", {}, More, "more", 196},
        {"voice, more", {Voice}, More, "more", 196},
        {"more, more", {More}, More, "text+keyboard", 46 + keyboard},
        {"emoji, more", {Face}, More, "more", 196},
        {"more, emoji", {More}, Face, "emoji", 246},
        {"emoji, voice toggle", {Face}, Voice, "voice", 46},
        {"more, voice toggle", {More}, Voice, "voice", 46},
        {"emoji, tap in the text area", {Face}, TextArea, "text+keyboard", 46 + keyboard},
        {"more, tap in the text area", {More}, TextArea, "text+keyboard", 46 + keyboard},
        {"emoji, end editing", {Face}, EndEditing, "text", 46},
        {"more, end editing", {More}, EndEditing, "text", 46},
        {"text with keyboard, end editing", {TextArea}, EndEditing, "text", 46},
        {"voice, end editing", {Voice}, EndEditing, "voice", 46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to text mode with nothing below.
        bar->endEditing(true);
        // Voice mode outlives endEditing, as the last row of the table says, so it takes a tap on
        // its toggle. That tap brings the keyboard up, which is why editing is ended a second time
        // below.
        if (bar->styleChangeButton().isSelected()) ui.tap(bar->styleChangeButton());
        bar->endEditing(true);
        ui.settle();
        ASSERT_EQ(mode(), "text");
        ASSERT_DOUBLE_EQ(bar->frame().height(), 46);

        // The starting taps and the tested one run through the same switch, so a starting mode is
        // reached just as a user would reach it.
        std::vector<Tap> taps = c.start;
        taps.push_back(c.tap);
        for (Tap tap : taps) {
            switch (tap) {
                case TextArea: tapTextArea(); break;
                case Voice: ui.tap(bar->styleChangeButton()); break;
                case Face: ui.tap(bar->faceButton()); break;
                case More: ui.tap(bar->moreButton()); break;
                case EndEditing: bar->endEditing(true); break;
            }
            // Settles after each tap, because the next one has to hit controls that have already
            // moved.
            ui.settle();
        }
        EXPECT_EQ(mode(), c.mode);
        expectHeight(c.height);
        const bool voice = c.mode == "voice";
        EXPECT_EQ(bar->recordButton().isHidden(), !voice);
        EXPECT_EQ(bar->inputTextView().isHidden(), voice);
        // The panel under the row is the mode's, and only that one.
        const bool face = c.mode == "emoji", more = c.mode == "more";
        EXPECT_EQ(bar->faceView()->superview() == bar.get(), face);
        EXPECT_EQ(bar->moreView()->superview() == bar.get(), more);
        if (face || more) {
            EXPECT_DOUBLE_EQ(bar->activityButtomView()->frame().y(), 46);
        } else {
            EXPECT_EQ(bar->activityButtomView(), nullptr);
        }
        // The last height the listener heard must be the one the bar ended with, whatever heights
        // were reported on the way.
        EXPECT_DOUBLE_EQ(listener->heights.back(), bar->frame().height());
    }
}

TEST_F(InputBar, aPanelOpensUnderTheGrownRowAndMovesWithIt) {
    tapTextArea();
    ui.replaceText(bar->inputTextView(), "一\n二");
    // The growth of two lines is measured, then carried into both the bar's height and the panel's
    // place.
    const double growth = bar->toolbarView().frame().height() - 46;
    ASSERT_GT(growth, 0);
    ui.tap(bar->faceButton());
    expectHeight(46 + growth + 200);
    EXPECT_DOUBLE_EQ(bar->faceView()->frame().y(), 46 + growth);

    // Back to one line with a panel open: the growth has to vanish, so the next panel starts at 46
    // again.
    ui.replaceText(bar->inputTextView(), "一");
    ui.tap(bar->moreButton());
    expectHeight(46 + 150);
    EXPECT_DOUBLE_EQ(bar->moreView()->frame().y(), 46);
}

TEST_F(InputBar, aKeyboardChangingItsHeightWhileUpGivesTheRowPlusTheNewHeight) {
    tapTextArea();
    expectHeight(46 + platform::Keyboard::height());
    // The keyboard changes height without closing first: 46 + 252 = 298 has to replace the old
    // sum, not be added to it.
    ASSERT_TRUE(platform::Keyboard::switchInputMethod(252));
    expectHeight(46 + 252);
    EXPECT_DOUBLE_EQ(listener->heights.back(), 298);
    bar->endEditing(true);
    expectHeight(46);
}

// The buttons stand 74 points apart. The height passed in counts only for types without one of
// their own: type 0 turns 80 into 150, type 1 turns 120 into 80, and type 7 keeps its 120.
TEST(MorePanel, theButtonsShareTheRowAndTheTypeSetsTheHeight) {
    auto chat = DXChatBarMoreView::initWithFrame(Rect(0, 46, 320, 80), 0);
    EXPECT_DOUBLE_EQ(chat->photoButton().frame().x(), 24);
    EXPECT_DOUBLE_EQ(chat->locationButton().frame().x(), 98);
    EXPECT_DOUBLE_EQ(chat->takePicButton().frame().x(), 172);
    EXPECT_DOUBLE_EQ(chat->frame().height(), 150);
    // Type 0 has call buttons but hides them, while type 7 has none at all. Callers therefore have
    // to check for null before they ask whether a button is hidden.
    ASSERT_NE(chat->audioCallButton(), nullptr);
    EXPECT_TRUE(chat->audioCallButton()->isHidden());
    EXPECT_TRUE(chat->videoCallButton()->isHidden());

    EXPECT_DOUBLE_EQ(DXChatBarMoreView::initWithFrame(Rect(0, 46, 320, 120), 1)->frame().height(), 80);
    auto other = DXChatBarMoreView::initWithFrame(Rect(0, 46, 320, 120), 7);
    EXPECT_DOUBLE_EQ(other->frame().height(), 120);
    EXPECT_EQ(other->audioCallButton(), nullptr);
}

// --- Hold to talk ---

TEST_F(InputBar, holdingDraggingOutAndLiftingCancelsAndTheIndicatorGoes) {
    ui.tap(bar->styleChangeButton());
    ui.settle();
    // Converted to the window's coordinates, since the drags are aimed at points and not at views.
    const Rect button = bar->recordButton().convertRectTo(bar->recordButton().bounds(), nullptr);
    const platform::Point inside{button.midX(), button.midY()};
    const platform::Point outside{button.midX(), button.minY() - 120};
    ui.drag(inside, outside);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"toRecord", "start", "dragOutside", "cancel"}));
    EXPECT_EQ(indicator().superview(), nullptr);
    EXPECT_FALSE(indicator().isTimerRunning());

    // Cleared because the button is still in voice mode: the second round starts with "start",
    // without another "toRecord".
    listener->events.clear();
    // Goes out and comes back before lifting, which has to finish the recording instead of
    // cancelling it, with the hint back at its first wording.
    ui.dragAndHold(inside, outside, inside);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "dragOutside", "dragInside", "finish"}));
    EXPECT_EQ(indicator().superview(), nullptr);
    EXPECT_EQ(indicator().textLabel().text(),
              platform::Bundle::main().localizedString("message.toolBar.record.upCancel"));
}

TEST_F(InputBar, theIndicatorsHintFollowsTheFingerAndItsLevelImageTheMeter) {
    double meter = 0.5;
    // The meter is read through a reference to a local variable, while the indicator belongs to
    // the longer-lived bar. The timer therefore has to be stopped before this test returns, as the
    // touch-up below does.
    indicator().setVoiceMeter([&] { return meter; });
    const auto& bundle = platform::Bundle::main();
    indicator().recordButtonTouchDown();
    EXPECT_TRUE(indicator().isTimerRunning());
    // Time moves on so that the timer reads the meter: 0.5 is ten steps of 0.05, which gives image
    // 10 + 1 = 11.
    advance(0.05);
    EXPECT_EQ(indicator().recordAnimationView().image()->name(), "VoiceSearchFeedback011");
    indicator().recordButtonDragOutside();
    EXPECT_EQ(indicator().textLabel().text(), bundle.localizedString("message.toolBar.record.loosenCancel"));
    EXPECT_EQ(indicator().textLabel().backgroundColor(), platform::Color::red());
    meter = 0;
    advance(0.05);
    EXPECT_EQ(indicator().recordAnimationView().image()->name(), "VoiceSearchFeedback001");
    indicator().recordButtonDragInside();
    EXPECT_EQ(indicator().textLabel().text(), bundle.localizedString("message.toolBar.record.upCancel"));
    indicator().recordButtonTouchUpInside();
    EXPECT_FALSE(indicator().isTimerRunning());

    // A step includes its upper end: 0.05 still gives image 2 and 0.051 gives 3. Values below zero
    // count as zero, and 20 is the highest image, so 0.91 and 1 share it.
    const struct {
        double meter;
        const char* image;
    } levels[] = {
        {-1, "VoiceSearchFeedback001"}, {0, "VoiceSearchFeedback001"},   {0.01, "VoiceSearchFeedback002"},
        {0.05, "VoiceSearchFeedback002"}, {0.051, "VoiceSearchFeedback003"}, {0.9, "VoiceSearchFeedback019"},
        {0.91, "VoiceSearchFeedback020"}, {1, "VoiceSearchFeedback020"},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.meter);
        EXPECT_EQ(DXRecordView::voiceImageName(level.meter), level.image);
    }
}

TEST_F(InputBar, cancelTouchRecordStopsTheIndicatorWithoutTellingTheDelegate) {
    ui.tap(bar->styleChangeButton());
    ui.settle();
    listener->events.clear();
    // The event is sent without a touch, so no finger is lifted afterwards and nothing but
    // cancelTouchRecord can end the recording.
    bar->recordButton().sendActionsForControlEvents(platform::ControlEventTouchDown);
    ASSERT_NE(indicator().superview(), nullptr);
    bar->cancelTouchRecord();
    EXPECT_EQ(indicator().superview(), nullptr);
    EXPECT_FALSE(indicator().isTimerRunning());
    EXPECT_EQ(listener->events, std::vector<std::string>{"start"});
}

// --- Pictures ---

TEST_F(InputBar, theFourModesAndTheRecordingIndicatorMatchTheirPictures) {
    tapTextArea();
    ui.typeText("明天下午见");
    // Closes the keyboard but keeps the typed text, so that the first three pictures have it in
    // the row.
    bar->endEditing(true);
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("chat-input-bar-text"));

    ui.tap(bar->faceButton());
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("chat-input-bar-emoji"));

    ui.tap(bar->moreButton());
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("chat-input-bar-more"));

    ui.tap(bar->styleChangeButton());
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("chat-input-bar-voice"));

    // Held down: the indicator in the middle of the screen, at a middle level.
    indicator().setVoiceMeter([] { return 0.45; });
    // Placed before the touch-down, because the listener adds the view without giving it a
    // position.
    indicator().setCenter({screen->view()->bounds().midX(), screen->view()->bounds().midY()});
    bar->recordButton().sendActionsForControlEvents(platform::ControlEventTouchDown);
    // Set by hand, since a control event sent without a touch does not press the button down.
    bar->recordButton().setHighlighted(true);
    advance(0.05);
    EXPECT_TRUE(ui.matchesReference("chat-input-bar-recording"));
    // Ends the held recording, so that its timer does not run on past the test.
    bar->cancelTouchRecord();
}

}  // namespace
