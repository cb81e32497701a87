#pragma once
// The desktop's microphone and loudspeaker, through SDL's audio (the library the window loaded,
// desktop/SdlLibrary.h). SdlAudio::install() starts SDL's audio and makes AudioDevices' new
// recordings capture from the machine's capture device and its new playbacks go to its output
// device, each where the machine has one; where it has none, or SDL's audio does not start, the
// silent stand-ins stay, and the log says so once.
//
// Capture: SDL calls back on its own audio thread with 16-bit mono samples at the recording's
// rate (SDL converts from the device's format); the callback hands them over through an
// AudioSampleQueue, which the recorder's read() on the main thread empties. Playback: the whole
// sound is queued to SDL (a queue SDL locks itself) and the device unpaused; stop() closes it.
// Closing a device waits until SDL's thread has left the callback, so nothing touches a
// recording's queue once its device is closed.
//
// The SdlAudio object keeps count of the devices open: stopAll() (the window closing) closes
// every one still open, and its end does so too, brings the stand-ins back and stops SDL's audio.
// A recorder or player outliving it finds its device closed and does nothing more.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/media/AudioDevices.h"

namespace platform::desktop {

struct SdlFunctions;

class SdlAudio {
public:
    // Starts SDL's audio and installs its devices where the machine has them.
    static std::unique_ptr<SdlAudio> install(const SdlFunctions& sdl);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Whether recordings capture from SDL, and playbacks go to it (else the stand-ins serve).
    bool hasCapture() const { return capture_; }
    bool hasPlayback() const { return playback_; }
    // SDL's audio driver ("pulseaudio", "alsa", "disk"...), empty when its audio did not start.
    const std::string& driver() const { return driver_; }

    // The devices open now: recordings and playbacks under way.
    std::size_t openDevices() const;
    // Closes every device still open: recordings hear nothing more, playbacks fall silent.
    void stopAll();

    struct Devices;  // the open devices, shared with the inputs and outputs made

private:
    SdlAudio() = default;

    std::shared_ptr<Devices> devices_;
    bool started_ = false;
    bool capture_ = false;
    bool playback_ = false;
    std::string driver_;
};

// Whether an input or output is one that SdlAudio installed (and not a stand-in).
bool isSdlCapture(const AudioInput& input);
bool isSdlPlayback(const AudioOutput& output);

}  // namespace platform::desktop
