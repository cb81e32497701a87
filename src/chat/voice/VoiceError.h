#pragma once
// The voice layer's failures: a code telling the case and, as its domain, the strings table's
// text for a key (the key itself when the table has none), looked up when the failure happens.
// Callers show their own message.

#include <string>

namespace muyou {

struct VoiceError {
    std::string domain;
    int code = 0;

    static VoiceError make(const char* key, int code);
};

namespace voice_error {
inline constexpr int kRecordTooShort = -100;      // "error.recordTooShort"
inline constexpr int kNoWavToPlay = -101;         // "error.initRecorderFail"
inline constexpr int kRecordStopping = -102;      // "error.recordStoping"
inline constexpr int kRecordNotBegun = -103;      // "error.recordNotBegin"
inline constexpr int kRecordNotConverted = -104;  // "error.recordConvertFail": no frame of voice
inline constexpr int kNotFound = 1010;            // "error.notFound"
inline constexpr int kInitFailed = 1035;          // "error.initRecorderFail" / "error.initPlayerFail"
inline constexpr int kPlayFailed = 1037;          // "error.palyFail"
}  // namespace voice_error

}  // namespace muyou
