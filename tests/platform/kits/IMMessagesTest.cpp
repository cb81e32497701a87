// Messages of the IM kit between two clients of one in-process service: sending, delivery,
// receipts, attachments, refusals, offline messages, and the store that keeps them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

#include <fmt/format.h>
#include <jpeglib.h>
#include <nlohmann/json.hpp>

#include "platform/core/Database.h"
#include "platform/core/Json.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMBlockRules.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/IMWire.h"
#include "platform/kits/KitJournal.h"
#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/TestImages.h"

using namespace platform::kits;
namespace fs = std::filesystem;

namespace {

// Everything a chat screen hears, in order.
struct ChatEar : IMClientDelegate {
    // Holds one tag per callback, in the order the calls came, while the lists below keep the
    // arguments by kind. Tests of order compare this list; tests of content use the others.
    std::vector<std::string> heard;
    IMMessages received, sent, offline, commands, attachments;
    std::vector<IMReceipt> receipts;
    std::vector<std::pair<std::string, IMError>> errors;   // message id, error
    // Runs parallel to sent: entry i is the outcome of sent[i], and nullopt stands for a send that
    // went through.
    std::vector<std::optional<IMError>> sendErrors;

    void didSendMessage(const IMMessageRef& m, const std::optional<IMError>& e) override {
        heard.push_back("sent");
        sent.push_back(m);
        sendErrors.push_back(e);
    }
    void didReceiveMessage(const IMMessageRef& m) override {
        heard.push_back("message");
        received.push_back(m);
    }
    void didReceiveCmdMessage(const IMMessageRef& m) override {
        heard.push_back("command");
        commands.push_back(m);
    }
    void didReceiveHasReadResponse(const IMReceipt& r) override {
        heard.push_back("receipt");
        receipts.push_back(r);
    }
    // The error argument is dropped, so a failed transfer and a finished one leave the same trace
    // here; the message's own body has to be asked for its download status.
    void didMessageAttachmentsStatusChanged(const IMMessageRef& m, const std::optional<IMError>&) override {
        heard.push_back("attachment");
        attachments.push_back(m);
    }
    void didReceiveMessageId(const std::string& id, const std::string&, const IMError& e) override {
        heard.push_back("error");
        errors.emplace_back(id, e);
    }
    // One call adds one "offline" tag however many messages the batch holds, so heard counts
    // batches and the offline list counts messages.
    void didReceiveOfflineMessages(const IMMessages& list) override {
        heard.push_back("offline");
        offline.insert(offline.end(), list.begin(), list.end());
    }
    // Offline commands join the live ones in the same list; the tag in heard is what tells the two
    // roads apart.
    void didReceiveOfflineCmdMessages(const IMMessages& list) override {
        heard.push_back("offlineCmd");
        commands.insert(commands.end(), list.begin(), list.end());
    }
};

// Builds a message with a single text body and sets no sender. A client's send fills that in,
// while tests that hand a message straight to the service set from themselves.
IMMessageRef textTo(const std::string& to, const std::string& text) {
    return std::make_shared<IMMessage>(to, IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{text})});
}

// A null message, a missing body and a body of another type all give the placeholder, so a failed
// comparison prints something readable instead of dereferencing null.
std::string textOf(const IMMessageRef& message) {
    auto body = message ? std::dynamic_pointer_cast<IMTextMessageBody>(message->firstBody()) : nullptr;
    return body ? body->text : "<no text>";
}

// The quantisation tables (DQT segments) of a JPEG, in file order.
std::vector<std::vector<std::uint8_t>> quantisationTables(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::vector<std::uint8_t>> tables;
    // Skips the two-byte start-of-image marker, which has no length field, so the loop begins at
    // the first real segment.
    std::size_t at = 2;
    // Four bytes must be left to read a marker and its length. Anything that does not start with
    // 0xFF ends the walk, and the tables found so far are returned.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        // The length is big-endian and counts its own two bytes but not the two of the marker. A
        // table segment with bytes 00 43 has length 67: its payload is the 65 bytes from at + 4 up
        // to at + 69, which is also where the next segment starts.
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        if (marker == 0xDB) tables.emplace_back(jpeg.begin() + long(at + 4), jpeg.begin() + long(at + 2 + length));
        // Compressed picture data follows the start of scan and is not divided into segments with
        // lengths, so walking on by length would land on arbitrary bytes.
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    return tables;
}

// A small colour JPEG written by libjpeg itself at `quality` (0..100): the tables to expect.
std::vector<std::uint8_t> libjpegReference(int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the compressor is created, because creation itself
    // reports trouble through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer with size 0 makes libjpeg allocate the output itself and grow it as needed;
    // the memory then belongs to this function, which frees it at the end.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    // The quantisation tables depend on the quality and not on the picture, so one flat 8 by 8
    // block is enough to obtain them.
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from the input colour space, so that has to be set before this
    // call. The quality comes after it, since the defaults bring quantisation tables of their own.
    jpeg_set_defaults(&info);
    // TRUE keeps the table entries within the baseline range of 8 bits, so each table is stored
    // with one byte per entry.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One grey row, 8 pixels of 3 bytes, is handed over again for each of the 8 scanlines.
    std::vector<unsigned char> row(8 * 3, 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and the size are final once compression has finished. The bytes are copied out
    // here because the buffer is released below.
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer, and it came from
    // malloc, so it is released with free.
    free(out);
    return bytes;
}

// A file that cannot be opened gives an empty vector and not an error, so a comparison of contents
// says little about whether the file exists.
std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test two registered accounts, both logged in to one service, with an ear on each
// client. Work is queued on the fixture's loop, so a test sees the state left by a call first and
// the outcome after running the loop.
class IMMessages_ : public platform::test::Fixture {
protected:
    // The base fixture comes first because logging in already needs its loop. The ears are
    // attached after the logins, so each test starts with empty lists whatever the logins caused.
    void SetUp() override {
        Fixture::SetUp();
        service->registerAccount("alice", "pa");
        service->registerAccount("bob", "pb");
        login(alice, "alice", "pa");
        login(bob, "bob", "pb");
        alice->addDelegate(aliceEar);
        bob->addDelegate(bobEar);
    }

    // The callback captures done by reference, which holds because the loop is run before this
    // returns. A failed ASSERT leaves this helper and not the calling test, so the test goes on
    // with the failure recorded.
    void login(const std::shared_ptr<IMClient>& client, const std::string& user, const std::string& pwd) {
        bool done = false;
        client->asyncLogin(user, pwd, [&](const IMLoginInfo&, const std::optional<IMError>& e) {
            EXPECT_FALSE(e.has_value());
            done = true;
        });
        loop().runUntilIdle();
        ASSERT_TRUE(done);
    }

    // Sends a text from alice to bob and lets both sides hear the outcome.
    IMMessageRef aliceSends(const std::string& text) {
        auto message = alice->asyncSendMessage(textTo("bob", text));
        loop().runUntilIdle();
        return message;
    }

    // Must stay declared above the clients: members are initialised in order of declaration, and
    // both clients are made from this service. Destruction runs the other way, so the fixture
    // drops its clients before its service.
    std::shared_ptr<IMService> service = IMService::make();
    std::shared_ptr<IMClient> alice = IMClient::make(service);
    std::shared_ptr<IMClient> bob = IMClient::make(service);
    // The fixture shares ownership of the ears, so what they heard can still be read after a
    // client has been reset.
    std::shared_ptr<ChatEar> aliceEar = std::make_shared<ChatEar>();
    std::shared_ptr<ChatEar> bobEar = std::make_shared<ChatEar>();
};

TEST_F(IMMessages_, aSendReturnsTheStoredMessageAtOnceAndTheOutcomeComesLater) {
    // The loop is deliberately not run yet: all checks up to runUntilIdle look at what the send
    // did inside the call, before the service has answered.
    auto message = alice->asyncSendMessage(textTo("bob", "hello"));
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->messageId.empty());
    EXPECT_EQ(message->from, "alice");
    EXPECT_EQ(message->conversationChatter, "bob");
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);
    EXPECT_GT(message->timestamp, 0);
    auto conversation = alice->conversationForChatter("bob");
    ASSERT_NE(conversation, nullptr);
    auto latest = conversation->latestMessage();
    ASSERT_NE(latest, nullptr) << "in the conversation from the moment the send returns";
    EXPECT_EQ(latest->messageId, message->messageId);
    EXPECT_TRUE(aliceEar->heard.empty()) << "nothing is told inside the call";

    loop().runUntilIdle();
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
    ASSERT_EQ(aliceEar->sent.size(), 1u);
    // Compares pointers, not contents. A chat screen may keep the returned object and watch it
    // change, which would break if the client reported a copy.
    EXPECT_EQ(aliceEar->sent[0], message) << "the very message the send returned";
    EXPECT_EQ(aliceEar->sendErrors[0], std::nullopt);
    EXPECT_EQ(conversation->latestMessage()->deliveryState, IMDeliveryState::Delivered) << "the store follows";

    ASSERT_EQ(bobEar->received.size(), 1u);
    const auto& arrived = bobEar->received[0];
    EXPECT_EQ(arrived->messageId, message->messageId);
    EXPECT_EQ(arrived->from, "alice");
    // Each side names the conversation after the other one: "bob" in alice's copy, "alice" in
    // bob's, although it is one message with one id.
    EXPECT_EQ(arrived->conversationChatter, "alice");
    EXPECT_EQ(textOf(arrived), "hello");
    EXPECT_EQ(bob->conversationForChatter("alice")->unreadMessagesCount(), 1);
    EXPECT_EQ(alice->conversationForChatter("bob")->unreadMessagesCount(), 0) << "my own messages are read";
}

TEST_F(IMMessages_, theReceiverHearsTheNewConversationThenTheUnreadCount) {
    // The fixture's ear does not record list updates or unread changes, so this test brings a
    // delegate that notes these two and the message itself.
    struct Order : IMClientDelegate {
        std::vector<std::string> heard;
        void didReceiveMessage(const IMMessageRef&) override { heard.push_back("message"); }
        void didUpdateConversationList(const IMConversations&) override { heard.push_back("list"); }
        void didUnreadMessagesCountChanged() override { heard.push_back("unread"); }
    };
    auto order = std::make_shared<Order>();
    bob->addDelegate(order);
    aliceSends("one");
    aliceSends("two");
    // The first text creates the conversation, which adds "list" between the message and the
    // count. The second finds the conversation there, so it gives just "message" and "unread".
    EXPECT_EQ(order->heard, (std::vector<std::string>{"message", "list", "unread", "message", "unread"}));
}

TEST_F(IMMessages_, aReadReceiptReachesTheSenderOnceAndNeverForMyOwnMessages) {
    auto message = aliceSends("read me");
    ASSERT_EQ(bobEar->received.size(), 1u);
    auto arrived = bobEar->received[0];

    // Marked on the main loop (the call may come from a worker): a second call before then
    // sends nothing more.
    bob->sendReadAckForMessage(arrived);
    bob->sendReadAckForMessage(arrived);
    loop().runUntilIdle();
    EXPECT_TRUE(arrived->isReadAcked);
    ASSERT_EQ(aliceEar->receipts.size(), 1u);
    EXPECT_EQ(aliceEar->receipts[0].chatId, message->messageId);
    EXPECT_EQ(aliceEar->receipts[0].from, "bob");
    // Both sides are read again from their conversations here, so the mark has to be in each store
    // and not just on the objects the test holds.
    EXPECT_TRUE(alice->conversationForChatter("bob")->loadMessageWithId(message->messageId)->isReadAcked);
    EXPECT_TRUE(bob->conversationForChatter("alice")->loadMessageWithId(message->messageId)->isReadAcked);

    // Alice acknowledging her own message sends nothing.
    bobEar->receipts.clear();
    alice->sendReadAckForMessage(message);
    loop().runUntilIdle();
    EXPECT_TRUE(bobEar->receipts.empty());
}

// A receipt speaks only for the one who read: a third user naming my message's id marks nothing.
TEST_F(IMMessages_, aReceiptFromSomeoneTheMessageWasNotSentToMarksNothing) {
    auto message = aliceSends("for bob only");
    service->registerAccount("carol", "pc");
    auto carol = IMClient::make(service);
    login(carol, "carol", "pc");

    // Looks to carol's client like a message alice sent her, so the client has a reason to
    // acknowledge it, but it carries the id of the message that went to bob.
    auto forged = textTo("carol", "not hers");
    forged->from = "alice";
    forged->messageId = message->messageId;
    carol->sendReadAckForMessage(forged);
    loop().runUntilIdle();
    EXPECT_TRUE(aliceEar->receipts.empty());
    EXPECT_FALSE(alice->conversationForChatter("bob")->loadMessageWithId(message->messageId)->isReadAcked);

    // The real reader's receipt must still count afterwards: the refused one may not use up the
    // single receipt that alice's message is waiting for.
    bob->sendReadAckForMessage(bobEar->received.at(0));
    loop().runUntilIdle();
    ASSERT_EQ(aliceEar->receipts.size(), 1u);
    EXPECT_EQ(aliceEar->receipts[0].from, "bob");
    EXPECT_TRUE(alice->conversationForChatter("bob")->loadMessageWithId(message->messageId)->isReadAcked);
}

TEST_F(IMMessages_, refusedContentFailsWith1014ToldBeforeTheSendResultAndNeverArrives) {
    // A refused word matches anywhere inside the text: the message below contains it in the middle
    // of a longer sentence.
    service->setRefusedWords({"违禁"});
    auto message = aliceSends("这是违禁的话");
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
    // A refusal is told twice, first by message id with the service's number and then as the
    // result of the send. A delegate that handles both has to expect them in this order.
    EXPECT_EQ(aliceEar->heard, (std::vector<std::string>{"error", "sent"}));
    ASSERT_EQ(aliceEar->errors.size(), 1u);
    EXPECT_EQ(aliceEar->errors[0].first, message->messageId);
    EXPECT_EQ(aliceEar->errors[0].second.errorCode(), 1014);
    // The failure must also reach the stored row; otherwise the message would show another state
    // when the conversation is loaded again.
    EXPECT_EQ(alice->conversationForChatter("bob")->latestMessage()->deliveryState, IMDeliveryState::Failed);
    EXPECT_TRUE(bobEar->received.empty());

    // Other words pass.
    aliceSends("这句可以");
    EXPECT_EQ(bobEar->received.size(), 1u);
}

TEST_F(IMMessages_, aSendWhileTheServiceIsUnreachableWaitsUntilTheSettingsTimeAndAResendOfTheSameMessageDelivers) {
    // The wait is read from the settings, and a short one gives exact bounds: nothing may be told
    // after 29 seconds, and the failure must be there after 29 + 2 = 31.
    platform::Settings::set("IMSendGiveUpSeconds", "30");
    service->setReachable(false);
    auto message = aliceSends("are you there");
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering) << "it waits for the service";
    (void)advanceUntil([] { return false; }, 29);
    // The condition passed to advanceUntil is false throughout, so that call simply lets the 29
    // seconds pass. One second is left of the 30.
    EXPECT_TRUE(aliceEar->sendErrors.empty());
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);
    (void)advanceUntil([] { return false; }, 2);
    // Put back before the assertions that can end the test early, so that the short wait does not
    // stay set for whatever runs next.
    platform::Settings::set("IMSendGiveUpSeconds", std::nullopt);
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
    ASSERT_EQ(aliceEar->sendErrors.size(), 1u);
    ASSERT_TRUE(aliceEar->sendErrors[0].has_value());
    EXPECT_EQ(aliceEar->sendErrors[0]->code, IMErrorCode::ServerNotReachable);
    EXPECT_TRUE(aliceEar->errors.empty()) << "no error by message id: the service never took it";

    service->setReachable(true);
    // Copied before the resend, because the message is a shared object the client may change;
    // comparing it with itself afterwards would prove nothing.
    const auto id = message->messageId;
    alice->asyncResendMessage(message);
    // The resend moves the failed message back to Delivering inside the call, before anything has
    // reached the service.
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivering);
    // The client logs in again by itself; the resend goes then.
    ASSERT_TRUE(advanceUntil([&] { return message->deliveryState != IMDeliveryState::Delivering; }, 120));
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(message->messageId, id);
    ASSERT_EQ(bobEar->received.size(), 1u);
    EXPECT_EQ(bobEar->received[0]->messageId, id);
    EXPECT_EQ(alice->conversationForChatter("bob")->loadAllMessages().size(), 1u) << "a resend is not a second message";
}

TEST_F(IMMessages_, aMessageForALoggedOutAccountWaitsAndComesAsOfflineAtItsNextLogin) {
    ASSERT_FALSE(bob->logoff(false).has_value());
    auto message = aliceSends("while you were away");
    // Delivered means that the service has accepted the message, not that the peer has seen it:
    // bob is logged out at this point.
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered) << "stored for the peer";
    EXPECT_EQ(service->offlineCount("bob"), 1u);
    EXPECT_TRUE(bobEar->heard.empty());

    login(bob, "bob", "pb");
    loop().runUntilIdle();
    // The message comes by the offline callback alone. A "message" tag as well would mean that it
    // was announced twice.
    EXPECT_EQ(bobEar->heard, (std::vector<std::string>{"offline"}));
    ASSERT_EQ(bobEar->offline.size(), 1u);
    EXPECT_EQ(bobEar->offline[0]->messageId, message->messageId);
    EXPECT_TRUE(bobEar->offline[0]->isOfflineMessage);
    EXPECT_EQ(service->offlineCount("bob"), 0u);
    // Offline messages count as unread just like live ones, although they arrive through a
    // different callback.
    EXPECT_EQ(bob->conversationForChatter("alice")->unreadMessagesCount(), 1);
    EXPECT_EQ(textOf(bob->conversationForChatter("alice")->latestMessage()), "while you were away");
}

// Bob reads alice's message while she is logged out: the receipt waits for her next login, once,
// and her copy of the message is marked read-acked then.
TEST_F(IMMessages_, aReadReceiptForALoggedOutSenderWaitsForHerNextLogin) {
    auto message = aliceSends("read me later");
    ASSERT_EQ(bobEar->received.size(), 1u);
    ASSERT_FALSE(alice->logoff(false).has_value());

    bob->sendReadAckForMessage(bobEar->received[0]);
    loop().runUntilIdle();
    EXPECT_TRUE(aliceEar->receipts.empty());
    // The store keeps the receipts it still owes. The list is empty once the service has accepted
    // this one, even though alice has not heard it yet.
    EXPECT_TRUE(bob->store()->receiptsWanted().empty()) << "the service took it";

    login(alice, "alice", "pa");
    loop().runUntilIdle();
    ASSERT_EQ(aliceEar->receipts.size(), 1u);
    EXPECT_EQ(aliceEar->receipts[0].chatId, message->messageId);
    EXPECT_EQ(aliceEar->receipts[0].from, "bob");
    EXPECT_TRUE(alice->conversationForChatter("bob")->loadMessageWithId(message->messageId)->isReadAcked);

    // A second logout and login shows that the service let go of the receipt when it was handed
    // over; the count must stay at 1.
    ASSERT_FALSE(alice->logoff(false).has_value());
    login(alice, "alice", "pa");
    loop().runUntilIdle();
    EXPECT_EQ(aliceEar->receipts.size(), 1u) << "heard once, not at every login";
}

TEST_F(IMMessages_, commandMessagesAreHeardButNotStored) {
    // Handed straight to the service and not sent by alice's client, so the sender has to be
    // filled in by hand below.
    IMMessage command("bob", {std::make_shared<IMCommandMessageBody>("refresh")});
    command.from = "alice";
    ASSERT_TRUE(service->deliver(command));
    loop().runUntilIdle();
    ASSERT_EQ(bobEar->commands.size(), 1u);
    EXPECT_EQ(bobEar->commands[0]->bodyType(), IMMessageBodyType::Command);
    EXPECT_EQ(bobEar->commands[0]->conversationChatter, "alice");
    EXPECT_TRUE(bobEar->received.empty());
    EXPECT_EQ(bob->totalUnreadCount(), 0);
    // Delivery to a name without an account is reported as false in the call and is not kept for
    // later.
    EXPECT_FALSE(service->deliver(IMMessage("nobody", {std::make_shared<IMCommandMessageBody>("x")})));
}

TEST_F(IMMessages_, anImageGoesAsAJpegOfItsQualityWithAThumbnailAndThePeerFetchesIt) {
    auto picture = platform::Image::solid(platform::Color{200, 60, 30, 255}, {400, 300});
    auto options = std::make_shared<IMImageOptions>();
    options->compressionQuality = 0.6;
    auto body = std::make_shared<IMImageMessageBody>(IMChatImage{picture, "image.jpg", options});
    auto message = alice->asyncSendMessage(std::make_shared<IMMessage>("bob", IMMessageBodies{body}));
    // From here to the run of the loop the checks cover what the send prepared inside the call:
    // name, size and both files on disk exist before anything is uploaded.
    EXPECT_EQ(body->displayName, "image.jpg");
    EXPECT_EQ(body->size, (platform::Size{400, 300}));
    // The longer side of the thumbnail is at most 200, so this 400 by 300 picture has to be scaled
    // down; with its shape kept that allows 200 by 150 at most.
    EXPECT_LE(std::max(body->thumbnailSize.width, body->thumbnailSize.height), 200);
    ASSERT_TRUE(fs::exists(body->localPath));
    ASSERT_TRUE(fs::exists(body->thumbnailLocalPath));
    loop().runUntilIdle();
    EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered);
    // The upload writes the service's path into the sender's own body object, so it can be read
    // here through the body the test still holds.
    EXPECT_FALSE(body->remotePath.empty());

    ASSERT_EQ(bobEar->received.size(), 1u);
    auto arrived = bobEar->received[0];
    auto image = std::dynamic_pointer_cast<IMImageMessageBody>(arrived->firstBody());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->displayName, "image.jpg");
    EXPECT_EQ(image->size, (platform::Size{400, 300}));
    // The thumbnail comes by itself; the picture waits to be opened.
    EXPECT_EQ(image->thumbnailDownloadStatus, IMDownloadStatus::Successed);
    EXPECT_TRUE(fs::exists(image->thumbnailLocalPath));
    EXPECT_EQ(image->attachmentDownloadStatus, IMDownloadStatus::Pending);
    EXPECT_TRUE(image->localPath.empty());

    bob->asyncFetchMessage(arrived);
    // The status changes inside the call, so a screen can show progress at once; the result
    // follows when the loop runs.
    EXPECT_EQ(image->attachmentDownloadStatus, IMDownloadStatus::Downloading);
    loop().runUntilIdle();
    EXPECT_EQ(image->attachmentDownloadStatus, IMDownloadStatus::Successed);
    const auto received = readAll(image->localPath);
    EXPECT_EQ(received, readAll(body->localPath)) << "the peer has the very file that went up";
    // Two empty lists would compare as equal, so the parser must have found tables before the
    // comparisons below mean anything.
    ASSERT_FALSE(quantisationTables(received).empty());
    // The platform's quality 0.6 is libjpeg's 77 (0..1 spans libjpeg's 50..95).
    EXPECT_EQ(quantisationTables(received), quantisationTables(libjpegReference(77)));
    EXPECT_NE(quantisationTables(received), quantisationTables(libjpegReference(78))) << "the tables tell qualities apart";
    EXPECT_EQ(bob->conversationForChatter("alice")->loadMessageWithId(arrived->messageId)->firstBody() ? 1 : 0, 1);
    // Loaded afresh from bob's conversation, so the path and the status below are those the store
    // kept and not those of the object that was just fetched.
    auto stored = std::dynamic_pointer_cast<IMImageMessageBody>(
        bob->conversationForChatter("alice")->loadMessageWithId(arrived->messageId)->firstBody());
    EXPECT_EQ(stored->localPath, image->localPath) << "the store remembers where the file is";
    EXPECT_EQ(stored->attachmentDownloadStatus, IMDownloadStatus::Successed);
}

// A picture that stands upright by its orientation (a photo picked as a phone stores it, turned
// by its EXIF orientation) goes upright: its JPEG, its thumbnail and the size the peer is told.
TEST_F(IMMessages_, aTurnedPictureGoesUprightWithItsThumbnail) {
    using platform::ImageOrientation;
    const platform::Size upright{300, 400};
    // The pixels are laid out for the given orientation and the picture is then marked with it, so
    // it is shown as 300 by 400 only when the orientation is applied.
    const auto picture = platform::test::lopsided(upright, ImageOrientation::Right)->withOrientation(ImageOrientation::Right);
    // The same picture built upright from the start, with no orientation involved: the reference
    // for the sent file and for both thumbnails.
    const auto expected = platform::test::lopsided(upright);
    auto body = std::make_shared<IMImageMessageBody>(IMChatImage{picture, "image.jpg", nullptr});
    alice->asyncSendMessage(std::make_shared<IMMessage>("bob", IMMessageBodies{body}));
    EXPECT_EQ(body->size, upright);
    // Both files are read from disk before the loop runs, so they are checked as the sender
    // prepared them, separately from what the transfer does.
    const auto sent = platform::Image::fromFile(body->localPath);
    const auto thumbnail = platform::Image::fromFile(body->thumbnailLocalPath);
    ASSERT_TRUE(sent && thumbnail);
    EXPECT_EQ(sent->size(), upright);
    EXPECT_TRUE(platform::test::showsUpright(*sent, *expected, 24));
    // The announced size has to match the pixels in the file, since the layout relies on the
    // number before the file is there.
    EXPECT_EQ(thumbnail->size(), body->thumbnailSize);
    EXPECT_TRUE(platform::test::showsUpright(*thumbnail, *expected, 24));

    loop().runUntilIdle();
    ASSERT_EQ(bobEar->received.size(), 1u);
    const auto arrived = std::dynamic_pointer_cast<IMImageMessageBody>(bobEar->received[0]->firstBody());
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->size, upright);
    const auto shown = platform::Image::fromFile(arrived->thumbnailLocalPath);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(platform::test::showsUpright(*shown, *expected, 24));
}

TEST_F(IMMessages_, aFetchedFileIsNamedByTheKitWhateverTheIdAndPathsThePeerSent) {
    // A peer's message whose id and names try to reach outside the account's folder.
    auto voice = std::make_shared<IMVoiceMessageBody>(std::make_shared<IMChatVoice>(IMChatVoice{"", "../../escape.amr", 3}));
    IMMessage upload("bob", {voice});
    // The id is set to a path with parent steps. If the file were named after it directly, the
    // download would be written outside the account's folder.
    upload.messageId = "../../../escape";
    upload.from = "alice";
    // The file goes up with a voice alice sends, so the service holds it.
    const auto folder = fs::path(home()) / "voice-source.amr";
    { std::ofstream(folder) << "#!AMR\n"; }
    auto realVoice = std::make_shared<IMVoiceMessageBody>(std::make_shared<IMChatVoice>(IMChatVoice{folder.string(), "audio", 3}));
    alice->asyncSendMessage(std::make_shared<IMMessage>("bob", IMMessageBodies{realVoice}));
    loop().runUntilIdle();
    ASSERT_FALSE(realVoice->remotePath.empty());
    // Points the crafted message at a file the service really holds. Without that the fetch would
    // have nothing to bring, and no local name would be chosen to check.
    voice->remotePath = realVoice->remotePath;
    ASSERT_TRUE(service->deliver(upload));
    loop().runUntilIdle();

    // Bob has received two voices by now, alice's real one and the crafted one, so the right one
    // is looked up by id. The id itself is kept as it was sent; it just must not become a path.
    auto arrived = std::find_if(bobEar->received.begin(), bobEar->received.end(),
                                [](const IMMessageRef& m) { return m->messageId == "../../../escape"; });
    ASSERT_NE(arrived, bobEar->received.end());
    auto body = std::dynamic_pointer_cast<IMVoiceMessageBody>((*arrived)->firstBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->attachmentDownloadStatus, IMDownloadStatus::Successed) << "a voice comes by itself";
    const fs::path path = body->localPath;
    // The file must lie directly in the store's folder, which also rules out a subfolder made from
    // parts of the id or the name.
    EXPECT_EQ(path.parent_path(), bob->store()->filesFolder());
    EXPECT_EQ(path.filename().string().find(".."), std::string::npos);
    EXPECT_EQ(path.extension(), ".amr");
    // The path is held in two places, in the body and in its voice record, and the download has to
    // fill in both.
    EXPECT_EQ(body->chatVoice->localPath, body->localPath);
    EXPECT_FALSE(fs::exists(fs::path(home()) / "escape")) << "nothing was written outside";
    EXPECT_EQ(readAll(path.string()), readAll(folder.string()));
}

TEST_F(IMMessages_, aPageIsTheNewestMessagesBeforeTheTimeOldestFirst) {
    // The rows go straight into the store, because a send would stamp them with the current time
    // and this test needs stamps it can choose.
    auto store = alice->store();
    ASSERT_NE(store, nullptr);
    alice->conversationForChatter("bob");
    for (int i = 1; i <= 30; ++i) {
        IMMessage m("bob", {std::make_shared<IMTextMessageBody>(IMChatText{std::to_string(i)})});
        m.messageId.clear();  // the kit's own id gives way to the test's
        m.messageId += 'm';
        m.messageId += std::to_string(i);
        m.from = "alice";
        // Message 1 is stamped 1000 and message 30 is stamped 30000, so a time limit in the table
        // can be read directly as a message number.
        m.timestamp = 1000 * i;
        ASSERT_TRUE(store->insert(m));
    }
    auto conversation = alice->conversationForChatter("bob");
    struct Case {
        // An exclusive upper bound: a message belongs to the page when its timestamp is smaller
        // than this.
        std::int64_t before;
        int count;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {30001, 3, {"28", "29", "30"}},   // a message of that very millisecond (30000) is in it
        {30000, 3, {"27", "28", "29"}},   // one stamped at the time is not
        {3000, 20, {"1", "2"}},
        {1000, 20, {}},
        {30001, 0, {}},
    };
    // For 30001 and 3 all thirty rows lie before the time, the newest three are 28, 29 and 30, and
    // they come back in ascending order. For 3000 and 20 just the stamps 1000 and 2000 are
    // smaller, so the page is shorter than asked for.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " / " + std::to_string(c.count));
        std::vector<std::string> texts;
        for (const auto& m : conversation->loadNumbersOfMessages(c.count, c.before)) texts.push_back(textOf(m));
        EXPECT_EQ(texts, c.texts);
    }
    // A conversation without messages gives an empty page, so callers need no special case for a
    // new chat.
    EXPECT_TRUE(alice->conversationForChatter("carol")->loadNumbersOfMessages(20, 1'000'000).empty());
}

TEST_F(IMMessages_, aRestartKeepsMessagesTheirStatesFlagsExtensionsAndTextsAsTyped) {
    // Quotes, a piece of SQL, Chinese and an emoji would damage the row, or the table, if the text
    // were pasted into a statement. The closing parenthesis inside does not end the raw string,
    // because a semicolon and not a quote follows it.
    const std::string tricky = R"(it's "quoted"'); DROP TABLE messages; -- 你好😊)";
    auto text = aliceSends(tricky);
    auto location = alice->asyncSendMessage(std::make_shared<IMMessage>(
        "bob", IMMessageBodies{std::make_shared<IMLocationMessageBody>(IMChatLocation{31.23, 121.47, "上海'市"})}));
    loop().runUntilIdle();
    // From here on nothing gets through, so the third text is still waiting when the first run
    // ends.
    service->setReachable(false);
    auto waiting = aliceSends("waits");
    loop().runUntilIdle();
    ASSERT_EQ(bobEar->received.size(), 2u);
    bob->sendReadAckForMessage(bobEar->received[0]);
    // Marks the first message as read and leaves the second unread, so that the restart has one of
    // each to keep.
    bob->conversationForChatter("alice")->markMessageWithId(bobEar->received[0]->messageId, true);
    auto withExt = bobEar->received[1];
    // The extension is held as a pointer to const, so it is changed by putting a new object in its
    // place; updateMessageExtToDB then stores it.
    withExt->ext = std::make_shared<const platform::Json>(platform::Json{{"isPlayed", true}, {"note", "a'b"}});
    ASSERT_TRUE(bob->updateMessageExtToDB(*withExt));
    loop().runUntilIdle();

    // Both apps end and start again: new clients read the stores the old ones left; the text
    // still waiting for the service goes then, with its own id.
    const auto aliceId = text->messageId;
    // Shows that no callback or queue still holds the old client. If one did, two clients would be
    // working on alice's store at once.
    const std::weak_ptr<IMClient> aliceGone = alice;
    alice.reset();
    bob.reset();
    ASSERT_TRUE(aliceGone.expired()) << "the first run's client is gone";
    // Done after the old clients are gone, so the waiting text can only have been sent by the new
    // client, working from the store.
    service->setReachable(true);
    auto alice2 = IMClient::make(service);
    auto bob2 = IMClient::make(service);
    login(alice2, "alice", "pa");
    login(bob2, "bob", "pb");

    auto mine = alice2->conversationForChatter("bob")->loadAllMessages();
    // The tricky text, the location and the text that was waiting.
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(textOf(mine[0]), tricky);
    EXPECT_EQ(mine[0]->messageId, aliceId);
    EXPECT_EQ(mine[0]->deliveryState, IMDeliveryState::Delivered);
    EXPECT_TRUE(mine[0]->isReadAcked) << "the receipt that came is kept";
    auto place = std::dynamic_pointer_cast<IMLocationMessageBody>(mine[1]->firstBody());
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->address, "上海'市");
    EXPECT_DOUBLE_EQ(place->latitude, 31.23);
    EXPECT_DOUBLE_EQ(place->longitude, 121.47);
    EXPECT_EQ(mine[2]->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(mine[2]->messageId, waiting->messageId);
    EXPECT_EQ(mine[0]->ext, nullptr) << "no extension stays none";

    auto theirs = bob2->conversationForChatter("alice")->loadAllMessages();
    ASSERT_EQ(theirs.size(), 3u);
    EXPECT_EQ(theirs[2]->messageId, waiting->messageId);
    EXPECT_EQ(textOf(theirs[2]), "waits");
    EXPECT_TRUE(theirs[0]->isRead);
    EXPECT_TRUE(theirs[0]->isReadAcked);
    EXPECT_FALSE(theirs[1]->isRead);
    ASSERT_NE(theirs[1]->ext, nullptr);
    EXPECT_EQ(*theirs[1]->ext, (platform::Json{{"isPlayed", true}, {"note", "a'b"}}));
    // Three messages arrived and one was marked as read before the restart, which leaves 2: the
    // location and the text that came after it.
    EXPECT_EQ(bob2->conversationForChatter("alice")->unreadMessagesCount(), 2);
    ASSERT_EQ(bob2->conversations().size(), 1u);
    EXPECT_EQ(bob2->conversations()[0]->chatter(), "alice");
}

TEST_F(IMMessages_, markingReadChangesTheCountOnlyForReceivedUnreadMessages) {
    aliceSends("a");
    aliceSends("b");
    auto conversation = bob->conversationForChatter("alice");
    ASSERT_EQ(conversation->unreadMessagesCount(), 2);
    // The result tells whether something changed: true for an unread message that was received,
    // false for one already read or an unknown id.
    EXPECT_TRUE(conversation->markMessageWithId(bobEar->received[0]->messageId, true));
    EXPECT_FALSE(conversation->markMessageWithId(bobEar->received[0]->messageId, true)) << "read already";
    EXPECT_FALSE(conversation->markMessageWithId("no-such-id", true));
    EXPECT_EQ(conversation->unreadMessagesCount(), 1);
    conversation->markAllMessagesAsRead(true);
    EXPECT_EQ(conversation->unreadMessagesCount(), 0);
    EXPECT_EQ(alice->conversationForChatter("bob")->unreadMessagesCount(), 0);
    // Both sides know the message by the same id, so the id bob received finds alice's own copy
    // here. Asking to mark that as unread changes nothing.
    EXPECT_FALSE(alice->conversationForChatter("bob")->markMessageWithId(bobEar->received[0]->messageId, false))
        << "my own message never counts as unread";
}

TEST_F(IMMessages_, sendingWithoutALoginOrWithoutABodyFailsLaterNotInTheCall) {
    struct Case {
        const char* what;
        bool loggedIn;
        IMMessageRef message;
        IMErrorCode code;
    };
    // The first case needs a logged-out client. The loop logs alice in again when it reaches the
    // first case that wants it, so the order of the cases matters.
    ASSERT_FALSE(alice->logoff(false).has_value());
    const Case cases[] = {
        {"logged out", false, textTo("bob", "x"), IMErrorCode::NotLoggedIn},
        {"no body", true, std::make_shared<IMMessage>("bob", IMMessageBodies{}), IMErrorCode::InvalidMessage},
        {"no receiver", true, textTo("", "x"), IMErrorCode::InvalidMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.loggedIn && !alice->isLoggedIn()) login(alice, "alice", "pa");
        // Emptied for each case, so that entry 0 below belongs to the send of this case.
        aliceEar->sendErrors.clear();
        auto message = alice->asyncSendMessage(c.message);
        EXPECT_TRUE(aliceEar->sendErrors.empty());
        loop().runUntilIdle();
        // Even a send that was refused from the start returns a message object, and the failure is
        // recorded on it as well as told to the delegate.
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
        ASSERT_EQ(aliceEar->sendErrors.size(), 1u);
        ASSERT_TRUE(aliceEar->sendErrors[0].has_value());
        EXPECT_EQ(aliceEar->sendErrors[0]->code, c.code);
    }
    EXPECT_TRUE(bobEar->received.empty());
}

TEST(IMWire, aMessageThatCannotBeReadGivesNoneAndAGoodOneComesBackWhole) {
    // In order: nothing at all, no JSON, JSON that is no object, no receiver, a chat type out of
    // range, an unknown kind of body, and bodies that are no list. Each must give null and not a
    // half-filled message.
    const char* bad[] = {
        "", "not json", "[]", R"({"id":"1","from":"a"})", R"({"id":"1","from":"a","to":"b","chatType":7,"bodies":[]})",
        R"({"id":"1","from":"a","to":"b","bodies":[{"type":"teleport"}]})", R"({"id":"1","from":"a","to":"b","bodies":{}})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromWire(text), nullptr);
    }
    IMMessage m("b", {std::make_shared<IMTextMessageBody>(IMChatText{"hi \"there\""})});
    m.messageId = "id1";
    m.from = "a";
    m.timestamp = 1234;
    // A group message tells the two rules for naming a conversation apart: here it must be the
    // receiver "b", where a one-to-one message takes the sender's name on arrival.
    m.messageType = IMConversationType::GroupChat;
    m.ext = std::make_shared<const platform::Json>(platform::Json{{"k", 1}});
    auto back = fromWire(toWire(m));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->messageId, "id1");
    EXPECT_EQ(back->timestamp, 1234);
    EXPECT_EQ(back->messageType, IMConversationType::GroupChat);
    EXPECT_EQ(back->conversationChatter, "b") << "a group's conversation is the group";
    EXPECT_EQ(textOf(back), "hi \"there\"");
    EXPECT_EQ(*back->ext, *m.ext);
}

}  // namespace

// --- The block list ---

TEST_F(IMMessages_, aBlockRefusesMessagesInItsDirectionsUntilItIsLifted) {
    struct Case {
        const char* name;
        // Three states in one field: nothing means no block is set, false blocks one way and true
        // blocks both ways. The value is passed on to blockUser as it is.
        std::optional<bool> aliceBlocksBobBothWays;   // none: no block
        bool aliceToBob, bobToAlice;                  // delivered?
    };
    // Alice is the blocker in each row that has a block. One way stops what bob sends to her while
    // her own messages still reach him; both ways stops hers too.
    const Case cases[] = {
        {"no block", std::nullopt, true, true},
        {"one way", false, true, false},
        {"both ways", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aliceEar->received.clear(), bobEar->received.clear();
        if (c.aliceBlocksBobBothWays) {
            ASSERT_EQ(alice->blockUser("bob", *c.aliceBlocksBobBothWays), std::nullopt);
        }
        auto fromAlice = alice->asyncSendMessage(textTo("bob", "a"));
        auto fromBob = bob->asyncSendMessage(textTo("alice", "b"));
        loop().runUntilIdle();
        EXPECT_EQ(fromAlice->deliveryState, c.aliceToBob ? IMDeliveryState::Delivered : IMDeliveryState::Failed);
        EXPECT_EQ(fromBob->deliveryState, c.bobToAlice ? IMDeliveryState::Delivered : IMDeliveryState::Failed);
        EXPECT_EQ(bobEar->received.size(), c.aliceToBob ? 1u : 0u);
        EXPECT_EQ(aliceEar->received.size(), c.bobToAlice ? 1u : 0u);
        if (!c.bobToAlice) {
            // The last entry is taken because sendErrors is not emptied between the rows, unlike
            // the lists of received messages.
            ASSERT_TRUE(bobEar->sendErrors.back().has_value());
            EXPECT_EQ(bobEar->sendErrors.back()->code, IMErrorCode::Blocked);
            EXPECT_EQ(bob->conversationForChatter("alice")->loadMessageWithId(fromBob->messageId)->deliveryState, IMDeliveryState::Failed)
                << "the sender's stored row fails";
        }
        // Runs for the row without a block too, since lifting nothing is no error, and leaves no
        // block behind for the next row.
        ASSERT_EQ(alice->unblockUser("bob"), std::nullopt);
    }
    // Lifted: both ways pass again.
    aliceEar->received.clear(), bobEar->received.clear();
    alice->asyncSendMessage(textTo("bob", "again"));
    bob->asyncSendMessage(textTo("alice", "again"));
    loop().runUntilIdle();
    EXPECT_EQ(aliceEar->received.size(), 1u);
    EXPECT_EQ(bobEar->received.size(), 1u);
}

TEST_F(IMMessages_, blockAndUnblockAnswerInTheCallAndSayWhyTheyCannot) {
    // The one-way block is the starting point of the table below. The rows share this state, so
    // they cannot be reordered freely.
    ASSERT_EQ(alice->blockUser("bob", false), std::nullopt);
    struct Case {
        const char* imId;
        bool bothWays;
        std::optional<IMErrorCode> error;
    };
    // Followed for bob: one way exists already, so asking for it again is refused; both ways
    // widens it; after that one way is refused because the wider block covers it, and so is both
    // ways. A user cannot block herself, and an unknown name is told apart from an invalid one.
    const Case cases[] = {
        {"", true, IMErrorCode::InvalidUsername},
        {"alice", true, IMErrorCode::InvalidUsername},
        {"nobody", true, IMErrorCode::UserNotFound},
        {"bob", false, IMErrorCode::AlreadyBlocked},
        {"bob", true, std::nullopt},   // a one-way block grows to both ways
        {"bob", false, IMErrorCode::AlreadyBlocked},
        {"bob", true, IMErrorCode::AlreadyBlocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.imId) + (c.bothWays ? " both" : " one"));
        auto error = alice->blockUser(c.imId, c.bothWays);
        EXPECT_EQ(error ? std::optional(error->code) : std::nullopt, c.error);
    }
    EXPECT_EQ(service->blockWay("alice", "bob"), IMBlockWay::BothWays);
    EXPECT_EQ(service->blockWay("bob", "alice"), IMBlockWay::None) << "a block is the blocker's alone";
    EXPECT_EQ(alice->unblockUser("bob"), std::nullopt);
    EXPECT_EQ(alice->unblockUser("bob"), std::nullopt) << "lifting a block that is not there is no error";
    EXPECT_EQ(service->blockWay("alice", "bob"), IMBlockWay::None);
    EXPECT_EQ(alice->unblockUser("")->code, IMErrorCode::InvalidUsername);

    service->setReachable(false);
    EXPECT_EQ(alice->blockUser("bob", true)->code, IMErrorCode::ServerNotReachable);
    EXPECT_EQ(alice->unblockUser("bob")->code, IMErrorCode::ServerNotReachable);
    service->setReachable(true);
    ASSERT_EQ(alice->logoff(false), std::nullopt);
    EXPECT_EQ(alice->blockUser("bob", true)->code, IMErrorCode::NotLoggedIn);
    EXPECT_EQ(alice->unblockUser("bob")->code, IMErrorCode::NotLoggedIn);
    // None of the calls that failed while unreachable or logged out may have left a block behind
    // or kept one to be applied later.
    EXPECT_EQ(service->blockWay("alice", "bob"), IMBlockWay::None);
}

// Messages are known by their sender and id: a message of another sender with the same id is
// a message of its own, never a repeat that hides the first.
TEST_F(IMMessages_, theSameIdFromTwoSendersIsTwoMessagesAndARepeatOfOneIsShownOnce) {
    service->registerAccount("carol", "pc");
    auto fromCarol = textTo("bob", "carol's");
    fromCarol->from = "carol";
    fromCarol->messageId = "same-id";
    auto fromAlice = textTo("bob", "alice's");
    fromAlice->from = "alice";
    fromAlice->messageId = "same-id";
    ASSERT_TRUE(service->deliver(*fromCarol));
    ASSERT_TRUE(service->deliver(*fromAlice));
    ASSERT_TRUE(service->deliver(*fromAlice));   // delivered again: at least once
    loop().runUntilIdle();
    // Three deliveries, two messages: the sender and the id together decide what is a repeat.
    ASSERT_EQ(bobEar->received.size(), 2u);
    EXPECT_EQ(bob->conversationForChatter("carol")->loadAllMessages().size(), 1u);
    ASSERT_EQ(bob->conversationForChatter("alice")->loadAllMessages().size(), 1u);
    EXPECT_EQ(textOf(bob->conversationForChatter("alice")->loadAllMessages()[0]), "alice's");
    // The repeat must not be counted either; a count of 2 here would mean that the duplicate was
    // noticed too late.
    EXPECT_EQ(bob->conversationForChatter("alice")->unreadMessagesCount(), 1);
}

namespace {

// Makes the account's store refuse to write any message (as a full disk would), or lifts that.
void refuseMessageWrites(const std::string& account, bool refuse) {
    // A second connection to the file the client may have open. The trigger becomes part of the
    // database itself, so it also stops inserts made through the client's connection.
    auto opening = platform::Database::open(IMStore::folderFor(account) / "messages.sqlite");
    ASSERT_FALSE(opening.error);
    // Calls must alternate: creating the trigger twice or dropping one that is not there is an
    // error, which the comparison would report.
    ASSERT_EQ(opening.database->execute(refuse ? "CREATE TRIGGER refuse_all BEFORE INSERT ON messages "
                                                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"
                                               : "DROP TRIGGER refuse_all"),
              std::nullopt);
}

}  // namespace

// A message the receiver's store could not write is kept by the service and handed over again
// after a wait, until the receiver has stored it: never lost, shown once. A receiver that logs
// off before the next try finds it at its next login; one that could not store what its login
// brought gets it again after the wait.
TEST_F(IMMessages_, aMessageTheReceiverCouldNotStoreComesAgainAfterAWaitUntilStored) {
    // The ways a message can meet the failing store: arriving live and tried again in the same
    // session, left over at a logout, or brought by the login itself.
    enum class Road { Online, LogsOffBeforeTheNextTry, BroughtByTheLogin };
    struct Case {
        const char* what;
        Road road;
    };
    const Case cases[] = {
        {"while logged in", Road::Online},
        {"logged off before the next try", Road::LogsOffBeforeTheNextTry},
        {"brought by the login", Road::BroughtByTheLogin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.road == Road::BroughtByTheLogin) {
            ASSERT_FALSE(bob->logoff(false).has_value());
        }
        refuseMessageWrites("bob", true);
        auto message = aliceSends(c.what);
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Delivered) << "the service took it";
        if (c.road == Road::BroughtByTheLogin) login(bob, "bob", "pb");
        // Looks the message up by sender and id in the store, past any objects in memory, and
        // compares the text so that another row cannot pass for it.
        const auto storedOnce = [&] {
            const auto stored = bob->store()->message("alice", message->messageId);
            return stored && textOf(stored) == c.what;
        };
        // Counts in both lists, because the road decides whether the message is announced as live
        // or as offline; the sum must be 0 until it is stored and 1 afterwards.
        const auto heard = [&] {
            std::size_t times = 0;
            for (const auto* list : {&bobEar->received, &bobEar->offline})
                times += std::count_if(list->begin(), list->end(), [&](const IMMessageRef& m) { return m->messageId == message->messageId; });
            return times;
        };
        // A store that refuses messages does not undo the login, which matters most for the road
        // where the login itself brought the message.
        ASSERT_TRUE(bob->isLoggedIn());
        EXPECT_FALSE(storedOnce());
        EXPECT_EQ(heard(), 0u);

        // Still refused at the first try again; the wait doubles.
        advance(1);
        // One second after the first failure comes the second try, and it fails too. The next wait
        // is 2 seconds, so the third try is due 3 seconds after the start.
        EXPECT_FALSE(storedOnce());
        refuseMessageWrites("bob", false);
        // The store would accept the message by now, but the loop does not move the clock, so the
        // next try is not due yet.
        loop().runUntilIdle();
        EXPECT_FALSE(storedOnce()) << "not before the wait is over";
        if (c.road == Road::LogsOffBeforeTheNextTry) {
            ASSERT_FALSE(bob->logoff(false).has_value());
            // Passes the moment of the third try while bob is logged out: the message has to stay
            // with the service and not be used up on a client that is gone.
            advance(2);
            EXPECT_EQ(service->offlineCount("bob"), 1u) << "waits for the next login";
            login(bob, "bob", "pb");
        } else {
            // Second 2 of the timeline, still too early; the next advance reaches second 3, when
            // the try is due and succeeds.
            advance(1);
            loop().runUntilIdle();
            EXPECT_FALSE(storedOnce()) << "the second wait is twice the first";
            advance(1);
        }
        loop().runUntilIdle();
        EXPECT_TRUE(storedOnce());
        EXPECT_EQ(heard(), 1u);
        const auto kept = bob->conversationForChatter("alice")->loadAllMessages();
        ASSERT_FALSE(kept.empty());
        // The conversation grows with each row of the table, so the newest message is checked and
        // not the total.
        EXPECT_EQ(kept.back()->messageId, message->messageId);
        // Long enough for a further try to show itself if the service had not noticed that the
        // message was stored.
        advance(120);
        EXPECT_EQ(heard(), 1u) << "not handed over again once stored";
        EXPECT_EQ(service->offlineCount("bob"), 0u);
    }
}

namespace {

// While it lives, no file of this process can grow past one byte (a full disk, for SQLite's
// commits): the size limit of the process, its signal ignored so a write fails instead.
class NoRoomOnDisk {
public:
    NoRoomOnDisk() {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // Must come before the limit is lowered: the default action of this signal ends the
        // process at the first write beyond the limit.
        signal_ = ::signal(SIGXFSZ, SIG_IGN);
        // A copy in which just the soft limit is lowered. The hard limit stays as it was, so the
        // process may raise the soft one again without special rights.
        rlimit tight = before_;
        tight.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    // Undone in reverse order: the limit is lifted first, so no write can meet the tight limit
    // once the signal has its former handler back.
    ~NoRoomOnDisk() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, signal_);
    }

private:
    rlimit before_{};
    // The handler found in place when the limit was set, put back at the end in case it was not
    // the default one.
    sighandler_t signal_ = SIG_DFL;
};

}  // namespace

// A batch whose transaction cannot be committed is not kept: nothing of it is announced or
// counted, and when the service hands it over again it is announced once.
TEST_F(IMMessages_, arrivalsWhoseTransactionFailsToCommitAreAnnouncedOnceWhenKept) {
    {
        // Confined to this block, since the limit applies to the whole process: the later tries of
        // the store, and any other file the test run writes, need it gone.
        NoRoomOnDisk full;
        // The result says that the service accepted the two messages, not that bob's store kept
        // them; the failed commit shows in the checks below.
        ASSERT_TRUE(service->deliverUnread("bob", "carol", 2));
    }
    loop().runUntilIdle();
    EXPECT_TRUE(bobEar->received.empty()) << "nothing was committed";
    EXPECT_EQ(bob->totalUnreadCount(), 0);
    EXPECT_TRUE(bob->store()->all("carol").empty());

    advance(1);   // the service hands the batch over again
    loop().runUntilIdle();
    ASSERT_EQ(bob->store()->all("carol").size(), 2u);
    ASSERT_EQ(bobEar->received.size(), 2u);
    // The two announcements must be the two messages of the batch, not one of them told twice.
    EXPECT_NE(bobEar->received[0]->messageId, bobEar->received[1]->messageId);
    EXPECT_EQ(bob->conversationForChatter("carol")->unreadMessagesCount(), 2);
    // Handing the batch over again must find or create a single conversation, not leave one behind
    // for each try.
    EXPECT_EQ(bob->conversations().size(), 1u);
    advance(120);
    EXPECT_EQ(bobEar->received.size(), 2u);
}

// The service hosts one-to-one chats only: it refuses a group or room message, and a client
// never files a message of such a type (the service's peer says it came for a group) under its
// own id.
TEST_F(IMMessages_, groupAndRoomMessagesAreRefusedAndNeverFiledUnderTheReceiversOwnId) {
    // The type is taken through both doors: first sent by alice's client, where it has to fail,
    // then handed to the service directly, where bob's client has to drop it.
    for (auto type : {IMConversationType::GroupChat, IMConversationType::ChatRoom}) {
        SCOPED_TRACE(static_cast<int>(type));
        auto message = textTo("bob", "群消息");
        message->messageType = type;
        alice->asyncSendMessage(message);
        loop().runUntilIdle();
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
        ASSERT_FALSE(aliceEar->sendErrors.empty());
        ASSERT_TRUE(aliceEar->sendErrors.back());
        EXPECT_EQ(aliceEar->sendErrors.back()->code, IMErrorCode::InvalidMessage);

        auto handed = textTo("bob", "冒充群");
        handed->from = "alice";
        handed->messageType = type;
        // deliver accepts the message in spite of its type, which is what lets this half of the
        // test reach the client's own check.
        ASSERT_TRUE(service->deliver(*handed));
        loop().runUntilIdle();
    }
    EXPECT_TRUE(bobEar->received.empty());
    for (const auto& conversation : bob->conversations()) EXPECT_NE(conversation->chatter(), "bob");
    EXPECT_TRUE(bob->store()->all("bob").empty());
    EXPECT_EQ(bob->totalUnreadCount(), 0);
    // A dropped message still has to be acknowledged. If it were left unanswered, the service
    // would keep it and hand it over again after each wait.
    EXPECT_EQ(service->offlineCount("bob"), 0u) << "dropped, not handed over again";
}

// A store written when the id alone was the key keeps its messages, and takes the new key.
TEST_F(IMMessages_, aStoreKeyedByIdAloneIsReadAndRebuiltWithTheNewKey) {
    // Logged off first, because the folder of the account's store is removed and replaced below.
    bob->logoff(false);
    const auto folder = IMStore::folderFor("bob");
    fs::remove_all(folder);
    fs::create_directories(folder / "files");
    {
        // The block limits the connection's life, so it is gone before the login opens the same
        // file.
        auto opening = platform::Database::open(folder / "messages.sqlite");
        ASSERT_FALSE(opening.error);
        // The layout in which the id alone is unique. The one message is stored with is_read 0, so
        // it must count as unread after the rebuild, and its conversation row has to survive as
        // well.
        ASSERT_EQ(opening.database->executeScript(R"(
CREATE TABLE conversations (seq INTEGER PRIMARY KEY, chatter TEXT NOT NULL UNIQUE, type INTEGER NOT NULL);
CREATE TABLE messages (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, chatter TEXT NOT NULL, sender TEXT NOT NULL,
    receiver TEXT NOT NULL, group_sender TEXT NOT NULL, chat_type INTEGER NOT NULL, timestamp INTEGER NOT NULL,
    state INTEGER NOT NULL, is_read INTEGER NOT NULL, read_acked INTEGER NOT NULL, delivered_acked INTEGER NOT NULL,
    offline INTEGER NOT NULL, encrypted INTEGER NOT NULL, bodies TEXT NOT NULL, ext TEXT);
CREATE INDEX messages_by_time ON messages (chatter, timestamp, seq);
INSERT INTO conversations (chatter, type) VALUES ('alice', 0);
INSERT INTO messages VALUES (1, 'old-id', 'alice', 'alice', 'bob', '', 0, 1000, 2, 0, 0, 0, 0, 0,
    '[{"type":"txt","text":"kept"}]', NULL);
)"), std::nullopt);
    }
    // The login opens the old file and converts it; nothing else in the test asks for the rebuild.
    login(bob, "bob", "pb");
    auto kept = bob->conversationForChatter("alice")->loadAllMessages();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(textOf(kept[0]), "kept");
    EXPECT_EQ(bob->conversationForChatter("alice")->unreadMessagesCount(), 1);
    service->registerAccount("carol", "pc");
    auto sameId = textTo("bob", "carol's");
    sameId->from = "carol";
    // The old layout would refuse this row, because the id is taken by alice's message. That it is
    // stored shows that the new key is really in force and not just that the old rows can be read.
    sameId->messageId = "old-id";
    ASSERT_TRUE(service->deliver(*sameId));
    loop().runUntilIdle();
    EXPECT_EQ(bob->conversationForChatter("carol")->loadAllMessages().size(), 1u);
}

// A send cut off (the app ended on the way, or signed out with it queued) is failed, so it can
// be sent again, never a spinner for ever.
TEST_F(IMMessages_, aSendCutOffByTheEndOfARunOrASignOutFailsAndCanBeSentAgain) {
    // Written into the store by hand as Delivering, which is what a run leaves behind when it ends
    // in the middle of a send.
    auto leftBehind = textTo("bob", "cut off");
    leftBehind->from = "alice";
    leftBehind->conversationChatter = "bob";
    leftBehind->messageId = "left-delivering";
    leftBehind->deliveryState = IMDeliveryState::Delivering;
    ASSERT_TRUE(alice->store()->insert(*leftBehind));
    // The loop is not run, so this send is still queued when alice signs out on the next lines.
    auto queued = alice->asyncSendMessage(textTo("bob", "queued at sign-out"));
    EXPECT_EQ(queued->deliveryState, IMDeliveryState::Delivering);
    ASSERT_EQ(alice->logoff(false), std::nullopt);
    // The failure is set inside logoff, before the loop runs, so the message does not go on
    // looking as if it were on its way.
    EXPECT_EQ(queued->deliveryState, IMDeliveryState::Failed);
    // Gives anything still queued its chance to go out; bob hearing nothing shows that the
    // sign-out really withdrew the send.
    loop().runUntilIdle();
    EXPECT_TRUE(bobEar->received.empty());

    auto again = IMClient::make(service);
    login(again, "alice", "pa");
    auto stored = again->conversationForChatter("bob")->loadAllMessages();
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& message : stored) {
        SCOPED_TRACE(textOf(message));
        // Both cut-off sends end alike: one was failed by the sign-out, the other was still
        // Delivering in the store until the new client took it over.
        EXPECT_EQ(message->deliveryState, IMDeliveryState::Failed);
    }
    again->asyncResendMessage(stored[0]);
    loop().runUntilIdle();
    EXPECT_EQ(stored[0]->deliveryState, IMDeliveryState::Delivered);
    EXPECT_EQ(again->store()->message("alice", stored[0]->messageId)->deliveryState, IMDeliveryState::Delivered);
}

// A fetch writes only what it changed: a message read meanwhile stays read.
TEST_F(IMMessages_, aFetchLeavesTheReadMarkSetMeanwhile) {
    auto picture = platform::Image::solid(platform::Color{20, 160, 30, 255}, {300, 200});
    alice->asyncSendMessage(std::make_shared<IMMessage>(
        "bob", IMMessageBodies{std::make_shared<IMImageMessageBody>(IMChatImage{picture, "image.jpg", nullptr})}));
    loop().runUntilIdle();
    ASSERT_EQ(bobEar->received.size(), 1u);
    auto arrived = bobEar->received[0];
    auto conversation = bob->conversationForChatter("alice");
    // Marked through the conversation after arrived was handed out. Writing that object back whole
    // after the fetch could carry its earlier read state into the store.
    conversation->markAllMessagesAsRead(true);
    bob->asyncFetchMessage(arrived);
    loop().runUntilIdle();
    EXPECT_TRUE(bob->store()->message("alice", arrived->messageId)->isRead);
    EXPECT_EQ(conversation->unreadMessagesCount(), 0);
    // A new client has nothing in memory, so its count must come from the stored rows.
    bob.reset();
    auto bob2 = IMClient::make(service);
    login(bob2, "bob", "pb");
    EXPECT_EQ(bob2->conversationForChatter("alice")->unreadMessagesCount(), 0);
}

// The played mark of a voice is the receiver's own: it does not travel either way.
TEST(IMWire, theVoicePlayedMarkNeverTravels) {
    IMMessage message("bob", {std::make_shared<IMTextMessageBody>(IMChatText{"x"})});
    message.messageId = "m1";
    message.from = "alice";
    message.ext = std::make_shared<const platform::Json>(platform::Json{{"isPlayed", true}, {"note", 1}});
    auto wire = platform::JSONObject(std::string_view(toWire(message)));
    ASSERT_TRUE(wire);
    // Just the played mark is taken out; the rest of the extension travels unchanged.
    EXPECT_EQ((*wire)["ext"], (platform::Json{{"note", 1}}));
    // With the mark as the sole entry nothing is left to send, so the ext key is missing
    // altogether and not sent as an empty object. The value false is held back just like true.
    message.ext = std::make_shared<const platform::Json>(platform::Json{{"isPlayed", false}});
    EXPECT_FALSE(platform::JSONObject(std::string_view(toWire(message)))->contains("ext"));

    auto received = fromWire(R"({"id":"m2","from":"alice","to":"bob","chatType":0,"bodies":[{"type":"audio","name":"v.amr",)"
                             R"("remotePath":"f/1","length":10,"duration":2}],"ext":{"isPlayed":true}})");
    ASSERT_TRUE(received);
    // The rule holds on arrival too: a mark sent by a peer is removed, and an extension left empty
    // by that becomes none.
    EXPECT_EQ(received->ext, nullptr);
}

// Sizes, lengths and durations from the wire are within bounds: a negative or absurd one is
// unknown (0), never a negative number on a bubble.
TEST(IMWire, sizesLengthsAndDurationsOutOfBoundsAreUnknown) {
    struct Case {
        const char* what;
        // A piece of JSON without its braces, placed inside a body below, so that one row serves
        // three kinds of body.
        const char* fields;
        double width, height;
        std::int64_t length;
        int duration;
    };
    // The absurd numbers are chosen at the edges of integer types: 4294967295 is 2^32 - 1 and
    // would turn into -1 if cut down to a signed 32-bit duration, and 4294967296 would turn into 0
    // by losing its top bit.
    const Case cases[] = {
        {"as sent", R"("width":640,"height":480,"length":2048,"duration":12)", 640, 480, 2048, 12},
        {"negative", R"("width":-640,"height":-1,"length":-5,"duration":-3)", 0, 0, 0, 0},
        {"absurd", R"("width":1e300,"height":4294967296,"length":9223372036854775807,"duration":4294967295)", 0, 0, 0, 0},
        {"not numbers", R"("width":"wide","height":null,"length":"long","duration":"3")", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* type : {"audio", "video", "img"}) {
            SCOPED_TRACE(type);
            // Doubled braces are fmt's way of writing a single one; the two plain pairs take the
            // type and the fields.
            const auto received = fromWire(fmt::format(
                R"({{"id":"m","from":"alice","to":"bob","chatType":0,"bodies":[{{"type":"{}","remotePath":"f/1",{}}}]}})", type,
                c.fields));
            ASSERT_TRUE(received);
            const auto file = std::dynamic_pointer_cast<IMFileMessageBody>(received->firstBody());
            ASSERT_TRUE(file);
            EXPECT_EQ(file->fileLength, c.length);
            // The casts choose the checks: the length is compared for each type, while duration
            // and size are compared where the body has them.
            if (const auto voice = std::dynamic_pointer_cast<IMVoiceMessageBody>(file)) {
                EXPECT_EQ(voice->duration, c.duration);
            }
            if (const auto video = std::dynamic_pointer_cast<IMVideoMessageBody>(file)) {
                EXPECT_EQ(video->duration, c.duration);
            }
            if (const auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(file)) {
                EXPECT_EQ(visual->size.width, c.width);
                EXPECT_EQ(visual->size.height, c.height);
            }
        }
    }
}

// Ids the client makes come from the secure generator: 128 bits in hex, never the same.
TEST(IMWire, messageIdsAre32HexDigitsAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        auto id = newMessageId();
        ASSERT_EQ(id.size(), 32u);
        // Lower-case digits only, so the same id cannot turn up in two spellings.
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(id);
    }
    // The set swallows repeats, so 1000 entries after 1000 insertions means that no two ids were
    // equal.
    EXPECT_EQ(seen.size(), 1000u);
}
