#pragma once
// PCM WAV files: the recorder writes them, the player and the recorder's fixture input read them.
// Only linear PCM of 8 or 16 bits is read; other encodings are refused with a reason.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PcmAudio {
    int sampleRate = 8000;
    int channels = 1;
    std::vector<std::int16_t> samples;  // interleaved; 8-bit input is widened to 16 bits

    // Seconds of sound: frames over the sample rate.
    double duration() const;
};

struct WavReadResult {
    std::optional<PcmAudio> audio;
    std::string error;         // why there is no audio
    bool truncated = false;    // the data chunk declares more bytes than the file holds
};

// The longest sound the player holds and the voice converter decodes, in seconds: the setting
// "MaxVoiceSeconds", 10 minutes by default.
inline constexpr std::uint64_t kDefaultMaxAudioSeconds = 600;
std::uint64_t maxAudioSeconds();

// Reads a RIFF/WAVE file: its "fmt " chunk and the samples of its "data" chunk (as many as the
// file holds when the chunk declares more). The file is read chunk by chunk, never whole; a data
// chunk of more than maxAudioSeconds() of sound is refused with an error before a sample is read.
WavReadResult readWav(const std::filesystem::path& path);

// The 44-byte header of a PCM WAV with `dataBytes` of samples.
std::vector<std::uint8_t> wavHeader(int sampleRate, int channels, int bitsPerSample, std::uint32_t dataBytes);

// Writes 16-bit samples as a PCM WAV; false when the file cannot be written.
bool writeWav(const std::filesystem::path& path, const PcmAudio& audio);

}  // namespace platform
