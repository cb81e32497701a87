#pragma once
// What the chat screen asks of the shared audio device manager: recording a voice message into
// the chat buffer folder and stopping it (the stop gives the AMR file's path and its whole
// seconds, or an error, e.g. for a recording under a second), cancelling it, stopping a voice
// that plays, the proximity sensor, and the recording level the indicator shows. The calls are
// named as the manager names them; the screen holds one device, the shared manager in the app.
// Calls come from the main thread; a stop's completion may come on another thread.

#include <functional>
#include <optional>
#include <string>

namespace muyou {

// A failure of the voice layer: `domain` is the looked-up text of its key, `code` the case.
struct ChatVoiceError {
    std::string domain;
    int code = 0;
};

class ChatAudioDevice {
public:
    using StartCompletion = std::function<void(const std::optional<ChatVoiceError>& error)>;
    using StopCompletion =
        std::function<void(const std::string& recordPath, int duration, const std::optional<ChatVoiceError>& error)>;

    virtual ~ChatAudioDevice() = default;
    virtual void asyncStartRecordingWithFileName(const std::string& fileName, StartCompletion completion) = 0;
    virtual void asyncStopRecordingWithCompletion(StopCompletion completion) = 0;
    virtual void cancelCurrentRecording() = 0;
    virtual void stopPlaying() = 0;
    virtual void disableProximitySensor() = 0;
    // The present recording level, 0 to 1 (0 when idle).
    virtual double emPeekRecorderVoiceMeter() = 0;
    // Whether recording may start (the record permission); answered during the call.
    virtual bool canRecord() { return true; }
};

}  // namespace muyou
