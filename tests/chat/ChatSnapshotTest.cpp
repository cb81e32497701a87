// A chat with every bubble kind on both sides, drawn and compared with its reference picture.

#include <fstream>
#include <memory>
#include <string>
#include <fmt/format.h>

#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "platform/kits/IMStore.h"
#include "platform/media/Image.h"
#include "platform/testing/TestImages.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// Fills the message store directly with ten messages, five kinds from each side, then opens the
// chat and compares two scroll positions with reference pictures. Nothing is sent, so ids, times,
// read flags and thumbnails are all set by hand, and the clock is fixed to keep the drawn time the
// same on every run. The messages must be stored before the chat opens.
class ChatSnapshot : public ChatFixture {
protected:
    // A picture file in the home folder, for a thumbnail.
    std::string pictureFile(const std::string& name, platform::Size size) {
        const auto path = home() / (name + ".jpg");
        const auto bytes = platform::test::threeBands(size)->jpegData(0.8);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    // Stores a message of this conversation as if it had come or gone earlier.
    void store(bool mine, std::shared_ptr<kits::IMMessageBody> body, std::int64_t timestamp) {
        kits::IMMessage message(mine ? "peer" : "me", {std::move(body)});
        // The counter runs across both sides: the peer's messages become m1 to m5 and mine m6 to
        // m10.
        message.messageId = fmt::format("m{}", ++count_);
        message.from = mine ? "me" : "peer";
        message.conversationChatter = "peer";
        message.timestamp = timestamp;
        message.deliveryState = kits::IMDeliveryState::Delivered;
        message.isRead = true;
        // Of my messages only m9, the location, meets this (9 % 4 is 1), so the pictures cover
        // both read and unread rows.
        message.isReadAcked = mine && count_ % 4 == 1;
        ASSERT_TRUE(im().store()->insert(message));
    }
    int count_ = 0;
};

TEST_F(ChatSnapshot, everyBubbleKindOnBothSides) {
    // A fixed moment: the time row shows under the navigation bar.
    loop().clock().setManualWallTime(platform::test::shanghai(2026, 5, 20, 15, 30));
    im().conversationForChatter("peer");
    // Ten minutes back, with one second between messages, so the last is nine seconds after the
    // first and the stored order is plain from the timestamps.
    const std::int64_t at = nowMillis() - 10 * 60 * 1000;
    int step = 0;
    auto next = [&] { return at + 1000 * step++; };
    for (bool mine : {false, true}) {
        store(mine, std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{mine ? "好的[):] 见 www.muyou.cn" : "明天下午有空吗？"}), next());
        auto image = std::make_shared<kits::IMImageMessageBody>();
        image->size = mine ? platform::Size{300, 400} : platform::Size{400, 300};
        image->thumbnailSize = image->size;
        // Thumbnails keep the proportions of the full size: 90 by 120 for 300 by 400, and 120 by
        // 90 for 400 by 300.
        image->thumbnailLocalPath = pictureFile(mine ? "mine" : "theirs", {mine ? 90.0 : 120.0, mine ? 120.0 : 90.0});
        image->remotePath = "files/1";
        store(mine, image, next());
        auto voice = std::make_shared<kits::IMVoiceMessageBody>();
        voice->duration = mine ? 12 : 7;
        store(mine, voice, next());
        auto location = std::make_shared<kits::IMLocationMessageBody>(
            kits::IMChatLocation{31.23, 121.47, mine ? "上海市黄浦区人民广场" : "北京"});
        store(mine, location, next());
        auto video = std::make_shared<kits::IMVideoMessageBody>();
        video->size = {400, 300};
        video->thumbnailLocalPath = pictureFile(mine ? "mineVideo" : "theirsVideo", {120, 90});
        store(mine, video, next());
    }
    presenter->nicknames["peer"] = "小雨";
    auto& screen = open();
    ASSERT_EQ(screen.messages().size(), 10u);
    // The first rows, then the last ones.
    screen.tableView().setContentOffset({0, 0});
    // Layout runs after the offset changes and before the comparison, so the rows for the new
    // position are in place when the picture is taken.
    window().layoutIfNeeded();
    EXPECT_TRUE(ui.matchesReference("chat-bubbles-1"));
    screen.scrollViewToBottom(false);
    window().layoutIfNeeded();
    EXPECT_TRUE(ui.matchesReference("chat-bubbles-2"));
}

}  // namespace
