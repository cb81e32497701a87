// The chat screen's answers to touches on messages: a received voice played (its receipt sent
// only then, the proximity sensor moving the sound), links opened by scheme, a video in the
// movie player, and the long-press menu that copies or deletes a message.

#include <filesystem>
#include <fstream>
#include <memory>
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
#include "platform/views/screens/MoviePlayerViewController.h"
#include "voice/VoiceFiles.h"

using namespace muyou;
using namespace muyou::test;

namespace {

class ChatMedia : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        EMCDDeviceManager::resetSharedInstance();
        MessageReadManager::resetDefaultManager();
    }
    void TearDown() override {
        ChatFixture::TearDown();
        EMCDDeviceManager::resetSharedInstance();
        MessageReadManager::resetDefaultManager();
    }

    EMChatViewCell* cellOf(std::size_t row) {
        return dynamic_cast<EMChatViewCell*>(chat->tableView().cellForRow(platform::IndexPath(0, int(row))));
    }

    // The peer sends a voice of `seconds` (an AMR made through the codec); my client fetches it.
    void peerSendsVoice(double seconds) {
        const auto wav = home() / "peer-voice.wav", amr = home() / "peer-voice.amr";
        writeMonoWav(wav, toneSamples(static_cast<std::size_t>(seconds * 8000), 300));
        ASSERT_EQ(EMVoiceConverter::wavToAmr(wav.string(), amr.string()), 0);
        auto voice = std::make_shared<kits::IMChatVoice>(kits::IMChatVoice{amr.string(), "audio", int(seconds)});
        auto message = std::make_shared<kits::IMMessage>("me", kits::IMMessageBodies{std::make_shared<kits::IMVoiceMessageBody>(voice)});
        peer->asyncSendMessage(message);
        ASSERT_TRUE(runUntil([&] {
            if (chat->dataSource().empty() || !chat->dataSource().back().model) return false;
            const auto body = std::dynamic_pointer_cast<kits::IMVoiceMessageBody>(chat->dataSource().back().model->message->firstBody());
            return body && body->attachmentDownloadStatus == kits::IMDownloadStatus::Successed;
        }));
        waitForChat();
    }

    // The table's long press, wired as the screen's view wires it.
    void armLongPress() {
        std::weak_ptr<chatViewController> weak = chat;
        chat->tableView().addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& r) {
            if (auto screen = weak.lock()) screen->handleLongPress(static_cast<platform::LongPressGestureRecognizer&>(r));
        }));
    }

    std::vector<std::string> menuTitles() {
        std::vector<std::string> titles;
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
    ASSERT_TRUE(voice && !voice->localPath.empty());
    loop().runUntilIdle();
    EXPECT_TRUE(peerEar->receipts.empty()) << "a voice waits until it is played";

    ASSERT_NE(cellOf(row), nullptr);
    ui.tap(*cellOf(row)->bubbleView());
    loop().runUntilIdle();
    EXPECT_EQ(peerEar->receipts.size(), 1u);
    EXPECT_TRUE(screen.isPlayingAudio());
    EXPECT_TRUE(EMCDDeviceManager::sharedInstance().isPlaying());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(voice->localPath).replace_extension("wav")));
    EXPECT_EQ(MessageReadManager::defaultManager().audioMessageModel(), model);
    EXPECT_TRUE(EMCDDeviceManager::sharedInstance().isProximitySensorEnabled());

    auto& sensor = platform::ProximitySensor::device();
    sensor.setProximityState(true);
    EXPECT_EQ(platform::AudioSession::shared().outputRoute(), platform::AudioRoute::Earpiece);
    sensor.setProximityState(false);
    EXPECT_EQ(platform::AudioSession::shared().outputRoute(), platform::AudioRoute::Speaker);
    EXPECT_TRUE(EMCDDeviceManager::sharedInstance().isProximitySensorEnabled()) << "still playing";

    advance(2.0);
    loop().runUntilIdle();
    EXPECT_FALSE(screen.isPlayingAudio());
    EXPECT_FALSE(model->isPlaying);
    EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isProximitySensorEnabled());
    EXPECT_EQ(peerEar->receipts.size(), 1u);
}

TEST_F(ChatMedia, tappingThePlayingVoiceStopsIt) {
    auto& screen = open();
    peerSendsVoice(3);
    const std::size_t row = screen.dataSource().size() - 1;
    ui.tap(*cellOf(row)->bubbleView());
    ASSERT_TRUE(EMCDDeviceManager::sharedInstance().isPlaying());
    window().layoutIfNeeded();
    ui.tap(*cellOf(row)->bubbleView());
    EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isPlaying());
    EXPECT_FALSE(screen.isPlayingAudio());
    EXPECT_EQ(MessageReadManager::defaultManager().audioMessageModel(), nullptr);
}

TEST_F(ChatMedia, onlyWebMailAndCallLinksOpen) {
    auto& screen = open();
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"http://example.com/a", true}, {"HTTPS://example.com", true}, {"mailto:a@example.com", true},
        {"tel:13800000000", true},      {"javascript:alert(1)", false}, {"file:///etc/passwd", false},
        {"sms:10086", false},           {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto before = platform::Application::shared().openedURLs().size();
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
    std::ofstream(movie, std::ios::binary) << std::string("\0\0\0\x18" "ftypmp42", 12);
    auto model = std::make_shared<MessageModel>();
    model->type = 3;
    model->localPath = movie.string();
    screen.routerEventWithName(kRouterEventChatCellVideoTapEventName, {{kMessageKey, model}});
    ui.settle();
    auto* player = ui.top<platform::MoviePlayerViewController>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->contentURL(), movie);
    EXPECT_EQ(platform::MoviePlayerViewController::playedMovies(), std::vector<std::filesystem::path>{movie});
    EXPECT_FALSE(screen.isScrollToBottom());
    ui.tap("完成");
    ui.settle();
    EXPECT_EQ(ui.top<chatViewController>(), &screen);
}

TEST_F(ChatMedia, theLongPressMenuOffersWhatTheRowAllows) {
    const auto t0 = nowMillis() - 600'000;
    deliverText("一", t0);
    deliverText("二[):]", t0 + 1000);
    auto& screen = open();
    armLongPress();
    ASSERT_EQ(shape(), "TMM");

    ASSERT_NE(screen.tableView().cellForRow(platform::IndexPath(0, 0)), nullptr);
    ui.longPress(*screen.tableView().cellForRow(platform::IndexPath(0, 0)));
    EXPECT_TRUE(menuTitles().empty()) << "a time row has no menu";

    ui.longPress(*cellOf(2)->bubbleView());
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"复制", "删除"}));
    ui.tap("复制");
    EXPECT_EQ(platform::Pasteboard::general().string(), screen.dataSource()[2].model->content);
    EXPECT_FALSE(screen.longPressIndexPath());

    // Any other kind offers only the deletion.
    auto image = std::make_shared<MessageModel>();
    image->type = 2;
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
    const Case cases[] = {
        {"one of two keeps the time row", 1, "TMTM", {"二", "三"}},
        {"the only one of the last group", 4, "TMM", {"一", "二"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t0 = nowMillis() - 600'000;
        deliverText("一", t0);
        deliverText("二", t0 + 1000);
        deliverText("三", t0 + 300'000);
        auto& screen = open();
        armLongPress();
        ASSERT_EQ(shape(), "TMMTM");
        const std::string id = screen.dataSource()[c.row].model->messageId();
        ui.scrollToRow(screen.tableView(), platform::IndexPath(0, int(c.row)));
        ui.longPress(*cellOf(c.row)->bubbleView());
        ui.tap("删除");
        ui.settle();
        EXPECT_EQ(shape(), c.shapeAfter);
        EXPECT_EQ(texts(), c.textsAfter);
        EXPECT_EQ(screen.conversation()->loadMessageWithId(id), nullptr);
        EXPECT_EQ(screen.messages().size(), 2u);
        // Next case: a conversation of its own.
        nav->popViewController(false);
        ui.settle();
        waitForChat();
        chat.reset();
        im().removeConversationByChatter("peer", true);
        loop().runUntilIdle();
    }
}

}  // namespace
