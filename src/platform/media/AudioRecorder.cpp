/*
 * Pulls samples from an input on a repeating main-loop timer, appends them to a WAV file and keeps
 * running levels for the meters. make() opens the file with a header that declares no data,
 * record() starts the input and the timer, takeDueSamples() moves each batch, and stop() rewrites
 * the header with the real size. One mutex covers the file, the input and the counters, so stop()
 * can come from another thread between two batches.
 */
#include "platform/media/AudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/WavFile.h"

namespace platform {

namespace {
constexpr Duration kRecorderPumpInterval{0.02};

// Half of full scale, 16384, gives about -6 dB and 32768 gives 0. Zero is answered first because
// its logarithm is minus infinity.
double decibelsOfFullScale(double amplitude) {
    if (amplitude <= 0) return -160;
    return std::max(-160.0, 20 * std::log10(amplitude / 32768.0));
}
}  // namespace

std::shared_ptr<AudioRecorder> AudioRecorder::make(const std::filesystem::path& file, const AudioRecorderSettings& settings,
                                                   std::string* error) {
    if (settings.channels != 1 || settings.bitDepth != 16 || settings.sampleRate < 1000 || settings.sampleRate > 96000) {
        if (error) *error = "only 16-bit mono linear PCM is recorded";
        return nullptr;
    }
    std::shared_ptr<AudioRecorder> recorder(new AudioRecorder(file, static_cast<int>(settings.sampleRate)));
    recorder->out_ = std::fopen(file.c_str(), "wb");
    if (!recorder->out_) {
        if (error) *error = "cannot create " + file.string();
        return nullptr;
    }
    // Holds the place of the final header, which finish() writes over it once the number of
    // samples is known; both must have the same length, or the samples after it would be damaged.
    const auto header = wavHeader(recorder->sampleRate_, 1, 16, 0);
    if (std::fwrite(header.data(), 1, header.size(), recorder->out_) != header.size()) {
        if (error) *error = "cannot write " + file.string();
        return nullptr;
    }
    return recorder;
}

AudioRecorder::AudioRecorder(std::filesystem::path file, int sampleRate) : file_(std::move(file)), sampleRate_(sampleRate) {}

// Closes the file without finishing it: a recorder dropped while recording leaves the header with
// a data size of 0, and the delegate hears nothing.
AudioRecorder::~AudioRecorder() {
    if (timer_) timer_->invalidate();
    if (input_) input_->stop();
    if (out_) std::fclose(out_);
}

void AudioRecorder::setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

bool AudioRecorder::record() {
    std::lock_guard lock(mutex_);
    // started_ stays set after stop(), which makes a recorder single-use; an input that refuses to
    // start leaves it unset, so record() may be tried again.
    if (started_ || !out_) return false;
    input_ = AudioDevices::makeInput();
    std::string error;
    if (!input_->start(sampleRate_, error)) {
        logWarning("the microphone did not start: {}", error);
        input_.reset();
        return false;
    }
    started_ = recording_ = true;
    startedAt_ = RunLoop::main().clock().monotonic();
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    timer_ = RunLoop::main().scheduleTimer(kRecorderPumpInterval, true, [weak](Timer& timer) {
        auto self = weak.lock();
        if (!self) {
            timer.invalidate();
            return;
        }
        self->takeDueSamples();
    });
    return true;
}

bool AudioRecorder::isRecording() const {
    std::lock_guard lock(mutex_);
    return recording_;
}

double AudioRecorder::currentTime() const {
    std::lock_guard lock(mutex_);
    return static_cast<double>(samplesWritten_) / sampleRate_;
}

void AudioRecorder::takeDueSamples() {
    std::lock_guard lock(mutex_);
    if (!recording_) {
        if (timer_) timer_->invalidate();
        return;
    }
    std::vector<std::int16_t> samples;
    input_->read(std::chrono::duration_cast<Duration>(RunLoop::main().clock().monotonic() - startedAt_), samples);
    writeSamples(samples);
}

void AudioRecorder::writeSamples(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) return;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t s : samples) {
        // Low byte first, as WAV requires, whatever the machine's own byte order: -2 is 0xFFFE and
        // goes out as FE, FF.
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(s) >> 8) & 0xFF));
        // Widened to 32 bits because the magnitude of -32768 does not fit in 16.
        const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(s));
        if (magnitude > peakSinceMeter_) peakSinceMeter_ = magnitude;
        sumSquaresSinceMeter_ += static_cast<double>(s) * s;
    }
    countSinceMeter_ += samples.size();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
        if (auto delegate = delegate_.lock()) delegate->audioRecorderEncodeErrorDidOccur(*this, "cannot write " + file_.string());
        return;
    }
    samplesWritten_ += samples.size();
}

bool AudioRecorder::finish() {
    const auto dataBytes = static_cast<std::uint32_t>(samplesWritten_ * 2);
    const auto header = wavHeader(sampleRate_, 1, 16, dataBytes);
    bool ok = std::fseek(out_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), out_) == header.size();
    // fclose() stands first in the condition so that the file is closed even when the header could
    // not be written. It also flushes what is buffered, so its result counts towards success.
    ok = std::fclose(out_) == 0 && ok;
    out_ = nullptr;
    return ok;
}

void AudioRecorder::stop() {
    std::shared_ptr<AudioRecorderDelegate> delegate;
    bool ok;
    {
        std::lock_guard lock(mutex_);
        // Tested and cleared under the lock, so of two threads stopping at once only one finishes
        // the file and reports the end. The delegate is called after the lock is released, and can
        // therefore ask for currentTime() without a deadlock.
        if (!recording_) return;
        recording_ = false;
        input_->stop();
        ok = finish();
        delegate = delegate_.lock();
    }
    // The loop's timer sees the recording over at its next turn and ends itself.
    if (delegate) delegate->audioRecorderDidFinishRecording(*this, ok);
}

void AudioRecorder::updateMeters() {
    std::lock_guard lock(mutex_);
    // With nothing new since the last call the earlier levels stand, so polling faster than the
    // samples arrive does not show false silence. For the samples 3000 and -4000 the peak is 4000,
    // about -18.3 dB, and the average is their root mean square, about 3536 or -19.3 dB.
    if (countSinceMeter_ == 0) return;
    peakPower_ = decibelsOfFullScale(peakSinceMeter_);
    averagePower_ = decibelsOfFullScale(std::sqrt(sumSquaresSinceMeter_ / static_cast<double>(countSinceMeter_)));
    peakSinceMeter_ = 0;
    sumSquaresSinceMeter_ = 0;
    countSinceMeter_ = 0;
}

double AudioRecorder::peakPowerForChannel(int channel) const {
    std::lock_guard lock(mutex_);
    // The levels are gathered whether or not metering is on; the switch only decides if they are
    // shown.
    return channel == 0 && metering_ ? peakPower_ : -160;
}

double AudioRecorder::averagePowerForChannel(int channel) const {
    std::lock_guard lock(mutex_);
    return channel == 0 && metering_ ? averagePower_ : -160;
}

}  // namespace platform
