/*
 * Plays one file at a time through a shared object that keeps the current player and its
 * completion. Once a player is installed, its end, a decode error or a refused start goes through
 * finish, which reports it; stop drops the completion uncalled.
 */
#include "chat/voice/EMAudioPlayerUtil.h"

#include <filesystem>

#include "platform/core/Log.h"

namespace muyou {

namespace {
std::shared_ptr<EMAudioPlayerUtil>& sharedPlayerUtil() {
    static std::shared_ptr<EMAudioPlayerUtil> util;
    return util;
}
}  // namespace

EMAudioPlayerUtil& EMAudioPlayerUtil::sharedInstance() {
    auto& util = sharedPlayerUtil();
    // The constructor is private, so std::make_shared can't reach it. A shared_ptr must own the
    // object for weak_from_this in play to work.
    if (!util) util.reset(new EMAudioPlayerUtil());
    return *util;
}

void EMAudioPlayerUtil::resetSharedInstance() {
    if (auto old = std::move(sharedPlayerUtil())) old->stop();
}

void EMAudioPlayerUtil::play(const std::string& path, Completion completion) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (completion) completion(VoiceError::make("error.notFound", voice_error::kNotFound));
        return;
    }
    std::string error;
    auto player = platform::AudioPlayer::make(path, &error);
    if (!player) {
        platform::logf("voice: no player for {}: {}", path, error);
        if (completion) completion(VoiceError::make("error.initPlayerFail", voice_error::kInitFailed));
        return;
    }
    // The failures above return before this point, so they leave a playback under way and its
    // completion in place.
    player_ = player;
    playFinish_ = std::move(completion);
    player->setDelegate(weak_from_this());
    player->prepareToPlay();
    if (!player->play()) finish(VoiceError::make("error.palyFail", voice_error::kPlayFailed));
}

void EMAudioPlayerUtil::stop() {
    if (player_) {
        // Detached first, so that stopping can't call back into this object.
        player_->setDelegate({});
        player_->stop();
    }
    player_.reset();
    playFinish_ = nullptr;
}

void EMAudioPlayerUtil::finish(std::optional<VoiceError> error) {
    // Taken out before the call because the completion may start the next playback, whose player
    // and completion must not be cleared afterwards.
    auto completion = std::move(playFinish_);
    playFinish_ = nullptr;
    player_.reset();
    if (completion) completion(std::move(error));
}

void EMAudioPlayerUtil::audioPlayerDidFinishPlaying(platform::AudioPlayer& player, bool) {
    if (&player == player_.get()) finish(std::nullopt);
}

void EMAudioPlayerUtil::audioPlayerDecodeErrorDidOccur(platform::AudioPlayer& player, const std::string& error) {
    if (&player != player_.get()) return;
    platform::logf("voice: {} failed while playing: {}", player.url().string(), error);
    finish(VoiceError::make("error.palyFail", voice_error::kPlayFailed));
}

}  // namespace muyou
