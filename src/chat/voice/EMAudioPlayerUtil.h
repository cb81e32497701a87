#pragma once
// The one player of voice messages: wraps the platform player for one file at a time. Its
// completion hears the end of playback (none), a file that is missing (1010), that cannot be
// played (1035) or that fails while playing (1037); a stopped or replaced playback hears nothing.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chat/voice/VoiceError.h"
#include "platform/media/AudioPlayer.h"

namespace muyou {

class EMAudioPlayerUtil : public platform::AudioPlayerDelegate, public std::enable_shared_from_this<EMAudioPlayerUtil> {
public:
    using Completion = std::function<void(std::optional<VoiceError>)>;

    static EMAudioPlayerUtil& sharedInstance();
    static void resetSharedInstance();

    static bool isPlaying() { return sharedInstance().player_ != nullptr; }
    static void asyncPlayingWithPath(const std::string& path, Completion completion) {
        sharedInstance().play(path, std::move(completion));
    }
    static void stopCurrentPlaying() { sharedInstance().stop(); }
    static std::shared_ptr<platform::AudioPlayer> player() { return sharedInstance().player_; }

    void audioPlayerDidFinishPlaying(platform::AudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(platform::AudioPlayer& player, const std::string& error) override;

private:
    EMAudioPlayerUtil() = default;
    void play(const std::string& path, Completion completion);
    void stop();
    // Drops the player and the completion, then calls that completion with `error`.
    void finish(std::optional<VoiceError> error);

    std::shared_ptr<platform::AudioPlayer> player_;
    Completion playFinish_;
};

}  // namespace muyou
