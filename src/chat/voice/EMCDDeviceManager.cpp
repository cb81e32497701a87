/*
 * Turns voice recording and playback into single calls that also switch the audio session and
 * convert between WAV and AMR. A recording goes from asyncStartRecordingWithFileName through
 * EMAudioRecorderUtil to a WAV; on stop, finishRecording converts it on the recorder's thread and
 * then reports. Playback goes the other way, from AMR to a WAV that is kept for the next time.
 * Both paths meet in setupAudioSessionCategory, whose state is locked because two threads reach
 * it. The proximity sensor part is separate and runs on notifications.
 */
#include "chat/voice/EMCDDeviceManager.h"

#include <cmath>
#include <filesystem>

#include "chat/voice/EMAudioPlayerUtil.h"
#include "chat/voice/EMAudioRecorderUtil.h"
#include "chat/voice/VoiceConverter.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/media/ProximitySensor.h"

namespace muyou {

namespace fs = std::filesystem;
using platform::AudioCategory;

namespace {
std::shared_ptr<EMCDDeviceManager>& sharedDeviceManager() {
    static std::shared_ptr<EMCDDeviceManager> manager;
    return manager;
}
std::mutex& sharedDeviceManagerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Unknown values fall back to ambient, so 0 and 7 give the same category.
AudioCategory categoryOfValue(int category) {
    switch (category) {
        case EMCDDeviceManager::kCategoryRecord: return AudioCategory::Record;
        case EMCDDeviceManager::kCategoryPlayback: return AudioCategory::Playback;
        default: return AudioCategory::Ambient;
    }
}

// The recorder's thread lets go of the manager on the main thread, where it observes
// notifications: it may hold the last reference once a new shared manager took its place.
void releaseOnMainThread(std::shared_ptr<EMCDDeviceManager> manager) {
    platform::RunLoop::main().post([manager = std::move(manager)] {});
}

bool fileExists(const std::string& path) {
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    std::error_code ec;
    return fs::exists(path, ec);
}
}  // namespace

EMCDDeviceManager& EMCDDeviceManager::sharedInstance() {
    std::lock_guard lock(sharedDeviceManagerMutex());
    auto& manager = sharedDeviceManager();
    if (!manager) {
        manager.reset(new EMCDDeviceManager());
        // Called here and not in the constructor, because it takes weak_from_this(), which is
        // empty until the shared_ptr owns the manager.
        manager->setUpProximitySensor();
    }
    return *manager;
}

void EMCDDeviceManager::resetSharedInstance() {
    std::shared_ptr<EMCDDeviceManager> old;
    {
        std::lock_guard lock(sharedDeviceManagerMutex());
        // Moved out under the lock but released at the end of the function, after the recorder and
        // player are renewed. A stop still under way may hold the manager longer.
        old = std::move(sharedDeviceManager());
    }
    EMAudioRecorderUtil::resetSharedInstance();
    EMAudioPlayerUtil::resetSharedInstance();
}

// The notification centre knows the observer by its address, so the entry must go before that
// address can be reused.
EMCDDeviceManager::~EMCDDeviceManager() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

std::string EMCDDeviceManager::recordFolder() { return (platform::Sandbox::home() / "Library" / "appdata" / "chatbuffer").string(); }

// --- Media ---

void EMCDDeviceManager::asyncStartRecordingWithFileName(const std::string& fileName, ErrorCompletion completion) {
    // Also true while an earlier stop is finishing, or while a too-short recording runs out its
    // extra time, so a quick restart is refused.
    if (isRecording()) {
        if (completion) completion(VoiceError::make("error.recordStoping", voice_error::kRecordStopping));
        return;
    }
    if (fileName.empty()) {
        if (completion) completion(VoiceError::make("error.notFound", voice_error::kNotFound));
        return;
    }
    setupAudioSessionCategory(kCategoryRecord, true);
    // Monotonic time, so a change of the wall clock cannot alter the duration. It is taken before
    // the recorder exists, so the measured length includes the setup.
    recorderStartDate_ = platform::RunLoop::main().clock().monotonic();
    const std::string path = recordFolder() + "/" + fileName;
    std::error_code ec;
    // A folder that already exists is not an error, and the error_code overload does not throw on
    // a real one.
    fs::create_directories(recordFolder(), ec);
    EMAudioRecorderUtil::asyncStartRecordingWithPreparePath(path, std::move(completion));
}

void EMCDDeviceManager::asyncStopRecordingWithCompletion(StopCompletion completion) {
    if (!isRecording()) {
        if (completion) completion(std::nullopt, 0, VoiceError::make("error.recordNotBegin", voice_error::kRecordNotBegun));
        return;
    }
    recorderEndDate_ = platform::RunLoop::main().clock().monotonic();
    const double duration = std::chrono::duration_cast<platform::Duration>(recorderEndDate_ - recorderStartDate_).count();
    // A strong reference keeps this manager alive until the recorder's thread has finished with
    // it, even if the shared instance is reset meanwhile.
    auto self = shared_from_this();
    // Exactly the minimum is long enough. With a minimum of 1.0, a stop after 0.6 is refused at
    // once and the recorder itself is stopped at about 1.6.
    if (duration < recordMinDuration()) {
        if (completion) completion(std::nullopt, 0, VoiceError::make("error.recordTooShort", voice_error::kRecordTooShort));
        // The recording goes on for another minimum, then stops without being sent.
        platform::RunLoop::main().postAfter(platform::Duration(recordMinDuration()), [self] {
            EMAudioRecorderUtil::asyncStopRecordingWithCompletion([self](const std::optional<std::string>&) mutable {
                // The path is ignored, so nothing is converted or deleted; only the session goes
                // back to ambient.
                self->setupAudioSessionCategory(kCategoryAmbient, false);
                releaseOnMainThread(std::move(self));
            });
        });
        return;
    }
    EMAudioRecorderUtil::asyncStopRecordingWithCompletion(
        [self, duration, completion = std::move(completion)](const std::optional<std::string>& wavPath) mutable {
            // Runs on the recorder's thread, which keeps the conversion off the main loop. self is
            // given away only after this call, which still needs it.
            self->finishRecording(wavPath, duration, completion);
            releaseOnMainThread(std::move(self));
        });
}

void EMCDDeviceManager::finishRecording(const std::optional<std::string>& wavPath, double duration,
                                        const StopCompletion& completion) {
    if (!completion) return;
    std::optional<std::string> amrPath;
    if (wavPath) {
        // The AMR lies beside the WAV: "7.wav" gives "7.amr". The WAV is deleted only once the AMR
        // is known to exist, so a failed conversion does not lose the recording.
        amrPath = fs::path(*wavPath).replace_extension("amr").string();
        if (convertWAV(*wavPath, *amrPath)) {
            std::error_code ec;
            fs::remove(*wavPath, ec);
        } else {
            amrPath.reset();
        }
    }
    // The session is back to ambient before anyone is told the recording is over.
    setupAudioSessionCategory(kCategoryAmbient, false);
    if (!wavPath) return;
    if (amrPath) {
        // The cast drops the fraction: 3.9 is reported as 3.
        completion(*amrPath, static_cast<int>(duration), std::nullopt);
    } else {
        // Nothing to send: a recording without a frame of voice, or a file that could not be
        // written. The WAV stays, like a too-short one.
        completion(std::nullopt, 0, VoiceError::make("error.recordConvertFail", voice_error::kRecordNotConverted));
    }
}

void EMCDDeviceManager::cancelCurrentRecording() { EMAudioRecorderUtil::cancelCurrentRecording(); }

bool EMCDDeviceManager::isRecording() const { return EMAudioRecorderUtil::isRecording(); }

void EMCDDeviceManager::asyncPlayingWithPath(const std::string& path, ErrorCompletion completion) {
    // A running playback already switched the session, so only an idle start has to do it.
    if (EMAudioPlayerUtil::isPlaying()) {
        EMAudioPlayerUtil::stopCurrentPlaying();
    } else {
        setupAudioSessionCategory(kCategoryPlayback, true);
    }
    // An AMR path "5.amr" gives "5.wav", and a WAV path gives itself. If that WAV is missing,
    // convertAMR finds no source either and the error below is reported.
    const std::string wavPath = fs::path(path).replace_extension("wav").string();
    if (fileExists(wavPath) || convertAMR(path, wavPath)) {
        // Weak, so a waiting playback does not keep the manager alive. The caller's completion
        // runs even when the manager is gone.
        std::weak_ptr<EMCDDeviceManager> weak = weak_from_this();
        EMAudioPlayerUtil::asyncPlayingWithPath(wavPath, [weak, completion = std::move(completion)](std::optional<VoiceError> error) {
            if (auto self = weak.lock()) self->setupAudioSessionCategory(kCategoryAmbient, false);
            if (completion) completion(std::move(error));
        });
        return;
    }
    if (completion) completion(VoiceError::make("error.initRecorderFail", voice_error::kNoWavToPlay));
}

void EMCDDeviceManager::stopPlaying() {
    EMAudioPlayerUtil::stopCurrentPlaying();
    // After the stop, so the session is not deactivated under a running playback.
    setupAudioSessionCategory(kCategoryAmbient, false);
}

bool EMCDDeviceManager::isPlaying() const { return EMAudioPlayerUtil::isPlaying(); }

// Touches the session only where something changes. On a new manager, (2, true) sets the record
// category and activates; the same call again does neither; (0, false) then sets ambient and
// deactivates. The lock is held throughout, so calls from the two threads cannot mix their steps.
std::optional<VoiceError> EMCDDeviceManager::setupAudioSessionCategory(int category, bool isActive) {
    std::lock_guard lock(sessionMutex_);
    bool activationChanges = false;
    if (isActive != currActive_) {
        currActive_ = isActive;
        activationChanges = true;
    }
    const AudioCategory wanted = categoryOfValue(category);
    auto& session = platform::AudioSession::shared();
    // An empty currCategory_ differs from every category, so the first call always sets one.
    if (currCategory_ != wanted) session.setCategory(wanted);
    if (activationChanges && !session.setActive(isActive, true)) {
        return VoiceError::make("error.initPlayerFail", voice_error::kInitFailed);
    }
    // Reached only on success. After a failed activation the old value stays, so a later call for
    // the wanted category sets it again.
    currCategory_ = wanted;
    return std::nullopt;
}

std::optional<AudioCategory> EMCDDeviceManager::currCategory() const {
    std::lock_guard lock(sessionMutex_);
    return currCategory_;
}

bool EMCDDeviceManager::currActive() const {
    std::lock_guard lock(sessionMutex_);
    return currActive_;
}

bool EMCDDeviceManager::convertWAV(const std::string& wavPath, const std::string& amrPath) {
    if (!fileExists(wavPath)) return false;
    EMVoiceConverter::wavToAmr(wavPath, amrPath);
    // The file itself is the result: voice_wav_to_amr_file removes its output when no frame could
    // be written, so an AMR without voice does not pass.
    return fileExists(amrPath);
}

bool EMCDDeviceManager::convertAMR(const std::string& amrPath, const std::string& wavPath) {
    if (!fileExists(amrPath)) return false;
    // The decoder writes to a ".part" file and renames it when whole, so a broken decode does not
    // appear under wavPath. asyncPlayingWithPath comes here only when that WAV is missing, so an
    // older file cannot be mistaken for the result.
    EMVoiceConverter::amrToWav(amrPath, wavPath);
    return fileExists(wavPath);
}

// --- Microphone ---

double EMCDDeviceManager::emPeekRecorderVoiceMeter() {
    auto recorder = EMAudioRecorderUtil::recorder();
    // The shared_ptr keeps the recorder usable here even if the recording ends on the other thread
    // meanwhile.
    if (!recorder || !recorder->isRecording()) return 0;
    recorder->updateMeters();
    // Decibels to amplitude, 10^(dB/20): 0 gives 1.0, -20 gives 0.1, -40 gives 0.01. Channel 0 is
    // the only one, as recordings are mono.
    return std::pow(10.0, 0.05 * recorder->peakPowerForChannel(0));
}

// --- Proximity sensor ---

void EMCDDeviceManager::setUpProximitySensor() {
    auto& sensor = platform::ProximitySensor::device();
    sensor.setMonitoringEnabled(true);
    // Support is found by trying: monitoring is switched on and read back, and a device without
    // the sensor is expected to leave it off. It is then switched off until
    // enableProximitySensor().
    isSupportProximitySensor_ = sensor.isMonitoringEnabled();
    if (!isSupportProximitySensor_) return;
    sensor.setMonitoringEnabled(false);
    observeProximity();
}

void EMCDDeviceManager::observeProximity() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removed first, so repeated calls do not leave two observers that would each tell the
    // delegate.
    center.removeObserver(this, platform::kProximityStateDidChangeNotification);
    // A strong reference in the centre's callback would keep the manager alive, and the destructor
    // that removes the observer would not run.
    std::weak_ptr<EMCDDeviceManager> weak = weak_from_this();
    center.addObserver(this, platform::kProximityStateDidChangeNotification, [weak](const platform::Notification& note) {
        if (auto self = weak.lock()) self->sensorStateChanged(note);
    });
}

bool EMCDDeviceManager::isProximitySensorEnabled() const {
    return isSupportProximitySensor_ && platform::ProximitySensor::device().isMonitoringEnabled();
}

bool EMCDDeviceManager::enableProximitySensor() {
    if (!isSupportProximitySensor_) return false;
    // Observed again: a notification centre cleared since creation (a new test) loses nothing.
    observeProximity();
    platform::ProximitySensor::device().setMonitoringEnabled(true);
    return true;
}

bool EMCDDeviceManager::disableProximitySensor() {
    if (!isSupportProximitySensor_) return false;
    platform::ProximitySensor::device().setMonitoringEnabled(false);
    // Set by hand, since with monitoring off no change would clear a last "close" state. The
    // delegate is not told.
    isCloseToUser_ = false;
    return true;
}

void EMCDDeviceManager::sensorStateChanged(const platform::Notification&) {
    // Read from the sensor, not the notification, and stored first so that a delegate asking
    // isCloseToUser() gets the new state.
    isCloseToUser_ = platform::ProximitySensor::device().proximityState();
    if (auto delegate = delegate_.lock()) delegate->proximitySensorChanged(isCloseToUser_);
}

}  // namespace muyou
