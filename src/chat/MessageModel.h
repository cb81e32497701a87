#pragma once
// The view model of one chat message: everything a message cell and its bubble show, built by
// MessageModelManager::modelWithMessage from an IM message each time the chat screen formats
// one. The kind-specific fields are copied from the message's first body when the model is
// built and are not refreshed; status() and messageId() read the IM message at each call, so a
// delivery state or receipt that changes later shows at the next layout.
//
// Kinds (`type`), in the IM service's numbering: 1 text, 2 image, 3 video, 4 location, 5 voice;
// 6 file and 7 command carry the common fields only, and a message without a body is 0.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Geometry.h"

namespace platform {
class Image;
}
namespace platform::kits {
class IMClient;
class IMMessage;
class IMMessageBody;
}  // namespace platform::kits

namespace muyou {

class MessageModel {
public:
    int type = 0;
    bool isSender = false;  // sent by the signed-in IM account: shown on the right
    bool isRead = false;    // the message's read flag when the model was built
    int messageType = 0;    // the conversation type: 0 one-to-one, 1 group, 2 chat room
    std::optional<std::string> headImageURL;  // set by the chat screen after building
    std::string nickName;                     // set by the chat screen after building
    std::string username;                     // the sender's IM account
    std::string content;                      // text: with bracket codes turned into emoji
    // text: the content's size as its bubble wraps it, measured once (the content is not changed
    // once the model is built): rows are measured at every reload of the table, and a long text
    // takes long to lay out.
    mutable std::optional<platform::Size> measuredText;
    platform::Size size;                      // image: the image's; video: the video's
    platform::Size thumbnailSize;             // image: the thumbnail's; video: the video's
    std::optional<std::string> imageRemoteURL;      // received images
    std::optional<std::string> thumbnailRemoteURL;  // never filled
    std::shared_ptr<platform::Image> image;           // my images, videos: the thumbnail picture
    std::shared_ptr<platform::Image> thumbnailImage;  // images, videos: from the thumbnail file
    std::string localPath;   // image: the image file; video: the thumbnail; voice: the voice file
    std::string remotePath;  // voice
    int time = 0;            // voice: whole seconds
    std::shared_ptr<platform::kits::IMMessageBody> chatVoice;  // voice: the voice body
    bool isPlaying = false;  // voice: playing now (the viewer sets it)
    bool isPlayed = false;   // voice: played once on this device (the "isPlayed" extension)
    std::string address;     // location
    double latitude = 0, longitude = 0;
    std::shared_ptr<platform::kits::IMMessageBody> messageBody;
    std::shared_ptr<platform::kits::IMMessage> message;

    // The IM message's delivery state now: 0 pending, 1 delivering, 2 delivered, 3 failed (0
    // without a message).
    int status() const;
    // The IM message's id now (empty without a message).
    std::string messageId() const;
    // Whether the peer's read receipt for the message has arrived.
    bool isReadAcknowledged() const;
};

class MessageModelManager {
public:
    // A new model of `message` (never null), as the header says; a voice message without an
    // extension dictionary gets one holding "isPlayed" false, saved to the store. My messages
    // are told by the login of `client` (none: the shared client), which stores the mark.
    static std::shared_ptr<MessageModel> modelWithMessage(const std::shared_ptr<platform::kits::IMMessage>& message,
                                                          platform::kits::IMClient* client = nullptr);

    // A message the kit shares with the main thread is modelled on a worker from a copy of its
    // own, taken on the main thread (bodies and voice attachment copied too): the worker reads and
    // writes only the copy while the kit goes on changing the original.
    static std::shared_ptr<platform::kits::IMMessage> copyForWorker(const platform::kits::IMMessage& message);
    // On the main thread, once a model of such a copy is done: the model speaks of the original
    // again (its state, receipts and bodies read live), and an extension the worker gave the copy
    // is kept on the original.
    static void adoptOriginal(MessageModel& model, const std::shared_ptr<platform::kits::IMMessage>& original);
};

}  // namespace muyou
