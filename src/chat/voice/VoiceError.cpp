/*
 * Pairs a key's looked-up text with a code, without checking they match.
 */
#include "chat/voice/VoiceError.h"

#include "platform/views/core/Bundle.h"

namespace muyou {

VoiceError VoiceError::make(const char* key, int code) {
    return VoiceError{platform::Bundle::main().localizedString(key), code};
}

}  // namespace muyou
