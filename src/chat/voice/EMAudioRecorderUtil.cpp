/*
 * Records one voice message at a time through a platform recorder. A successful start stores it in
 * recorder_, where it stays while a stop is still under way, so recording() turns false only once
 * the recorder reports its end or a cancel takes it out. The stop completion waits in
 * recordFinish_ until that report. mutex_ guards both fields, and completions run outside it, so
 * they may call back in here without deadlock.
 */
#include "chat/voice/EMAudioRecorderUtil.h"

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SerialQueue.h"

namespace muyou {

namespace {
std::shared_ptr<EMAudioRecorderUtil>& sharedRecorderUtil() {
    static std::shared_ptr<EMAudioRecorderUtil> util;
    return util;
}
std::mutex& sharedRecorderUtilMutex() {
    static std::mutex mutex;
    return mutex;
}
// The background queue recorders are stopped on: the process's, not a util's, so that the last
// reference to a util may go on that queue's thread without the queue joining itself.
platform::SerialQueue& recorderStopQueue() {
    static auto* queue = new platform::SerialQueue("voice.recorder.stop");
    return *queue;
}
}  // namespace

EMAudioRecorderUtil& EMAudioRecorderUtil::sharedInstance() {
    std::lock_guard lock(sharedRecorderUtilMutex());
    auto& util = sharedRecorderUtil();
    // The constructor is private, so make_shared cannot reach it. Ownership by a shared_ptr is
    // required: startRecording hands out weak_from_this().
    if (!util) util.reset(new EMAudioRecorderUtil());
    return *util;
}

void EMAudioRecorderUtil::resetSharedInstance() {
    std::shared_ptr<EMAudioRecorderUtil> old;
    {
        std::lock_guard lock(sharedRecorderUtilMutex());
        old = std::move(sharedRecorderUtil());
    }
    // Cancelled after the lock is released, so ending the old recorder does not hold up callers of
    // sharedInstance().
    if (old) old->cancelRecording();
}

EMAudioRecorderUtil::EMAudioRecorderUtil() = default;

EMAudioRecorderUtil::~EMAudioRecorderUtil() = default;

const platform::AudioRecorderSettings& EMAudioRecorderUtil::recordSetting() {
    static const platform::AudioRecorderSettings settings{.sampleRate = 8000.0f, .channels = 1, .bitDepth = 16};
    return settings;
}

bool EMAudioRecorderUtil::recording() const {
    std::lock_guard lock(mutex_);
    return recorder_ != nullptr;
}

std::shared_ptr<platform::AudioRecorder> EMAudioRecorderUtil::currentRecorder() const {
    std::lock_guard lock(mutex_);
    return recorder_;
}

void EMAudioRecorderUtil::startRecording(const std::string& path, StartCompletion completion) {
    // The extension is replaced, not appended: "a/12" and "a/12.amr" both give "a/12.wav".
    const std::filesystem::path wav = std::filesystem::path(path).replace_extension("wav");
    std::string error;
    auto recorder = platform::AudioRecorder::make(wav, recordSetting(), &error);
    if (recorder) {
        recorder->setMeteringEnabled(true);
        recorder->setDelegate(weak_from_this());
        // A recorder that will not start is dropped, so both kinds of failure leave recorder_ null
        // and reach the completion as the same error.
        if (!recorder->record()) recorder.reset();
    } else {
        platform::logf("voice: no recorder for {}: {}", wav.string(), error);
    }
    {
        std::lock_guard lock(mutex_);
        recorder_ = recorder;
    }
    if (completion) {
        completion(recorder ? std::nullopt : std::optional(VoiceError::make("error.initRecorderFail", voice_error::kInitFailed)));
    }
}

void EMAudioRecorderUtil::stopRecording(StopCompletion completion) {
    std::shared_ptr<platform::AudioRecorder> recorder;
    {
        std::lock_guard lock(mutex_);
        // Stored before the stop is queued, so the finish report on the other thread finds it.
        // recorder_ is only copied: the report is checked against it.
        recordFinish_ = std::move(completion);
        recorder = recorder_;
    }
    if (!recorder) return;
    recorder->takeDueSamples();
    // The recorder reports to the util that started it, while that util lives. Its pump timer
    // belongs to the main loop, so the recorder is let go there, not on the stop queue.
    recorderStopQueue().async([recorder]() mutable {
        recorder->stop();
        platform::RunLoop::main().post([recorder = std::move(recorder)] {});
    });
}

void EMAudioRecorderUtil::cancelRecording() {
    std::shared_ptr<platform::AudioRecorder> recorder;
    {
        std::lock_guard lock(mutex_);
        recorder = std::move(recorder_);
        recordFinish_ = nullptr;
    }
    if (!recorder) return;
    // Detached before stop(), so the end of a cancelled recording is not reported here; its
    // completion was dropped above.
    recorder->setDelegate({});
    recorder->stop();
}

void EMAudioRecorderUtil::audioRecorderDidFinishRecording(platform::AudioRecorder& recorder, bool successfully) {
    StopCompletion finish;
    {
        std::lock_guard lock(mutex_);
        // A late report from a recorder since cancelled or replaced must not end the current
        // recording or use up its completion.
        if (recorder_.get() != &recorder) return;
        finish = std::move(recordFinish_);
        // A moved-from std::function has an unspecified value, so it is cleared explicitly.
        recordFinish_ = nullptr;
        // Cleared before the completion runs, which therefore already sees recording() as false.
        recorder_.reset();
    }
    if (finish) finish(successfully ? std::optional(recorder.url().string()) : std::nullopt);
}

void EMAudioRecorderUtil::audioRecorderEncodeErrorDidOccur(platform::AudioRecorder&, const std::string& error) {
    // Only logged: recorder_ and the waiting completion stay until the finish report.
    platform::logf("audioRecorderEncodeErrorDidOccur: {}", error);
}

}  // namespace muyou
