#pragma once
// Where the recorder's samples come from and where the player's go. By default nothing is
// heard and the microphone gives silence: the recorder and the player keep their time on the run
// loop's clock either way. The desktop run installs SDL's capture and playback where the machine
// has a device; tests feed the recorder from a WAV fixture, sample by sample as the manual clock
// moves.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"

namespace platform {

struct PcmAudio;

// A microphone. start() and stop() come from the recorder; read() from the main thread.
class AudioInput {
public:
    virtual ~AudioInput() = default;
    virtual bool start(int sampleRate, std::string& error) = 0;
    virtual void stop() = 0;
    // Appends the 16-bit mono samples heard since the last read, `elapsed` being the recording's
    // time so far on the run loop's clock: a timed source gives the samples due by then, a
    // device what it has captured.
    virtual void read(Duration elapsed, std::vector<std::int16_t>& out) = 0;
};

// A loudspeaker. play() starts the samples and returns at once; stop() silences them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool play(const PcmAudio& audio, std::string& error) = 0;
    virtual void stop() = 0;
};

using AudioInputFactory = std::function<std::unique_ptr<AudioInput>()>;
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

class AudioDevices {
public:
    // The microphone a new recording takes; none restores the silent one.
    static void setInputFactory(AudioInputFactory factory);
    static std::unique_ptr<AudioInput> makeInput();
    // The loudspeaker a new playback takes; none restores the silent one.
    static void setOutputFactory(AudioOutputFactory factory);
    static std::unique_ptr<AudioOutput> makeOutput();

    // Tests: every recording hears the samples of this WAV (mono 16-bit at the recording's
    // rate), from its start, as the clock moves; silence after its end.
    static bool feedInputFromWav(const std::filesystem::path& wav, std::string* error = nullptr);

    // The files the players have started, oldest first.
    static std::vector<std::filesystem::path> playedFiles();
    static void notePlayed(const std::filesystem::path& file);

    // Back to the silent devices, the session and the sensor fresh, no played files.
    static void reset();
};

}  // namespace platform
