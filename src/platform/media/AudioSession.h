#pragma once
// The app's audio session: what the app does with sound (its category), whether it holds the
// audio hardware (active), where playback sounds (the earpiece while the category both plays and
// records, the speaker otherwise) and whether the user lets it record. Thread-safe: the recorder's
// thread resets the session after a recording.
//
// Tests make activation fail and set the record permission; resetShared() restores a fresh
// session (ambient, inactive, permission granted).

#include <functional>
#include <mutex>
#include <string>

namespace platform {

enum class AudioCategory { Ambient, Playback, Record, PlayAndRecord };
enum class AudioRoute { Speaker, Earpiece };
enum class RecordPermission { Undetermined, Denied, Granted };

class AudioSession {
public:
    static AudioSession& shared();
    static void resetShared();

    AudioCategory category() const;
    // Sets the category; always succeeds here (an error text is kept for the interface's sake).
    bool setCategory(AudioCategory category, std::string* error = nullptr);
    bool isActive() const;
    // Activates or deactivates; false with `error` when the hardware refuses (a test can make
    // it refuse). `notifyOthersOnDeactivation` is recorded for the tests.
    bool setActive(bool active, bool notifyOthersOnDeactivation = false, std::string* error = nullptr);
    AudioRoute outputRoute() const;

    RecordPermission recordPermission() const;
    // Asks for the permission when undetermined (granted here); answers at once with the outcome.
    void requestRecordPermission(const std::function<void(bool granted)>& answer);

    // Test hooks.
    void setActivationFails(bool fails);
    void setRecordPermission(RecordPermission permission);
    int categoryChanges() const;           // successful setCategory calls that changed it
    bool lastNotifiedOthers() const;       // the option of the latest deactivation

private:
    mutable std::mutex mutex_;
    AudioCategory category_ = AudioCategory::Ambient;
    bool active_ = false;
    bool activationFails_ = false;
    bool notifiedOthers_ = false;
    int categoryChanges_ = 0;
    RecordPermission permission_ = RecordPermission::Granted;
};

}  // namespace platform
