/*
 * Plays a WAV file read whole into memory, taking the end of the sound from a run loop timer and
 * not from the output. play() starts the output and then the timer; after that either stop()
 * cancels the timer without a report, or reachEnd() tells the delegate. The output is made once
 * and kept for later plays.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/core/Log.h"
#include "platform/media/AudioDevices.h"

namespace platform {

std::shared_ptr<AudioPlayer> AudioPlayer::make(const std::filesystem::path& file, std::string* error) {
    WavReadResult read = readWav(file);
    if (!read.audio) {
        if (error) *error = read.error;
        return nullptr;
    }
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(file, std::move(*read.audio), read.truncated));
}

AudioPlayer::AudioPlayer(std::filesystem::path file, PcmAudio audio, bool truncated)
    : file_(std::move(file)), audio_(std::move(audio)), truncated_(truncated) {}

AudioPlayer::~AudioPlayer() { stop(); }

bool AudioPlayer::prepareToPlay() {
    if (!output_) output_ = AudioDevices::makeOutput();
    return true;
}

bool AudioPlayer::play() {
    prepareToPlay();
    // A call while it plays leaves the sound and its timer alone, so a single end is reported.
    if (playing_) return true;
    std::string error;
    if (!output_->play(audio_, error)) {
        logWarning("the loudspeaker did not start: {}", error);
        return false;
    }
    playing_ = true;
    AudioDevices::notePlayed(file_);
    // The timer holds no strong reference, so dropping the last one ends the sound early through
    // the destructor.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    endTimer_ = RunLoop::main().postAfter(Duration(duration()), [weak] {
        if (auto self = weak.lock()) self->reachEnd();
    });
    return true;
}

void AudioPlayer::stop() {
    if (endTimer_) endTimer_->invalidate();
    endTimer_.reset();
    if (playing_ && output_) output_->stop();
    playing_ = false;
}

void AudioPlayer::reachEnd() {
    endTimer_.reset();
    if (!playing_) return;
    // Cleared before the delegate is called, so that play() from inside the callback starts the
    // sound again.
    playing_ = false;
    if (output_) output_->stop();
    // The delegate may drop its last reference to this player.
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        if (truncated_) {
            delegate->audioPlayerDecodeErrorDidOccur(*this, "the file ends inside its samples");
        } else {
            delegate->audioPlayerDidFinishPlaying(*this, true);
        }
    }
}

}  // namespace platform
