#include "platform/media/WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

std::uint32_t wavLe32(const std::uint8_t* at) {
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
    return static_cast<double>(samples.size() / static_cast<std::size_t>(channels)) / sampleRate;
}

WavReadResult readWav(const std::filesystem::path& path) {
    WavReadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "cannot open " + path.string();
        return result;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        result.error = "not a RIFF/WAVE file";
        return result;
    }
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = wavLe32(bytes.data() + at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > bytes.size()) break;
            format = wavLe16(bytes.data() + body);
            channels = wavLe16(bytes.data() + body + 2);
            rate = wavLe32(bytes.data() + body + 4);
            bits = wavLe16(bytes.data() + body + 14);
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (!haveFormat) break;
            if (format != 1 || (bits != 8 && bits != 16) || channels < 1 || rate == 0) {
                result.error = "not 8- or 16-bit linear PCM";
                return result;
            }
            const std::size_t available = bytes.size() - body;
            result.truncated = size > available;
            const std::size_t length = result.truncated ? available : size;
            PcmAudio audio;
            audio.sampleRate = static_cast<int>(rate);
            audio.channels = channels;
            if (bits == 8) {
                for (std::size_t i = 0; i < length; ++i) {
                    audio.samples.push_back(static_cast<std::int16_t>((bytes[body + i] - 128) << 8));
                }
            } else {
                for (std::size_t i = 0; i + 1 < length; i += 2) {
                    audio.samples.push_back(static_cast<std::int16_t>(wavLe16(bytes.data() + body + i)));
                }
            }
            result.audio = std::move(audio);
            return result;
        }
        const std::size_t next = body + size + (size & 1);
        if (next <= at) break;
        at = next;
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
    for (const std::int16_t s : audio.samples) appendLe(data, static_cast<std::uint16_t>(s), 2);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace platform
