// Voice conversion: a 60-second recording (8 kHz 16-bit mono, a voice-like signal) turned into
// AMR-NB as a finished recording is, and the AMR turned back into WAV as on its first play, each
// with its multiple of real time. Beside them, on the same WAV in the same run, ffmpeg's AMR-NB
// encoder (libopencore_amrnb, the same codec library) as a separate process: the anchor. Its
// figure includes the process start; BM_FfmpegStartOnly gives that start alone.
//
//   bench/run-voice-bench (installs ffmpeg with libavcodec-extra when missing)

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunToEnd.h"
#include "chat/voice/VoiceConverter.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSeconds = 60;
constexpr int kRate = 8000;

const fs::path& benchFolder() {
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / ("muyou-voice-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }();
    return folder;
}

// A minute of a voice-like signal: a 140 Hz fundamental with harmonics, its loudness and pitch
// moving at syllable rate, with a little noise, so the codec works as it does on speech.
const fs::path& sixtySecondWav() {
    static const fs::path wav = [] {
        const fs::path path = benchFolder() / "minute.wav";
        const std::size_t count = static_cast<std::size_t>(kSeconds) * kRate;
        std::vector<std::uint8_t> bytes;
        const auto le = [&](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
        le(static_cast<std::uint32_t>(36 + count * 2), 4);
        bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        le(16, 4), le(1, 2), le(1, 2), le(kRate, 4), le(kRate * 2, 4), le(2, 2), le(16, 2);
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
        le(static_cast<std::uint32_t>(count * 2), 4);
        std::uint32_t noise = 12345;
        double phase = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double pitch = 140 + 30 * std::sin(2 * std::numbers::pi * 0.7 * t);
            phase += 2 * std::numbers::pi * pitch / kRate;
            const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
            double v = 0;
            for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) / h;
            noise = noise * 1664525u + 1013904223u;
            v = 5000 * envelope * v + static_cast<double>(static_cast<std::int32_t>(noise >> 16) - 32768) / 64;
            le(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0))), 2);
        }
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }();
    return wav;
}

void BM_WavToAmr60s(benchmark::State& state) {
    const std::string wav = sixtySecondWav().string(), amr = (benchFolder() / "minute.amr").string();
    int frames = 0;
    for (auto _ : state) {
        frames = muyou::voice_wav_to_amr_file(wav, amr, 1, 16);
        benchmark::DoNotOptimize(frames);
    }
    if (frames != kSeconds * 50) state.SkipWithError("the minute did not encode to 3000 frames");
    state.counters["frames"] = frames;
    state.counters["amr_bytes"] = static_cast<double>(fs::file_size(amr));
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WavToAmr60s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AmrToWavFirstPlay60s(benchmark::State& state) {
    const std::string amr = (benchFolder() / "first-play.amr").string(), wav = (benchFolder() / "first-play.wav").string();
    muyou::voice_wav_to_amr_file(sixtySecondWav().string(), amr, 1, 16);
    int frames = 0;
    for (auto _ : state) {
        frames = muyou::voice_amr_to_wav_file(amr, wav);
        benchmark::DoNotOptimize(frames);
    }
    if (frames != kSeconds * 50) state.SkipWithError("the AMR did not decode to 3000 frames");
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AmrToWavFirstPlay60s)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hostile voice: 8 MB of one-byte frames, each standing for 20 ms (some 2.7 GB of WAV if
// decoded whole). The decode stops past the longest voice played (10 minutes, 30000 frames) and
// refuses the file: the time is what those frames cost, the WAV is removed.
void BM_AmrToWavOf8MbOfOneByteFrames(benchmark::State& state) {
    const fs::path amr = benchFolder() / "one-byte-frames.amr", wav = benchFolder() / "one-byte-frames.wav";
    {
        std::ofstream out(amr, std::ios::binary);
        out << "#!AMR\n" << std::string(8u << 20, '\x7C');
    }
    int frames = -1;
    for (auto _ : state) frames = muyou::voice_amr_to_wav_file(amr.string(), wav.string());
    if (frames != 0 || fs::exists(wav)) state.SkipWithError("the voice was not refused");
    state.SetLabel("refused, no WAV");
}
BENCHMARK(BM_AmrToWavOf8MbOfOneByteFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegWavToAmr60s(benchmark::State& state) {
    const std::string wav = sixtySecondWav().string(), amr = (benchFolder() / "ffmpeg.amr").string();
    for (auto _ : state) {
        if (!bench::runToEnd({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", wav, "-c:a", "libopencore_amrnb",
                  "-b:a", "12.2k", "-ar", "8000", "-ac", "1", amr})) {
            state.SkipWithError("ffmpeg with libopencore_amrnb did not run (bench/run-voice-bench installs it)");
            break;
        }
    }
    if (fs::exists(amr)) state.counters["amr_bytes"] = static_cast<double>(fs::file_size(amr));
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FfmpegWavToAmr60s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegStartOnly(benchmark::State& state) {
    for (auto _ : state) {
        if (!bench::runToEnd({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-version"})) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
    }
}
BENCHMARK(BM_FfmpegStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return 0;
}
