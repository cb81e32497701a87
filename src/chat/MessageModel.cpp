/*
 * Turns a chat message into the flat set of fields a cell shows, and lets that work run away from
 * the main thread. modelWithMessage fills the common fields, then those that belong to the kind of
 * the first body. For a worker the order is copyForWorker on the main thread, modelWithMessage on
 * the copy, then adoptOriginal back on the main thread. The copy matters because modelling a voice
 * message can write to the message's extension.
 */
#include "chat/MessageModel.h"

#include <nlohmann/json.hpp>

#include "chat/ConvertToCommonEmoticonsHelper.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMMessage.h"
#include "platform/media/Image.h"

namespace muyou {

namespace kits = platform::kits;

int MessageModel::status() const {
    return message ? static_cast<int>(message->deliveryState) : 0;
}

std::string MessageModel::messageId() const {
    return message ? message->messageId : std::string();
}

bool MessageModel::isReadAcknowledged() const {
    return message && message->isReadAcked;
}

namespace {

// A message's picture is shown in a bubble at most 120 points across, 360 pixels at scale 3:
// it is decoded at that size once (the file may come from the peer, at any size) and shared by
// every row built from it.
constexpr int kShownPicturePixels = 360;

platform::ImageRef pictureAt(const std::string& path) {
    return path.empty() ? nullptr : platform::Image::thumbnailFromFile(path, kShownPicturePixels);
}

// The played mark of a voice message (as MessageModel.h says): its "isPlayed", or, without an
// extension dictionary, a new one holding false, saved to the store.
bool playedMark(kits::IMMessage& message, kits::IMClient& client) {
    // Only a boolean true counts as played: a missing key or a value of another type, such as the
    // number 1, gives false, and the dictionary is left as it is.
    if (message.ext) {
        const auto found = message.ext->find("isPlayed");
        return found != message.ext->end() && found->is_boolean() && found->get<bool>();
    }
    message.ext = std::make_shared<const platform::Json>(platform::Json{{"isPlayed", false}});
    client.updateMessageExtToDB(message);
    return false;
}

}  // namespace

std::shared_ptr<MessageModel> MessageModelManager::modelWithMessage(const kits::IMMessageRef& message,
                                                                    kits::IMClient* client) {
    auto model = std::make_shared<MessageModel>();
    if (!message) return model;
    const auto body = message->firstBody();
    kits::IMClient& im = client ? *client : kits::IMClient::shared();
    const auto login = im.loginInfo();
    const std::string& sender =
        message->messageType == kits::IMConversationType::Chat ? message->from : message->groupSenderName;
    model->isRead = message->isRead;
    model->messageBody = body;
    model->message = message;
    model->type = body ? static_cast<int>(body->messageBodyType()) : 0;
    // Without a login, or with an empty username, no message counts as mine; the check for empty
    // keeps an empty sender from matching an empty login.
    model->isSender = login && !login->username.empty() && login->username == sender;
    model->isPlaying = false;
    model->messageType = static_cast<int>(message->messageType);
    model->username = model->messageType == 0 ? message->from : message->groupSenderName;

    // The casts below rely on messageBodyType() naming the body's true class, as static_cast
    // checks nothing. A missing body has type 0 and ends in the default case, so no case
    // dereferences null.
    switch (model->type) {
        case 1:
            model->content = ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(
                static_cast<const kits::IMTextMessageBody&>(*body).text);
            break;
        case 2: {
            const auto& image = static_cast<const kits::IMImageMessageBody&>(*body);
            model->thumbnailSize = image.thumbnailSize;
            model->size = image.size;
            model->localPath = image.localPath;
            model->thumbnailImage = pictureAt(image.thumbnailLocalPath);
            // My picture is set from the thumbnail file; a received one gets its URL, and only
            // when there is one, so imageRemoteURL is left unset rather than empty.
            if (model->isSender) {
                model->image = pictureAt(image.thumbnailLocalPath);
            } else if (!image.remotePath.empty()) {
                model->imageRemoteURL = image.remotePath;
            }
            break;
        }
        case 3: {
            const auto& video = static_cast<const kits::IMVideoMessageBody&>(*body);
            model->thumbnailSize = video.size;
            model->size = video.size;
            model->localPath = video.thumbnailLocalPath;
            model->thumbnailImage = pictureAt(video.thumbnailLocalPath);
            model->image = model->thumbnailImage;
            break;
        }
        case 4: {
            const auto& location = static_cast<const kits::IMLocationMessageBody&>(*body);
            model->address = location.address;
            model->latitude = location.latitude;
            model->longitude = location.longitude;
            break;
        }
        case 5: {
            const auto& voice = static_cast<const kits::IMVoiceMessageBody&>(*body);
            model->time = voice.duration;
            model->chatVoice = body;
            model->isPlayed = playedMark(*message, im);
            model->localPath = voice.localPath;
            model->remotePath = voice.remotePath;
            break;
        }
        default:
            break;
    }
    return model;
}

namespace {

// Copies as the concrete class, since a copy made as the base would lose the fields of the kind.
// Body must match the real class, because the cast is unchecked.
template <typename Body>
std::shared_ptr<kits::IMMessageBody> copied(const kits::IMMessageBody& body) {
    return std::make_shared<Body>(static_cast<const Body&>(body));
}

std::shared_ptr<kits::IMMessageBody> copyOfBody(const std::shared_ptr<kits::IMMessageBody>& body) {
    if (!body) return nullptr;
    switch (body->messageBodyType()) {
        case kits::IMMessageBodyType::Text: return copied<kits::IMTextMessageBody>(*body);
        case kits::IMMessageBodyType::Image: return copied<kits::IMImageMessageBody>(*body);
        case kits::IMMessageBodyType::Video: return copied<kits::IMVideoMessageBody>(*body);
        case kits::IMMessageBodyType::Location: return copied<kits::IMLocationMessageBody>(*body);
        case kits::IMMessageBodyType::Voice: {
            auto voice = std::static_pointer_cast<kits::IMVoiceMessageBody>(copied<kits::IMVoiceMessageBody>(*body));
            // Copying the body copies only its pointer to the attachment, so the attachment is
            // copied as well; otherwise the worker and the main thread would share it.
            if (voice->chatVoice) voice->chatVoice = std::make_shared<kits::IMChatVoice>(*voice->chatVoice);
            return voice;
        }
        case kits::IMMessageBodyType::File: return copied<kits::IMFileMessageBody>(*body);
        case kits::IMMessageBodyType::Command: return copied<kits::IMCommandMessageBody>(*body);
    }
    return body;
}

}  // namespace

std::shared_ptr<kits::IMMessage> MessageModelManager::copyForWorker(const kits::IMMessage& message) {
    auto copy = std::make_shared<kits::IMMessage>(message);
    // The copied message still points at the original's bodies; looping by reference lets each
    // slot be replaced with a copy.
    for (auto& body : copy->messageBodies) body = copyOfBody(body);
    return copy;
}

void MessageModelManager::adoptOriginal(MessageModel& model, const std::shared_ptr<kits::IMMessage>& original) {
    if (!original) return;
    // The extension moves over only if the original still has none: if the copy was given
    // "isPlayed" false while the original meanwhile got true, the original's stays. This must come
    // before the next assignment, which lets go of the copy.
    if (model.message && model.message != original && model.message->ext && !original->ext)
        original->ext = model.message->ext;
    model.message = original;
    // Only fields already set are exchanged, so chatVoice stays null for kinds other than voice.
    if (model.messageBody) model.messageBody = original->firstBody();
    if (model.chatVoice) model.chatVoice = original->firstBody();
}

}  // namespace muyou
