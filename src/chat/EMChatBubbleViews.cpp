/*
 * Shows the content of one chat message as a bubble: text, picture, video, voice or location. A
 * bubble gets its message through setModel, which fills the subviews; sizeThatFits gives the size
 * the message needs, and layoutSubviews places the subviews, mostly inside contentArea. A tap
 * arrives at bubbleViewPressed and leaves through raise as a named router event that carries the
 * model. heightForBubbleWithObject works out a height from the model alone, so it needs no bubble.
 * setModel may be called again with another message, so it has to undo whatever the last one left
 * visible.
 */
#include "chat/EMChatBubbleViews.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chat/ChatRouterEvents.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"

namespace muyou {

using platform::Color;
using platform::Image;
using platform::ImageView;
using platform::Label;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

namespace {

// The arrow takes 5 points from one side and the inset 8 from each side, so a picture or location
// bubble is 21 points wider and 16 higher than its content.
constexpr double kArrowWidth = 5;
constexpr double kInset = 8;
constexpr double kTextMaxWidth = 200;
constexpr double kBubbleImageSide = 120;
constexpr double kAudioWidth = 81, kAudioHeight = 41;
constexpr double kAnimationSide = 25;
constexpr double kTimeWidth = 30, kTimeHeight = 15;
constexpr double kDotSide = 10;
constexpr double kLocationSide = 95;
constexpr double kAddressMaxWidth = 130, kAddressHeight = 25;
// The 95-point map with an inset above and below: 95 + 2 × 8 = 111.
constexpr double kLocationHeight = 111;
const platform::Color kAddressBand = platform::Color::rgb(0, 0, 0, 0.6);

// The text measured as the bubble sizes it: within 200 points, unlimited height, any-character
// wrapping in the 14-point system font.
Size measuredText(const std::string& content) {
    // Font and wrapping come from the functions that also set up the label. Measuring with other
    // values would size the bubble for line breaks the label does not make.
    return platform::boundingRect(content, {kTextMaxWidth, 0}, EMChatTextBubbleView::textLabelFont(),
                                  EMChatTextBubbleView::textLabelLineBreakModel())
        .size;
}

// The model's text measured so, once for the model.
Size measuredText(const MessageModel& model) {
    // The size is stored in the model even through a const reference and is not dropped when the
    // content changes, so code that changes the content must also reset it.
    if (!model.measuredText) model.measuredText = measuredText(model.content);
    return *model.measuredText;
}

// The image (or video) size a bubble is sized from: (120, 120) when either side is 0.
Size pictureSize(const MessageModel& model) {
    // An unknown size (none, or none that makes sense) shows a square.
    if (!(model.size.width > 0) || !(model.size.height > 0)) return {kBubbleImageSide, kBubbleImageSide};
    // Both sides are above zero here (a NaN fails the test above too), so the callers can divide
    // by either.
    return model.size;
}

}  // namespace

// --- Base ---

EMChatBaseBubbleView::EMChatBaseBubbleView() {
    // Added first, so the content of the subclasses lies over it; the mask lets it follow the
    // bubble's size without layout code.
    backImageView_ = View::make<ImageView>(bounds());
    backImageView_->setUserInteractionEnabled(true);
    backImageView_->setAutoresizingMask(platform::FlexibleWidth | platform::FlexibleHeight);
    addSubview(backImageView_);
    // One recognizer serves all the bubbles: a subclass changes what a tap does by overriding
    // bubbleViewPressed, not by adding a recognizer.
    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [this](platform::GestureRecognizer& tap) { bubbleViewPressed(tap); }));
    setBackgroundColor(Color::clear());
}

EMChatBaseBubbleView::~EMChatBaseBubbleView() = default;

void EMChatBaseBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    model_ = std::move(model);
    // Clearing the model leaves the last background image in place.
    if (!model_) return;
    if (model_->isSender) {
        backImageView_->setImage(Image::named("chat_sender_bg")->stretchableImage(5, 35));
    } else {
        backImageView_->setImage(Image::named("chat_receiver_bg")->stretchableImage(35, 35));
    }
}

double EMChatBaseBubbleView::heightForBubbleWithObject(const MessageModel&) { return 30; }

void EMChatBaseBubbleView::progress(double) {
    // No progress view is ever created: nothing to move.
}

// The area has the same size on both sides and only shifts for the arrow: in a 100 × 40 bubble it
// is 79 × 24, starting at x = 8 for an own message and at x = 13 for a received one. Without a
// model the bubble counts as received.
Rect EMChatBaseBubbleView::contentArea() const {
    const bool mine = model_ && model_->isSender;
    const Size s = bounds().size;
    return Rect(mine ? kInset : kInset + kArrowWidth, kInset, s.width - kArrowWidth - 2 * kInset, s.height - 2 * kInset);
}

void EMChatBaseBubbleView::bubbleViewPressed(platform::GestureRecognizer&) {
    raise(kRouterEventChatCellBubbleTapEventName);
}

// Each bubble's events pass through here, so a listener can rely on finding the model under
// kMessageKey. An entry of that key in `more` is overwritten.
void EMChatBaseBubbleView::raise(const char* name, RouterUserInfo more) {
    more[kMessageKey] = model_;
    muyou::routerEventWithName(*this, name, more);
}

// --- Text ---

platform::Font EMChatTextBubbleView::textLabelFont() { return platform::Font::system(14); }

platform::LineBreakMode EMChatTextBubbleView::textLabelLineBreakModel() { return platform::LineBreakMode::CharWrap; }

EMChatTextBubbleView::EMChatTextBubbleView() {
    textLabel_ = View::make<Label>(Rect());
    // Zero means no limit on the lines; characterIndexAtPoint reads it the same way.
    textLabel_->setNumberOfLines(0);
    textLabel_->setLineBreakMode(textLabelLineBreakModel());
    textLabel_->setFont(textLabelFont());
    textLabel_->setBackgroundColor(Color::clear());
    // The label takes no touches, so a tap on the text is left to the bubble's recognizer.
    textLabel_->setUserInteractionEnabled(false);
    addSubview(textLabel_);
}

void EMChatTextBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    // The same model again (a reload of the table; a model's text does not change once built)
    // has its links found and styled already: a long text is not searched again.
    const bool same = model && model == model_;
    // This call moves from `model` and replaces model_, so the comparison has to come before it,
    // and the code after it may read only model_.
    EMChatBaseBubbleView::setModel(std::move(model));
    if (same) return;
    // A null model counts as empty text, so the restyling below also removes what the bubble
    // showed before.
    urlMatches_ = platform::LinkDetector::matches(model_ ? model_->content : std::string());
    highlightLinksWithIndex(NSNotFound);
}

void EMChatTextBubbleView::highlightLinksWithIndex(std::size_t index) {
    // The model's text cut into runs at the links' ends, each link run underlined and coloured.
    static const std::string none;
    const std::string& text = model_ ? model_->content : none;
    platform::AttributedString styled;
    std::size_t at = 0;  // byte offset reached
    for (const auto& link : urlMatches_) {
        // Link positions count characters while substr counts bytes, so they are converted first:
        // after "é" and a space, position 2 is byte 3.
        const std::size_t begin = platform::utf8Offset(text, link.location);
        const std::size_t end = platform::utf8Offset(text, link.location + link.length);
        // A link that starts inside text already copied, or that covers nothing, is left out;
        // styling it would repeat text. This also means the links have to come in ascending order
        // to be styled.
        if (begin < at || end <= begin) continue;
        if (begin > at) styled.append({text.substr(at, begin - at)});
        const bool pressed = isIndex(index, link.location, link.length);
        styled.append({text.substr(begin, end - begin), std::nullopt,
                       pressed ? Color::lightGray() : Color::rgb(0, 0, 255), true});
        at = end;
    }
    if (at < text.size()) styled.append({text.substr(at)});
    textLabel_->setAttributedText(std::move(styled));
}

// Both ends are excluded: location 4 with length 5 accepts 5 to 8. The index is a caret position
// between characters, so 4 lies before the link's first character and 9 after its last.
bool EMChatTextBubbleView::isIndex(std::size_t index, std::size_t location, std::size_t length) {
    return index != NSNotFound && location < index && index < location + length;
}

Size EMChatTextBubbleView::sizeThatFits(Size) const {
    const Size text = model_ ? measuredText(*model_) : measuredText(std::string());
    // 16 is the inset above and below; 24 is the 21 points contentArea takes off plus 3 to spare.
    // A text measured at 10 × 17 gives 34 × 40, the height being raised to the minimum, and one of
    // 150 × 60 gives 174 × 76.
    return {text.width + 24, std::max(text.height + 16, 40.0)};
}

double EMChatTextBubbleView::heightForBubbleWithObject(const MessageModel& model) {
    // Measuring here fills the model's stored size, which sizeThatFits then reuses.
    return measuredText(model).height + 16;
}

// The label fills the content area, but wraps the text no wider than the 200 points the bubble
// measured it in, so it shows the lines the bubble was sized for at every length. (The content
// area is 3 points wider than the widest line: past 197 points, wrapping there would now and then
// take one more character onto a line. Any width from the widest line up to 200 wraps alike.) A
// right-to-left paragraph aligns to the content area's right edge, inside the bubble.
void EMChatTextBubbleView::layoutSubviews() {
    const Rect content = contentArea();
    textLabel_->setFrame(Rect(content.x(), content.y(), std::min(content.width(), kTextMaxWidth), content.height()));
}

std::size_t EMChatTextBubbleView::characterIndexAtPoint(Point point) const {
    const Rect frame = textLabel_->frame();
    // A tap on the padding around the label, or outside the bubble, meets no character.
    if (!Rect(Point{}, bounds().size).contains(point) || !frame.contains(point)) return NSNotFound;
    // The label's text with its font and any-character wrapping, laid out in the label's frame:
    // as the label draws it (its own layout), a tail-truncated label's read untruncated.
    const auto untruncated = [&] {
        platform::TextStyle style;
        style.font = textLabel_->font();
        style.lineBreakMode = platform::LineBreakMode::WordWrap;
        const platform::AttributedString text =
            textLabel_->attributedText().value_or(platform::AttributedString(textLabel_->text()));
        return platform::TextLayout(text, style, frame.size);
    };
    // The constructor sets character wrapping, so the label's own layout is used unless its line
    // break mode has been changed to truncation since.
    const platform::TextLayout layout = textLabel_->lineBreakMode() == platform::LineBreakMode::TruncateTail
                                            ? untruncated()
                                            : textLabel_->layoutFor(frame.size);
    // The lines about the point (a long text's others are not walked), within the label's count.
    const double fromTop = point.y - frame.y();
    // The tests below round a line's top and bottom outward by less than a point, so a line within
    // one point of the tap can still claim it and has to be among those fetched.
    const auto near = layout.linesMeeting(fromTop - 1, fromTop + 1);
    const int count = textLabel_->numberOfLines() > 0 ? textLabel_->numberOfLines() : layout.lineCount();
    // Measured upward from the rectangle's bottom, as the typesetter places lines.
    const double x = point.x - frame.x();
    const double y = frame.height() - fromTop;
    for (std::size_t i = 0; i < near.lines.size() && near.first + int(i) < count; ++i) {
        const auto& line = near.lines[i];
        // In a frame 40 high, a line with its baseline 13 from the top has its origin at 27. With
        // ascent 13 and descent 3 it accepts y from 24 to 40, which is 0 to 16 points from the
        // top.
        const double originY = frame.height() - line.baseline;
        // Lines run from top to bottom, so a point above this line is above the later ones too and
        // the search can end.
        if (y > std::ceil(originY + line.ascent)) return NSNotFound;  // between lines
        // A point beside a short line fails the x test and ends as NSNotFound, so the empty space
        // after a line's last character does not count as its text.
        if (line.x <= x && x <= line.x + line.width && y >= std::floor(originY - line.descent)) {
            return layout.caretIndexInLine(near.first + int(i), x);
        }
    }
    return NSNotFound;
}

// Only a tap on a link raises an event, and the first match ends the search. A tap on plain text
// tells no one, unlike the base bubble, which reports every tap.
void EMChatTextBubbleView::bubbleViewPressed(platform::GestureRecognizer& tap) {
    const std::size_t index = characterIndexAtPoint(tap.locationInView(this));
    highlightLinksWithIndex(NSNotFound);
    for (const auto& link : urlMatches_) {
        if (isIndex(index, link.location, link.length)) {
            raise(kRouterEventTextURLTapEventName, {{kUrlKey, link.url}});
            return;
        }
    }
}

// --- Image ---

EMChatImageBubbleView::EMChatImageBubbleView() {
    imageView_ = View::make<ImageView>(Rect());
    addSubview(imageView_);
}

void EMChatImageBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    if (!model_) return;
    // An own message prefers the full image and a received one its thumbnail; either falls back to
    // the full image and then to the failure picture, so a reused bubble does not keep the last
    // message's picture.
    platform::ImageRef picture = model_->isSender ? model_->image : model_->thumbnailImage;
    if (!picture) picture = model_->image;
    if (!picture) picture = Image::named("imageDownloadFail.png");
    imageView_->setImage(std::move(picture));
}

Size EMChatImageBubbleView::sizeThatFits(Size) const {
    const Size s = model_ ? pictureSize(*model_) : Size{kBubbleImageSide, kBubbleImageSide};
    // The longer side becomes 120 and the other keeps the proportion, so small pictures are
    // enlarged too. 240 × 120 shows as 120 × 60 in a bubble of 141 × 76; 300 × 600 shows as 60 ×
    // 120 in one of 81 × 136. A square takes the second formula.
    if (s.width > s.height) return {kBubbleImageSide + 2 * kInset + kArrowWidth, s.height * kBubbleImageSide / s.width + 2 * kInset};
    return {s.width * kBubbleImageSide / s.height + 2 * kInset + kArrowWidth, kBubbleImageSide + 2 * kInset};
}

double EMChatImageBubbleView::heightForBubbleWithObject(const MessageModel& model) {
    const Size s = pictureSize(model);
    // The same sums as in sizeThatFits: a change to one must be made in the other, or the height
    // given for a message no longer matches its bubble.
    if (s.width > s.height) return s.height * kBubbleImageSide / s.width + 2 * kInset;
    return kBubbleImageSide + 2 * kInset;
}

void EMChatImageBubbleView::layoutSubviews() { imageView_->setFrame(contentArea()); }

void EMChatImageBubbleView::bubbleViewPressed(platform::GestureRecognizer&) {
    raise(kRouterEventImageBubbleTapEventName);
}

// --- Video ---

EMChatVideoBubbleView::EMChatVideoBubbleView() {
    videoPlayButton_ = View::make<platform::Button>(platform::ButtonType::Custom);
    videoPlayButton_->setBackgroundImage(Image::named("chat_video_play.png"));
    // The button goes straight to playVideoAction, a path apart from the bubble's tap recognizer
    // and its bubbleViewPressed.
    videoPlayButton_->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { playVideoAction(); });
    addSubview(videoPlayButton_);
}

void EMChatVideoBubbleView::layoutSubviews() {
    EMChatImageBubbleView::layoutSubviews();
    const Size s = bounds().size;
    // Centred on the whole bubble, arrow strip included; 25 is half the button's side.
    videoPlayButton_->setFrame(Rect(s.width / 2 - 25, s.height / 2 - 25, 50, 50));
}

void EMChatVideoBubbleView::playVideoAction() { raise(kRouterEventChatCellVideoTapEventName); }

// --- Voice ---

EMChatAudioBubbleView::EMChatAudioBubbleView() {
    animationImageView_ = View::make<ImageView>(Rect(0, 0, kAnimationSide, kAnimationSide));
    // One pass through the four frames takes a second, so each shows for a quarter of it.
    animationImageView_->setAnimationDuration(1.0);
    addSubview(animationImageView_);

    timeLabel_ = View::make<Label>(Rect(0, 0, kTimeWidth, kTimeHeight));
    timeLabel_->setFont(platform::Font::boldSystem(14));
    timeLabel_->setTextAlignment(platform::TextAlignment::Center);
    timeLabel_->setTextColor(Color::gray());
    timeLabel_->setBackgroundColor(Color::clear());
    addSubview(timeLabel_);

    isReadView_ = View::make(Rect(0, 0, kDotSide, kDotSide));
    // A radius of half the side makes the square a round dot.
    isReadView_->setCornerRadius(kDotSide / 2);
    isReadView_->setClipsToBounds(true);
    isReadView_->setBackgroundColor(Color::red());
    addSubview(isReadView_);

    // The two sets are named differently: the sender's names have an underscore before the number
    // ("chat_sender_audio_playing_000"), the receiver's have none
    // ("chat_receiver_audio_playing000").
    for (int i = 0; i < 4; ++i) {
        char mine[64], theirs[64];
        std::snprintf(mine, sizeof mine, "chat_sender_audio_playing_%03d", i);
        std::snprintf(theirs, sizeof theirs, "chat_receiver_audio_playing%03d", i);
        senderAnimationImages_.push_back(Image::named(mine));
        recevierAnimationImages_.push_back(Image::named(theirs));
    }
}

void EMChatAudioBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    if (!model_) return;
    char seconds[32];
    // A negative length shows as 0'. Seconds are not turned into minutes: 65 shows as 65'.
    std::snprintf(seconds, sizeof seconds, "%d'", std::max(0, model_->time));
    timeLabel_->setText(seconds);
    if (model_->isSender) {
        // The dot marks a received message not yet played; it is hidden for own messages, and
        // layoutSubviews gives it no place there.
        isReadView_->setHidden(true);
        animationImageView_->setImage(Image::named("chat_sender_audio_playing_full"));
        animationImageView_->setAnimationImages(senderAnimationImages_);
    } else {
        isReadView_->setHidden(model_->isPlayed);
        animationImageView_->setImage(Image::named("chat_receiver_audio_playing_full"));
        animationImageView_->setAnimationImages(recevierAnimationImages_);
    }
    // Runs after the frames for this side are set. The stop matters as much as the start: a reused
    // bubble may still be animating for its last message.
    if (model_->isPlaying) {
        startAudioAnimation();
    } else {
        stopAudioAnimation();
    }
}

Size EMChatAudioBubbleView::sizeThatFits(Size) const { return {kAudioWidth, kAudioHeight}; }

double EMChatAudioBubbleView::heightForBubbleWithObject(const MessageModel&) { return kAudioHeight; }

// At 81 × 41 the icon sits at y = 8 and the time at y = 13. For an own message the icon starts at
// x = 43 and the time covers 8 to 38; for a received one the icon starts at 13 and the time covers
// 48 to 78.
void EMChatAudioBubbleView::layoutSubviews() {
    const Size s = bounds().size;
    const double animationY = (s.height - kAnimationSide) / 2;
    const double timeY = animationY + (kAnimationSide - kTimeHeight) / 2;
    if (model_ && model_->isSender) {
        const double animationX = s.width - kArrowWidth - kAnimationSide - kInset;
        animationImageView_->setFrame(Rect(animationX, animationY, kAnimationSide, kAnimationSide));
        timeLabel_->setFrame(Rect(animationX - 5 - kTimeWidth, timeY, kTimeWidth, kTimeHeight));
    } else {
        // setModel sets this image too; here it also serves a bubble laid out before it has a
        // model.
        animationImageView_->setImage(Image::named("chat_receiver_audio_playing_full"));
        const double animationX = kInset + kArrowWidth;
        animationImageView_->setFrame(Rect(animationX, animationY, kAnimationSide, kAnimationSide));
        const double timeX = animationX + kAnimationSide + 10;
        timeLabel_->setFrame(Rect(timeX, timeY, kTimeWidth, kTimeHeight));
        // The dot is centred on the bubble's top edge, at y from -5 to 5, so the bubble must not
        // clip its subviews or the upper half is lost.
        isReadView_->setFrame(Rect(timeX + kTimeWidth - kDotSide / 2, -kDotSide / 2, kDotSide, kDotSide));
    }
}

void EMChatAudioBubbleView::startAudioAnimation() { animationImageView_->startAnimating(); }

void EMChatAudioBubbleView::stopAudioAnimation() { animationImageView_->stopAnimating(); }

void EMChatAudioBubbleView::bubbleViewPressed(platform::GestureRecognizer&) {
    raise(kRouterEventAudioBubbleTapEventName);
}

// --- Location ---

EMChatLocationBubbleView::EMChatLocationBubbleView() {
    locationImageView_ = View::make<ImageView>(Rect(0, 0, kLocationSide, kLocationSide));
    addSubview(locationImageView_);
    addressLabel_ = View::make<Label>(Rect());
    addressLabel_->setFont(platform::Font::system(10));
    addressLabel_->setTextColor(Color::whiteColor());
    addressLabel_->setNumberOfLines(1);
    addressLabel_->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    addressLabel_->setTextAlignment(platform::TextAlignment::Center);
    // White text on a light map is unreadable: the address sits on a dark translucent band.
    addressLabel_->setBackgroundColor(kAddressBand);
    addressLabel_->setCornerRadius(3);
    addressLabel_->setClipsToBounds(true);
    // The address is a child of the map image, so its frame is given in the image's coordinates
    // and it moves with the image.
    locationImageView_->addSubview(addressLabel_);
}

void EMChatLocationBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    if (!model_) return;
    locationImageView_->setImage(Image::named("chat_location_preview")->stretchableImage(10, 10));
    addressLabel_->setText(model_->address);
    addressLabel_->setHidden(model_->address.empty());  // no empty band
}

Size EMChatLocationBubbleView::sizeThatFits(Size) const {
    const double width = platform::boundingRect(model_ ? model_->address : std::string(),
                                                {kAddressMaxWidth, kAddressHeight}, platform::Font::system(10),
                                                platform::LineBreakMode::CharWrap)
                             .width();
    // The map is at least 95 wide and grows with the address: an empty one gives a bubble of 116,
    // an address measured at 120 gives 141.
    return {std::max(width, kLocationSide) + 2 * kInset + kArrowWidth, kLocationHeight};
}

double EMChatLocationBubbleView::heightForBubbleWithObject(const MessageModel&) { return kLocationHeight; }

void EMChatLocationBubbleView::layoutSubviews() {
    const Rect area = contentArea();
    locationImageView_->setFrame(area);
    // With the map 95 high the band covers 65 to 90, leaving 5 points free below it and on either
    // side.
    addressLabel_->setFrame(Rect(5, area.height() - 30, area.width() - 10, kAddressHeight));
}

void EMChatLocationBubbleView::bubbleViewPressed(platform::GestureRecognizer&) {
    raise(kRouterEventLocationBubbleTapEventName);
}

}  // namespace muyou
