// The chat screen's answers to touches on messages: a received voice played (its receipt sent
// only then, the proximity sensor moving the sound), links opened by scheme, a video in the
// movie player, and the long-press menu that copies or deletes a message.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "chat/ChatRouterEvents.h"
#include "chat/EMChatBubbleViews.h"
#include "chat/EMChatViewCell.h"
#include "chat/MessageReadManager.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "chat/voice/VoiceConverter.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/overlays/EditMenu.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/MoviePlayerViewController.h"
#include "platform/views/text/TextLayout.h"
#include "chat/DXChatBarMoreView.h"
#include "chat/DXMessageToolBar.h"
#include "chat/LocationViewController.h"
#include "platform/core/Sandbox.h"
#include "platform/kits/IMWire.h"
#include "platform/kits/KitJournal.h"
#include "platform/media/MediaScript.h"
#include "platform/testing/TestImages.h"
#include "platform/testing/TestTexts.h"
#include "platform/testing/driver/OneLayout.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "voice/VoiceFiles.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// Runs a whole chat screen against a peer in the same process. A test has the peer send a message
// or delivers one through the service, waits for its row, acts on it by touch or router event, and
// reads the result from the screen, the shared managers and the receipts heard. The helpers work
// mostly on the last row, so they expect the message of interest to be the newest.
class ChatMedia : public ChatFixture {
protected:
    // The device manager and the read manager live as long as the process. Without the reset, a
    // voice still marked as playing or a list of photos would carry over from another test.
    void SetUp() override {
        ChatFixture::SetUp();
        EMCDDeviceManager::resetSharedInstance();
        MessageReadManager::resetDefaultManager();
    }
    // The base goes first, so whatever it does with the screen still meets the managers the test
    // used; they are replaced after that.
    void TearDown() override {
        ChatFixture::TearDown();
        EMCDDeviceManager::resetSharedInstance();
        MessageReadManager::resetDefaultManager();
    }

    // Null when the table has no cell for the row at the moment or has one of another class. The
    // cell belongs to the table, so it should be asked for again after scrolling or a layout
    // instead of being kept.
    EMChatViewCell* cellOf(std::size_t row) {
        return dynamic_cast<EMChatViewCell*>(chat->tableView().cellForRow(platform::IndexPath(0, int(row))));
    }

    // The text bubble of `row` shown at its top, in its middle and at its bottom: each time,
    // look(visible, shown, inked) with the part of its label the screen shows, the table's part
    // of the screen, and whether the label draws at a point of the screen (the screen drawn with
    // it, against the screen without it).
    template <typename Look>
    void lookAtTopMiddleAndBottom(std::size_t row, Look look) {
        auto& table = chat->tableView();
        // Asked for anew after each scroll, since the table may show the row in another cell by
        // then.
        const auto bubbleNow = [&] { return dynamic_cast<EMChatTextBubbleView*>(cellOf(row)->bubbleView()); };
        ASSERT_TRUE(bubbleNow());
        // The largest offset the table can have, and 0 when the content is shorter than the table.
        const double most = std::max(0.0, table.contentSize().height - table.bounds().height());
        // In the table's content coordinates, which do not move with the scrolling, so one
        // conversion serves the three offsets.
        const platform::Rect inTable = bubbleNow()->convertRectTo(bubbleNow()->bounds(), &table);
        const double height = table.bounds().height();
        // With a table 500 high and a bubble from 1000 to 3000, the offsets are 980, 1750 and
        // 2520: the bubble's top 20 below the table's, its middle in the table's middle, its
        // bottom 20 above the table's.
        for (const auto& [where, offset] : {std::pair{"top", inTable.minY() - 20},
                                            std::pair{"middle", inTable.midY() - height / 2},
                                            std::pair{"bottom", inTable.maxY() - height + 20}}) {
            SCOPED_TRACE(where);
            // Clamped so that a bubble near either end of the chat is not scrolled to a place a
            // user could not reach.
            table.setContentOffset({0, std::clamp(offset, 0.0, most)});
            window().layoutIfNeeded();
            EMChatTextBubbleView* bubble = bubbleNow();
            ASSERT_TRUE(bubble);
            // The const is cast away to hide the label for one picture. Nothing else of it is
            // changed, and it is shown again before the look starts.
            platform::Label& drawn = const_cast<platform::Label&>(bubble->textLabel());
            const platform::Rect shown = table.convertRectTo(table.bounds(), nullptr);
            // In window coordinates, the ones the pictures are sampled in, and cut to the part of
            // the label inside the table.
            const platform::Rect visible = drawn.convertRectTo(drawn.bounds(), nullptr).intersection(shown);
            // A fatal failure here ends this helper alone; the test that called it goes on with
            // its next step.
            ASSERT_GT(visible.height(), 20);
            // Two pictures that differ in the label alone. Comparing them leaves the text's own
            // ink, whatever the bubble or the neighbouring rows draw at the same point.
            const auto with = platform::renderToImage(window(), 1);
            drawn.setHidden(true);
            const auto without = platform::renderToImage(window(), 1);
            drawn.setHidden(false);
            ASSERT_TRUE(with && without);
            look(visible, shown, [&](double x, double y) {
                // Differences of the three channels are added, and a sum up to 0.3 counts as no
                // ink. The bool result lets callers add the answers up as a count.
                const platform::Color a = platform::pixelAt(*with, {x, y}), b = platform::pixelAt(*without, {x, y});
                return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.3;
            });
        }
    }

    // The peer sends a voice of `seconds` (an AMR made through the codec); my client fetches it.
    void peerSendsVoice(double seconds) {
        const auto wav = home() / "peer-voice.wav", amr = home() / "peer-voice.amr";
        // 8000 samples make a second, so a voice of 2 seconds has 16000.
        writeMonoWav(wav, toneSamples(static_cast<std::size_t>(seconds * 8000), 300));
        ASSERT_EQ(EMVoiceConverter::wavToAmr(wav.string(), amr.string()), 0);
        // The length sent along is cut to whole seconds: 2.5 would be announced as 2.
        auto voice = std::make_shared<kits::IMChatVoice>(kits::IMChatVoice{amr.string(), "audio", int(seconds)});
        auto message = std::make_shared<kits::IMMessage>("me", kits::IMMessageBodies{std::make_shared<kits::IMVoiceMessageBody>(voice)});
        peer->asyncSendMessage(message);
        // Waits for the file itself, not just the row. A time row has no model, so that is checked
        // before the body is read.
        ASSERT_TRUE(runUntil([&] {
            if (chat->dataSource().empty() || !chat->dataSource().back().model) return false;
            const auto body = std::dynamic_pointer_cast<kits::IMVoiceMessageBody>(chat->dataSource().back().model->message->firstBody());
            return body && body->attachmentDownloadStatus == kits::IMDownloadStatus::Successed;
        }));
        waitForChat();
    }

    // The peer sends a video (an MPEG-4 file with the picture kept beside it); my client
    // stores it and fetches its thumbnail, not the movie.
    void peerSendsVideo() {
        const auto movie = home() / "peer-clip.mp4";
        // The length is given because the text starts with zero bytes, at which a plain C string
        // would end: 4 + 18 = 22. The literal is split after \x18 because the f of "ftyp" is a hex
        // digit and would be read as part of the escape.
        std::ofstream(movie, std::ios::binary) << std::string("\0\0\0\x18" "ftypmp42 the movie", 22);
        const auto picture = home() / "peer-clip.jpg";
        const auto jpeg = platform::test::threeBands({160, 120})->jpegData(0.6);
        // The stream is a temporary, closed at the end of the statement, so the picture is
        // complete on disk before the message that names it is sent.
        std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        auto body = std::make_shared<kits::IMVideoMessageBody>(
            kits::IMChatVideo{movie.string(), "video.mp4", 3, {160, 120}, picture.string()});
        peer->asyncSendMessage(std::make_shared<kits::IMMessage>("me", kits::IMMessageBodies{body}));
        // Waits for the thumbnail alone. The movie's own status is left untouched, which the test
        // of opening a video relies on.
        ASSERT_TRUE(runUntil([&] { return lastVisual() && lastVisual()->thumbnailDownloadStatus == kits::IMDownloadStatus::Successed; }));
        waitForChat();
    }
    void peerSendsImage() {
        auto body = std::make_shared<kits::IMImageMessageBody>(kits::IMChatImage{platform::test::threeBands({300, 200}), "image.jpg", nullptr});
        // The picture is 300 by 200; the browser test recognises the full image by that size.
        peer->asyncSendMessage(std::make_shared<kits::IMMessage>("me", kits::IMMessageBodies{body}));
        ASSERT_TRUE(runUntil([&] { return lastVisual() && lastVisual()->thumbnailDownloadStatus == kits::IMDownloadStatus::Successed; }));
        waitForChat();
    }
    std::shared_ptr<kits::IMVisualMessageBody> lastVisual() {
        // Checks from the outside in, so that polling is possible while the chat is empty or ends
        // in a time row. A text or voice body also gives null, through the cast.
        if (!chat || chat->dataSource().empty() || !chat->dataSource().back().model || !chat->dataSource().back().model->message) return nullptr;
        return std::dynamic_pointer_cast<kits::IMVisualMessageBody>(chat->dataSource().back().model->message->firstBody());
    }
    // Taps what a person taps on the last row: the play button of a video, the bubble otherwise.
    bool tapLastBubble() {
        // Needs at least one row: with an empty chat the subtraction would wrap around to a huge
        // index.
        const std::size_t row = chat->dataSource().size() - 1;
        ui.scrollToRow(chat->tableView(), platform::IndexPath(0, int(row)));
        auto* cell = cellOf(row);
        if (!cell || !cell->bubbleView()) return false;
        if (auto* video = dynamic_cast<EMChatVideoBubbleView*>(cell->bubbleView())) return ui.tap(video->videoPlayButton());
        return ui.tap(*cell->bubbleView());
    }

    // The last row's bubble event reaching the screen, the loop not run yet: what shows while
    // a fetch is on its way (a tap runs the loop, and the in-process service answers at once).
    void raiseOnLastRow(const std::string& event) {
        // Takes the model of the last row, which must therefore be a message and not a time row.
        chat->routerEventWithName(event, {{kMessageKey, chat->dataSource().back().model}});
    }

    // Leaves the chat and removes its conversation: the next case starts on a chat of its own.
    void leaveAndForgetTheChat() {
        // Popped without animation. The screen settles and finishes its work while the fixture
        // still holds it; then that reference is dropped, and the conversation goes last.
        nav->popViewController(false);
        ui.settle();
        waitForChat();
        chat.reset();
        im().removeConversationByChatter("peer", true);
    }

    std::vector<std::string> menuTitles() {
        std::vector<std::string> titles;
        // The menu is shared and may still hold the items of its last showing, so a hidden menu
        // counts as having none.
        if (!platform::EditMenu::shared().isMenuVisible()) return titles;
        for (const auto& item : platform::EditMenu::shared().menuItems()) titles.push_back(item.title);
        return titles;
    }
};

TEST_F(ChatMedia, aReceivedVoiceIsAcknowledgedWhenPlayedAndTheSensorMovesTheSound) {
    auto& screen = open();
    peerSendsVoice(2);
    const std::size_t row = screen.dataSource().size() - 1;
    const auto model = screen.dataSource()[row].model;
    const auto voice = std::dynamic_pointer_cast<kits::IMVoiceMessageBody>(model->message->firstBody());
    // The local path is needed below to find the converted file.
    ASSERT_TRUE(voice && !voice->localPath.empty());
    EXPECT_EQ(receiptsHeard(0), 0u) << "a voice waits until it is played";

    ASSERT_NE(cellOf(row), nullptr);
    ui.tap(*cellOf(row)->bubbleView());
    EXPECT_EQ(receiptsHeard(1), 1u);
    EXPECT_TRUE(screen.isPlayingAudio());
    EXPECT_TRUE(EMCDDeviceManager::sharedInstance().isPlaying());
    // Playing made a WAV file next to the received one, under the same name with another
    // extension.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(voice->localPath).replace_extension("wav")));
    EXPECT_EQ(MessageReadManager::defaultManager().audioMessageModel(), model);
    EXPECT_TRUE(EMCDDeviceManager::sharedInstance().isProximitySensorEnabled());

    auto& sensor = platform::ProximitySensor::device();
    // Held to the ear the sound moves to the earpiece, taken away it returns to the speaker. The
    // sensor itself stays on, because the voice has not ended.
    sensor.setProximityState(true);
    EXPECT_EQ(platform::AudioSession::shared().outputRoute(), platform::AudioRoute::Earpiece);
    sensor.setProximityState(false);
    EXPECT_EQ(platform::AudioSession::shared().outputRoute(), platform::AudioRoute::Speaker);
    EXPECT_TRUE(EMCDDeviceManager::sharedInstance().isProximitySensorEnabled()) << "still playing";

    // A little more than the voice's 2 seconds; the loop is then run until idle so that the end of
    // playback reaches the screen.
    advance(2.1);
    loop().runUntilIdle();
    EXPECT_FALSE(screen.isPlayingAudio());
    EXPECT_FALSE(model->isPlaying);
    EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isProximitySensorEnabled());
    // Checked again at the end: neither the sensor changes nor the end of playback may send a
    // second receipt.
    EXPECT_EQ(receiptsHeard(1), 1u);
}

TEST_F(ChatMedia, tappingThePlayingVoiceStopsIt) {
    auto& screen = open();
    peerSendsVoice(3);
    const std::size_t row = screen.dataSource().size() - 1;
    ui.tap(*cellOf(row)->bubbleView());
    ASSERT_TRUE(EMCDDeviceManager::sharedInstance().isPlaying());
    // Starting to play may change the row, so it is laid out before the second tap, and the bubble
    // is looked up again.
    window().layoutIfNeeded();
    ui.tap(*cellOf(row)->bubbleView());
    EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isPlaying());
    EXPECT_FALSE(screen.isPlayingAudio());
    // The read manager has to forget the model as well, or the voice would still count as the one
    // being played.
    EXPECT_EQ(MessageReadManager::defaultManager().audioMessageModel(), nullptr);
}

TEST_F(ChatMedia, onlyWebMailAndCallLinksOpen) {
    auto& screen = open();
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme decides, without regard to case: HTTPS opens as https does, while script, file
    // and SMS links do not, nor does an empty string.
    const Case cases[] = {
        {"http://example.com/a", true}, {"HTTPS://example.com", true}, {"mailto:a@example.com", true},
        {"tel:13800000000", true},      {"javascript:alert(1)", false}, {"file:///etc/passwd", false},
        {"sms:10086", false},           {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The list of opened links grows over the rounds, so each round compares with the count
        // just before it.
        const auto before = platform::Application::shared().openedURLs().size();
        // Raised as a router event, so that links a text bubble might not even mark as links still
        // reach the screen's own check.
        screen.routerEventWithName(kRouterEventTextURLTapEventName, {{kUrlKey, std::string(c.url)}});
        const auto& opened = platform::Application::shared().openedURLs();
        ASSERT_EQ(opened.size(), before + (c.opens ? 1 : 0));
        if (c.opens) {
            EXPECT_EQ(opened.back(), c.url);
        }
    }
}

TEST_F(ChatMedia, aVideoPlaysInTheMoviePlayerAndTheScreenKeepsItsPlace) {
    auto& screen = open();
    const auto movie = home() / "clip.mp4";
    // 12 bytes, zeros included: 4 before "ftypmp42" and the 8 of the word itself.
    std::ofstream(movie, std::ios::binary) << std::string("\0\0\0\x18" "ftypmp42", 12);
    // A model without a message behind it: the local file exists, so the screen can go straight to
    // the player without fetching.
    auto model = std::make_shared<MessageModel>();
    model->type = 3;
    model->localPath = movie.string();
    screen.routerEventWithName(kRouterEventChatCellVideoTapEventName, {{kMessageKey, model}});
    ui.settle();
    auto* player = ui.top<platform::MoviePlayerViewController>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->contentURL(), movie);
    EXPECT_EQ(platform::MoviePlayerViewController::playedMovies(), std::vector<std::filesystem::path>{movie});
    // While another screen covers the chat, this flag is down, so that coming back does not jump
    // to the newest message.
    EXPECT_FALSE(screen.isScrollToBottom());
    ui.tap("完成");
    ui.settle();
    EXPECT_EQ(ui.top<chatViewController>(), &screen);
}

TEST_F(ChatMedia, theLongPressMenuOffersWhatTheRowAllows) {
    // Ten minutes in the past. The two texts are one second apart and so share one time row, which
    // gives "TMM".
    const auto t0 = nowMillis() - 600'000;
    deliverText("一", t0);
    deliverText("二[):]", t0 + 1000);
    auto& screen = open();
    ASSERT_EQ(shape(), "TMM");

    ASSERT_NE(screen.tableView().cellForRow(platform::IndexPath(0, 0)), nullptr);
    ui.longPress(*screen.tableView().cellForRow(platform::IndexPath(0, 0)));
    EXPECT_TRUE(menuTitles().empty()) << "a time row has no menu";

    ui.longPress(*cellOf(2)->bubbleView());
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"复制", "删除"}));
    ui.tap("复制");
    // Compared with the model's content, which is the text as shown and not the bracket code it
    // was sent with.
    EXPECT_EQ(platform::Pasteboard::general().string(), screen.dataSource()[2].model->content);
    // Cleared once the menu's action is done, so a later action cannot hit the row of this press.
    EXPECT_FALSE(screen.longPressIndexPath());

    // Any other kind offers only the deletion.
    auto image = std::make_shared<MessageModel>();
    image->type = 2;
    // Called directly with the image type on a text's bubble: the type passed in decides the
    // items, not the row underneath.
    screen.showMenuViewController(*cellOf(1)->bubbleView(), platform::IndexPath(0, 1), image->type);
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"删除"}));
}

TEST_F(ChatMedia, deletingTheLastMessageOfATimeGroupTakesItsTimeRow) {
    struct Case {
        const char* what;
        std::size_t row;
        const char* shapeAfter;
        std::vector<std::string> textsAfter;
    };
    // Five rows to start with. Deleting row 1 leaves "二" under the first time row, so that stays;
    // deleting row 4 takes the only message under the second one, so row 3 goes with it.
    const Case cases[] = {
        {"one of two keeps the time row", 1, "TMTM", {"二", "三"}},
        {"the only one of the last group", 4, "TMM", {"一", "二"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t0 = nowMillis() - 600'000;
        deliverText("一", t0);
        deliverText("二", t0 + 1000);
        // Five minutes after the first text, enough for a time row of its own, where one second
        // was not.
        deliverText("三", t0 + 300'000);
        auto& screen = open();
            ASSERT_EQ(shape(), "TMMTM");
        // Read before the deletion, since the row and its model are gone afterwards and the
        // conversation is asked by this id.
        const std::string id = screen.dataSource()[c.row].model->messageId();
        ui.scrollToRow(screen.tableView(), platform::IndexPath(0, int(c.row)));
        ui.longPress(*cellOf(c.row)->bubbleView());
        ui.tap("删除");
        ui.settle();
        EXPECT_EQ(shape(), c.shapeAfter);
        EXPECT_EQ(texts(), c.textsAfter);
        EXPECT_EQ(screen.conversation()->loadMessageWithId(id), nullptr);
        // Two messages remain in either case; time rows are counted in the data source but not
        // here.
        EXPECT_EQ(screen.messages().size(), 2u);
        leaveAndForgetTheChat();
        loop().runUntilIdle();
    }
}

TEST_F(ChatMedia, aReceivedVideoIsFetchedWhenOpenedPlaysAndIsAcknowledgedOnlyThen) {
    auto& screen = open();
    peerSendsVideo();
    EXPECT_EQ(receiptsHeard(0), 0u) << "a video waits until it is opened";
    const auto body = lastVisual();
    ASSERT_TRUE(body);
    // Makes sure that the opening below really has something to fetch, or the waiting hint would
    // not be tested.
    EXPECT_NE(body->attachmentDownloadStatus, kits::IMDownloadStatus::Successed) << "only the thumbnail came down";

    // Raised without running the loop, so that the hint can be seen before the answer comes in.
    raiseOnLastRow(kRouterEventChatCellVideoTapEventName);
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"正在获取视频..."});
    ASSERT_TRUE(runUntil([&] { return ui.top<platform::MoviePlayerViewController>() != nullptr; }));
    ui.settle();
    auto* player = ui.top<platform::MoviePlayerViewController>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->contentURL(), std::filesystem::path(body->localPath));
    std::ifstream fetched(body->localPath, std::ios::binary);
    // Byte for byte what the peer sent, with the length given because of the leading zeros.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fetched), {}), std::string("\0\0\0\x18" "ftypmp42 the movie", 22));
    EXPECT_TRUE(ui.huds().empty());
    EXPECT_EQ(receiptsHeard(1), 1u);

    // Closed and opened again: played from the file it has, acknowledged no more.
    ASSERT_TRUE(ui.tap("完成"));
    ui.settle();
    ASSERT_EQ(ui.top<chatViewController>(), &screen);
    // A real tap this time, since no moment in between has to be caught: the file is already here,
    // so no hint may appear.
    ASSERT_TRUE(tapLastBubble());
    EXPECT_TRUE(ui.huds().empty());
    ui.settle();
    ASSERT_TRUE(ui.top<platform::MoviePlayerViewController>());
    // Two movies played but still one receipt: the acknowledgement belongs to the first opening.
    EXPECT_EQ(platform::MoviePlayerViewController::playedMovies().size(), 2u);
    EXPECT_EQ(receiptsHeard(1), 1u);
}

TEST_F(ChatMedia, aReceivedImageOpensInTheBrowserAndIsAcknowledgedOnlyThen) {
    auto& screen = open();
    peerSendsImage();
    EXPECT_EQ(receiptsHeard(0), 0u);
    raiseOnLastRow(kRouterEventImageBubbleTapEventName);
    EXPECT_EQ(ui.huds(), std::vector<std::string>{platform::Bundle::main().localizedString("message.downloadingImage")});
    ASSERT_TRUE(runUntil([&] { return ui.photoBrowser() != nullptr; }));
    ui.settle();
    EXPECT_TRUE(ui.huds().empty());
    ASSERT_EQ(MessageReadManager::defaultManager().photos().size(), 1u);
    // 300 by 200 is the size the peer sent, so the browser shows the fetched original.
    EXPECT_EQ(MessageReadManager::defaultManager().photos()[0].image->size(), (platform::Size{300, 200}));
    EXPECT_FALSE(screen.isScrollToBottom());
    EXPECT_EQ(receiptsHeard(1), 1u);
}

TEST_F(ChatMedia, failedFetchesShowTheirHintAndOpenNothing) {
    struct Case {
        const char* what;
        bool video;
        const char* waiting;
        const char* hint;
    };
    const Case cases[] = {
        {"image", false, nullptr, "大图获取失败!"},
        {"video", true, "正在获取视频...", "视频获取失败!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before left the service unreachable, and the message has to arrive before the
        // fetch can fail.
        service()->setReachable(true);
        auto& screen = open();
        if (c.video) {
            peerSendsVideo();
        } else {
            peerSendsImage();
        }
        // Cut off after the message and its thumbnail have come, so that the one thing left to
        // fail is the fetch of the full file.
        service()->setReachable(false);
        raiseOnLastRow(c.video ? kRouterEventChatCellVideoTapEventName : kRouterEventImageBubbleTapEventName);
        // A null in the table stands for the localized hint, which can only be looked up at run
        // time.
        const std::string waiting = c.waiting ? c.waiting : platform::Bundle::main().localizedString("message.downloadingImage");
        EXPECT_EQ(ui.huds(), std::vector<std::string>{waiting});
        // Waits until the failure hint is the sole one, so the waiting hint must have been
        // replaced and not merely joined.
        ASSERT_TRUE(runUntil([&] { return ui.huds() == std::vector<std::string>{c.hint}; })) << ::testing::PrintToString(ui.huds());
        EXPECT_EQ(ui.top<chatViewController>(), &screen);
        EXPECT_EQ(ui.photoBrowser(), nullptr);
        EXPECT_TRUE(platform::MoviePlayerViewController::playedMovies().empty());
        // A message that could not be opened must not be reported to the peer as seen.
        EXPECT_EQ(receiptsHeard(0), 0u);
        advance(2.5);
        ui.settle();
        EXPECT_TRUE(ui.huds().empty()) << "the hint goes after two seconds";
        leaveAndForgetTheChat();
        loop().runUntilIdle();
    }
}

TEST_F(ChatMedia, aVoiceNotThereYetShowsTheHintAndOneThatFailedIsFetchedAgain) {
    struct Case {
        kits::IMDownloadStatus state;
        bool fetchedAgain;
    };
    // A fetch still under way is left alone and the user just gets the hint; after a failed one
    // the tap starts another.
    const Case cases[] = {{kits::IMDownloadStatus::Downloading, false}, {kits::IMDownloadStatus::Failed, true}};
    auto& screen = open();
    peerSendsVoice(2);
    const auto model = screen.dataSource().back().model;
    const auto body = std::dynamic_pointer_cast<kits::IMVoiceMessageBody>(model->message->firstBody());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        // Lets a hint from the round before run out, so that the list compared below holds this
        // round's alone.
        advance(3);
        ui.settle();
        // Counted beforehand, because the journal also has the fetch made when the voice first
        // arrived.
        const auto fetchesBefore = platform::kits::KitJournal::shared().callsNamed("im.asyncFetchMessage").size();
        // The state is set by hand on a voice that did arrive, which gives both cases without
        // disturbing the service.
        body->attachmentDownloadStatus = c.state;
        ASSERT_TRUE(tapLastBubble());
        EXPECT_EQ(ui.huds(), std::vector<std::string>{platform::Bundle::main().localizedString("message.downloadingAudio")});
        EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isPlaying());
        EXPECT_FALSE(screen.isPlayingAudio());
        EXPECT_EQ(platform::kits::KitJournal::shared().callsNamed("im.asyncFetchMessage").size() - fetchesBefore, c.fetchedAgain ? 1u : 0u);
        if (c.fetchedAgain) {
            // The new fetch is allowed to finish, so that it does not run on into the end of the
            // test.
            ASSERT_TRUE(runUntil([&] { return body->attachmentDownloadStatus == kits::IMDownloadStatus::Successed; }));
        }
        EXPECT_EQ(receiptsHeard(0), 0u);
    }
}

TEST_F(ChatMedia, theSensorOffWhenThePhoneMovesAwayWhileNothingPlays) {
    auto& screen = open();
    auto& devices = EMCDDeviceManager::sharedInstance();
    // The delegate is held weakly, hence the lock. The cast makes both sides pointers to the same
    // base, whose address may differ from that of the whole screen object.
    EXPECT_EQ(devices.delegate().lock().get(), static_cast<EMCDDeviceManagerDelegate*>(&screen));
    // Switched on by hand with no voice playing, the one difference from the earlier sensor test.
    // There, moving the phone away leaves the sensor on; here it has to switch it off.
    ASSERT_TRUE(devices.enableProximitySensor());
    auto& sensor = platform::ProximitySensor::device();
    sensor.setProximityState(true);
    EXPECT_EQ(platform::AudioSession::shared().outputRoute(), platform::AudioRoute::Earpiece);
    EXPECT_TRUE(platform::AudioSession::shared().isActive());
    EXPECT_TRUE(devices.isProximitySensorEnabled());
    sensor.setProximityState(false);
    EXPECT_EQ(platform::AudioSession::shared().outputRoute(), platform::AudioRoute::Speaker);
    EXPECT_FALSE(devices.isProximitySensorEnabled()) << "nothing plays";
}

TEST_F(ChatMedia, aLongPressBelowTheLastRowOrOnAnImageOffersWhatItShould) {
    deliverText("只有一条");
    auto& screen = open();
    peerSendsImage();
    ASSERT_EQ(shape(), "TMM");
    // Below the last row: the table's empty part.
    auto& table = screen.tableView();
    auto* last = cellOf(2);
    ASSERT_TRUE(last);
    const auto lastFrame = last->convertRectTo(last->bounds(), nullptr);
    const auto tableFrame = table.convertRectTo(table.bounds(), nullptr);
    // Makes sure there is empty table below the last row, so that the point pressed next, 10 under
    // the row, lies in the table and on no message.
    ASSERT_GT(tableFrame.maxY(), lastFrame.maxY() + 20);
    // A drag from a point to itself is a press held in place. It is used because there is no view
    // at this spot to long-press.
    ui.drag({lastFrame.midX(), lastFrame.maxY() + 10}, {lastFrame.midX(), lastFrame.maxY() + 10}, 1.0, 1);
    EXPECT_TRUE(menuTitles().empty());
    EXPECT_FALSE(screen.longPressIndexPath());

    ASSERT_TRUE(ui.longPress(*cellOf(2)->bubbleView()));
    EXPECT_EQ(menuTitles(), std::vector<std::string>{"删除"});
    ASSERT_TRUE(ui.tap("删除"));
    ui.settle();
    // The text still stands under the time row, so the image goes alone.
    EXPECT_EQ(shape(), "TM");
    EXPECT_EQ(texts(), std::vector<std::string>{"只有一条"});
}

TEST_F(ChatMedia, copyingATextPutsItsEmojiAsShown) {
    deliverText("你好[):]再见");
    auto& screen = open();
    // Row 1, since row 0 is the time row above the text.
    ASSERT_TRUE(ui.longPress(*cellOf(1)->bubbleView()));
    ASSERT_TRUE(ui.tap("复制"));
    // The bracket code was replaced when the model was made, so the copy needs no conversion of
    // its own.
    EXPECT_EQ(screen.dataSource()[1].model->content, "你好😊再见");
    EXPECT_EQ(platform::Pasteboard::general().string(), "你好😊再见");
}

TEST_F(ChatMedia, deletingTheLastMessageOfTheTableTakesTheTimeRowBeforeIt) {
    const auto t0 = nowMillis() - 600'000;
    deliverText("一", t0);
    // Five minutes later, so the second text has a time row directly before it and is the last row
    // of the table.
    deliverText("二", t0 + 300'000);
    auto& screen = open();
    ASSERT_EQ(shape(), "TMTM");
    ASSERT_TRUE(ui.longPress(*cellOf(3)->bubbleView()));
    ASSERT_TRUE(ui.tap("删除"));
    ui.settle();
    // Rows 2 and 3 go together, and they are the table's last ones, so no row follows to move up.
    EXPECT_EQ(shape(), "TM");
    EXPECT_EQ(texts(), std::vector<std::string>{"一"});
    EXPECT_EQ(screen.messages().size(), 1u);
    // The message has to leave the stored conversation too, or it would be back when the chat is
    // next opened.
    EXPECT_EQ(screen.conversation()->loadAllMessages().size(), 1u);
}

TEST_F(ChatMedia, aLocationOpensOnTheMapAndTheScreenKeepsItsPlace) {
    auto& screen = open();
    // Sent from my own side; an own location opens by a tap as well.
    screen.sendLocationLatitude(31.2304, 121.4737, "上海市");
    waitForChat();
    ASSERT_TRUE(tapLastBubble());
    ui.settle();
    auto* location = ui.top<LocationViewController>();
    ASSERT_TRUE(location);
    EXPECT_TRUE(ui.shows("上海市")) << "the message's place name over the map";
    EXPECT_FALSE(screen.isScrollToBottom());
    // The way back is a custom view inside the bar button item, so that view is what has to be
    // tapped.
    ASSERT_TRUE(ui.tap(*location->navigationItem().leftBarButtonItem()->customView()));
    ui.settle();
    EXPECT_EQ(ui.top<chatViewController>(), &screen);
}

TEST_F(ChatMedia, aCameraMovieGoesAsItsMpeg4CopyAndAFailedExportSendsNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        bool sent;
    };
    // The bytes decide, not the name: both clips are called camera.mov, but their file type boxes
    // name different brands, "isom" and "qt". The lengths are given because the bytes begin with
    // zeros.
    const Case cases[] = {
        {"MPEG-4 in a .mov", std::string("\0\0\0\x18" "ftypisom camera movie", 25), true},
        {"QuickTime", std::string("\0\0\0\x14" "ftypqt   camera movie", 25), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clip = home() / "camera.mov";
        // Both rounds write to the same path, so the old content is cut off first.
        std::ofstream(clip, std::ios::binary | std::ios::trunc) << c.bytes;
        // Set before the camera is opened, so that recording yields this file.
        platform::mediaScript().cameraMovie = clip;
        auto& screen = open();
        ui.tap(screen.chatToolBar().moreButton());
        ui.settle();
        ASSERT_TRUE(ui.tap(dynamic_cast<DXChatBarMoreView*>(screen.chatToolBar().moreView())->takePicButton()));
        ui.settle();
        ASSERT_TRUE(ui.imagePicker());
        ASSERT_TRUE(ui.recordMovie());
        ui.settle();
        waitForChat();
        // Collected once, before the chat is left. The list serves both outcomes and the cleanup
        // at the end of the round.
        const auto picked = [&] {
            std::vector<std::filesystem::path> movies;
            for (const auto& entry : std::filesystem::directory_iterator(platform::Sandbox::tmp())) {
                if (entry.path().filename().string().starts_with("picked-movie-")) movies.push_back(entry.path());
            }
            return movies;
        }();
        if (c.sent) {
            ASSERT_EQ(screen.messages().size(), 1u);
            const auto body = std::dynamic_pointer_cast<kits::IMVideoMessageBody>(screen.messages()[0]->firstBody());
            ASSERT_TRUE(body);
            EXPECT_EQ(body->displayName, "video.mp4");
            const std::filesystem::path sent = body->localPath;
            EXPECT_EQ(sent.extension(), ".mp4");
            EXPECT_EQ(sent.parent_path(), platform::Sandbox::tmp());
            // One file in all, and it is the one the message names: the export took the place of
            // the picked movie.
            ASSERT_EQ(picked, std::vector<std::filesystem::path>{sent}) << "the picked .mov is gone";
            std::ifstream copy(sent, std::ios::binary);
            // The copy has the same bytes, so the movie was passed on and not encoded anew.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), c.bytes);
            EXPECT_TRUE(ui.huds().empty());
        } else {
            // A failed export must leave no trace in the chat, neither a message nor a time row.
            EXPECT_TRUE(screen.messages().empty());
            EXPECT_EQ(shape(), "");
            ASSERT_EQ(picked.size(), 1u);
            EXPECT_EQ(picked[0].extension(), ".mov") << "the picked movie is kept";
            EXPECT_EQ(ui.huds(), std::vector<std::string>{"视频转换失败"});
        }
        EXPECT_FALSE(screen.isInvisible());
        leaveAndForgetTheChat();
        // Leftovers would be counted in the next round, which expects exactly one picked movie.
        for (const auto& movie : picked) std::filesystem::remove(movie);
        // Long enough for the failure hint to go before anything else looks at the hints.
        advance(3);
        ui.settle();
        loop().runUntilIdle();
    }
}

TEST_F(ChatMedia, backFromTheBrowserThePlayerOrAShownLocationTheScreenKeepsItsPlace) {
    enum class Kind { Image, Video, Location };
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {{"browser", Kind::Image}, {"player", Kind::Video}, {"location", Kind::Location}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The viewer's message near the top of a page, texts after it.
        auto& screen = open();
        if (c.kind == Kind::Image) {
            peerSendsImage();
        } else if (c.kind == Kind::Video) {
            peerSendsVideo();
        } else {
            // Handed to the service under the peer's name, so that the row appears as a received
            // one.
            auto place = std::make_shared<kits::IMMessage>(
                "me", kits::IMMessageBodies{std::make_shared<kits::IMLocationMessageBody>(kits::IMChatLocation{31.2304, 121.4737, "上海市"})});
            place->from = "peer";
            ASSERT_TRUE(service()->deliver(*place));
            loop().runUntilIdle();
        }
        // Fifteen texts push the message well away from the end of the table; otherwise keeping
        // the place and jumping to the end would look the same.
        for (int i = 0; i < 15; ++i) deliverText("第" + std::to_string(i) + "条");
        waitForChat();
        std::size_t row = 0;
        while (row < screen.dataSource().size() && !(screen.dataSource()[row].model && screen.dataSource()[row].model->type != 1)) ++row;
        // The search for the first row with a model that is not a text stops at the end of the
        // list, so this catches a search that found nothing.
        ASSERT_LT(row, screen.dataSource().size());
        auto& table = screen.tableView();
        ui.scrollToRow(table, platform::IndexPath(0, int(row)));
        ui.settle();
        const double place = table.contentOffset().y;
        // The scroll position has to be more than 100 points short of the end, or the comparison
        // after coming back would prove nothing.
        ASSERT_LT(place, table.contentSize().height - table.frame().height() - 100) << "away from the end";

        auto* cell = cellOf(row);
        ASSERT_TRUE(cell && cell->bubbleView());
        // A video opens by its play button, the other two kinds by a tap anywhere on the bubble.
        if (auto* video = dynamic_cast<EMChatVideoBubbleView*>(cell->bubbleView())) {
            ASSERT_TRUE(ui.tap(video->videoPlayButton()));
        } else {
            ASSERT_TRUE(ui.tap(*cell->bubbleView()));
        }
        if (c.kind == Kind::Image) {
            ASSERT_TRUE(runUntil([&] { return ui.photoBrowser() != nullptr; }));
            ui.settle();
            ASSERT_TRUE(ui.tapPhotoBrowser());
        } else if (c.kind == Kind::Video) {
            ASSERT_TRUE(runUntil([&] { return ui.top<platform::MoviePlayerViewController>() != nullptr; }));
            ui.settle();
            ASSERT_TRUE(ui.tap("完成"));
        } else {
            ui.settle();
            auto* location = ui.top<LocationViewController>();
            ASSERT_TRUE(location);
            ASSERT_TRUE(ui.tap(*location->navigationItem().leftBarButtonItem()->customView()));
        }
        ui.settle();
        ASSERT_EQ(ui.top<chatViewController>(), &screen);
        // Exactly the offset from before the viewer opened, not just somewhere near the row.
        EXPECT_DOUBLE_EQ(table.contentOffset().y, place);
        EXPECT_TRUE(screen.isScrollToBottom()) << "the next appearance goes to the end again";

        leaveAndForgetTheChat();
        advance(3);
        ui.settle();
        loop().runUntilIdle();
    }
}

}  // namespace

namespace {

// What a hostile peer can send: none of it stops the chat or the session, and the next message
// arrives as ever.
TEST_F(ChatMedia, aHostilePeersMessagesShowWithoutStoppingAnything) {
    open();
    // Matched by message id, since some of these messages have no text to recognise them by.
    const auto lastIs = [&](const std::string& id) {
        return !chat->dataSource().empty() && chat->dataSource().back().model &&
               chat->dataSource().back().model->message && chat->dataSource().back().model->message->messageId == id;
    };
    const auto peerSends = [&](kits::IMMessageBodies bodies) {
        auto message = peer->asyncSendMessage(std::make_shared<kits::IMMessage>("me", std::move(bodies)));
        // A real-time limit for a loaded machine: six megabytes of text take a while to lay out.
        EXPECT_TRUE(runUntil([&] { waitForChat(); return lastIs(message->messageId); }, 120)) << "the message shows";
    };
    // Gives the message straight to the service, so that it can carry sizes and paths that no real
    // file stands behind. Sender and id are then set here by hand.
    const auto serviceDelivers = [&](std::shared_ptr<kits::IMMessageBody> body) {
        kits::IMMessage message("me", {std::move(body)});
        message.from = "peer";
        message.messageId = kits::newMessageId();
        ASSERT_TRUE(service()->deliver(message));
        EXPECT_TRUE(runUntil([&] { waitForChat(); return lastIs(message.messageId); }, 120)) << "the message shows";
    };

    peerSends({std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{std::string(6'000'000, 'x')})});
    auto image = std::make_shared<kits::IMImageMessageBody>();
    // 1e308 is close to the largest double, so doubling it or multiplying the two sides overflows
    // to infinity. The thumbnail's height is negative besides. The layout has to give the row a
    // usable size all the same.
    image->size = {1e308, 1e308};
    image->thumbnailSize = {1e308, -1e308};
    image->remotePath = "files/none";
    image->thumbnailRemotePath = "files/none";
    image->displayName = "image.jpg";
    serviceDelivers(image);
    // 5000 characters of place name, together with coordinates far outside any latitude or
    // longitude.
    std::string address;
    for (int i = 0; i < 5000; ++i) address += "路";
    serviceDelivers(std::make_shared<kits::IMLocationMessageBody>(kits::IMChatLocation{1e308, -1e308, address}));

    struct Voice {
        const char* what;
        std::string bytes;
    };
    // From no voice at all to an empty file. "#!AMR" with a line break is the standard opening of
    // an AMR file, so two of the four get past a check of the header alone.
    const Voice voices[] = {
        {"garbage", "this is not a voice at all"},
        {"truncated", std::string("#!AMR\n") + std::string("\x3c\x01\x02", 3)},
        {"header only", "#!AMR\n"},
        {"empty", ""},
    };
    int round = 0;
    for (const auto& voice : voices) {
        SCOPED_TRACE(voice.what);
        const auto file = home() / ("hostile-" + std::to_string(++round) + ".amr");
        std::ofstream(file, std::ios::binary) << voice.bytes;
        peerSends({std::make_shared<kits::IMVoiceMessageBody>(
            std::make_shared<kits::IMChatVoice>(kits::IMChatVoice{file.string(), "audio", 2}))});
        // The result of the tap is not checked: whether such a voice plays is left open, as long
        // as the chat goes on.
        tapLastBubble();
        waitForChat();
        // Gives any sound or hint of this round time to end before the next voice arrives.
        advance(3);
        ui.settle();
    }

    // A plain text at the end shows that rows are still made and the session still stands.
    peerSends({std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{"still here"})});
    EXPECT_EQ(chat->dataSource().back().model->content, "still here");
    EXPECT_TRUE(im().isLoggedIn());
}

// A text of megabytes (any peer can send one) shows whole, as a short one does: its bubble as
// tall as its lines, those lines drawn at its top and with the table scrolled into its middle,
// and a tap on it answered. One word wrapped at any character, and a text of many short lines.
TEST_F(ChatMedia, aTextOfMegabytesShowsWholeInABubbleAsTallAsItsLines) {
    const double lineHeight = platform::Font::system(14).lineHeight();
    std::string lines;
    int lineCount = 0;
    // The line break goes between lines and not after the last, so lineCount is exact. A line has
    // 18 bytes and a break 1, so the loop stops after 315790 lines.
    for (; lines.size() < 6'000'000; ++lineCount) {
        if (lineCount) lines += '\n';
        lines += "一行短短的字";
    }
    // The word's lines are those of a short text of it.
    const platform::TextStyle wrapped{platform::Font::system(14), platform::Color::black(), platform::TextAlignment::Left,
                                      platform::LineBreakMode::CharWrap};
    // A short text of the same letter at the same width of 200 gives the lines per 2600 letters,
    // which the first case below multiplies by 6,000,000 / 2600 = 2307 in whole numbers.
    const platform::TextLayout word(std::string(2600, 'x'), wrapped, {200, 0});
    struct Case {
        const char* what;
        std::string text;
        int lines;
        double width;
    } cases[] = {
        {"one word", std::string(6'000'000, 'x'), 6'000'000 / 2600 * word.lineCount(), word.size().width},
        {"many lines", lines, lineCount, platform::textSize("一行短短的字", platform::Font::system(14)).width},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deliverText(c.text);
        open();
        const std::size_t row = chat->dataSource().size() - 1;
        ASSERT_TRUE(ui.scrollToRow(chat->tableView(), platform::IndexPath(0, int(row))));
        auto* bubble = dynamic_cast<EMChatTextBubbleView*>(cellOf(row)->bubbleView());
        ASSERT_TRUE(bubble);
        const platform::Label& label = bubble->textLabel();
        const platform::TextLayout shown = label.layoutFor(label.frame().size);
        // One percent of tolerance covers the rounding in that estimate, while a text cut short
        // would miss it by far.
        EXPECT_NEAR(shown.lineCount(), c.lines, c.lines / 100);
        EXPECT_FALSE(shown.isTruncated()) << "every line shows";
        // The bubble is its lines plus 16 points in height, and its widest line plus 24 in width.
        EXPECT_NEAR(bubble->frame().height(), shown.lineCount() * lineHeight + 16, 1);
        EXPECT_NEAR(bubble->frame().width(), c.width + 24, 1);

        // At the bubble's top, then halfway down it: the text's ink in the label's part of the
        // screen, and the bubble's edge (its picture's left border) beside every line shown.
        const auto shows = [&](const char* where) {
            SCOPED_TRACE(where);
            // Drawn again on each call, because the table has been scrolled in between.
            const auto frame = platform::renderToImage(window(), 2);
            const platform::Rect table = chat->tableView().convertRectTo(chat->tableView().bounds(), nullptr);
            // Cut to the table, since a bubble this tall reaches far beyond the screen on either
            // side.
            const platform::Rect text = label.convertRectTo(label.bounds(), nullptr).intersection(table);
            const platform::Rect edge = bubble->convertRectTo(bubble->bounds(), nullptr).intersection(table);
            ASSERT_GT(text.height(), 100);
            // (As on a white page: where nothing is drawn the window's picture is transparent.)
            const auto shade = [&](double x, double y) {
                const platform::Color c = platform::pixelAt(*frame, {x, y});
                // The green channel laid over white: an undrawn point gives 1, an opaque black one
                // 0.
                return 1 - c.a * (1 - c.g);
            };
            // Adds up darkness over a coarse grid, 2 points down and 20 across, so a few faint
            // points are not enough to pass.
            double ink = 0;
            for (double y = text.minY() + 1; y < text.maxY(); y += 2) {
                for (double x = text.minX() + 10; x < text.maxX() - 10; x += 20) ink += 1 - shade(x, y);
            }
            EXPECT_GT(ink, 20) << "the text shows";
            // Every 50 points the darkest spot in the 12 points at the left is taken, so the
            // border is found without knowing its exact column. The ends are left out.
            for (double y = edge.minY() + 50; y < edge.maxY() - 10; y += 50) {
                double darkest = 1;
                for (double x = edge.minX(); x < edge.minX() + 12; ++x) darkest = std::min(darkest, shade(x, y));
                EXPECT_LT(darkest, 0.95) << "the bubble's edge shows at " << y;
            }
        };
        shows("the top");
        const platform::Rect rowRect = chat->tableView().rectForRow(platform::IndexPath(0, int(row)));
        // Puts the row's middle at the table's top edge, far from both ends of the bubble.
        chat->tableView().setContentOffset({0, rowRect.midY()});
        window().layoutIfNeeded();
        shows("halfway down");
        // Tapped while scrolled halfway, so the touch has to find a bubble whose top and bottom
        // are both off the screen.
        EXPECT_TRUE(ui.tap(*bubble));

        leaveAndForgetTheChat();
        loop().runUntilIdle();
    }
}

// A long text shows whole in its bubble at every length, sent or received: the label shows the
// lines the bubble was measured for (as many, as high: none left over to centre in a taller
// bubble), and text is drawn at the bubble's top, in its middle and at its bottom. Texts that do
// not repeat, of Chinese, Latin words, emoji and all of them mixed.
TEST_F(ChatMedia, aLongTextShowsTheLinesItWasMeasuredForAtEveryLength) {
    using platform::test::TextKind;
    struct Case {
        const char* what;
        std::size_t bytes;
        TextKind kind;
    } cases[] = {
        {"a few lines", 160, TextKind::Mixed},         {"10 KB of Chinese", 10'000, TextKind::Chinese},
        {"50 KB of Latin words", 50'000, TextKind::Latin}, {"80 KB of emoji", 80'000, TextKind::Emoji},
        {"300 KB mixed", 300'000, TextKind::Mixed},       {"6 MB mixed", 6'000'000, TextKind::Mixed},
    };
    open();
    auto& table = chat->tableView();
    for (const Case& c : cases) {
        const std::string text = platform::test::variedText(c.bytes, c.kind);
        // Measured here with the bubble's own font and line breaking at a width of 200,
        // independently of the label, and then held against what the label really lays out.
        const platform::Size measured =
            platform::boundingRect(text, {200, 0}, EMChatTextBubbleView::textLabelFont(),
                                   EMChatTextBubbleView::textLabelLineBreakModel())
                .size;
        const platform::TextStyle style{EMChatTextBubbleView::textLabelFont(), platform::Color::black(),
                                        platform::TextAlignment::Left, EMChatTextBubbleView::textLabelLineBreakModel()};
        const int lines = platform::TextLayout(text, style, {200, 0}).lineCount();
        deliverText(text);
        waitForChat();
        // The same text once received and once sent, so the last two rows differ in their side
        // alone and the loop below can treat them alike.
        chat->sendTextMessage(text);
        waitForChat();
        const std::size_t rows = chat->dataSource().size();
        for (const std::size_t row : {rows - 2, rows - 1}) {
            SCOPED_TRACE(testing::Message() << c.what << (row + 1 == rows ? ", sent" : ", received"));
            // (Straight to the row: dragging past a bubble of a hundred thousand points would take
            // as many drags.)
            const double most = std::max(0.0, table.contentSize().height - table.bounds().height());
            table.setContentOffset({0, std::clamp(table.rectForRow(platform::IndexPath(0, int(row))).minY(), 0.0, most)});
            window().layoutIfNeeded();
            const auto bubbleNow = [&] {
                return dynamic_cast<EMChatTextBubbleView*>(cellOf(row)->bubbleView());
            };
            ASSERT_TRUE(bubbleNow());
            // Makes sure the row is the text in question and not, say, a time row in between.
            ASSERT_EQ(bubbleNow()->model()->content, text);
            const platform::Label& label = bubbleNow()->textLabel();
            const platform::TextLayout shown = label.layoutFor(label.frame().size);
            // Exact, without tolerance: a single line more or less would mean that the label wraps
            // at another width than the one measured.
            EXPECT_EQ(shown.lineCount(), lines);
            EXPECT_FALSE(shown.isTruncated());
            EXPECT_NEAR(shown.size().height, measured.height, 1e-6);
            EXPECT_NEAR(shown.size().width, measured.width, 1e-6);
            // The label is at least 24 points high, so a text of one short line does not fill it.
            EXPECT_NEAR(label.frame().height(), std::max(measured.height, 24.0), 1e-6);

            // The text drawn where the table shows the bubble: its top, middle and bottom, each
            // band of 20 points down the visible label with text in it.
            lookAtTopMiddleAndBottom(row, [&](const platform::Rect& visible, const platform::Rect&, const auto& inked) {
                // Whole bands only; a rest of less than 20 points at the bottom is left out, as it
                // may hold no more than the gap between lines.
                for (double band = visible.minY(); band + 20 <= visible.maxY(); band += 20) {
                    int differ = 0;
                    for (double y = band; y < band + 20; y += 1) {
                        for (double x = visible.minX(); x < visible.maxX(); x += 2) differ += inked(x, y);
                    }
                    EXPECT_GT(differ, 5) << "no text drawn from " << band - visible.minY() << " points down";
                }
            });
        }
    }
}

// A long right-to-left text, or one of both directions, sent or received, shows in its bubble as
// one layout of it at the label's width shows it: its lines where that layout puts them (a
// right-to-left line against the label's right edge, not the edge of the wider width it was
// measured in), and its ink drawn at the bubble's top, middle and bottom inside the bubble's
// content area, none beside it. Short lines (a list, a poem: a bubble far narrower than the
// widest a text may be) and long paragraphs, of Arabic, Hebrew and both directions, and lines
// of emoji after an Arabic word (right to left, as that word is); paragraphs of numbers separated
// by U+2029, alone or among newlines; lines opening with a combining mark, which one layout
// draws joined to the line break before them.
TEST_F(ChatMedia, aRightToLeftTextShowsInsideItsBubbleWhereOneLayoutPutsItsLines) {
    using platform::test::TextKind;
    // Two words a line: a list far narrower than a bubble may be.
    const auto inLines = [](std::string text) {
        // Every second space turns into a line break: "a b c d e" becomes "a b", "c d" and "e".
        // Both characters take one byte, so the position stays right while the text is changed in
        // place.
        for (std::size_t at = 0, words = 0; (at = text.find(' ', at)) != std::string::npos; ++at) {
            if (++words % 2 == 0) text[at] = '\n';
        }
        return text;
    };
    // `first`, then lines opening with a combining mark, up to `bytes`.
    const auto marksAfter = [](std::string first, std::size_t bytes) {
        static const char* const lines[] = {"\n\u0301", "\n\u0651بسم", "\n\u05B0", "\n\u0651حسنا"};
        // The longest piece has 11 bytes, so stopping 12 short of the limit keeps the result
        // within it.
        for (std::size_t n = 0; first.size() + 12 <= bytes; ++n) first += lines[n % std::size(lines)];
        return first;
    };
    struct Case {
        const char* what;
        std::string text;
        // Set for texts of short lines, whose label must come out less than 197 points wide. There
        // a layout made at the wider measuring width would put right-to-left lines in the wrong
        // place.
        bool narrow = false;
        // A mark opening a line is drawn at no width at the line's start, its ink past the
        // line's edge, as one layout draws it: ink may fall beside the content area.
        bool inkWithin = true;
    } cases[] = {
        {"70 KB of short Arabic lines", inLines(platform::test::variedText(70'000, TextKind::Arabic)), true},
        {"70 KB of Arabic", platform::test::variedText(70'000, TextKind::Arabic)},
        {"20 KB of short Hebrew lines", inLines(platform::test::variedText(20'000, TextKind::Hebrew)), true},
        {"20 KB of Hebrew", platform::test::variedText(20'000, TextKind::Hebrew)},
        {"70 KB of short lines of both directions", inLines(platform::test::variedText(70'000, TextKind::BothDirections)), true},
        {"20 KB of both directions", platform::test::variedText(20'000, TextKind::BothDirections)},
        {"300 KB of Arabic", platform::test::variedText(300'000, TextKind::Arabic)},
        {"300 KB of short lines of both directions", inLines(platform::test::variedText(300'000, TextKind::BothDirections)), true},
        {"an Arabic word, then 70 KB of lines of emoji",
         platform::test::linesAfter("حسنا", platform::test::Letterless::Emoji, 70'000), true},
        {"an Arabic word, then 70 KB of paragraphs of numbers separated by U+2029",
         platform::test::linesAfter("حسنا", platform::test::Letterless::Numbers, 70'000, {"\u2029"}), true},
        {"a Latin word, then 70 KB of lines of numbers, U+2029 among newlines",
         platform::test::linesAfter("hello", platform::test::Letterless::Numbers, 70'000, {"\u2029", "\n", "\r\n"}), true},
        {"an Arabic word, then 70 KB of lines opening with a combining mark", marksAfter("حسنا", 70'000), true, false},
    };
    const platform::TextStyle style{EMChatTextBubbleView::textLabelFont(), platform::Color::black(),
                                    platform::TextAlignment::Left, EMChatTextBubbleView::textLabelLineBreakModel()};
    open();
    auto& table = chat->tableView();
    for (const Case& c : cases) {
        deliverText(c.text);
        waitForChat();
        chat->sendTextMessage(c.text);
        waitForChat();
        const std::size_t rows = chat->dataSource().size();
        // The reference layout of a long text is costly, so the received and the sent row share it
        // as long as their labels are equally wide.
        std::optional<platform::test::OneLayout> one;
        double oneWidth = 0;
        for (const std::size_t row : {rows - 2, rows - 1}) {
            SCOPED_TRACE(testing::Message() << c.what << (row + 1 == rows ? ", sent" : ", received"));
            const double most = std::max(0.0, table.contentSize().height - table.bounds().height());
            table.setContentOffset({0, std::clamp(table.rectForRow(platform::IndexPath(0, int(row))).minY(), 0.0, most)});
            window().layoutIfNeeded();
            const auto bubbleNow = [&] { return dynamic_cast<EMChatTextBubbleView*>(cellOf(row)->bubbleView()); };
            ASSERT_TRUE(bubbleNow());
            ASSERT_EQ(bubbleNow()->model()->content, c.text);

            // Line for line where one layout at the label's width puts them.
            const platform::Label& label = bubbleNow()->textLabel();
            if (c.narrow) {
                EXPECT_LT(label.frame().width(), 197) << "a bubble narrower than the widest";
            }
            if (!one || oneWidth != label.frame().width()) {
                oneWidth = label.frame().width();
                // Laid out at the label's final width, not at the 200 it was measured with,
                // because a right-to-left line starts from the right edge of whatever width it is
                // given.
                one = platform::test::oneLayout(c.text, style, oneWidth);
            }
            const std::vector<platform::TextLayout::Line> lines = label.layoutFor(label.frame().size).lines();
            // Fatal, since the loop below uses the same index into both lists.
            ASSERT_EQ(lines.size(), one->lines.size());
            int wrong = 0;
            // Stops at the third wrong line: one shift usually moves thousands of lines, and the
            // first few say enough.
            for (std::size_t i = 0; i < lines.size() && wrong < 3; ++i) {
                const platform::TextLayout::Line& line = lines[i];
                const platform::test::OneLayout::Line& expected = one->lines[i];
                // The label's lines are given by their baseline, the reference by the top, so the
                // ascent is taken off before they are compared.
                const double top = line.baseline - line.ascent;
                if (std::abs(line.x - expected.x) < 1e-3 && std::abs(line.width - expected.width) < 1e-3 &&
                    std::abs(top - expected.top) < 1e-3) {
                    continue;
                }
                ++wrong;
                ADD_FAILURE() << "line " << i << " of " << lines.size() << ": at " << line.x << "," << top << ", "
                              << line.width << " wide (one layout: at " << expected.x << "," << expected.top << ", "
                              << expected.width << " wide)";
            }

            // The ink the label draws at the bubble's top, middle and bottom: some in every band
            // of three lines down the content area (the label fills it), none beside it, across
            // the screen.
            lookAtTopMiddleAndBottom(row, [&](const platform::Rect& visible, const platform::Rect& shown, const auto& inked) {
                // Three lines at a time, because one line alone can be as short as a single mark
                // and have hardly any ink.
                const double band = 3 * EMChatTextBubbleView::textLabelFont().lineHeight();
                ASSERT_GT(visible.height(), band);
                for (double y0 = visible.minY(); y0 + band <= visible.maxY(); y0 += band) {
                    int inside = 0;
                    for (double y = y0; y < y0 + band; y += 1) {
                        for (double x = visible.minX(); x < visible.maxX(); x += 1) inside += inked(x, y);
                    }
                    EXPECT_GT(inside, 5) << "no text drawn from " << y0 - visible.minY() << " points down";
                }
                // Counts the label's ink across the whole table outside the label, with 2 points
                // of margin for soft edges. The bubble and the rest of the screen are the same in
                // both pictures, so they do not count.
                int beside = 0;
                for (double y = visible.minY() + 0.5; y < visible.maxY(); y += 2) {
                    for (double x = shown.minX() + 0.5; x < shown.maxX(); x += 1) {
                        beside += (x < visible.minX() - 2 || x > visible.maxX() + 2) && inked(x, y);
                    }
                }
                if (c.inkWithin) {
                    EXPECT_EQ(beside, 0) << "text drawn beside the bubble's content area (" << visible.minX() << " to "
                                         << visible.maxX() << ")";
                }
            });
        }
    }
}

// A text too long for the text layout cache to keep (any peer can send megabytes) is laid out
// once the chat shows it: a tap on it, texts arriving, frames drawn and the app coming back to
// the front lay out as many texts as in the same chat with a text the cache keeps in its place
// (both taller than the screen, so that the same rows show).
TEST_F(ChatMedia, aLongTextIsLaidOutOnceWhateverComesAfter) {
    // One cache for the whole process, so both its contents and its budget are set here and the
    // budget is put back at the end.
    auto& cache = platform::TextLayoutCache::shared();
    // The shorter text fits; the long one's layout does not, as a 6 MB text's is more than the
    // budget the app runs with.
    cache.setByteBudget(256 << 10);
    // Runs the same steps around a given text and returns how many layouts had to be made after it
    // was first shown. As the steps are equal, two runs may differ only through that text.
    const auto layoutsAfterwards = [&](const std::string& text) {
        SCOPED_TRACE(text.size());
        cache.clear();
        deliverText(text);
        open();
        // Draws once before the counting starts, so that the first layout, which no text can
        // avoid, is left out.
        EXPECT_TRUE(platform::renderToImage(window(), 1));
        cache.resetCounts();
        EXPECT_TRUE(tapLastBubble());
        for (int i = 0; i < 3; ++i) {
            // The same three texts in both runs, so their own layouts add the same number to
            // either count.
            deliverText("又来了第" + std::to_string(i) + "条");
            waitForChat();
            ui.settle();
            EXPECT_TRUE(platform::renderToImage(window(), 1));
        }
        // To the background and back, which may make the screen refresh its rows.
        platform::Application::shared().enterBackground();
        platform::Application::shared().becomeActive();
        waitForChat();
        ui.settle();
        EXPECT_TRUE(platform::renderToImage(window(), 1));
        // Read before the chat is left, so that closing it does not count.
        const std::size_t made = cache.misses();
        leaveAndForgetTheChat();
        loop().runUntilIdle();
        return made;
    };
    // The anchor is a text whose layout the cache can keep. The long one must not cost a single
    // layout more, though the cache has no room for it.
    const std::size_t anchor = layoutsAfterwards(std::string(1000, 'x'));
    EXPECT_EQ(layoutsAfterwards(std::string(20000, 'x')), anchor);
    // Reached even if a check above fails, because those checks do not end the test; otherwise the
    // small budget would stay for the tests that follow.
    cache.setByteBudget(platform::TextLayoutCache::kDefaultByteBudget);
}

}  // namespace
