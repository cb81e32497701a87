// Any bytes as a voice message's AMR file: the file reader's frame walk and the decoder through
// to the WAV they write, which the player's WAV reader must then read whole, one 160-sample
// frame a decoded frame. The longest voice is set to 2 seconds (100 frames) so that inputs
// reach it: a file past it gives no frames and leaves no WAV. The same bytes as a recorder's
// WAV go through the encoder, and the player reads them within the same limit.

#include <cstdint>
#include <filesystem>
#include <span>

#include "FuzzSupport.h"
#include "chat/voice/VoiceConverter.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/media/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::LogCapture quiet;
    static const std::filesystem::path folder = [] {
        fuzz::home();
        platform::Settings::set("MaxVoiceSeconds", "2");
        return platform::Sandbox::tmp();
    }();
    constexpr int kMaxFrames = 2 * 50;
    static const std::string input = (folder / "input").string();
    static const std::string wav = (folder / "decoded.wav").string();
    static const std::string amr = (folder / "encoded.amr").string();
    std::error_code ec;
    std::filesystem::remove(wav, ec);
    std::filesystem::remove(amr, ec);
    fuzz::writeFile(input, {data, size});

    (void)muyou::voice_file_is_amr(input);
    (void)muyou::voice_file_is_mp3(input);
    const int frames = muyou::voice_amr_to_wav_file(input, wav);
    fuzz::require(frames <= kMaxFrames, "no more frames than the longest voice holds");
    if (frames == 0) fuzz::require(!std::filesystem::exists(wav, ec), "a refused voice leaves no WAV");
    if (frames > 0) {
        const auto read = platform::readWav(wav);
        fuzz::require(read.audio.has_value() && !read.truncated, "the decoded WAV reads");
        fuzz::require(read.audio->channels == 1 && read.audio->sampleRate == 8000, "the decoded WAV is 8 kHz mono");
        fuzz::require(read.audio->samples.size() == std::size_t(frames) * 160, "the WAV holds every decoded frame");
    }

    if (const auto read = platform::readWav(input); read.audio) {
        const auto& audio = *read.audio;
        fuzz::require(audio.samples.size() <= std::size_t(2) * std::size_t(audio.sampleRate) * std::size_t(audio.channels),
                      "the player holds no more than the longest voice");
    }
    if (muyou::voice_wav_to_amr_file(input, amr, 1, 16) > 0) {
        fuzz::require(muyou::voice_file_is_amr(amr) == 1, "an encoded voice file starts with the AMR magic");
    }
    return 0;
}
