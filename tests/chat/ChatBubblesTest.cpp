// The bubbles of chat rows: their sizes and class heights, the content area by side, the voice
// bubble's seconds and unplayed dot, and the events their taps raise.

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat/ChatRouterEvents.h"
#include "chat/EMChatBubbleViews.h"
#include "platform/media/Image.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ResponderRouter.h"

using namespace muyou;
using platform::Rect;
using platform::Size;
using platform::View;

namespace {

// Checks chat bubbles by filling a MessageModel, handing it to a bubble view and comparing the
// frames, pictures and events that come out. The tests create the view class themselves and set
// the type that goes with it: 1 text, 2 picture, 3 video, 4 location, 5 voice, 0 the base. place()
// puts the bubble inside an EventSink, so an event raised by a tap climbs to the sink and is
// recorded there. The expected frames share one set of margins: 8 points, and 13 on the arrow's
// side, which is the right for sent messages and the left for received ones.
std::shared_ptr<MessageModel> bubbleModel(int type, bool mine) {
    auto m = std::make_shared<MessageModel>();
    m->type = type;
    m->isSender = mine;
    return m;
}

// The end of the responder chain for the bubbles' events, as the chat screen is.
struct EventSink : View, EventRouter {
    explicit EventSink(const Rect& frame) : View(frame) {}
    struct Heard {
        std::string name;
        std::shared_ptr<MessageModel> message;
        std::string url;
    };
    std::vector<Heard> heard;
    void routerEventWithName(const std::string& name, const RouterUserInfo& info) override {
        // The message is required: at() throws if the key is absent, and any_cast throws unless
        // exactly a shared_ptr<MessageModel> was stored. The url is optional and stays empty for
        // events that carry none, but when present it must have been stored as a std::string, not
        // as a character pointer.
        Heard h{name, std::any_cast<std::shared_ptr<MessageModel>>(info.at(kMessageKey)), {}};
        if (auto url = info.find(kUrlKey); url != info.end()) h.url = std::any_cast<std::string>(url->second);
        heard.push_back(h);
    }
};

class ChatBubbles : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        sink = add(View::make<EventSink>(Rect(0, 100, 375, 300)));
    }
    // Fills, sizes and lays out the bubble as a cell does, at (20, 20) in the sink.
    template <typename T>
    std::shared_ptr<T> place(std::shared_ptr<T> bubble, std::shared_ptr<MessageModel> m) {
        sink->addSubview(bubble);
        // The order matters: the size depends on the model, the frame keeps the size that
        // sizeToFit() worked out and changes just the origin, and the layout pass then places the
        // subviews the tests measure.
        bubble->setModel(std::move(m));
        bubble->sizeToFit();
        bubble->setFrame(Rect({20, 20}, bubble->frame().size));
        window().layoutIfNeeded();
        return bubble;
    }
    std::shared_ptr<EventSink> sink;
};

TEST_F(ChatBubbles, picturesKeepTheirAspectWithTheLongerSideAt120) {
    struct Case {
        Size picture;
        Size bubble;
        Size area;
        double classHeight;
    };
    // The longer side becomes 120 and the other follows: 400x300 is scaled by 0.3 to 120x90. The
    // bubble adds 8 + 13 = 21 to the width and 8 + 8 = 16 to the height, giving 141x106. Small
    // pictures are scaled up as well, as 200x200 shows. A zero or negative side makes the whole
    // size unknown, even when the other side is usable.
    const Case cases[] = {
        {{400, 300}, {141, 106}, {120, 90}, 106},
        {{300, 400}, {111, 136}, {90, 120}, 136},
        {{0, 0}, {141, 136}, {120, 120}, 136},
        {{500, 0}, {141, 136}, {120, 120}, 136},
        // A size that makes no sense is an unknown one: a square.
        {{-400, 300}, {141, 136}, {120, 120}, 136},
        {{400, -300}, {141, 136}, {120, 120}, 136},
        {{200, 200}, {141, 136}, {120, 120}, 136},
    };
    for (const Case& c : cases) {
        for (bool mine : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << (mine ? " mine" : " theirs"));
            auto m = bubbleModel(2, mine);
            m->size = c.picture;
            auto bubble = place(View::make<EMChatImageBubbleView>(), m);
            EXPECT_EQ(bubble->frame().size, c.bubble);
            EXPECT_EQ(bubble->imageView().frame(), Rect(mine ? 8 : 13, 8, c.area.width, c.area.height));
            // The class height is worked out from the model alone, without a view, and has to
            // agree with the height the placed bubble really gets.
            EXPECT_DOUBLE_EQ(EMChatImageBubbleView::heightForBubbleWithObject(*m), c.classHeight);
            bubble->removeFromSuperview();
        }
    }
}

TEST_F(ChatBubbles, anImageBubbleShowsTheSidesPictureOrTheFailurePicture) {
    const auto thumbnail = platform::Image::solid(platform::Color::red(), {10, 10});
    const auto picture = platform::Image::solid(platform::Color::blue(), {10, 10});
    struct Case {
        const char* name;
        bool mine;
        platform::ImageRef image, thumbnailImage;
        platform::ImageRef shown;  // none: the failure picture
    };
    // The fallback runs one way. A received message prefers its thumbnail and then takes the full
    // image, whereas a sent one without an image goes straight to the failure picture even though
    // a thumbnail is there.
    const Case cases[] = {
        {"mine shows image", true, picture, thumbnail, picture},
        {"theirs shows the thumbnail", false, picture, thumbnail, thumbnail},
        {"mine without image falls back to image, then the failure picture", true, nullptr, thumbnail, nullptr},
        {"theirs without thumbnail falls back to image", false, picture, nullptr, picture},
        {"theirs with nothing", false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = bubbleModel(2, c.mine);
        m->image = c.image;
        m->thumbnailImage = c.thumbnailImage;
        auto bubble = place(View::make<EMChatImageBubbleView>(), m);
        if (c.shown) {
            EXPECT_EQ(bubble->imageView().image(), c.shown);
        } else {
            EXPECT_EQ(bubble->imageView().image(), platform::Image::named("imageDownloadFail.png"));
        }
    }
}

TEST_F(ChatBubbles, aOneLineTextBubbleIs40HighWhileItsClassHeightIsTheLinePlus16) {
    auto m = bubbleModel(1, false);
    m->content = "好";
    auto bubble = place(View::make<EMChatTextBubbleView>(), m);
    const double line = platform::Font::system(14).lineHeight();
    // The rest holds only while one line with its margins is lower than 40. With a taller font the
    // minimum height would not come into play, and the view and class heights would no longer
    // differ.
    ASSERT_LT(line + 16, 40);
    EXPECT_DOUBLE_EQ(bubble->frame().height(), 40);
    EXPECT_DOUBLE_EQ(EMChatTextBubbleView::heightForBubbleWithObject(*m), line + 16);
    EXPECT_DOUBLE_EQ(bubble->frame().width(), platform::textSize("好", platform::Font::system(14)).width + 24);
    // The label fills the content area (received: 13 from the left).
    EXPECT_EQ(bubble->textLabel().frame(), Rect(13, 8, bubble->frame().width() - 21, 24));

    // A long text wraps at 200 points, at any character.
    m = bubbleModel(1, false);
    // Sixty letters without a space can wrap only by breaking inside the word. The width limit is
    // the 200 points of text plus the same 24 that the short text gets. Above the minimum of 40,
    // the view height and the class height are equal again.
    m->content = std::string(60, 'w');
    bubble->setModel(m);
    bubble->sizeToFit();
    EXPECT_LE(bubble->frame().width(), 224);
    EXPECT_GT(bubble->frame().height(), 40);
    EXPECT_DOUBLE_EQ(bubble->frame().height(), EMChatTextBubbleView::heightForBubbleWithObject(*m));
}

// Whatever the direction of its paragraphs, a text is drawn inside its bubble, on the lines the
// bubble was measured for: a right-to-left paragraph aligns to the right of the content area, not
// to the right of the 200 points the text wraps within.
TEST_F(ChatBubbles, aTextOfEitherDirectionIsDrawnInsideItsBubble) {
    const char* texts[] = {
        "好",
        "مرحبا بك",
        "שלום hello",
        "hello שלום",
        "مرحبا\n你好",
        "نص عربي طويل يلتف على عدة أسطر داخل الفقاعة ولا يخرج منها أبدا مهما كان طوله في المحادثة",
        "שלום לכולם, זהו טקסט ארוך בעברית שממשיך לשורה הבאה ועוד אחת ו-mixed English words too",
    };
    for (const char* text : texts) {
        for (const bool mine : {true, false}) {
            SCOPED_TRACE(testing::Message() << text << (mine ? ", sent" : ", received"));
            auto m = bubbleModel(1, mine);
            m->content = text;
            auto bubble = place(View::make<EMChatTextBubbleView>(), m);
            const platform::Label& label = bubble->textLabel();
            // Two layouts of the same text are compared: the label's own, in the bounds it was
            // given, and one at the 200 point wrapping width. If the label were narrower than the
            // measured text needs, it would break into more lines than the bubble has room for.
            const platform::TextLayout shown = label.layoutFor(label.bounds().size);
            const platform::TextLayout measured(
                text, {EMChatTextBubbleView::textLabelFont(), platform::Color::black(), platform::TextAlignment::Left,
                       EMChatTextBubbleView::textLabelLineBreakModel()},
                {200, 0});
            EXPECT_EQ(shown.lineCount(), measured.lineCount());
            EXPECT_DOUBLE_EQ(shown.size().height, measured.size().height);
            // The ink, in the bubble: within the content area (8 points in from the bubble's
            // edges, and the arrow's 5 besides on the arrow's side).
            const Rect ink = shown.inkRect().offsetBy(label.frame().x(), 0);
            EXPECT_GE(ink.minX(), mine ? 8 - 1 : 13 - 1);
            EXPECT_LE(ink.maxX(), bubble->frame().width() - (mine ? 13 : 8) + 1);
        }
    }
}

TEST_F(ChatBubbles, linksShowUnderlinedInBlue) {
    auto m = bubbleModel(1, true);
    m->content = "看 www.muyou.cn 吧";
    auto bubble = place(View::make<EMChatTextBubbleView>(), m);
    ASSERT_EQ(bubble->urlMatches().size(), 1u);
    const auto& runs = bubble->textLabel().attributedText()->runs;
    // The link splits the text into three runs: what stands before it, the link, and what follows.
    // Joined together they must still give the original content.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "www.muyou.cn");
    EXPECT_TRUE(runs[1].underline);
    EXPECT_EQ(runs[1].color, platform::Color::rgb(0, 0, 255));
    EXPECT_FALSE(runs[0].underline);
    EXPECT_EQ(bubble->textLabel().attributedText()->text(), m->content);

    // Drawn: a blue line runs under the link from its first letter to its last, and under
    // nothing else.
    const platform::Label& label = bubble->textLabel();
    // Drawn at scale 2, so the steps of 0.5 points used below move one pixel at a time.
    const auto drawn = platform::renderToImage(const_cast<platform::Label&>(label), 2);
    ASSERT_TRUE(drawn);
    const platform::TextLayout layout = label.layoutFor(label.bounds().size);
    // The text is centred vertically in the label, so half of the spare height lies above its
    // first line.
    const double top = (label.bounds().height() - layout.size().height) / 2;
    const double baseline = top + layout.firstBaseline();
    // Indices count characters, not bytes: the link starts at 2, after one Chinese character and a
    // space, and its 12 letters and dots end before 14. One point is taken off at both ends to
    // stay clear of the soft edges of the line.
    const double from = layout.caretRect(2).x() + 1, to = layout.caretRect(14).x() - 1;
    // Answers true when all the pixels sampled along the row are blue, so a single gap is enough
    // to reject it. This tells a continuous line from the separate strokes of blue letters.
    const auto blueAcross = [&](double left, double right, double y) {
        for (double x = left; x <= right; x += 0.5) {
            const platform::Color c = platform::pixelAt(*drawn, {x, y});
            if (c.a < 0.3 || c.b < 0.6 || c.r > 0.4) return false;
        }
        return true;
    };
    bool underlined = false, underAll = false;
    // The search covers the rows from the baseline to the bottom of the text, because the exact
    // position and thickness of the underline are left to the renderer. One blue row under the
    // link is enough, but no row may be blue across the full width.
    for (double y = baseline; y < top + layout.size().height; y += 0.5) {
        underlined = underlined || blueAcross(from, to, y);
        underAll = underAll || blueAcross(1, layout.size().width - 1, y);
    }
    EXPECT_TRUE(underlined) << "the link is underlined";
    EXPECT_FALSE(underAll) << "the text around it is not";
}

TEST_F(ChatBubbles, aTapOnALinksFirstCharacterRaisesNothingOneInsideRaisesItsUrl) {
    auto m = bubbleModel(1, false);
    m->content = "去 http://muyou.cn/a 看";
    auto bubble = place(View::make<EMChatTextBubbleView>(), m);
    const platform::Label& label = bubble->textLabel();
    // Where characters stand in the label, as the typesetter lays the text out in its frame.
    const platform::TextLayout layout(*label.attributedText(), {.font = label.font(), .lineBreakMode = label.lineBreakMode()},
                                      label.frame().size);
    const auto lines = layout.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Gives a point inside a character's box: fraction 0 is its left edge and 1 its right edge,
    // and the height is 2 points above the baseline. The result is in the coordinates that tapAt()
    // takes, so it has to be converted back before it is given to a method of the bubble.
    auto pointAt = [&](std::size_t index, double fraction) {
        const double left = layout.caretRect(index).x(), right = layout.caretRect(index + 1).x();
        const platform::Point inBubble{label.frame().x() + left + (right - left) * fraction,
                                       label.frame().y() + lines[0].baseline - 2};
        return bubble->convertPointTo(inBubble, nullptr);
    };
    // The link starts at index 2 ("h"): the left part of "h" is index 2 itself.
    EXPECT_EQ(bubble->characterIndexAtPoint(bubble->convertPointFrom(pointAt(2, 0.2), nullptr)), 2u);
    ui.tapAt(pointAt(2, 0.2));
    EXPECT_TRUE(sink->heard.empty());
    // Inside the link: the event with the link's URL and the model.
    ui.tapAt(pointAt(6, 0.5));
    ASSERT_EQ(sink->heard.size(), 1u);
    EXPECT_EQ(sink->heard[0].name, kRouterEventTextURLTapEventName);
    EXPECT_EQ(sink->heard[0].url, "http://muyou.cn/a");
    EXPECT_EQ(sink->heard[0].message, m);
    // On plain text, and on the bubble's margin outside the label: nothing.
    ui.tapAt(pointAt(0, 0.5));
    // (3, 3) belongs to the bubble but lies left of and above the label, which starts at (13, 8).
    // The tap reaches the bubble, yet there is no character under it.
    ui.tapAt(bubble->convertPointTo({3, 3}, nullptr));
    EXPECT_EQ(sink->heard.size(), 1u);
    EXPECT_EQ(bubble->characterIndexAtPoint({3, 3}), NSNotFound);
    EXPECT_EQ(bubble->characterIndexAtPoint({-1, 20}), NSNotFound);
}

TEST_F(ChatBubbles, isIndexInRangeLeavesOutTheFirstCharacter) {
    struct Case {
        std::size_t index;
        bool inside;
    };
    // The range starts at 5 and has length 5, so it covers 5 to 9. Index 5 is left out as the
    // first character, 6 to 9 are inside, and 10 is already past the end. NSNotFound, the answer
    // for a point outside the text, has to count as outside as well.
    for (const Case& c : {Case{4, false}, Case{5, false}, Case{6, true}, Case{9, true}, Case{10, false}, Case{NSNotFound, false}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(EMChatTextBubbleView::isIndex(c.index, 5, 5), c.inside);
    }
}

TEST_F(ChatBubbles, aVoiceBubbleShowsItsSecondsAndTheUnplayedDotOnlyOnReceivedOnes) {
    struct Case {
        const char* name;
        bool mine, played;
        bool dotShown;
    };
    const Case cases[] = {
        {"received unplayed", false, false, true},
        {"received played", false, true, false},
        {"mine unplayed", true, false, false},
        {"mine played", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = bubbleModel(5, c.mine);
        m->time = 7;
        m->isPlayed = c.played;
        auto bubble = place(View::make<EMChatAudioBubbleView>(), m);
        // For a sent message the width adds up as 8 margin, 30 label, 5 gap, 25 icon and 13
        // margin, which is 81. The height is the icon's 25 plus 8 + 8.
        EXPECT_EQ(bubble->frame().size, (Size{81, 41}));
        EXPECT_EQ(bubble->timeLabel().text(), "7'");
        EXPECT_EQ(!bubble->isReadView().isHidden(), c.dotShown);
        if (c.mine) {
            EXPECT_EQ(bubble->animationImageView().frame(), Rect(43, 8, 25, 25));
            EXPECT_EQ(bubble->timeLabel().frame(), Rect(8, 13, 30, 15));
        } else {
            EXPECT_EQ(bubble->animationImageView().frame(), Rect(13, 8, 25, 25));
            EXPECT_EQ(bubble->timeLabel().frame(), Rect(48, 13, 30, 15));
            // The dot sits on the top right corner and sticks out of the bubble: it runs from 73
            // to 83 where the bubble ends at 81, and starts 5 points above its top. Clipping the
            // bubble to its bounds would cut it off.
            EXPECT_EQ(bubble->isReadView().frame(), Rect(73, -5, 10, 10));
        }
        EXPECT_FALSE(bubble->animationImageView().isAnimating());
        // The two picture names are not built alike: the sender's has an underscore before the
        // digits and the receiver's has none.
        EXPECT_EQ(bubble->animationImageView().animationImages().front(),
                  platform::Image::named(c.mine ? "chat_sender_audio_playing_000" : "chat_receiver_audio_playing000"));
    }
    EXPECT_DOUBLE_EQ(EMChatAudioBubbleView::heightForBubbleWithObject(*bubbleModel(5, true)), 41);
}

TEST_F(ChatBubbles, aPlayingVoiceAnimatesAndAReloadAfterPlayingHidesTheDot) {
    auto m = bubbleModel(5, false);
    m->time = 3;
    auto bubble = place(View::make<EMChatAudioBubbleView>(), m);
    EXPECT_FALSE(bubble->isReadView().isHidden());
    // The same model object is changed and then handed over again, since setModel() is the step
    // that brings the view up to date. Both flags change together, so the animation starts and the
    // dot goes in one reload.
    m->isPlaying = true;
    m->isPlayed = true;
    bubble->setModel(m);
    EXPECT_TRUE(bubble->animationImageView().isAnimating());
    EXPECT_TRUE(bubble->isReadView().isHidden());
    m->isPlaying = false;
    bubble->setModel(m);
    EXPECT_FALSE(bubble->animationImageView().isAnimating());
}

TEST_F(ChatBubbles, aLocationBubbleIsAtMost151WideAnd116ForAnEmptyAddress) {
    struct Case {
        const char* address;
        double width;
    };
    // The picture is as wide as the bubble less 21, so it runs from 95 points at the minimum width
    // of 116 to 130 at the maximum of 151. The height stays at 95 + 16 = 111 whatever the address.
    // The label is 10 narrower than the picture, 85 for a picture of 95, which leaves 5 on either
    // side.
    const Case cases[] = {
        {"", 116},
        {"北京", 116},
        {"北京市海淀区中关村大街一号院二号楼三单元四层五零一室附近的广场东侧", 151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto m = bubbleModel(4, true);
        m->address = c.address;
        auto bubble = place(View::make<EMChatLocationBubbleView>(), m);
        EXPECT_EQ(bubble->frame().size, (Size{c.width, 111}));
        EXPECT_EQ(bubble->locationImageView().frame(), Rect(8, 8, c.width - 21, 95));
        EXPECT_EQ(bubble->addressLabel().frame(), Rect(5, 65, c.width - 31, 25));
        EXPECT_EQ(bubble->addressLabel().text(), c.address);
    }
}

// The address must read on the lightest map there is (white): its text against what lies behind
// it (the label's own band laid over white) reaches the 4.5 : 1 contrast of readable small text.
// An empty address draws no band at all.
TEST_F(ChatBubbles, aLocationBubblesAddressReadsOnAWhiteMap) {
    // Relative luminance as WCAG defines it: each channel is first made linear, then weighted by
    // how bright it looks to the eye. The contrast further down is (lighter + 0.05) / (darker +
    // 0.05), which is 21 for black on white.
    const auto luminance = [](platform::Color c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const auto over = [](platform::Color top, platform::Color bottom) {  // "top" laid over an opaque "bottom"
        return platform::Color{top.r * top.a + bottom.r * (1 - top.a), top.g * top.a + bottom.g * (1 - top.a),
                               top.b * top.a + bottom.b * (1 - top.a), 1};
    };
    for (const bool mine : {true, false}) {
        SCOPED_TRACE(mine ? "mine" : "received");
        auto m = bubbleModel(4, mine);
        m->address = "上海市黄浦区人民广场";
        auto bubble = place(View::make<EMChatLocationBubbleView>(), m);
        const platform::Label& address = bubble->addressLabel();
        ASSERT_FALSE(address.isHidden());
        // A label without a background counts as fully transparent, which leaves the text directly
        // on white. The text colour is laid over this result in turn, so a translucent text is
        // judged by the colour it ends up with.
        const platform::Color behind = over(address.backgroundColor().value_or(platform::Color::clear()), platform::Color::whiteColor());
        const platform::Color text = over(address.textColor(), behind);
        const double lighter = std::max(luminance(text), luminance(behind)),
                     darker = std::min(luminance(text), luminance(behind));
        EXPECT_GE((lighter + 0.05) / (darker + 0.05), 4.5);
        EXPECT_EQ(address.numberOfLines(), 1);  // one line: a second would not fit the 25 points

        m->address.clear();
        bubble->setModel(m);
        EXPECT_TRUE(bubble->addressLabel().isHidden());
    }
}

TEST_F(ChatBubbles, eachKindRaisesItsOwnTapEvent) {
    struct Case {
        const char* name;
        std::shared_ptr<EMChatBaseBubbleView> bubble;
        int type;
        const char* event;
    };
    const Case cases[] = {
        {"image", View::make<EMChatImageBubbleView>(), 2, kRouterEventImageBubbleTapEventName},
        {"voice", View::make<EMChatAudioBubbleView>(), 5, kRouterEventAudioBubbleTapEventName},
        {"location", View::make<EMChatLocationBubbleView>(), 4, kRouterEventLocationBubbleTapEventName},
        {"base", View::make<EMChatBaseBubbleView>(), 0, kRouterEventChatCellBubbleTapEventName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->heard.clear();
        auto m = bubbleModel(c.type, false);
        auto bubble = place(c.bubble, m);
        // The base bubble has no content to take a size from, so it is given a fixed frame that
        // the tap can land in.
        if (c.type == 0) bubble->setFrame(Rect(20, 20, 60, 40));
        ui.tap(*bubble);
        ASSERT_EQ(sink->heard.size(), 1u);
        EXPECT_EQ(sink->heard[0].name, c.event);
        EXPECT_EQ(sink->heard[0].message, m);
        // All the bubbles are placed at the same spot, so this one is taken away before the next
        // is tapped.
        bubble->removeFromSuperview();
    }
}

TEST_F(ChatBubbles, aVideosPlayButtonRaisesTheVideoEventATapBesideItTheImageEvent) {
    auto m = bubbleModel(3, true);
    m->size = {400, 300};
    auto bubble = place(View::make<EMChatVideoBubbleView>(), m);
    // The button is centred in the 141x106 bubble that a 400x300 picture gives, so it covers 45.5
    // to 95.5 across and 28 to 78 down.
    EXPECT_EQ(bubble->videoPlayButton().frame(), Rect(141 / 2.0 - 25, 106 / 2.0 - 25, 50, 50));
    ui.tap(bubble->videoPlayButton());
    // (15, 15) is on the picture, which starts at (8, 8), but outside the button. Two events in
    // all also show that the tap on the button did not raise the image event as well.
    ui.tapAt(bubble->convertPointTo({15, 15}, nullptr));
    ASSERT_EQ(sink->heard.size(), 2u);
    EXPECT_EQ(sink->heard[0].name, kRouterEventChatCellVideoTapEventName);
    EXPECT_EQ(sink->heard[1].name, kRouterEventImageBubbleTapEventName);
    EXPECT_EQ(sink->heard[1].message, m);
}

}  // namespace
