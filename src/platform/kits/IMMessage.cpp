/*
 * Fills the bodies of outgoing messages from their content objects, copying the descriptive fields
 * into the body, and answers what a message's first body is.
 */
#include "platform/kits/IMMessage.h"

#include "platform/media/Image.h"

namespace platform::kits {

IMImageMessageBody::IMImageMessageBody(IMChatImage image, ImageRef thumbnail)
    : chatImage(std::move(image)), thumbnailImage(std::move(thumbnail)) {
    // Read from the member, because the parameter `image` has already been moved from.
    displayName = chatImage.displayName;
    if (chatImage.image) size = chatImage.image->size();
}

IMVideoMessageBody::IMVideoMessageBody(IMChatVideo chatVideo) : duration(chatVideo.duration) {
    displayName = chatVideo.displayName;
    localPath = chatVideo.localPath;
    size = chatVideo.size;
    thumbnailSize = chatVideo.size;
    thumbnailLocalPath = chatVideo.thumbnailLocalPath;
}

IMVoiceMessageBody::IMVoiceMessageBody(std::shared_ptr<IMChatVoice> voice) : chatVoice(std::move(voice)) {
    // A null voice becomes an empty one, so the reads below can dereference it.
    if (!chatVoice) chatVoice = std::make_shared<IMChatVoice>();
    displayName = chatVoice->displayName;
    localPath = chatVoice->localPath;
    duration = chatVoice->duration;
}

// Members initialise in declaration order: `conversationChatter` must stay declared before `to`,
// or it would copy a moved-from string.
IMMessage::IMMessage(std::string receiver, IMMessageBodies bodies)
    : conversationChatter(receiver), to(std::move(receiver)), messageBodies(std::move(bodies)) {}

std::shared_ptr<IMMessageBody> IMMessage::firstBody() const {
    return messageBodies.empty() ? nullptr : messageBodies.front();
}

std::optional<IMMessageBodyType> IMMessage::bodyType() const {
    auto body = firstBody();
    if (!body) return std::nullopt;
    return body->messageBodyType();
}

}  // namespace platform::kits
