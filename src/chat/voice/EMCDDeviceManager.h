#pragma once
// The chat's audio layer, one shared object: records a voice message into
// Library/appdata/chatbuffer of the home folder (N.wav while recording), refuses a recording
// shorter than recordMinDuration(), converts a finished one to N.amr and deletes N.wav; plays a
// voice file, converting X.amr to X.wav beside it the first time; switches the audio session
// between record, playback and ambient; watches the proximity sensor for its delegate; and
// reads the recording's level for the input bar's meter.
//
// Failures come as VoiceError values through the completions (codes in VoiceError.h); a missing
// completion is never called. Every call comes from the main thread. A finished recording's
// completion runs on the recorder's background thread (callers that touch views post to the
// main loop); the start's, the stop's errors and the play's early errors run before the call
// returns; a playback's end runs on the main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chat/voice/VoiceError.h"
#include "platform/core/Clock.h"
#include "platform/media/AudioSession.h"

namespace platform {
struct Notification;
}

namespace muyou {

class EMCDDeviceManagerProximitySensorDelegate {
public:
    virtual ~EMCDDeviceManagerProximitySensorDelegate() = default;
    // YES when the device is close to the user's face.
    virtual void proximitySensorChanged(bool isCloseToUser) = 0;
};

class EMCDDeviceManagerDelegate : public EMCDDeviceManagerProximitySensorDelegate {};

class EMCDDeviceManager : public std::enable_shared_from_this<EMCDDeviceManager> {
public:
    using ErrorCompletion = std::function<void(std::optional<VoiceError>)>;
    using StopCompletion = std::function<void(std::optional<std::string> recordPath, int duration, std::optional<VoiceError>)>;

    // Session categories as callers pass them: 2 record, 1 playback, anything else ambient.
    static constexpr int kCategoryAmbient = 0;
    static constexpr int kCategoryPlayback = 1;
    static constexpr int kCategoryRecord = 2;

    static EMCDDeviceManager& sharedInstance();
    // Tests: the next sharedInstance() is a new manager on the device as it is then (the
    // recorder and player singletons are renewed with it).
    static void resetSharedInstance();
    ~EMCDDeviceManager();

    std::weak_ptr<EMCDDeviceManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<EMCDDeviceManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Media ---
    // Starts recording N.wav for the name N: -102 while a recording runs or stops, 1010 for an
    // empty name (the session untouched), 1035 when no recorder can be made.
    void asyncStartRecordingWithFileName(const std::string& fileName, ErrorCompletion completion);
    // Stops the recording: -103 when none runs; -100 with duration 0 below the minimum (the
    // recorder then runs a further minimum before it stops); else the AMR path and the whole
    // seconds, or -104 when the recording held no frame of voice (no AMR file is left).
    void asyncStopRecordingWithCompletion(StopCompletion completion);
    void cancelCurrentRecording();
    bool isRecording() const;
    static double recordMinDuration() { return 1.0; }

    // Plays the voice file at `path` (AMR or WAV) from the WAV beside it, converted first when
    // missing: -101 when there is none and none can be made; the player's errors otherwise. A
    // playback already running is replaced and its completion dropped.
    void asyncPlayingWithPath(const std::string& path, ErrorCompletion completion);
    void stopPlaying();
    bool isPlaying() const;
    // 1035 ("error.initPlayerFail") when the session cannot be activated or deactivated.
    std::optional<VoiceError> setupAudioSessionCategory(int category, bool isActive);

    // Whether the target exists after converting an existing source.
    bool convertWAV(const std::string& wavPath, const std::string& amrPath);
    bool convertAMR(const std::string& amrPath, const std::string& wavPath);

    // The folder recordings are written to.
    static std::string recordFolder();

    // --- Microphone ---
    // The recording's current peak as a linear amplitude (1.0 at full scale); 0 when idle.
    double emPeekRecorderVoiceMeter();

    // --- Proximity sensor ---
    bool isSupportProximitySensor() const { return isSupportProximitySensor_; }
    bool isCloseToUser() const { return isCloseToUser_; }
    bool isProximitySensorEnabled() const;
    bool enableProximitySensor();
    bool disableProximitySensor();
    void sensorStateChanged(const platform::Notification& notification);

    // The category last set successfully (none at first) and the activation last asked for.
    std::optional<platform::AudioCategory> currCategory() const;
    bool currActive() const;

private:
    EMCDDeviceManager() = default;
    void setUpProximitySensor();
    void observeProximity();  // replaces an earlier observation
    // Given the recorded WAV's path (none: the recorder failed): converts, reports, idles.
    void finishRecording(const std::optional<std::string>& wavPath, double duration, const StopCompletion& completion);

    std::weak_ptr<EMCDDeviceManagerDelegate> delegate_;
    platform::MonoTime recorderStartDate_{};
    platform::MonoTime recorderEndDate_{};
    mutable std::mutex sessionMutex_;  // the session is reset from the recorder's thread too
    std::optional<platform::AudioCategory> currCategory_;
    bool currActive_ = false;
    bool isSupportProximitySensor_ = false;
    bool isCloseToUser_ = false;
};

}  // namespace muyou
