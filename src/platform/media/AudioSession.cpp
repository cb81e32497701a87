/*
 * Keeps one process-wide audio session as plain values in memory: setters store, getters read, and
 * each holds the mutex for its own call only, so two calls in a row are not atomic together. The
 * output route is not stored but derived from the category on each request.
 */
#include "platform/media/AudioSession.h"

namespace platform {

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

// Resets the fields in place, so references from shared() stay valid.
void AudioSession::resetShared() {
    AudioSession& session = shared();
    std::lock_guard lock(session.mutex_);
    session.category_ = AudioCategory::Ambient;
    session.active_ = false;
    session.activationFails_ = false;
    session.notifiedOthers_ = false;
    session.categoryChanges_ = 0;
    session.permission_ = RecordPermission::Granted;
}

AudioCategory AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

bool AudioSession::setCategory(AudioCategory category, std::string* error) {
    (void)error;
    std::lock_guard lock(mutex_);
    if (category_ != category) ++categoryChanges_;
    category_ = category;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool AudioSession::setActive(bool active, bool notifyOthersOnDeactivation, std::string* error) {
    std::lock_guard lock(mutex_);
    // A refused call leaves both `active_` and `notifiedOthers_` as they were.
    if (activationFails_) {
        if (error) *error = active ? "the audio hardware cannot be activated" : "the audio hardware cannot be deactivated";
        return false;
    }
    active_ = active;
    // Activation keeps the option of the last deactivation.
    if (!active) notifiedOthers_ = notifyOthersOnDeactivation;
    return true;
}

AudioRoute AudioSession::outputRoute() const {
    std::lock_guard lock(mutex_);
    return category_ == AudioCategory::PlayAndRecord ? AudioRoute::Earpiece : AudioRoute::Speaker;
}

RecordPermission AudioSession::recordPermission() const {
    std::lock_guard lock(mutex_);
    return permission_;
}

void AudioSession::requestRecordPermission(const std::function<void(bool granted)>& answer) {
    bool granted;
    {
        std::lock_guard lock(mutex_);
        // Only an undetermined permission turns into a granted one; a denied one stays denied and
        // answers false.
        if (permission_ == RecordPermission::Undetermined) permission_ = RecordPermission::Granted;
        granted = permission_ == RecordPermission::Granted;
    }
    // Called after the lock is released: the mutex is not recursive, so an answer that calls back
    // into the session would otherwise deadlock.
    if (answer) answer(granted);
}

void AudioSession::setActivationFails(bool fails) {
    std::lock_guard lock(mutex_);
    activationFails_ = fails;
}

void AudioSession::setRecordPermission(RecordPermission permission) {
    std::lock_guard lock(mutex_);
    permission_ = permission;
}

int AudioSession::categoryChanges() const {
    std::lock_guard lock(mutex_);
    return categoryChanges_;
}

bool AudioSession::lastNotifiedOthers() const {
    std::lock_guard lock(mutex_);
    return notifiedOthers_;
}

}  // namespace platform
