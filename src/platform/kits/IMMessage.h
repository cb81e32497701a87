#pragma once
// Messages of the instant-messaging kit: a message, its bodies (text, image, video, location,
// voice, file, command) and the content objects a body is made from, the delivery states, the
// download states of attachments and thumbnails, and a read receipt.
//
// What is final here (the chat screens build on it): the names and meanings of every type,
// member and enumerator below and their numbers (body kinds 1..7, delivery states 0..3, download
// states 0..3, chat types 0..2). Later changes only add members.
//
// A message is shared: the kit keeps the one a send returned and sets its delivery state and
// its timestamp when the service answers, so the screen that holds it sees the outcome. Messages
// loaded from the store are fresh objects on every load. Plain values, no locking: a message is
// changed on the main thread by the kit, and a screen that reads one on a worker thread reads a
// copy or accepts a value of a moment ago (states are whole integers).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/JsonFwd.h"

namespace platform {
class Image;
using ImageRef = std::shared_ptr<Image>;
}  // namespace platform

namespace platform::kits {

// The kind of a conversation and of a message in it: 0 one-to-one, 1 group, 2 chat room.
enum class IMConversationType { Chat = 0, GroupChat = 1, ChatRoom = 2 };

// The kind of a message body.
enum class IMMessageBodyType { Text = 1, Image = 2, Video = 3, Location = 4, Voice = 5, File = 6, Command = 7 };

// Where a message is on its way to the peer: 0 pending, 1 delivering, 2 delivered (stored by the
// service for the peer), 3 failed.
enum class IMDeliveryState { Pending = 0, Delivering = 1, Delivered = 2, Failed = 3 };

// An attachment's or a thumbnail's local copy: 0 downloading, 1 downloaded, 2 failed, 3 not
// fetched yet. "2 or more" means: not on this device.
enum class IMDownloadStatus { Downloading = 0, Successed = 1, Failed = 2, Pending = 3 };

// --- Content objects, what a body is made from ---

// The options an image is written with before it goes up: JPEG at `compressionQuality` (0..1).
class IMImageOptions {
public:
    virtual ~IMImageOptions() = default;
    double compressionQuality = 0.6;
};

struct IMChatText {
    std::string text;
};

// A picture to send and its display name; the kit writes it as JPEG at the quality of
// `imageOptions` (0.6 when none) when the message is sent.
struct IMChatImage {
    ImageRef image;
    std::string displayName;
    std::shared_ptr<IMImageOptions> imageOptions;
};

// A recorded voice file (AMR): its path, display name and length in whole seconds. Shared with
// the body made of it: the kit sets `localPath` when it fetches the file of a received voice.
struct IMChatVoice {
    std::string localPath;
    std::string displayName;
    int duration = 0;
};

// A movie file (MPEG-4), its display name, its length in seconds and, when known, its picture
// size and a thumbnail file.
struct IMChatVideo {
    std::string localPath;
    std::string displayName;
    int duration = 0;
    Size size;
    std::string thumbnailLocalPath;
};

struct IMChatLocation {
    double latitude = 0;
    double longitude = 0;
    std::string address;
};

// --- Bodies ---

class IMMessageBody {
public:
    virtual ~IMMessageBody() = default;
    virtual IMMessageBodyType messageBodyType() const = 0;
};

class IMTextMessageBody final : public IMMessageBody {
public:
    explicit IMTextMessageBody(IMChatText chatText) : text(std::move(chatText.text)) {}
    IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Text; }
    std::string text;
};

// A body with a file: its display name, where it is on this device (empty until fetched, for a
// received one), where it is on the service (empty until uploaded, for one of mine), its length
// in bytes and the state of the local copy.
class IMFileMessageBody : public IMMessageBody {
public:
    IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::File; }
    std::string displayName;
    std::string localPath;
    std::string remotePath;
    std::int64_t fileLength = 0;
    IMDownloadStatus attachmentDownloadStatus = IMDownloadStatus::Successed;
};

// An image or a video: the picture's size and a thumbnail (a small JPEG) with its own paths and
// download state.
class IMVisualMessageBody : public IMFileMessageBody {
public:
    Size size;
    Size thumbnailSize;
    std::string thumbnailLocalPath;
    std::string thumbnailRemotePath;
    IMDownloadStatus thumbnailDownloadStatus = IMDownloadStatus::Successed;
};

class IMImageMessageBody final : public IMVisualMessageBody {
public:
    // For sending: the picture is written to a file (and its thumbnail made) by the send.
    // `thumbnail` none: the kit makes one.
    explicit IMImageMessageBody(IMChatImage chatImage, ImageRef thumbnail = nullptr);
    IMImageMessageBody() = default;
    IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Image; }
    // What the send writes; empty once written (and for stored or received images).
    IMChatImage chatImage;
    ImageRef thumbnailImage;
};

class IMVideoMessageBody final : public IMVisualMessageBody {
public:
    explicit IMVideoMessageBody(IMChatVideo chatVideo);
    IMVideoMessageBody() = default;
    IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Video; }
    int duration = 0;
};

class IMVoiceMessageBody final : public IMFileMessageBody {
public:
    explicit IMVoiceMessageBody(std::shared_ptr<IMChatVoice> chatVoice);
    IMVoiceMessageBody() = default;
    IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Voice; }
    int duration = 0;
    // The voice attachment: the player plays its localPath.
    std::shared_ptr<IMChatVoice> chatVoice;
};

class IMLocationMessageBody final : public IMMessageBody {
public:
    explicit IMLocationMessageBody(IMChatLocation location)
        : latitude(location.latitude), longitude(location.longitude), address(std::move(location.address)) {}
    IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Location; }
    double latitude = 0;
    double longitude = 0;
    std::string address;
};

// A command: an action name for the app, never shown as a message row.
class IMCommandMessageBody final : public IMMessageBody {
public:
    explicit IMCommandMessageBody(std::string action) : action(std::move(action)) {}
    IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Command; }
    std::string action;
};

using IMMessageBodies = std::vector<std::shared_ptr<IMMessageBody>>;

// --- Messages ---

class IMMessage {
public:
    // A new message to `receiver` with `bodies`; the send gives it its id, sender and time.
    IMMessage(std::string receiver, IMMessageBodies bodies);
    IMMessage() = default;

    std::string messageId;            // unique; made by the kit when sent or received
    std::string conversationChatter;  // the peer: the other party of the conversation
    std::string from;                 // the sender's IM id
    std::string to;                   // the receiver's IM id
    std::string groupSenderName;      // in a group: who wrote it (empty in one-to-one chats)
    IMConversationType messageType = IMConversationType::Chat;
    bool requireEncryption = false;
    bool isRead = false;          // read on this device
    bool isReadAcked = false;     // mine: the peer's read receipt came; received: I sent one
    bool isDeliveredAcked = false;
    bool isOfflineMessage = false;  // came while this account was logged out
    IMDeliveryState deliveryState = IMDeliveryState::Pending;
    std::int64_t timestamp = 0;     // Unix milliseconds
    // The extension dictionary (an object), none when the message has none. Replace it and call
    // IMClient::updateMessageExtToDB to keep the change.
    std::shared_ptr<const Json> ext;
    IMMessageBodies messageBodies;

    // The first body, or none.
    std::shared_ptr<IMMessageBody> firstBody() const;
    // The first body's kind; none for a message without a body.
    std::optional<IMMessageBodyType> bodyType() const;
};

using IMMessageRef = std::shared_ptr<IMMessage>;
using IMMessages = std::vector<IMMessageRef>;

// The peer read one of my messages.
struct IMReceipt {
    std::string chatId;        // the id of the message that was read
    std::string from;          // who read it
    std::string to;            // me
    std::int64_t timestamp = 0;
};

}  // namespace platform::kits
