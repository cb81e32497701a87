/*
 * Keeps the process-wide choice of microphone and loudspeaker, as two factories and a list of
 * played files in one mutex-guarded state. Whoever asks for a device owns what it gets, so setting
 * a new factory changes later devices and not those already handed out. Without a factory, or when
 * it yields nothing, a silent device is made, so the caller gets a usable object either way.
 */
#include "platform/media/AudioDevices.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/media/WavFile.h"

namespace platform {

namespace {

// Silence for as long as the recording runs.
class SilentInput : public AudioInput {
public:
    bool start(int sampleRate, std::string&) override {
        rate_ = sampleRate;
        given_ = 0;
        return true;
    }
    void stop() override {}
    // `elapsed` counts from the start of the recording, so the total due is worked out afresh at
    // each read and only the difference is appended; rounding errors therefore do not add up. At
    // 8000 Hz, 0.02 s makes 160 samples due and 0.05 s makes 400, so the second read appends 240.
    void read(Duration elapsed, std::vector<std::int16_t>& out) override {
        const auto due = static_cast<std::size_t>(std::llround(elapsed.count() * rate_));
        if (due > given_) out.insert(out.end(), due - given_, 0);
        given_ = std::max(given_, due);
    }

private:
    int rate_ = 8000;
    std::size_t given_ = 0;
};

// The samples of a fixture, due by the recording's time; silence after them.
class FixtureInput : public AudioInput {
public:
    explicit FixtureInput(std::shared_ptr<const std::vector<std::int16_t>> samples) : samples_(std::move(samples)) {}
    bool start(int sampleRate, std::string&) override {
        rate_ = sampleRate;
        given_ = 0;
        return true;
    }
    void stop() override {}
    void read(Duration elapsed, std::vector<std::int16_t>& out) override {
        const auto due = static_cast<std::size_t>(std::llround(elapsed.count() * rate_));
        // The count runs on past the end of the fixture, which turns the rest into zeros: with 100
        // samples and 160 due, 60 zeros follow.
        for (; given_ < due; ++given_) out.push_back(given_ < samples_->size() ? (*samples_)[given_] : 0);
    }

private:
    std::shared_ptr<const std::vector<std::int16_t>> samples_;
    int rate_ = 8000;
    std::size_t given_ = 0;
};

class SilentOutput : public AudioOutput {
public:
    bool play(const PcmAudio&, std::string&) override { return true; }
    void stop() override {}
};

struct DeviceState {
    std::mutex mutex;
    AudioInputFactory input;
    AudioOutputFactory output;
    std::vector<std::filesystem::path> played;
};

DeviceState& devices() {
    static DeviceState state;
    return state;
}

}  // namespace

void AudioDevices::setInputFactory(AudioInputFactory factory) {
    std::lock_guard lock(devices().mutex);
    devices().input = std::move(factory);
}

std::unique_ptr<AudioInput> AudioDevices::makeInput() {
    AudioInputFactory factory;
    {
        // Copied under the lock but called outside it: the mutex is not recursive, so a factory
        // that itself used AudioDevices would otherwise deadlock.
        std::lock_guard lock(devices().mutex);
        factory = devices().input;
    }
    if (factory) {
        if (auto input = factory()) return input;
    }
    return std::make_unique<SilentInput>();
}

void AudioDevices::setOutputFactory(AudioOutputFactory factory) {
    std::lock_guard lock(devices().mutex);
    devices().output = std::move(factory);
}

std::unique_ptr<AudioOutput> AudioDevices::makeOutput() {
    AudioOutputFactory factory;
    {
        std::lock_guard lock(devices().mutex);
        factory = devices().output;
    }
    if (factory) {
        if (auto output = factory()) return output;
    }
    return std::make_unique<SilentOutput>();
}

bool AudioDevices::feedInputFromWav(const std::filesystem::path& wav, std::string* error) {
    WavReadResult read = readWav(wav);
    if (!read.audio || read.audio->channels != 1) {
        if (error) *error = read.audio ? "the fixture is not mono" : read.error;
        return false;
    }
    auto samples = std::make_shared<const std::vector<std::int16_t>>(std::move(read.audio->samples));
    // The inputs share one read-only buffer, kept alive by the factory, and each counts its own
    // position, so every recording starts at the first sample.
    setInputFactory([samples] { return std::make_unique<FixtureInput>(samples); });
    return true;
}

std::vector<std::filesystem::path> AudioDevices::playedFiles() {
    std::lock_guard lock(devices().mutex);
    return devices().played;
}

void AudioDevices::notePlayed(const std::filesystem::path& file) {
    std::lock_guard lock(devices().mutex);
    devices().played.push_back(file);
}

void AudioDevices::reset() {
    {
        std::lock_guard lock(devices().mutex);
        devices().input = nullptr;
        devices().output = nullptr;
        devices().played.clear();
    }
    AudioSession::resetShared();
    ProximitySensor::resetDevice();
}

}  // namespace platform
