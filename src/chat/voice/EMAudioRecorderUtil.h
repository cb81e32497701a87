#pragma once
// The one recorder of voice messages: wraps the platform recorder for one recording at a time.
// A start names the file (its extension becomes "wav") and records 8000 Hz 16-bit mono PCM
// with metering on; a stop ends the platform recorder on a background queue and hands the file's
// path (none when the recorder failed) to the stop completion on that queue's thread.
//
// Started, cancelled and asked on the main thread; the stop's end runs on the background thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chat/voice/VoiceError.h"
#include "platform/media/AudioRecorder.h"

namespace muyou {

class EMAudioRecorderUtil : public platform::AudioRecorderDelegate,
                            public std::enable_shared_from_this<EMAudioRecorderUtil> {
public:
    using StartCompletion = std::function<void(std::optional<VoiceError>)>;
    using StopCompletion = std::function<void(std::optional<std::string> recordPath)>;

    static EMAudioRecorderUtil& sharedInstance();
    // A new shared instance for the next caller (tests); the old one ends what it runs.
    static void resetSharedInstance();
    ~EMAudioRecorderUtil() override;

    static bool isRecording() { return sharedInstance().recording(); }
    static void asyncStartRecordingWithPreparePath(const std::string& path, StartCompletion completion) {
        sharedInstance().startRecording(path, std::move(completion));
    }
    static void asyncStopRecordingWithCompletion(StopCompletion completion) {
        sharedInstance().stopRecording(std::move(completion));
    }
    static void cancelCurrentRecording() { sharedInstance().cancelRecording(); }
    static std::shared_ptr<platform::AudioRecorder> recorder() { return sharedInstance().currentRecorder(); }

    // The settings of every recording: 8000 Hz, 16 bits, one channel of linear PCM.
    static const platform::AudioRecorderSettings& recordSetting();

    void audioRecorderDidFinishRecording(platform::AudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(platform::AudioRecorder& recorder, const std::string& error) override;

private:
    EMAudioRecorderUtil();
    bool recording() const;
    void startRecording(const std::string& path, StartCompletion completion);
    void stopRecording(StopCompletion completion);
    void cancelRecording();
    std::shared_ptr<platform::AudioRecorder> currentRecorder() const;

    mutable std::mutex mutex_;
    std::shared_ptr<platform::AudioRecorder> recorder_;
    StopCompletion recordFinish_;
};

}  // namespace muyou
