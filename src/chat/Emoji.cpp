/*
 * Encodes code points as UTF-8 and builds the emoji panel's key texts from one ordered table.
 */
#include "chat/Emoji.h"

namespace muyou {

// For 0x1F60A the three six-bit groups are 1F, 18 and 0A, giving the bytes F0 9F 98 8A.
std::string Emoji::emojiWithCode(std::uint32_t code) {
    std::string text(4, '\0');
    text[0] = char(0xF0);
    text[1] = char(0x80 + ((code >> 12) & 0x3F));
    text[2] = char(0x80 + ((code >> 6) & 0x3F));
    text[3] = char(0x80 + (code & 0x3F));
    return text;
}

std::vector<std::string> Emoji::allEmoji() { return EmojiEmoticons::allEmoticons(); }

const std::vector<std::uint32_t>& EmojiEmoticons::keyCodes() {
    // Built once, on the first call, and shared by reference; allEmoticons encodes a new list from
    // it each time.
    static const std::vector<std::uint32_t> codes = {
        0x1F60A, 0x1F603, 0x1F609, 0x1F62E, 0x1F60B, 0x1F60E, 0x1F621, 0x1F616,  //
        0x1F633, 0x1F61E, 0x1F62D, 0x1F610, 0x1F607, 0x1F62C, 0x1F606, 0x1F631,  //
        0x1F634, 0x1F615, 0x1F637, 0x1F62F, 0x1F60F, 0x1F611, 0x1F496, 0x1F494,  //
        0x1F319, 0x1F31F, 0x1F31E, 0x1F60D, 0x1F61A, 0x1F48B, 0x1F339, 0x1F44D,  //
        0x1F602, 0x1F613, 0x1F618,
    };
    return codes;
}

std::vector<std::string> EmojiEmoticons::allEmoticons() {
    std::vector<std::string> faces;
    for (std::uint32_t code : keyCodes()) faces.push_back(Emoji::emojiWithCode(code));
    return faces;
}

}  // namespace muyou
