#include "desktop/SdlAudio.h"

#include "desktop/SdlLibrary.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/media/AudioSampleQueue.h"
#include "platform/media/WavFile.h"

namespace platform::desktop {

namespace {

// Frames SDL moves at a time: about 30 ms (256 at 8 kHz), a power of two as SDL prefers. Short,
// so that the recorder's 20 ms turns see a steady flow and a playback's end cuts little sound.
Uint16 framesFor(int sampleRate) {
    Uint16 frames = 64;
    while (frames < 8192 && frames < sampleRate * 0.03) frames = static_cast<Uint16>(frames * 2);
    return frames;
}
// Seconds of samples a recording's queue holds for a main thread that does not come round.
constexpr std::size_t kCaptureQueueSeconds = 10;

}  // namespace

// The devices open, each under a handle of ours: SDL gives a closed device's number to the next
// one it opens, so a number kept by a recorder or a player whose device was closed under it
// (stopAll) must not close another's.
struct SdlAudio::Devices {
    using Handle = std::uint64_t;  // never 0, never reused

    explicit Devices(const SdlFunctions& functions) : sdl(functions) {}

    // Opens a device as `want` says (SDL converts from and to what the device takes), lets
    // `prepare` feed it while still paused, then starts it. 0 with `error` set when it cannot,
    // or when the audio has ended.
    Handle open(bool capture, const SDL_AudioSpec& want, const std::function<bool(SDL_AudioDeviceID)>& prepare,
                std::string& error) {
        std::lock_guard lock(mutex);
        if (ended) {
            error = "the sound devices are closed";
            return 0;
        }
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = sdl.OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
        if (id == 0) {
            error = sdl.GetError();
            return 0;
        }
        if (prepare && !prepare(id)) {
            error = sdl.GetError();
            sdl.CloseAudioDevice(id);
            return 0;
        }
        sdl.PauseAudioDevice(id, 0);
        opened.emplace(++last, id);
        return last;
    }

    // Closes the device unless it was closed already (stopAll, the audio's end). SDL's thread
    // has left the device's callback when this returns. The callbacks take no lock of ours, so
    // waiting for them under the lock is safe.
    void close(Handle handle) {
        std::lock_guard lock(mutex);
        if (const auto it = opened.find(handle); it != opened.end()) {
            sdl.CloseAudioDevice(it->second);
            opened.erase(it);
        }
    }

    void closeAll(bool end) {
        std::lock_guard lock(mutex);
        for (const auto& [handle, id] : opened) sdl.CloseAudioDevice(id);
        opened.clear();
        if (end) ended = true;
    }

    std::size_t count() {
        std::lock_guard lock(mutex);
        return opened.size();
    }

    const SdlFunctions& sdl;
    std::mutex mutex;
    std::map<Handle, SDL_AudioDeviceID> opened;
    Handle last = 0;
    bool ended = false;
};

namespace {

class SdlCapture : public AudioInput {
public:
    explicit SdlCapture(std::shared_ptr<SdlAudio::Devices> devices) : devices_(std::move(devices)) {}
    ~SdlCapture() override { stop(); }

    bool start(int sampleRate, std::string& error) override {
        stop();
        // A fresh queue each time: the one before may still be read after its device closed.
        queue_ = std::make_unique<AudioSampleQueue>(static_cast<std::size_t>(sampleRate) * kCaptureQueueSeconds);
        SDL_AudioSpec want{};
        want.freq = sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = framesFor(sampleRate);
        want.callback = &SdlCapture::captured;
        want.userdata = queue_.get();
        device_ = devices_->open(true, want, nullptr, error);
        if (device_ == 0) {
            error = "cannot open the microphone: " + error;
            return false;
        }
        return true;
    }

    void stop() override {
        if (device_ == 0) return;
        devices_->close(device_);
        device_ = 0;
        if (const std::uint64_t dropped = queue_->dropped()) {
            logWarning("the microphone's samples were not taken in time: {} dropped", dropped);
        }
    }

    // What the device has captured; the recording's time does not matter to a device.
    void read(Duration, std::vector<std::int16_t>& out) override {
        if (queue_) queue_->takeAll(out);
    }

private:
    // SDL's audio thread.
    static void SDLCALL captured(void* queue, Uint8* stream, int length) {
        static_cast<AudioSampleQueue*>(queue)->pushBytes(stream, static_cast<std::size_t>(length));
    }

    std::shared_ptr<SdlAudio::Devices> devices_;
    std::unique_ptr<AudioSampleQueue> queue_;
    SdlAudio::Devices::Handle device_ = 0;
};

class SdlPlayback : public AudioOutput {
public:
    explicit SdlPlayback(std::shared_ptr<SdlAudio::Devices> devices) : devices_(std::move(devices)) {}
    ~SdlPlayback() override { stop(); }

    bool play(const PcmAudio& audio, std::string& error) override {
        stop();
        if (audio.channels < 1 || audio.channels > 8 || audio.sampleRate <= 0) {
            error = "the sound has " + std::to_string(audio.channels) + " channels at " +
                    std::to_string(audio.sampleRate) + " Hz";
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = audio.sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(audio.channels);
        want.samples = framesFor(audio.sampleRate);
        want.callback = nullptr;  // fed by SDL's queue
        const SdlFunctions& sdl = devices_->sdl;
        auto queue = [&](SDL_AudioDeviceID id) {
            const std::size_t bytes = audio.samples.size() * sizeof(std::int16_t);
            return bytes == 0 || sdl.QueueAudio(id, audio.samples.data(), static_cast<Uint32>(bytes)) == 0;
        };
        device_ = devices_->open(false, want, queue, error);
        if (device_ == 0) {
            error = "cannot play through the loudspeaker: " + error;
            return false;
        }
        return true;
    }

    void stop() override {
        if (device_ == 0) return;
        devices_->close(device_);
        device_ = 0;
    }

private:
    std::shared_ptr<SdlAudio::Devices> devices_;
    SdlAudio::Devices::Handle device_ = 0;
};

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::install(const SdlFunctions& sdl) {
    std::unique_ptr<SdlAudio> audio(new SdlAudio);
    audio->devices_ = std::make_shared<Devices>(sdl);
    std::string why;
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) == 0) {
        audio->started_ = true;
        const char* driver = sdl.GetCurrentAudioDriver();
        audio->driver_ = driver ? driver : "";
        // A count of -1 means the driver cannot list its devices, not that it has none: its
        // default device is tried when a recording or a playback starts.
        audio->capture_ = sdl.GetNumAudioDevices(1) != 0;
        audio->playback_ = sdl.GetNumAudioDevices(0) != 0;
        why = "SDL's " + audio->driver_ + " driver has none";
    } else {
        why = sdl.GetError();
    }
    std::shared_ptr<Devices> devices = audio->devices_;
    if (audio->capture_) {
        AudioDevices::setInputFactory([devices] { return std::make_unique<SdlCapture>(devices); });
    }
    if (audio->playback_) {
        AudioDevices::setOutputFactory([devices] { return std::make_unique<SdlPlayback>(devices); });
    }
    if (audio->capture_ && audio->playback_) {
        logf("voice is recorded and played through SDL's {} driver", audio->driver_);
    } else if (audio->playback_) {
        logNotice("no microphone ({}): voice recordings are silent", why);
    } else if (audio->capture_) {
        logNotice("no loudspeaker ({}): voice playback is not heard", why);
    } else {
        logNotice("no sound device ({}): voice recordings are silent and playback is not heard", why);
    }
    return audio;
}

SdlAudio::~SdlAudio() {
    devices_->closeAll(true);
    if (capture_) AudioDevices::setInputFactory(nullptr);
    if (playback_) AudioDevices::setOutputFactory(nullptr);
    if (started_) devices_->sdl.QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t SdlAudio::openDevices() const { return devices_->count(); }

void SdlAudio::stopAll() { devices_->closeAll(false); }

bool isSdlCapture(const AudioInput& input) { return dynamic_cast<const SdlCapture*>(&input) != nullptr; }

bool isSdlPlayback(const AudioOutput& output) { return dynamic_cast<const SdlPlayback*>(&output) != nullptr; }

}  // namespace platform::desktop
