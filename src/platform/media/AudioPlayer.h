#pragma once
// Plays a PCM WAV file through AudioDevices' output. Its time is the run loop's clock: the end
// is reported on the main thread once the file's length has passed, so on a manual clock a test
// advances through the sound. A file whose data chunk holds fewer samples than it declares plays
// what it holds and then reports a decoding error instead of the end.
//
// Main thread only.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/media/WavFile.h"

namespace platform {

class AudioOutput;
class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) = 0;
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer& player, const std::string& error) = 0;
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // A player of `file`, or none with `error` when it is missing or not an 8- or 16-bit PCM WAV.
    static std::shared_ptr<AudioPlayer> make(const std::filesystem::path& file, std::string* error = nullptr);
    ~AudioPlayer();

    const std::filesystem::path& url() const { return file_; }
    double duration() const { return audio_.duration(); }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }

    bool prepareToPlay();
    // Starts from the beginning; false when the output refuses.
    bool play();
    bool isPlaying() const { return playing_; }
    // Silences it; the delegate hears nothing.
    void stop();

private:
    AudioPlayer(std::filesystem::path file, PcmAudio audio, bool truncated);
    void reachEnd();

    std::filesystem::path file_;
    PcmAudio audio_;
    bool truncated_ = false;
    bool playing_ = false;
    std::unique_ptr<AudioOutput> output_;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    TimerRef endTimer_;
};

}  // namespace platform
