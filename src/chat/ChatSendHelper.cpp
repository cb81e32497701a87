/*
 * Wraps content of each kind in a message body and passes it to sendMessage(), which builds the
 * message around it and hands it to the IM client. The variants with a group flag turn the flag
 * into a chat type number and call the matching numbered variant, so every send ends in the same
 * place. Nothing is kept between calls, and the message returned is the one the client gives back.
 */
#include "chat/ChatSendHelper.h"

#include "chat/ConvertToCommonEmoticonsHelper.h"
#include "platform/kits/IMKit.h"

namespace muyou {

namespace kits = platform::kits;

namespace {

// Applies to images only, through the options object that travels with the image.
constexpr double kImageQuality = 0.6;
constexpr const char* kImageName = "image.jpg";

// A chat type of the kit from the caller's number; an unknown number goes as one-to-one.
kits::IMConversationType chatType(int messageType) {
    // The range check comes before the cast, so the enumeration never receives a number outside 0
    // to 2: 2 is cast as it is, while 3 or -1 becomes Chat. The cast relies on the kit numbering
    // its types as callers do.
    return messageType >= 0 && messageType <= 2 ? static_cast<kits::IMConversationType>(messageType)
                                                : kits::IMConversationType::Chat;
}

// Yields only 0 or 1, so a chat room (2) can be reached only through the variants that take a
// number.
int typeOfGroupFlag(bool isChatGroup) { return isChatGroup ? 1 : 0; }

}  // namespace

// Takes over the body and the extension pointer. A new kind of message needs only its own body and
// a call to this method to get the same type, encryption and extension handling.
ChatSendHelper::Message ChatSendHelper::sendMessage(const std::string& username,
                                                    std::shared_ptr<kits::IMMessageBody> messageBody, int messageType,
                                                    bool requireEncryption, Ext ext, Client* client) {
    auto message = std::make_shared<kits::IMMessage>(username, kits::IMMessageBodies{std::move(messageBody)});
    // All properties are set before the send, since the client gets the message in the last
    // statement.
    message->requireEncryption = requireEncryption;
    message->messageType = chatType(messageType);
    message->ext = std::move(ext);
    // A null client selects the shared one here, and only here; the other methods pass the pointer
    // on untouched.
    return (client ? *client : kits::IMClient::shared()).asyncSendMessage(message);
}

ChatSendHelper::Message ChatSendHelper::sendTextMessageWithString(const std::string& str, const std::string& toUsername,
                                                                  int messageType, bool requireEncryption, Ext ext,
                                                                  Client* client) {
    // The conversion runs before the body is built, so the message holds the converted text and
    // not the string the caller passed.
    auto body = std::make_shared<kits::IMTextMessageBody>(
        kits::IMChatText{ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(str)});
    return sendMessage(toUsername, std::move(body), messageType, requireEncryption, std::move(ext), client);
}

ChatSendHelper::Message ChatSendHelper::sendImageMessageWithImage(const platform::ImageRef& image,
                                                                  const std::string& toUsername, int messageType,
                                                                  bool requireEncryption, Ext ext, Client* client) {
    // A fresh options object for each image, so no two messages share one.
    auto options = std::make_shared<ChatImageOptions>();
    options->compressionQuality = kImageQuality;
    auto body = std::make_shared<kits::IMImageMessageBody>(kits::IMChatImage{image, kImageName, options}, nullptr);
    return sendMessage(toUsername, std::move(body), messageType, requireEncryption, std::move(ext), client);
}

// The caller's voice object is shared with the body, not copied, so it should not be changed once
// it has been passed in.
ChatSendHelper::Message ChatSendHelper::sendVoice(std::shared_ptr<kits::IMChatVoice> voice,
                                                  const std::string& toUsername, int messageType,
                                                  bool requireEncryption, Ext ext, Client* client) {
    auto body = std::make_shared<kits::IMVoiceMessageBody>(std::move(voice));
    return sendMessage(toUsername, std::move(body), messageType, requireEncryption, std::move(ext), client);
}

ChatSendHelper::Message ChatSendHelper::sendVideo(const kits::IMChatVideo& video, const std::string& toUsername,
                                                  int messageType, bool requireEncryption, Ext ext,
                                                  Client* client) {
    auto body = std::make_shared<kits::IMVideoMessageBody>(video);
    return sendMessage(toUsername, std::move(body), messageType, requireEncryption, std::move(ext), client);
}

ChatSendHelper::Message ChatSendHelper::sendLocationLatitude(double latitude, double longitude,
                                                             const std::string& address, const std::string& toUsername,
                                                             int messageType, bool requireEncryption, Ext ext,
                                                             Client* client) {
    // Latitude goes first, then longitude; both are doubles, so a swapped pair would compile
    // without complaint.
    auto body = std::make_shared<kits::IMLocationMessageBody>(kits::IMChatLocation{latitude, longitude, address});
    return sendMessage(toUsername, std::move(body), messageType, requireEncryption, std::move(ext), client);
}

// This and the other group flag variants take no client, so they send on the shared one. A screen
// that shows another client has to call the numbered variant and name it.
ChatSendHelper::Message ChatSendHelper::sendTextMessageWithStringIsChatGroup(const std::string& str,
                                                                             const std::string& toUsername,
                                                                             bool isChatGroup, bool requireEncryption,
                                                                             Ext ext) {
    return sendTextMessageWithString(str, toUsername, typeOfGroupFlag(isChatGroup), requireEncryption, std::move(ext));
}

ChatSendHelper::Message ChatSendHelper::sendImageMessageWithImageIsChatGroup(const platform::ImageRef& image,
                                                                             const std::string& toUsername,
                                                                             bool isChatGroup, bool requireEncryption,
                                                                             Ext ext) {
    // A true flag arrives in sendMessage() as 1 and a false one as 0, both inside the range
    // chatType() accepts.
    return sendImageMessageWithImage(image, toUsername, typeOfGroupFlag(isChatGroup), requireEncryption, std::move(ext));
}

ChatSendHelper::Message ChatSendHelper::sendVoiceIsChatGroup(std::shared_ptr<kits::IMChatVoice> voice,
                                                             const std::string& toUsername, bool isChatGroup,
                                                             bool requireEncryption, Ext ext) {
    // The voice pointer is moved through each step to the body, which ends up holding this
    // reference.
    return sendVoice(std::move(voice), toUsername, typeOfGroupFlag(isChatGroup), requireEncryption, std::move(ext));
}

ChatSendHelper::Message ChatSendHelper::sendVideoIsChatGroup(const kits::IMChatVideo& video,
                                                             const std::string& toUsername, bool isChatGroup,
                                                             bool requireEncryption, Ext ext) {
    return sendVideo(video, toUsername, typeOfGroupFlag(isChatGroup), requireEncryption, std::move(ext));
}

ChatSendHelper::Message ChatSendHelper::sendLocationLatitudeIsChatGroup(double latitude, double longitude,
                                                                        const std::string& address,
                                                                        const std::string& toUsername,
                                                                        bool isChatGroup, bool requireEncryption,
                                                                        Ext ext) {
    // The flag takes the place of the type number, after the address and the receiver. Those two
    // are both strings, so their order is not checked by the compiler.
    return sendLocationLatitude(latitude, longitude, address, toUsername, typeOfGroupFlag(isChatGroup),
                                requireEncryption, std::move(ext));
}

}  // namespace muyou
