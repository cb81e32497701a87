#pragma once
// Records the microphone (AudioDevices' input) into a linear PCM WAV file: 16-bit samples at the
// settings' rate, one channel, the header's sizes written when the recording stops. The samples
// are taken every 20 ms of the main run loop's clock, so on a manual clock a test's advance(1.0)
// records exactly one second of its fixture.
//
// Created, started, metered and cancelled on the main thread; stop() may come from any thread
// and reports the end to the delegate on that thread, after the file is complete. A recorder
// records once.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"

namespace platform {

class AudioInput;
class AudioRecorder;

struct AudioRecorderSettings {
    double sampleRate = 8000;
    int channels = 1;
    int bitDepth = 16;
};

class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    // The recording ended (stop()); `successfully` false when the file could not be completed.
    virtual void audioRecorderDidFinishRecording(AudioRecorder& recorder, bool successfully) = 0;
    // Writing the samples failed while recording; the recording goes on.
    virtual void audioRecorderEncodeErrorDidOccur(AudioRecorder& recorder, const std::string& error) {
        (void)recorder;
        (void)error;
    }
};

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    // A recorder writing to `file` (created now, an earlier file replaced), or none with `error`
    // when the settings are not 16-bit mono PCM or the file cannot be created.
    static std::shared_ptr<AudioRecorder> make(const std::filesystem::path& file, const AudioRecorderSettings& settings,
                                               std::string* error = nullptr);
    ~AudioRecorder();

    const std::filesystem::path& url() const { return file_; }
    void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate);
    void setMeteringEnabled(bool enabled) { metering_ = enabled; }
    bool isMeteringEnabled() const { return metering_; }

    // Starts the input and the recording; false when the input cannot start or it ran before.
    bool record();
    bool isRecording() const;
    // Seconds recorded so far.
    double currentTime() const;
    // Ends the recording: the file gets its sizes, the input stops, the delegate hears the end.
    // Thread-safe; nothing happens when it is not recording.
    void stop();
    // Main thread: takes what the input has due by now (the loop's timer does it every 20 ms;
    // whoever stops the recorder from another thread calls it first, so nothing heard is lost).
    void takeDueSamples();

    // Metering: updateMeters() takes the peak of the samples heard since its last call; the
    // power is in decibels of full scale (0 at full scale, -160 for silence).
    void updateMeters();
    double peakPowerForChannel(int channel) const;
    double averagePowerForChannel(int channel) const;

private:
    AudioRecorder(std::filesystem::path file, int sampleRate);
    void writeSamples(const std::vector<std::int16_t>& samples);  // mutex_ held
    bool finish();                             // mutex_ held: sizes written, file closed

    std::filesystem::path file_;
    int sampleRate_;
    mutable std::mutex mutex_;
    std::FILE* out_ = nullptr;
    std::unique_ptr<AudioInput> input_;
    std::weak_ptr<AudioRecorderDelegate> delegate_;
    TimerRef timer_;
    MonoTime startedAt_{};
    bool started_ = false;
    bool recording_ = false;
    bool metering_ = false;
    std::uint64_t samplesWritten_ = 0;
    std::int32_t peakSinceMeter_ = 0;
    double sumSquaresSinceMeter_ = 0;
    std::uint64_t countSinceMeter_ = 0;
    double peakPower_ = -160, averagePower_ = -160;
};

}  // namespace platform
