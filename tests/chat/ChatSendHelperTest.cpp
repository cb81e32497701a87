// The send helpers: one message of each kind for one peer, as the chat screen sends them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chat/ChatSendHelper.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"

using namespace platform::kits;
using muyou::ChatSendHelper;

namespace {

// Sends one message of each kind from the shared client, logged in as "me", to a second client
// logged in as "peer" on the same IM service, and checks both the message the helper returns and
// the one that arrives. The delegate below collects arrivals in order. Logins and deliveries
// finish only when the loop runs, so a check made before that sees the state the send itself left.
// One test covers content and addressing, one the written JPEG, and one the conversation type
// chosen by the group flag.
struct Inbox : IMClientDelegate {
    IMMessages messages;
    void didReceiveMessage(const IMMessageRef& m) override { messages.push_back(m); }
};

class ChatSendHelperTest : public platform::test::Fixture {
protected:
    // The accounts are registered after the kits are reset and before either login. Both logins
    // are asynchronous and get empty callbacks, so the result can be read only once the loop is
    // idle. A failed assertion here keeps the test body from running.
    void SetUp() override {
        Fixture::SetUp();
        resetAllKits();
        IMService::shared()->registerAccount("me", "pw");
        IMService::shared()->registerAccount("peer", "pw");
        IMClient::shared().asyncLogin("me", "pw", {});
        peer->asyncLogin("peer", "pw", {});
        peer->addDelegate(inbox);
        loop().runUntilIdle();
        ASSERT_TRUE(IMClient::shared().isLoggedIn());
    }
    void TearDown() override {
        // The fixture lets go of its own client before the kits are reset.
        peer.reset();
        resetAllKits();
        Fixture::TearDown();
    }

    // The message as the peer received it.
    IMMessageRef arrived() {
        // Runs the loop until delivery has finished, then takes the newest arrival. If nothing new
        // came, this is still the previous message, so callers compare ids as well as checking for
        // null.
        loop().runUntilIdle();
        return inbox->messages.empty() ? nullptr : inbox->messages.back();
    }

    // Built with the fixture object, so it exists before SetUp resets the kits and registers the
    // accounts.
    std::shared_ptr<IMClient> peer = IMClient::make(IMService::shared());
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
};

TEST_F(ChatSendHelperTest, everyKindGoesAsOneBodyWithoutExtensionOrEncryption) {
    const auto voiceFile = home() / "voice.amr";
    { std::ofstream(voiceFile) << "#!AMR\n"; }
    const auto movieFile = home() / "movie.mp4";
    { std::ofstream(movieFile) << "movie"; }
    auto voice = std::make_shared<IMChatVoice>(IMChatVoice{voiceFile.string(), "audio", 7});
    IMChatVideo video{movieFile.string(), "video.mp4", 3, {320, 240}, ""};
    auto picture = platform::Image::solid(platform::Color{10, 120, 200, 255}, {300, 400});
    // Each send is held as a function so that it runs only on its turn in the loop below, after
    // the previous message has arrived.
    struct Case {
        const char* kind;
        std::function<IMMessageRef()> send;
        IMMessageBodyType type;
    };
    // The order here fixes the inbox positions read after the loop: text 0, image 1, voice 2,
    // video 3, location 4.
    const Case cases[] = {
        {"text", [] { return ChatSendHelper::sendTextMessageWithString("a😊b", "peer", 0, false, nullptr); },
         IMMessageBodyType::Text},
        {"image", [&] { return ChatSendHelper::sendImageMessageWithImage(picture, "peer", 0, false, nullptr); },
         IMMessageBodyType::Image},
        {"voice", [&] { return ChatSendHelper::sendVoice(voice, "peer", 0, false, nullptr); }, IMMessageBodyType::Voice},
        {"video", [&] { return ChatSendHelper::sendVideo(video, "peer", 0, false, nullptr); }, IMMessageBodyType::Video},
        {"location",
         [] { return ChatSendHelper::sendLocationLatitude(31.2, 121.5, "外滩", "peer", 0, false, nullptr); },
         IMMessageBodyType::Location},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto sent = c.send();
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->to, "peer");
        EXPECT_EQ(sent->from, "me");
        ASSERT_EQ(sent->messageBodies.size(), 1u);
        EXPECT_EQ(sent->bodyType(), c.type);
        EXPECT_EQ(sent->messageType, IMConversationType::Chat);
        EXPECT_FALSE(sent->requireEncryption);
        EXPECT_EQ(sent->ext, nullptr);
        // Checked before the loop runs again, so the conversation must have been updated by the
        // send call itself, not by a later delivery.
        EXPECT_EQ(IMClient::shared().conversationForChatter("peer")->latestMessage()->messageId, sent->messageId)
            << "in the peer's conversation when the send returns";
        auto received = arrived();
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->messageId, sent->messageId);
        EXPECT_EQ(received->messageBodies.size(), 1u);
        EXPECT_EQ(received->ext, nullptr);
        EXPECT_FALSE(received->requireEncryption);
        // Holds only because arrived() has already run the loop; the same sent object is updated
        // in place.
        EXPECT_EQ(sent->deliveryState, IMDeliveryState::Delivered);
    }
    // The text went in as "a😊b"; the body carries the emoji as the code "[):]".
    auto text = std::dynamic_pointer_cast<IMTextMessageBody>(inbox->messages[0]->firstBody());
    EXPECT_EQ(text->text, "a[):]b") << "a text travels with its codes";
    auto image = std::dynamic_pointer_cast<IMImageMessageBody>(inbox->messages[1]->firstBody());
    EXPECT_EQ(image->displayName, "image.jpg");
    auto audio = std::dynamic_pointer_cast<IMVoiceMessageBody>(inbox->messages[2]->firstBody());
    EXPECT_EQ(audio->displayName, "audio");
    EXPECT_EQ(audio->duration, 7);
    auto movie = std::dynamic_pointer_cast<IMVideoMessageBody>(inbox->messages[3]->firstBody());
    EXPECT_EQ(movie->displayName, "video.mp4");
    auto place = std::dynamic_pointer_cast<IMLocationMessageBody>(inbox->messages[4]->firstBody());
    EXPECT_EQ(place->address, "外滩");
    EXPECT_DOUBLE_EQ(place->latitude, 31.2);
    EXPECT_DOUBLE_EQ(place->longitude, 121.5);
}

TEST_F(ChatSendHelperTest, anImageIsWrittenAsJpegAtQualitySixtyWhateverItsSource) {
    // A picture that came as PNG goes as JPEG all the same.
    auto png = platform::Image::solid(platform::Color{250, 250, 10, 255}, {64, 48});
    auto sent = ChatSendHelper::sendImageMessageWithImage(png, "peer", 0, false, nullptr);
    auto body = std::dynamic_pointer_cast<IMImageMessageBody>(sent->firstBody());
    ASSERT_NE(body, nullptr);
    // The file is read back as soon as the send returns, so it has to be complete on disk by then.
    std::ifstream in(body->localPath, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(bytes.size(), 3u);
    // FF D8 is the marker that starts a JPEG stream.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // Comparing whole files relies on the encoder giving the same bytes for the same picture and
    // quality.
    EXPECT_EQ(bytes, png->jpegData(0.6)) << "written at the quality of its options";
}

TEST_F(ChatSendHelperTest, theGroupFlagVariantsSendTypeOneForYesAndZeroForNo) {
    auto voiceFile = home() / "v.amr";
    { std::ofstream(voiceFile) << "#!AMR\n"; }
    auto picture = platform::Image::solid(platform::Color{1, 2, 3, 255}, {10, 10});
    // Only the conversation type is checked here, so "peer" can stand as the receiver in the group
    // round too, and the video can borrow the voice file.
    for (bool group : {true, false}) {
        SCOPED_TRACE(group ? "YES" : "NO");
        const auto expected = group ? IMConversationType::GroupChat : IMConversationType::Chat;
        const IMMessageRef sends[] = {
            ChatSendHelper::sendTextMessageWithStringIsChatGroup("x", "peer", group, false, nullptr),
            ChatSendHelper::sendImageMessageWithImageIsChatGroup(picture, "peer", group, false, nullptr),
            ChatSendHelper::sendVoiceIsChatGroup(std::make_shared<IMChatVoice>(IMChatVoice{voiceFile.string(), "audio", 1}),
                                                 "peer", group, false, nullptr),
            ChatSendHelper::sendVideoIsChatGroup(IMChatVideo{voiceFile.string(), "video.mp4", 1, {}, ""}, "peer", group,
                                                 false, nullptr),
            ChatSendHelper::sendLocationLatitudeIsChatGroup(1, 2, "here", "peer", group, false, nullptr),
        };
        for (const auto& sent : sends) EXPECT_EQ(sent->messageType, expected);
        // Finishes this round's pending work before the next round or the teardown begins.
        loop().runUntilIdle();
    }
}

}  // namespace
