// The message view model built from IM messages: sides, kinds, pictures and the played mark.

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ChatFixture.h"
#include "platform/core/Json.h"
#include "platform/kits/IMStore.h"
#include "platform/media/Image.h"
#include "platform/testing/TestImages.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// Most tests put a message into the IM store through stored(), get back the copy the store loads,
// and check the model that MessageModelManager::modelWithMessage makes of it. The side of a
// message comes from comparing its sender with the logged-in name, here "me" against "peer".
// Modelling can also write: the voice tests load the message a second time to see what the store
// holds afterwards. Picture and video bodies point at real JPEG files written under the test's
// home folder.
class MessageModels : public ChatFixture {
protected:
    // Writes a 30x20 JPEG to one fixed path, so a second call in a test just overwrites it with
    // the same picture. The stream is a temporary that closes at the end of its statement, so the
    // file is complete before the path is returned.
    std::string thumbnailFile() {
        const auto path = home() / "thumb.jpg";
        const auto bytes = platform::test::threeBands({30, 20})->jpegData(0.8);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    // A stored message of `from` with `body`, as the store gives it back.
    kits::IMMessageRef stored(const std::string& from, std::shared_ptr<kits::IMMessageBody> body,
                              std::shared_ptr<const platform::Json> ext = nullptr) {
        // The receiver is the opposite side of `from`. The conversation is "peer" in both
        // directions, because it is named after the other person, and the load below looks there.
        kits::IMMessage message(from == "me" ? "peer" : "me", {std::move(body)});
        message.messageId = "id" + std::to_string(++count_);
        message.from = from;
        message.conversationChatter = "peer";
        message.timestamp = nowMillis();
        message.ext = std::move(ext);
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(im().store()->insert(message));
        return im().conversationForChatter("peer")->loadMessageWithId(message.messageId);
    }
    int count_ = 0;
};

TEST_F(MessageModels, aReceivedVoiceWithoutExtensionIsUnplayedAndTheStoreThenHoldsIsPlayedFalse) {
    auto voice = std::make_shared<kits::IMVoiceMessageBody>();
    voice->duration = 7;
    const auto message = stored("peer", voice);
    // The write below depends on the extension being absent, so this is checked before modelling.
    ASSERT_FALSE(message->ext);
    const auto model = MessageModelManager::modelWithMessage(message);
    EXPECT_EQ(model->type, 5);
    EXPECT_FALSE(model->isSender);
    EXPECT_FALSE(model->isPlayed);
    EXPECT_EQ(model->time, 7);
    // Loaded afresh, so that the check sees what modelling wrote to the store and not the message
    // object already in hand.
    const auto again = im().conversationForChatter("peer")->loadMessageWithId(message->messageId);
    ASSERT_TRUE(again->ext);
    EXPECT_EQ(*again->ext, (platform::Json{{"isPlayed", false}}));
}

TEST_F(MessageModels, theExtensionsIsPlayedDecidesAndOtherKeysAloneWriteNothing) {
    struct Case {
        const char* name;
        platform::Json ext;
        bool played;
    };
    // An extension without isPlayed counts as unplayed, yet it must come back from the store
    // unchanged; only a message with no extension at all gets isPlayed written.
    const Case cases[] = {
        {"other keys only", {{"from", "peer"}}, false},
        {"played", {{"isPlayed", true}}, true},
        {"not played", {{"isPlayed", false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message =
            stored("peer", std::make_shared<kits::IMVoiceMessageBody>(), std::make_shared<const platform::Json>(c.ext));
        EXPECT_EQ(MessageModelManager::modelWithMessage(message)->isPlayed, c.played);
        const auto again = im().conversationForChatter("peer")->loadMessageWithId(message->messageId);
        EXPECT_EQ(*again->ext, c.ext);
    }
}

TEST_F(MessageModels, myImageTakesItsThumbnailAReceivedOneItsRemoteUrl) {
    // Both directions use the same body values, so any difference between the two models comes
    // from the sender alone.
    for (const char* from : {"me", "peer"}) {
        SCOPED_TRACE(from);
        auto image = std::make_shared<kits::IMImageMessageBody>();
        image->size = {400, 300};
        image->thumbnailSize = {120, 90};
        image->thumbnailLocalPath = thumbnailFile();
        // The test creates no file at this path; the model still has to carry it, and my image has
        // to come from the thumbnail.
        image->localPath = "/x/full.jpg";
        image->remotePath = "files/7";
        const auto model = MessageModelManager::modelWithMessage(stored(from, image));
        const bool mine = std::string(from) == "me";
        EXPECT_EQ(model->isSender, mine);
        EXPECT_EQ(model->type, 2);
        EXPECT_EQ(model->size, (platform::Size{400, 300}));
        EXPECT_EQ(model->thumbnailSize, (platform::Size{120, 90}));
        EXPECT_EQ(model->localPath, "/x/full.jpg");
        ASSERT_TRUE(model->thumbnailImage);
        // The bitmap has the size of the JPEG on disk, 30x20, while thumbnailSize above repeats
        // the 120x90 that the body states.
        EXPECT_EQ(model->thumbnailImage->size(), (platform::Size{30, 20}));
        // Exactly one of the two is set: a message of mine has the image and no URL, a received
        // one has the URL and no image.
        EXPECT_EQ(bool(model->image), mine);
        EXPECT_EQ(model->imageRemoteURL.has_value(), !mine);
    }
}

// A peer's thumbnail file may be of any size: rows are built from it again and again, and each
// shares one bitmap at most as large as a bubble shows (360 pixels across at scale 3).
TEST_F(MessageModels, aPeersLargeThumbnailIsDecodedOnceAtTheSizeABubbleShows) {
    const auto path = home() / "peer-thumb.jpg";
    const auto bytes = platform::test::threeBands({3000, 2000})->jpegData(0.5);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto image = std::make_shared<kits::IMImageMessageBody>();
    image->size = {3000, 2000};
    image->thumbnailLocalPath = path.string();
    image->remotePath = "files/8";
    const auto message = stored("peer", image);
    const auto first = MessageModelManager::modelWithMessage(message);
    const auto second = MessageModelManager::modelWithMessage(message);
    ASSERT_TRUE(first->thumbnailImage);
    // The width is cut from 3000 to 360, a factor of 0.12, and the height follows in proportion:
    // 2000 x 0.12 = 240.
    EXPECT_EQ(first->thumbnailImage->pixelWidth(), 360);
    EXPECT_EQ(first->thumbnailImage->pixelHeight(), 240);
    // Compares pointers: both models must hold the very same image object, not two equal
    // decodings.
    EXPECT_EQ(second->thumbnailImage, first->thumbnailImage);
}

TEST_F(MessageModels, aVideosSizesAreEqualAndItsImageIsItsThumbnail) {
    auto video = std::make_shared<kits::IMVideoMessageBody>();
    video->size = {640, 480};
    video->thumbnailLocalPath = thumbnailFile();
    const auto model = MessageModelManager::modelWithMessage(stored("peer", video));
    EXPECT_EQ(model->type, 3);
    EXPECT_EQ(model->size, model->thumbnailSize);
    EXPECT_EQ(model->image, model->thumbnailImage);
    // Needed beside the equality above, which would also hold if both images were null.
    EXPECT_TRUE(model->image);
    EXPECT_EQ(model->localPath, video->thumbnailLocalPath);
}

TEST_F(MessageModels, textLocationAndTheMessageWithoutABody) {
    const auto text = MessageModelManager::modelWithMessage(
        stored("me", std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{"a[):]b[:D]"})));
    EXPECT_EQ(text->type, 1);
    EXPECT_TRUE(text->isSender);
    // The bracketed codes turn into emoji while the plain letters stay: "[):]" becomes the first
    // one and "[:D]" becomes U+1F603.
    EXPECT_EQ(text->content, "a😊b\U0001F603");
    EXPECT_EQ(text->username, "me");

    const auto location = MessageModelManager::modelWithMessage(
        stored("peer", std::make_shared<kits::IMLocationMessageBody>(kits::IMChatLocation{31.2, 121.4, "人民广场"})));
    EXPECT_EQ(location->type, 4);
    EXPECT_EQ(location->address, "人民广场");
    EXPECT_DOUBLE_EQ(location->longitude, 121.4);

    // This message skips stored() and has no body, which gives type 0; the sender's name must
    // still come through.
    auto bare = std::make_shared<kits::IMMessage>();
    bare->from = "peer";
    const auto none = MessageModelManager::modelWithMessage(bare);
    EXPECT_EQ(none->type, 0);
    EXPECT_EQ(none->username, "peer");
    EXPECT_EQ(none->status(), 0);
}

TEST_F(MessageModels, withoutALoginNameEveryMessageIsReceived) {
    const auto message = stored("me", std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{"x"}));
    ASSERT_TRUE(MessageModelManager::modelWithMessage(message)->isSender);
    // The same message object is modelled before and after logging off, so the side is decided at
    // modelling time from the current login name. With no name, even "me" matches nobody.
    im().logoff(false);
    EXPECT_FALSE(MessageModelManager::modelWithMessage(message)->isSender);
}

}  // namespace
