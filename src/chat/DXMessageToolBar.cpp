/*
 * Runs the chat's input bar: a row with the text area, the hold-to-talk button and three mode
 * buttons, and below it a panel or room for the keyboard. Button taps, text changes and keyboard
 * notifications end in two height methods, one for the row and one for the space under it. Both
 * keep the bar's bottom edge in place, move its top and report the new total height to the
 * delegate. The bar must come from initWithFrame, because its callbacks need a shared owner, and
 * the row's controls exist only once it has entered a superview.
 */
#include "chat/DXMessageToolBar.h"

#include <algorithm>
#include <cmath>

#include "chat/DXChatBarMoreView.h"
#include "chat/DXRecordView.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextPositions.h"

namespace muyou {

using platform::Rect;

namespace {

constexpr double kToolBarRowHeight = DXMessageToolBar::defaultHeightValue;
constexpr double kMinTextHeight = 36;
constexpr double kTextHeightLimit = 200;
constexpr double kFacePanelHeight = 200;

// The tags select the branch in buttonAction, so each button must keep the one it was made with.
enum ButtonTag { kStyleTag = 0, kFaceTag = 1, kMoreTag = 2 };

Rect withMinimumHeight(Rect frame) {
    frame.size.height = std::max(frame.size.height, kToolBarRowHeight);
    return frame;
}

// The text without its last UTF-16 unit. A UTF-8 text cannot keep half of a surrogate pair, so
// a character outside the Basic Multilingual Plane goes whole.
std::string dropLastUnit(const std::string& text) {
    return text.substr(0, platform::previousCharacter(text, text.size()));
}

// The last character when it takes two UTF-16 units (four UTF-8 bytes); empty otherwise.
std::string lastPair(const std::string& text) {
    // For "a" followed by a four-byte emoji the size is 5 and the start is 1, so the difference of
    // 4 marks a pair. After a plain "b" the difference is 1 and the result is empty.
    const std::size_t start = platform::previousCharacter(text, text.size());
    return text.size() - start == 4 ? text.substr(start) : std::string();
}

}  // namespace

DXMessageToolBar::DXMessageToolBar(const Rect& frame) : View(withMinimumHeight(frame)) {}

std::shared_ptr<DXMessageToolBar> DXMessageToolBar::initWithFrame(const Rect& frame) {
    auto bar = std::make_shared<DXMessageToolBar>(frame);
    bar->maxTextInputViewHeight_ = kTextHeightLimit;
    bar->activityButtomView_.reset();

    bar->backgroundImageView_ = View::make<platform::ImageView>(bar->bounds());
    bar->backgroundImageView_->setAutoresizingMask(platform::FlexibleWidth | platform::FlexibleHeight);
    bar->backgroundImageView_->setBackgroundColor(platform::Color::clear());
    bar->backgroundImageView_->setImage(platform::Image::named("messageToolbarBg")->stretchableImage(0, 10));
    bar->addSubview(bar->backgroundImageView_);

    bar->toolbarView_ = View::make(Rect(0, 0, frame.width(), kToolBarRowHeight));
    bar->toolbarView_->setBackgroundColor(platform::Color::clear());
    bar->toolbarBackgroundImageView_ = View::make<platform::ImageView>(bar->toolbarView_->bounds());
    bar->toolbarBackgroundImageView_->setAutoresizingMask(platform::FlexibleWidth | platform::FlexibleHeight);
    bar->toolbarBackgroundImageView_->setBackgroundColor(platform::Color::clear());
    bar->toolbarView_->addSubview(bar->toolbarBackgroundImageView_);
    bar->addSubview(bar->toolbarView_);

    // The notification centre keeps the closure, so it holds the bar weakly; a shared pointer
    // there would keep the bar alive and its destructor, which removes the observer, would not
    // run.
    std::weak_ptr<DXMessageToolBar> weak = bar;
    platform::Keyboard::install();
    platform::NotificationCenter::defaultCenter().addObserver(
        bar.get(), platform::KeyboardWillChangeFrameNotification, [weak](const platform::Notification& n) {
            if (auto bar = weak.lock()) bar->keyboardWillChangeFrame(n.userInfo);
        });
    return bar;
}

// The observer is removed under the same pointer it was registered with. The text area is null
// when the bar was never placed in a superview, hence the check.
DXMessageToolBar::~DXMessageToolBar() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    delegate_.reset();
    if (inputTextView_) inputTextView_->setDelegate({});
}

// The constructor and this override apply the same minimum, so a frame set later cannot make the
// bar lower than one row either.
void DXMessageToolBar::setFrame(const Rect& frame) { View::setFrame(withMinimumHeight(frame)); }

void DXMessageToolBar::setMaxTextInputViewHeight(double height) {
    // A request for 500 is stored as 200, while 80 is kept. The new limit takes effect at the next
    // height calculation; the current frame is not touched here.
    maxTextInputViewHeight_ = std::min(height, kTextHeightLimit);
}

void DXMessageToolBar::setBackgroundImage(platform::ImageRef image) { backgroundImageView_->setImage(std::move(image)); }

void DXMessageToolBar::setToolbarBackgroundImage(platform::ImageRef image) {
    toolbarBackgroundImageView_->setImage(std::move(image));
}

void DXMessageToolBar::willMoveToSuperview(platform::View* newSuperview) {
    View::willMoveToSuperview(newSuperview);
    // The row is built for the first superview the bar goes into; the chat screen places it once.
    if (newSuperview && !styleChangeButton_) setupSubviews();
}

// Needs a shared owner, since the text area and the emoji panel get weak pointers to the bar. With
// a width of 375 the text area runs from 50 to 277, the face button starts at 287 and the more
// button at 331.
void DXMessageToolBar::setupSubviews() {
    const double w = bounds().width();
    using platform::Image;
    auto makeButton = [this](const Rect& frame, int tag) {
        auto button = View::make<platform::Button>(frame);
        // The flexible top margin absorbs the row's growth, so the buttons stay beside the last
        // line of a tall text.
        button->setAutoresizingMask(platform::FlexibleTopMargin);
        button->setTag(tag);
        button->addTarget(platform::ControlEventTouchUpInside,
                          [this](platform::Control& sender) { buttonAction(static_cast<platform::Button&>(sender)); });
        return button;
    };

    styleChangeButton_ = makeButton(Rect(8, 5, 36, 36), kStyleTag);
    styleChangeButton_->setImage(Image::named("语音--默认"));
    styleChangeButton_->setImage(Image::named("键盘--默认"), platform::ControlStateSelected);

    moreButton_ = makeButton(Rect(w - 44, 5, 36, 36), kMoreTag);
    moreButton_->setAutoresizingMask(platform::FlexibleLeftMargin | platform::FlexibleTopMargin);
    moreButton_->setImage(Image::named("添加--默认"));
    moreButton_->setImage(Image::named("chatBar_moreSelected"), platform::ControlStateHighlighted);
    moreButton_->setImage(Image::named("添加--点击"), platform::ControlStateSelected);

    faceButton_ = makeButton(Rect(moreButton_->frame().x() - 44, 5, 36, 36), kFaceTag);
    faceButton_->setAutoresizingMask(platform::FlexibleLeftMargin | platform::FlexibleTopMargin);
    faceButton_->setImage(Image::named("表情--灰--未输入文字时"));
    faceButton_->setImage(Image::named("chatBar_faceSelected"), platform::ControlStateHighlighted);
    faceButton_->setImage(Image::named("表情--橙--输入文字时"), platform::ControlStateSelected);

    inputTextView_ = View::make<platform::PlaceholderTextView>(Rect(50, 5, w - 148, kMinTextHeight));
    // The text area grows only through this mask: willShowInputTextViewToHeight changes the row's
    // frame and leaves the text area to follow.
    inputTextView_->setAutoresizingMask(platform::FlexibleHeight);
    inputTextView_->setScrollEnabled(true);
    inputTextView_->setReturnKeyType(platform::ReturnKeyType::Send);
    inputTextView_->setPlaceholder("请输入文字");
    inputTextView_->setPlaceholderColor(platform::Color::lightGray());
    inputTextView_->setFont(platform::Font::system(16));
    inputTextView_->setTextColor(platform::Color::black());
    inputTextView_->setBackgroundColor(platform::Color::clear());
    // One line of the 16-point font measures the text area's smallest height, 36 points.
    inputTextView_->setTextContainerInset({6.5, 0, 6.5, 0});
    inputTextView_->setBorderColor(platform::Color::white(0.8));
    inputTextView_->setBorderWidth(0.65);
    inputTextView_->setCornerRadius(6);
    inputTextView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(
        std::static_pointer_cast<DXMessageToolBar>(sharedFromThis())));
    // This is the baseline for the first height change; willShowInputTextViewToHeight moves the
    // frames by the difference from it.
    previousTextViewContentHeight_ = getTextViewContentH(*inputTextView_);

    const auto& bundle = platform::Bundle::main();
    // Shares the text area's place, and buttonAction shows one or the other. It has no resizing
    // mask, so it fits the one-line row, to which voice mode returns by clearing the text.
    recordButton_ = View::make<platform::Button>(inputTextView_->frame());
    recordButton_->titleLabel().setFont(platform::Font::system(15));
    recordButton_->setTitleColor(platform::Color::white(1.0 / 3));
    recordButton_->setBackgroundImage(Image::named("chatBar_recordBg")->stretchableImage(10, 10));
    recordButton_->setBackgroundImage(Image::named("chatBar_recordSelectedBg")->stretchableImage(10, 10),
                                      platform::ControlStateHighlighted);
    recordButton_->setTitle(bundle.localizedString("按住说话"));
    recordButton_->setTitle(bundle.localizedString("松开结束"), platform::ControlStateHighlighted);
    recordButton_->setHidden(true);
    recordButton_->addTarget(platform::ControlEventTouchDown, [this](platform::Control&) { recordButtonTouchDown(); });
    recordButton_->addTarget(platform::ControlEventTouchUpOutside,
                             [this](platform::Control&) { recordButtonTouchUpOutside(); });
    recordButton_->addTarget(platform::ControlEventTouchUpInside,
                             [this](platform::Control&) { recordButtonTouchUpInside(); });
    recordButton_->addTarget(platform::ControlEventTouchDragExit, [this](platform::Control&) { recordDragOutside(); });
    recordButton_->addTarget(platform::ControlEventTouchDragEnter, [this](platform::Control&) { recordDragInside(); });

    // A panel that is already there is kept, and a default is made only when there is none.
    // Neither panel is added to the view tree here; willShowBottomView does that when one is
    // opened.
    if (!moreView_) {
        moreView_ = DXChatBarMoreView::initWithFrame(Rect(0, kToolBarRowHeight, w, 80), 1);
        moreView_->setBackgroundColor(platform::Color::lightGray());
        moreView_->setAutoresizingMask(platform::FlexibleTopMargin);
    }
    if (!faceView_) {
        auto face = DXFaceView::initWithFrame(Rect(0, kToolBarRowHeight, w, kFacePanelHeight));
        face->setDelegate(std::static_pointer_cast<DXFaceDelegate>(
            std::static_pointer_cast<DXMessageToolBar>(sharedFromThis())));
        face->setBackgroundColor(platform::Color::lightGray());
        face->setAutoresizingMask(platform::FlexibleTopMargin);
        faceView_ = face;
    }
    if (!recordView_) recordView_ = std::make_shared<DXRecordView>(Rect(90, 130, 140, 140));

    for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>>{
             styleChangeButton_, moreButton_, faceButton_, inputTextView_, recordButton_}) {
        toolbarView_->addSubview(view);
    }
}

// --- Layout ---

double DXMessageToolBar::getTextViewContentH(const platform::TextView& textView) const {
    // The current width decides where lines wrap. Rounding up to whole points keeps fractions of a
    // point from counting as a height change.
    return std::ceil(textView.sizeThatFits(textView.frame().size).height);
}

void DXMessageToolBar::willShowInputTextViewToHeight(double toHeight) {
    // Clamping comes before the comparison, so once a text has reached the limit, further lines
    // leave the frame alone and the text area scrolls instead.
    toHeight = std::min(std::max(toHeight, kMinTextHeight), maxTextInputViewHeight_);
    if (toHeight == previousTextViewContentHeight_) return;
    // Growing from 36 to 55 gives 19: the bar's top moves up by 19 and both the bar and its row
    // become 19 higher. A shrinking text gives a negative difference and reverses this.
    const double d = toHeight - previousTextViewContentHeight_;
    Rect rect = frame();
    rect.origin.y -= d;
    rect.size.height += d;
    setFrame(rect);
    Rect row = toolbarView_->frame();
    row.size.height += d;
    toolbarView_->setFrame(row);
    previousTextViewContentHeight_ = toHeight;
    if (auto delegate = delegate_.lock()) delegate->didChangeFrameToHeight(frame().height());
}

// Sets the space under the row, whatever fills it. With a row of 50 and a bar at y 600, a bottom
// of 250 makes the bar 300 high and moves it to y 350, so its lower edge stays at 650.
void DXMessageToolBar::willShowBottomHeight(double bottomHeight) {
    const double toHeight = toolbarView_->frame().height() + bottomHeight;
    // With nothing open below the row there is nothing to close, and the delegate is spared a
    // report of an unchanged height.
    if (bottomHeight == 0 && frame().height() == toolbarView_->frame().height()) return;
    Rect rect = frame();
    rect.origin.y += rect.size.height - toHeight;
    rect.size.height = toHeight;
    setFrame(rect);
    if (auto delegate = delegate_.lock()) delegate->didChangeFrameToHeight(toHeight);
}

void DXMessageToolBar::willShowBottomView(std::shared_ptr<platform::View> bottomView) {
    // Without this return, a panel that is already open would be added again and then removed as
    // the old one further down. Null passes through even when no panel is open, so that room held
    // for the keyboard is closed too.
    if (bottomView && bottomView == activityButtomView_) return;
    if (bottomView) {
        willShowBottomHeight(bottomView->frame().height());
        Rect rect = bottomView->frame();
        // The panel's own y does not matter, because it is placed right under the row, whose
        // height depends on the text.
        rect.origin.y = toolbarView_->frame().maxY();
        bottomView->setFrame(rect);
        addSubview(bottomView);
    } else {
        willShowBottomHeight(0);
    }
    if (activityButtomView_) activityButtomView_->removeFromSuperview();
    activityButtomView_ = std::move(bottomView);
}

// Moves the bar inside an animation with the keyboard's own duration and curve, so the two travel
// together. A notification without these values falls back to 0 for both.
void DXMessageToolBar::keyboardWillChangeFrame(const platform::Json& userInfo) {
    const Rect end = platform::keyboardFrame(userInfo, platform::KeyboardFrameEndUserInfoKey);
    const Rect begin = platform::keyboardFrame(userInfo, platform::KeyboardFrameBeginUserInfoKey);
    const double duration = userInfo.value(platform::KeyboardAnimationDurationUserInfoKey, 0.0);
    const auto curve = static_cast<platform::AnimationCurve>(userInfo.value(platform::KeyboardAnimationCurveUserInfoKey, 0));
    std::weak_ptr<DXMessageToolBar> weak = std::static_pointer_cast<DXMessageToolBar>(sharedFromThis());
    View::animate(duration, 0, curve, [weak, begin, end] {
        if (auto bar = weak.lock()) bar->willShowKeyboardFromFrame(begin, end);
    });
}

void DXMessageToolBar::willShowKeyboardFromFrame(const Rect& beginFrame, const Rect& toFrame) {
    if (!toolbarView_) return;
    const double screenHeight = platform::Screen::main().bounds().height();
    // A keyboard frame that starts at the screen's bottom edge is rising, one that ends there is
    // leaving, and anything else is a change of size. On a screen 800 high, going from y 800 to y
    // 500 with a height of 300 opens 300 points under the row.
    if (beginFrame.y() == screenHeight) {
        // The keyboard comes up and takes the panel's place.
        willShowBottomHeight(toFrame.height());
        // The panel is taken out directly, because willShowBottomView(nullptr) would set the space
        // back to 0 just after it was opened for the keyboard.
        if (activityButtomView_) activityButtomView_->removeFromSuperview();
        activityButtomView_.reset();
    } else if (toFrame.y() == screenHeight) {
        willShowBottomHeight(0);
    } else {
        willShowBottomHeight(toFrame.height());
    }
}

// Closes the panel as well as the keyboard but leaves voice mode as it is, since the style
// button's selection is not changed. Before the row is built there is nothing more to close, and
// the style button serves as the sign of that.
bool DXMessageToolBar::endEditing(bool force) {
    const bool result = View::endEditing(force);
    if (!styleChangeButton_) return result;
    faceButton_->setSelected(false);
    moreButton_->setSelected(false);
    willShowBottomView(nullptr);
    return result;
}

// --- The three buttons ---

void DXMessageToolBar::buttonAction(platform::Button& button) {
    // The selection flips first, so `selected` below is the state the tap leads to, not the one it
    // found.
    button.setSelected(!button.isSelected());
    const bool selected = button.isSelected();
    switch (button.tag()) {
        case kStyleTag: {
            // Entering voice mode closes the panels and discards the typed text. Measuring the
            // emptied text area brings the row back to one line, the height the record button was
            // made for.
            if (selected) {
                faceButton_->setSelected(false);
                moreButton_->setSelected(false);
                willShowBottomView(nullptr);
                inputTextView_->setText("");
                textViewDidChange(*inputTextView_);
                inputTextView_->resignFirstResponder();
            } else {
                inputTextView_->becomeFirstResponder();
            }
            std::weak_ptr<DXMessageToolBar> weak = std::static_pointer_cast<DXMessageToolBar>(sharedFromThis());
            View::animate(0.2, [weak] {
                auto bar = weak.lock();
                if (!bar) return;
                // Both flags are read from the style button when the closure runs, so exactly one
                // of the two views is visible afterwards.
                bar->recordButton_->setHidden(!bar->styleChangeButton_->isSelected());
                bar->inputTextView_->setHidden(bar->styleChangeButton_->isSelected());
            });
            if (auto delegate = delegate_.lock()) delegate->didStyleChangeToRecord(styleChangeButton_->isSelected());
            break;
        }
        case kFaceTag:
        case kMoreTag: {
            const bool face = button.tag() == kFaceTag;
            // The face and more buttons exclude each other: opening one panel deselects the other
            // button, and willShowBottomView then swaps the views without closing the space in
            // between.
            platform::Button& other = face ? *moreButton_ : *faceButton_;
            if (selected) {
                other.setSelected(false);
                // In voice mode the text area has already given up the keyboard, so only the mode
                // has to be left. Otherwise the keyboard must go to make room for the panel.
                if (styleChangeButton_->isSelected()) {
                    styleChangeButton_->setSelected(false);
                } else {
                    inputTextView_->resignFirstResponder();
                }
                willShowBottomView(face ? faceView_ : moreView_);
                std::weak_ptr<DXMessageToolBar> weak = std::static_pointer_cast<DXMessageToolBar>(sharedFromThis());
                View::animate(0.2, [weak] {
                    auto bar = weak.lock();
                    if (!bar) return;
                    bar->recordButton_->setHidden(true);
                    bar->inputTextView_->setHidden(false);
                });
            } else if (face && styleChangeButton_->isSelected()) {
                willShowBottomView(nullptr);
            } else {
                // The rising keyboard replaces the panel.
                if (!face) styleChangeButton_->setSelected(false);
                inputTextView_->becomeFirstResponder();
            }
            break;
        }
        default:
            break;
    }
}

// --- The text area ---

bool DXMessageToolBar::textViewShouldBeginEditing(platform::TextView& view) {
    if (auto delegate = delegate_.lock()) delegate->inputTextViewWillBeginEditing(view);
    faceButton_->setSelected(false);
    styleChangeButton_->setSelected(false);
    moreButton_->setSelected(false);
    return true;
}

void DXMessageToolBar::textViewDidBeginEditing(platform::TextView& view) {
    if (auto delegate = delegate_.lock()) delegate->inputTextViewDidBeginEditing(view);
}

void DXMessageToolBar::textViewDidEndEditing(platform::TextView&) {}

bool DXMessageToolBar::shouldChangeTextInRange(platform::TextView&, platform::TextRange, const std::string& text) {
    // Only a lone newline, as the return key gives, sends the text. An inserted "a\nb" differs
    // from it and goes in as ordinary text.
    if (text != "\n") return true;
    sendText();
    return false;
}

void DXMessageToolBar::textViewDidChange(platform::TextView& view) {
    willShowInputTextViewToHeight(getTextViewContentH(view));
}

void DXMessageToolBar::sendText() {
    auto delegate = delegate_.lock();
    // The text is cleared only after the delegate has accepted it, so a refusal or a missing
    // delegate leaves it in place for another try. An empty text is not filtered here, so the
    // delegate has to expect one from the return key.
    if (!delegate || !delegate->didSendText(inputTextView_->text())) return;
    inputTextView_->setText("");
    willShowInputTextViewToHeight(getTextViewContentH(*inputTextView_));
}

// --- The emoji panel ---

void DXMessageToolBar::selectedFacialViewIsDelete(const std::optional<std::string>& face, bool isDelete) {
    std::string text = inputTextView_->text();
    if (!isDelete && face && !face->empty()) {
        text += *face;
    } else if (!text.empty()) {
        // The panel may be absent or of another type; the cast then gives null and the last
        // character is removed by the general rule.
        auto* panel = dynamic_cast<DXFaceView*>(faceView_.get());
        const std::string pair = lastPair(text);
        if (panel && !pair.empty() && panel->stringIsFace(pair)) {
            text.resize(text.size() - pair.size());
        } else {
            text = dropLastUnit(text);
        }
    }
    inputTextView_->setText(text);
    // Measured again after each edit, because a face can start a new line and a delete can remove
    // one.
    willShowInputTextViewToHeight(getTextViewContentH(*inputTextView_));
}

void DXMessageToolBar::sendFace() {
    if (inputTextView_->text().empty()) return;
    sendText();
}

// --- The hold-to-talk button ---

DXRecordView* DXMessageToolBar::indicator() const { return dynamic_cast<DXRecordView*>(recordView_.get()); }

// This and the other recording handlers do nothing when the record view is missing or not a
// DXRecordView. The indicator changes first, so the delegate receives it already in its pressed
// state.
void DXMessageToolBar::recordButtonTouchDown() {
    auto* view = indicator();
    if (!view) return;
    view->recordButtonTouchDown();
    if (auto delegate = delegate_.lock()) delegate->didStartRecordingVoiceAction(*view);
}

void DXMessageToolBar::recordButtonTouchUpOutside() {
    auto* view = indicator();
    if (!view) return;
    // The copy keeps the indicator alive while the delegate runs: `view` is a plain pointer used
    // again afterwards, and the delegate's code could lead to recordView_ being replaced.
    const auto keep = recordView_;
    if (auto delegate = delegate_.lock()) delegate->didCancelRecordingVoiceAction(*view);
    view->recordButtonTouchUpOutside();
    view->removeFromSuperview();
}

void DXMessageToolBar::recordButtonTouchUpInside() {
    auto* view = indicator();
    if (!view) return;
    const auto keep = recordView_;
    // Here the indicator is updated before the delegate hears of it, whereas a cancel tells the
    // delegate first. In both cases it leaves the screen last.
    view->recordButtonTouchUpInside();
    if (auto delegate = delegate_.lock()) delegate->didFinishRecoingVoiceAction(*view);
    view->removeFromSuperview();
}

// Dragging out or back in only changes the indicator and informs the delegate; the recording is
// decided by where the finger lifts. No copy is held, since `view` is not used after the delegate
// call.
void DXMessageToolBar::recordDragOutside() {
    auto* view = indicator();
    if (!view) return;
    view->recordButtonDragOutside();
    if (auto delegate = delegate_.lock()) delegate->didDragOutsideAction(*view);
}

void DXMessageToolBar::recordDragInside() {
    auto* view = indicator();
    if (!view) return;
    view->recordButtonDragInside();
    if (auto delegate = delegate_.lock()) delegate->didDragInsideAction(*view);
}

// Resets and removes the indicator as a normal release would, but without telling the delegate, so
// a caller has to deal with the recording itself.
void DXMessageToolBar::cancelTouchRecord() {
    auto* view = indicator();
    if (!view) return;
    view->recordButtonTouchUpInside();
    view->removeFromSuperview();
}

}  // namespace muyou
