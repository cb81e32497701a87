#pragma once
// Voice files made in the test: tones as 16-bit samples, WAV files around them (with a chunk of
// our choice before "data"), the bytes of a file, and the strongest frequency of some samples.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media/WavFile.h"

namespace muyou::test {

namespace fs = std::filesystem;

inline std::vector<std::int16_t> toneSamples(std::size_t count, double hertz, double amplitude = 8000, int rate = 8000) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate));
    }
    return samples;
}

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A PCM WAV of raw sample bytes in the given layout, with `extraChunk` (a whole chunk: id, size,
// body) between the format chunk and "data".
inline std::vector<std::uint8_t> wavFileBytes(const std::vector<std::uint8_t>& data, int channels = 1, int bits = 16,
                                              const std::vector<std::uint8_t>& extraChunk = {}) {
    auto bytes = platform::wavHeader(8000, channels, bits, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.begin() + 36, extraChunk.begin(), extraChunk.end());
    const auto riff = static_cast<std::uint32_t>(bytes.size() - 8 + data.size());
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

inline std::vector<std::uint8_t> pcm16Bytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

inline void writeMonoWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
    writeBytes(path, wavFileBytes(pcm16Bytes(samples)));
}

inline std::uint32_t le32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The frequency in whole hertz within [from, to] where the samples carry the most power.
inline int strongestFrequency(const std::vector<std::int16_t>& samples, int from, int to, int rate = 8000) {
    int best = from;
    double bestPower = -1;
    for (int f = from; f <= to; ++f) {
        const double w = 2 * std::numbers::pi * f / rate;
        const double coeff = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (const std::int16_t x : samples) {
            const double s0 = x + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace muyou::test
