// The window's voice through SDL's audio: without a device the silent stand-ins serve and the log
// says so once; with SDL's disk driver (files for a microphone and a loudspeaker, paced as a real
// device) a recording holds what the microphone heard and a playback writes the sound, each
// device closed by its stop; closing the window silences every device, and a player stopped after
// that closes no device opened since.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/DesktopWindow.h"
#include "desktop/SdlAudio.h"
#include "platform/core/Log.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/WavFile.h"
#include "platform/testing/ui/UIFixture.h"

using namespace platform;
using platform::desktop::DesktopWindow;
using platform::desktop::SdlAudio;

namespace {

// A tone that is not silence anywhere a stray zero could hide, at 8 kHz.
std::vector<std::int16_t> toneSamples(std::size_t count) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < count; ++i) {
        samples.push_back(static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 8000) + 1000));
    }
    return samples;
}

std::vector<std::int16_t> rawSamples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class SdlSound : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void TearDown() override {
        shell.reset();
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"}) ::unsetenv(name);
        ScreenFixture::TearDown();
    }

    // The window of the desktop run, its sound started on SDL's `driver`.
    SdlAudio& startSound(const char* driver) {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        std::string error;
        shell = DesktopWindow::open(1, error);
        if (!shell) throw std::runtime_error("the window did not open: " + error);
        shell->startSound();
        return *shell->sound();
    }

    // The disk driver's microphone reads `heard`; its loudspeaker writes to speakerFile().
    SdlAudio& startDiskSound(const std::vector<std::int16_t>& heard = {}) {
        const auto microphone = home() / "microphone.raw";
        std::ofstream(microphone, std::ios::binary)
            .write(reinterpret_cast<const char*>(heard.data()), static_cast<std::streamsize>(heard.size() * 2));
        ::setenv("SDL_DISKAUDIOFILEIN", microphone.c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILE", speakerFile().c_str(), 1);
        return startSound("disk");
    }
    std::filesystem::path speakerFile() const { return home() / "speaker.raw"; }

    std::shared_ptr<AudioPlayer> player(const std::string& name, const std::vector<std::int16_t>& samples) {
        PcmAudio audio;
        audio.samples = samples;
        const auto file = home() / name;
        if (!writeWav(file, audio)) throw std::runtime_error("cannot write " + file.string());
        return AudioPlayer::make(file);
    }

    // Waits for the device's own thread, in real time: the disk driver paces itself as a sound
    // card does (a tenth of a second of sound takes a tenth of a second).
    bool waitForDevice(const std::function<bool()>& done) { return runUntil(done, 60); }

    std::unique_ptr<DesktopWindow> shell;
};

TEST_F(SdlSound, withoutADeviceTheSilentStandInsServeAndTheLogSaysSoOnce) {
    LogCapture log;
    SdlAudio& sound = startSound("none-such");  // SDL's audio does not start
    EXPECT_FALSE(sound.hasCapture());
    EXPECT_FALSE(sound.hasPlayback());
    ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("no sound device")) << log.lines().front();

    auto input = AudioDevices::makeInput();
    auto output = AudioDevices::makeOutput();
    EXPECT_FALSE(desktop::isSdlCapture(*input));
    EXPECT_FALSE(desktop::isSdlPlayback(*output));
    // The stand-in microphone hears a second of silence in a second.
    std::string error;
    ASSERT_TRUE(input->start(8000, error));
    std::vector<std::int16_t> heard;
    input->read(Duration(1.0), heard);
    EXPECT_EQ(heard, std::vector<std::int16_t>(8000, 0));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(SdlSound, aRecordingHoldsWhatTheMicrophoneHeard) {
    LogCapture log;
    const auto tone = toneSamples(1600);
    SdlAudio& sound = startDiskSound(tone);
    ASSERT_TRUE(sound.hasCapture());
    ASSERT_TRUE(sound.hasPlayback());
    EXPECT_FALSE(log.contains("no "));

    const auto file = home() / "voice.wav";
    auto recorder = AudioRecorder::make(file, AudioRecorderSettings{});
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->record());
    EXPECT_EQ(sound.openDevices(), 1u);
    // The recorder takes what the device captured as the main loop comes round.
    ASSERT_TRUE(waitForDevice([&] {
        recorder->takeDueSamples();
        return recorder->currentTime() >= 0.2;
    }));
    recorder->stop();
    EXPECT_EQ(sound.openDevices(), 0u);

    const WavReadResult wav = readWav(file);
    ASSERT_TRUE(wav.audio) << wav.error;
    EXPECT_EQ(wav.audio->sampleRate, 8000);
    ASSERT_GE(wav.audio->samples.size(), tone.size());
    // What the microphone heard, from its first sample; silence after the file's end.
    EXPECT_EQ(std::vector<std::int16_t>(wav.audio->samples.begin(), wav.audio->samples.begin() + 1600), tone);
    for (std::size_t i = tone.size(); i < wav.audio->samples.size(); ++i) ASSERT_EQ(wav.audio->samples[i], 0) << i;
}

TEST_F(SdlSound, aPlaybackWritesTheSoundAndItsStopClosesTheDevice) {
    LogCapture log;
    const auto tone = toneSamples(800);
    SdlAudio& sound = startDiskSound();
    auto voice = player("voice.wav", tone);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(voice->play());
    EXPECT_EQ(sound.openDevices(), 1u);
    EXPECT_EQ(AudioDevices::playedFiles(), (std::vector<std::filesystem::path>{home() / "voice.wav"}));

    // SDL's disk driver writes silence while the device opens, before its queue plays (a loaded
    // machine lets it write some): the tone starts at the first sound.
    const auto toneStart = [](const std::vector<std::int16_t>& samples) {
        return std::size_t(std::find_if(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; }) - samples.begin());
    };
    ASSERT_TRUE(waitForDevice([&] {
        const auto written = rawSamples(speakerFile());
        return written.size() >= toneStart(written) + tone.size();
    }));
    voice->stop();
    EXPECT_EQ(sound.openDevices(), 0u);
    const auto written = rawSamples(speakerFile());
    const auto start = toneStart(written);
    ASSERT_GE(written.size(), start + tone.size());
    EXPECT_EQ(std::vector<std::int16_t>(written.begin() + std::ptrdiff_t(start), written.begin() + std::ptrdiff_t(start + tone.size())), tone);
}

TEST_F(SdlSound, closingTheWindowSilencesEveryDeviceAndALaterStopClosesNoOther) {
    LogCapture log;
    SdlAudio& sound = startDiskSound(toneSamples(800));
    auto first = player("first.wav", toneSamples(8000));
    auto recorder = AudioRecorder::make(home() / "voice.wav", AudioRecorderSettings{});
    ASSERT_TRUE(first->play());
    ASSERT_TRUE(recorder->record());
    EXPECT_EQ(sound.openDevices(), 2u);

    shell->close();
    EXPECT_EQ(sound.openDevices(), 0u);

    // A device opened since may carry the number SDL gave the closed one: the first player's
    // stop and the recorder's leave it playing.
    auto second = player("second.wav", toneSamples(8000));
    ASSERT_TRUE(second->play());
    first->stop();
    recorder->stop();
    EXPECT_EQ(sound.openDevices(), 1u);

    // The window's end ends the sound: the stand-ins are back, and the player's stop is harmless.
    shell.reset();
    EXPECT_FALSE(desktop::isSdlPlayback(*AudioDevices::makeOutput()));
    EXPECT_FALSE(desktop::isSdlCapture(*AudioDevices::makeInput()));
    second->stop();
}

}  // namespace
