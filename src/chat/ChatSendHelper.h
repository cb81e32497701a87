#pragma once
// Builds one IM message of each kind (text, image, voice, video, location) for one peer and
// starts its asynchronous send on an IM client (the shared one unless one is given: a screen
// sends on the client it shows). Each message has exactly one body, the
// chat type given, the encryption flag and the extension given (the chat screens pass no
// encryption and no extension). A text goes with its emoji as bracket codes; an image goes as
// "image.jpg", written by the kit as JPEG at quality 0.6. The operations check nothing: the
// kit stores the message in the peer's conversation and returns it at once, and the outcome
// comes later through the client's delegates (didSendMessage). Main thread only; no state.

#include <memory>
#include <string>

#include "platform/core/JsonFwd.h"
#include "platform/kits/IMMessage.h"

namespace platform::kits {
class IMClient;
}

namespace muyou {

// The JPEG quality the IM kit writes a sent image with.
class ChatImageOptions : public platform::kits::IMImageOptions {};

class ChatSendHelper {
public:
    using Message = platform::kits::IMMessageRef;
    using Ext = std::shared_ptr<const platform::Json>;

    using Client = platform::kits::IMClient;

    // `messageType`: 0 one-to-one, 1 group, 2 chat room. `client`: none sends on the shared one.
    static Message sendTextMessageWithString(const std::string& str, const std::string& toUsername, int messageType,
                                             bool requireEncryption, Ext ext, Client* client = nullptr);
    static Message sendImageMessageWithImage(const platform::ImageRef& image, const std::string& toUsername,
                                             int messageType, bool requireEncryption, Ext ext,
                                             Client* client = nullptr);
    static Message sendVoice(std::shared_ptr<platform::kits::IMChatVoice> voice, const std::string& toUsername,
                             int messageType, bool requireEncryption, Ext ext, Client* client = nullptr);
    static Message sendVideo(const platform::kits::IMChatVideo& video, const std::string& toUsername, int messageType,
                             bool requireEncryption, Ext ext, Client* client = nullptr);
    static Message sendLocationLatitude(double latitude, double longitude, const std::string& address,
                                        const std::string& toUsername, int messageType, bool requireEncryption,
                                        Ext ext, Client* client = nullptr);
    // The common last step: a message to `username` with the one body, sent.
    static Message sendMessage(const std::string& username, std::shared_ptr<platform::kits::IMMessageBody> messageBody,
                               int messageType, bool requireEncryption, Ext ext, Client* client = nullptr);

    // The same with a group flag in place of the chat type: YES sends type 1, NO type 0.
    static Message sendTextMessageWithStringIsChatGroup(const std::string& str, const std::string& toUsername,
                                                        bool isChatGroup, bool requireEncryption, Ext ext);
    static Message sendImageMessageWithImageIsChatGroup(const platform::ImageRef& image, const std::string& toUsername,
                                                        bool isChatGroup, bool requireEncryption, Ext ext);
    static Message sendVoiceIsChatGroup(std::shared_ptr<platform::kits::IMChatVoice> voice,
                                        const std::string& toUsername, bool isChatGroup, bool requireEncryption,
                                        Ext ext);
    static Message sendVideoIsChatGroup(const platform::kits::IMChatVideo& video, const std::string& toUsername,
                                        bool isChatGroup, bool requireEncryption, Ext ext);
    static Message sendLocationLatitudeIsChatGroup(double latitude, double longitude, const std::string& address,
                                                   const std::string& toUsername, bool isChatGroup,
                                                   bool requireEncryption, Ext ext);
};

}  // namespace muyou
