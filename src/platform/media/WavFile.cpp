/*
 * Turns RIFF/WAVE files into 16-bit samples held in memory, and such samples back into files.
 * readWav() walks the chunks after the 12-byte header, remembers the layout a fmt chunk gives and
 * converts the first data chunk that follows; its result carries either audio or an error text.
 * writeWav() puts the 44 bytes of wavHeader() before the samples. Numbers are taken apart and put
 * together byte by byte, so the host's byte order does not matter.
 */
#include "platform/media/WavFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/Settings.h"

namespace platform {

namespace {

std::uint32_t wavLe32(const std::uint8_t* at) {
    // Widened before shifting: a top byte of 128 or more, shifted by 24 as an int, would reach the
    // sign bit.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t wavLe16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

void appendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

double PcmAudio::duration() const {
    if (sampleRate <= 0 || channels <= 0) return 0;
    // Samples of all channels are interleaved, so they are divided into frames first: 88200 stereo
    // samples at 44100 Hz last 1 second.
    return static_cast<double>(samples.size() / static_cast<std::size_t>(channels)) / sampleRate;
}

std::uint64_t maxAudioSeconds() { return Settings::positiveNumber("MaxVoiceSeconds", kDefaultMaxAudioSeconds); }

WavReadResult readWav(const std::filesystem::path& path) {
    WavReadResult result;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // With the error code overload a missing file ends in the error below instead of an exception.
    const std::uint64_t fileSize = std::filesystem::file_size(path, ec);
    if (!in || ec) {
        result.error = "cannot open " + path.string();
        return result;
    }
    // Reads `count` bytes at `at`; false when the file does not hold them.
    auto readAt = [&](std::uint64_t at, std::uint8_t* out, std::size_t count) {
        if (at + count > fileSize) return false;
        in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count)));
    };
    std::uint8_t riff[12];
    if (!readAt(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        result.error = "not a RIFF/WAVE file";
        return result;
    }
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFormat = false;
    std::uint64_t at = 12;
    std::uint8_t chunk[8];
    // Ends when fewer than 8 bytes remain. Each pass moves on by at least the chunk header, so a
    // chunk of size 0 cannot stall it.
    while (readAt(at, chunk, sizeof chunk)) {
        const std::uint32_t size = wavLe32(chunk + 4);
        const std::uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t fmt[16];
            if (size < 16 || !readAt(body, fmt, sizeof fmt)) break;
            format = wavLe16(fmt);
            channels = wavLe16(fmt + 2);
            rate = wavLe32(fmt + 4);
            // The byte rate and block align at offsets 8 to 13 are passed over; sample size comes
            // from the bits alone.
            bits = wavLe16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) break;
            if (format != 1 || (bits != 8 && bits != 16) || channels < 1 || rate == 0) {
                result.error = "not 8- or 16-bit linear PCM";
                return result;
            }
            // Cannot wrap: the chunk header was read, so body is at most fileSize. A chunk
            // declaring 1000 bytes with 600 left is read as 600 and marked truncated.
            const std::uint64_t available = fileSize - body;
            result.truncated = size > available;
            const std::uint64_t length = result.truncated ? available : size;
            const std::uint64_t bytesPerSample = std::uint64_t(bits) / 8;
            // The samples are held whole while they play: never more than the longest voice.
            if (length / bytesPerSample > maxAudioSeconds() * rate * std::uint64_t(channels)) {
                result.error = "longer than " + std::to_string(maxAudioSeconds()) + " seconds";
                // Keeps truncated set only on results that carry audio.
                result.truncated = false;
                return result;
            }
            PcmAudio audio;
            audio.sampleRate = static_cast<int>(rate);
            audio.channels = channels;
            audio.samples.reserve(static_cast<std::size_t>(length / bytesPerSample));
            in.seekg(static_cast<std::streamoff>(body));
            std::vector<std::uint8_t> block(64 * 1024);
            for (std::uint64_t done = 0; done + bytesPerSample <= length;) {
                // Whole samples only; a last odd byte of 16-bit data is dropped.
                std::uint64_t want = std::min<std::uint64_t>(block.size(), length - done);
                // The block size is even, so this matters only at the end: 7 bytes of 16-bit data
                // give 6, and the loop stops with 1 left.
                want -= want % bytesPerSample;
                if (!in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(want))) break;
                for (std::size_t i = 0; i < want; i += bytesPerSample) {
                    // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0
                    // and 255 becomes 32512.
                    audio.samples.push_back(bits == 8 ? static_cast<std::int16_t>((block[i] - 128) << 8)
                                                      : static_cast<std::int16_t>(wavLe16(block.data() + i)));
                }
                done += want;
            }
            result.audio = std::move(audio);
            return result;
        }
        // Chunk bodies are padded to an even length that size leaves out: a body of 5 bytes at 20
        // puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    result.error = haveFormat ? "no data chunk" : "no format chunk";
    return result;
}

std::vector<std::uint8_t> wavHeader(int sampleRate, int channels, int bitsPerSample, std::uint32_t dataBytes) {
    std::vector<std::uint8_t> out;
    out.reserve(44);
    const auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
    const int blockAlign = channels * bitsPerSample / 8;
    text("RIFF");
    // The RIFF size counts what follows its own field: the other 36 header bytes and the data.
    appendLe(out, dataBytes + 36, 4);
    text("WAVE");
    text("fmt ");
    appendLe(out, 16, 4);
    appendLe(out, 1, 2);
    appendLe(out, static_cast<std::uint32_t>(channels), 2);
    appendLe(out, static_cast<std::uint32_t>(sampleRate), 4);
    appendLe(out, static_cast<std::uint32_t>(sampleRate * blockAlign), 4);
    appendLe(out, static_cast<std::uint32_t>(blockAlign), 2);
    appendLe(out, static_cast<std::uint32_t>(bitsPerSample), 2);
    text("data");
    appendLe(out, dataBytes, 4);
    return out;
}

bool writeWav(const std::filesystem::path& path, const PcmAudio& audio) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const auto header = wavHeader(audio.sampleRate, audio.channels, 16, static_cast<std::uint32_t>(audio.samples.size() * 2));
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<std::uint8_t> data;
    data.reserve(audio.samples.size() * 2);
    // Going through uint16_t keeps the two's complement bits: -2 is written as FE FF.
    for (const std::int16_t s : audio.samples) appendLe(data, static_cast<std::uint16_t>(s), 2);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Flushed here so that a failure to write out buffered bytes still reaches the caller; earlier
    // failed writes stay recorded in the stream.
    return static_cast<bool>(out.flush());
}

}  // namespace platform
