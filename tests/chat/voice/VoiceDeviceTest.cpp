// Recording and playing voice messages through the device manager, on the manual clock: the
// microphone hears a WAV fixture as the clock moves, a played file lasts its length on it, and
// every file goes through the real codec.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <fmt/format.h>

#include <gtest/gtest.h>

#include "VoiceFiles.h"
#include "chat/voice/EMAudioPlayerUtil.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "chat/voice/VoiceConverter.h"
#include "platform/media/AudioDevices.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/testing/Fixture.h"

namespace muyou::test {
namespace {

using platform::AudioCategory;
using platform::AudioSession;

// What a stop completion reported, from whichever thread it ran on.
struct StopReport {
    // Guards the fields below, which the completion writes on a background thread. Tests read them
    // without the lock, but only after done() has returned true under it, and by then the whole
    // report is visible.
    std::mutex mutex;
    bool called = false;
    std::optional<std::string> path;
    // Starts at -1 so that a completion never called differs from a refused stop, which reports 0.
    int duration = -1;
    std::optional<VoiceError> error;
    std::thread::id thread;

    // The callback keeps a pointer to this report, so the report must outlive the stop it was
    // passed to.
    EMCDDeviceManager::StopCompletion completion() {
        return [this](std::optional<std::string> p, int d, std::optional<VoiceError> e) {
            std::lock_guard lock(mutex);
            called = true;
            path = std::move(p);
            duration = d;
            error = std::move(e);
            thread = std::this_thread::get_id();
        };
    }
    // Takes the lock so that it cannot see the flag while the other fields are still being
    // written.
    bool done() {
        std::lock_guard lock(mutex);
        return called;
    }
};

// Has no lock, unlike StopReport, so it suits completions that run on the test's own thread, as
// those for starting and playing do here. It counts calls so that a completion run twice or never
// shows up.
struct ErrorReport {
    int calls = 0;
    std::optional<VoiceError> error;
    EMCDDeviceManager::ErrorCompletion completion() {
        return [this](std::optional<VoiceError> e) {
            ++calls;
            error = std::move(e);
        };
    }
    // Gives 0 both for success and for a completion that never ran, so a test expecting success
    // has to check calls as well.
    int code() const { return error ? error->code : 0; }
};

// The manager, the audio devices and the session are shared by the whole process, so each test
// begins and ends by resetting the first two. Time moves only through advance(), which makes
// recorded and played lengths exact.
class VoiceDevice : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::AudioDevices::reset();
        EMCDDeviceManager::resetSharedInstance();
    }
    void TearDown() override {
        // Teardown goes in the reverse order of SetUp: the manager is dropped first, while the
        // devices it may still be recording or playing on are in place.
        EMCDDeviceManager::resetSharedInstance();
        platform::AudioDevices::reset();
        Fixture::TearDown();
    }

    // Looks the instance up on every call, so tests that reset it in the middle go on with the new
    // manager and not with a stale reference.
    EMCDDeviceManager& manager() { return EMCDDeviceManager::sharedInstance(); }
    fs::path chatBuffer() const { return home() / "Library" / "appdata" / "chatbuffer"; }

    // The microphone hears `samples` from the start of each recording.
    void feedMicrophone(const std::vector<std::int16_t>& samples) {
        writeMonoWav(home() / "microphone.wav", samples);
        std::string error;
        // A fatal check inside a helper ends the helper only, so the test itself runs on after a
        // failure here.
        ASSERT_TRUE(platform::AudioDevices::feedInputFromWav(home() / "microphone.wav", &error)) << error;
    }

    void startRecording(const std::string& name) {
        ErrorReport start;
        manager().asyncStartRecordingWithFileName(name, start.completion());
        // The start is asynchronous by name, yet its completion has run by the time the call
        // returns, so nothing is waited for.
        ASSERT_EQ(start.calls, 1);
        ASSERT_FALSE(start.error) << start.error->domain;
    }

    // An AMR voice file of `seconds` of a tone, made through the codec.
    fs::path amrOfTone(const std::string& name, double seconds) {
        // The source must not be called name.wav: the manager plays a WAV found beside an AMR and
        // would then skip the conversion that the tests want to see.
        const fs::path wav = home() / (name + ".source.wav");
        // Seconds become samples at 8 kHz, so 0.5 s gives 4000 samples, or 25 frames.
        writeMonoWav(wav, toneSamples(static_cast<std::size_t>(seconds * 8000), 330));
        const fs::path amr = home() / (name + ".amr");
        EXPECT_EQ(EMVoiceConverter::wavToAmr(wav.string(), amr.string()), 0);
        fs::remove(wav);
        return amr;
    }

    // Runs the loop until the completion has been called. This is needed because an accepted stop
    // converts on a background queue, and moving the clock does not wait for that.
    void waitFor(StopReport& report) { ASSERT_TRUE(runUntil([&] { return report.done(); })); }
};

// The minimum is one second and is itself accepted. The reported duration is in whole seconds
// rounded down, so 1.9 s is reported as 1 although all 95 frames are kept: 1.9 * 8000 / 160 = 95.
TEST_F(VoiceDevice, aStopAtOrAboveTheMinimumSendsTheAmrAndDeletesTheWav) {
    struct Case {
        double heldFor;
        int duration;
        unsigned frames;
    };
    const Case cases[] = {{.heldFor = 1.0, .duration = 1, .frames = 50}, {.heldFor = 1.9, .duration = 1, .frames = 95}};
    // Three seconds of sound, more than the longest recording here, so the frame counts are not
    // cut short by the microphone running out.
    feedMicrophone(toneSamples(24000, 250));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldFor);
        // Each case records under its own name, so the files of the first cannot satisfy the
        // checks of the second.
        const std::string name = fmt::format("n{}", c.frames);
        startRecording(name);
        EXPECT_TRUE(manager().isRecording());
        EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Record);
        EXPECT_TRUE(AudioSession::shared().isActive());
        // The recorder writes its WAV from the start, and the AMR is made from it only after the
        // stop.
        EXPECT_TRUE(fs::exists(chatBuffer() / (name + ".wav")));
        advance(c.heldFor);

        StopReport stop;
        manager().asyncStopRecordingWithCompletion(stop.completion());
        waitFor(stop);
        EXPECT_EQ(stop.path, (chatBuffer() / (name + ".amr")).string());
        EXPECT_EQ(stop.duration, c.duration);
        EXPECT_FALSE(stop.error);
        // The recorder's end, and so the completion, comes on the background queue.
        EXPECT_NE(stop.thread, std::this_thread::get_id());
        // The WAV is only a step on the way and goes once its AMR exists. The tests below show
        // that it is kept when no AMR was made.
        EXPECT_FALSE(fs::exists(chatBuffer() / (name + ".wav")));
        EXPECT_EQ(fs::file_size(chatBuffer() / (name + ".amr")), 6 + 32 * c.frames);
        EXPECT_FALSE(manager().isRecording());
        EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Ambient);
        EXPECT_FALSE(AudioSession::shared().isActive());
        // The session is released with notice to others, which is what lets other audio on the
        // device resume.
        EXPECT_TRUE(AudioSession::shared().lastNotifiedOthers());
    }
}

// A refusal does not end the recording at once. The recorder runs for one more second from the
// refused stop and then finishes by itself, without a second completion.
TEST_F(VoiceDevice, aStopBelowTheMinimumIsRefusedAndTheRecorderRunsOneSecondMore) {
    feedMicrophone(toneSamples(24000, 250));
    startRecording("short");
    advance(0.99);
    StopReport stop;
    manager().asyncStopRecordingWithCompletion(stop.completion());
    ASSERT_TRUE(stop.done()) << "a refused stop answers before the call returns";
    EXPECT_FALSE(stop.path);
    EXPECT_EQ(stop.duration, 0);
    ASSERT_TRUE(stop.error);
    EXPECT_EQ(stop.error->code, -100);
    EXPECT_EQ(stop.error->domain, "error.recordTooShort");

    // Halfway through that extra second the manager still counts as recording, so a new start is
    // turned down with -102 and must not create a file or change the session.
    advance(0.5);
    EXPECT_TRUE(manager().isRecording());
    ErrorReport again;
    manager().asyncStartRecordingWithFileName("again", again.completion());
    EXPECT_EQ(again.code(), -102);
    EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Record);

    advance(0.5);
    // Waits for both conditions, since the recorder's end is handled on the background queue and
    // the session may go idle a little after the recording flag clears.
    ASSERT_TRUE(runUntil([&] { return !manager().isRecording() && !AudioSession::shared().isActive(); }));
    EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Ambient);
    EXPECT_TRUE(fs::exists(chatBuffer() / "short.wav"));
    EXPECT_FALSE(fs::exists(chatBuffer() / "short.amr"));
    EXPECT_FALSE(fs::exists(chatBuffer() / "again.wav"));
    // The WAV holds the whole 1.99 s the recorder ran.
    const auto wav = platform::readWav(chatBuffer() / "short.wav");
    ASSERT_TRUE(wav.audio) << wav.error;
    // 0.99 s before the refusal and 1 s after it make 1.99 * 8000 = 15920 samples.
    EXPECT_EQ(wav.audio->samples.size(), 15920u);
}

// Covers a manager dropped between a stop and its completion. The work already queued must neither
// block the next recording nor touch a manager that is gone.
TEST_F(VoiceDevice, aManagerReplacedWhileItsRecordingStopsLetsTheNextOneRecord) {
    feedMicrophone(toneSamples(24000, 250));
    startRecording("replaced");
    advance(1.2);
    // Lives to the end of the test because the pending stop holds a pointer to it. Whether it is
    // ever called is left open.
    StopReport dropped;
    manager().asyncStopRecordingWithCompletion(dropped.completion());
    EMCDDeviceManager::resetSharedInstance();

    // The next manager records at once; its stop runs after the dropped one on the same queue.
    startRecording("next");
    advance(1.0);
    StopReport next;
    manager().asyncStopRecordingWithCompletion(next.completion());
    waitFor(next);
    EXPECT_EQ(next.path, (chatBuffer() / "next.amr").string());
    // Lets whatever the dropped manager had posted to the loop run now, so that a use of the
    // destroyed manager would show up inside this test.
    loop().runUntilIdle();
    // Either file is accepted, as the replacement may come before or after the conversion. What
    // counts is that the recording is not lost.
    EXPECT_TRUE(fs::exists(chatBuffer() / "replaced.wav") || fs::exists(chatBuffer() / "replaced.amr"));
}

// The clock reads 1.5 s, so the stop passes the minimum and the recording fails later, in the
// conversion: a WAV without samples holds no whole frame. That is why the code is -104 and not
// -100.
TEST_F(VoiceDevice, aRecordingWithoutAFrameOfVoiceReportsAnErrorAndLeavesNoAmr) {
    // A microphone that delivers nothing at all.
    class DeafInput : public platform::AudioInput {
        // Reports a successful start, so the recording begins normally and the lack of sound shows
        // only at the stop.
        bool start(int, std::string&) override { return true; }
        void stop() override {}
        // Leaves the buffer as it is, which differs from a silent room: silence would still bring
        // samples and so encode to frames.
        void read(platform::Duration, std::vector<std::int16_t>&) override {}
    };
    platform::AudioDevices::setInputFactory([] { return std::make_unique<DeafInput>(); });
    startRecording("mute");
    advance(1.5);
    StopReport stop;
    manager().asyncStopRecordingWithCompletion(stop.completion());
    waitFor(stop);
    EXPECT_FALSE(stop.path);
    ASSERT_TRUE(stop.error);
    EXPECT_EQ(stop.error->code, -104);
    EXPECT_FALSE(fs::exists(chatBuffer() / "mute.amr"));
    // The WAV stays when the conversion fails, since it is deleted only in exchange for an AMR.
    EXPECT_TRUE(fs::exists(chatBuffer() / "mute.wav"));
    EXPECT_FALSE(AudioSession::shared().isActive());
}

TEST_F(VoiceDevice, stoppingWithNothingRecordingAndStartingWithoutANameLeaveTheSessionAlone) {
    StopReport stop;
    manager().asyncStopRecordingWithCompletion(stop.completion());
    ASSERT_TRUE(stop.done());
    ASSERT_TRUE(stop.error);
    EXPECT_EQ(stop.error->code, -103);
    EXPECT_EQ(stop.error->domain, "error.recordNotBegin");
    // Without a completion nothing is scheduled.
    manager().asyncStopRecordingWithCompletion(nullptr);
    // Nobody is there to receive the error, so the call must do nothing at all, not even post an
    // empty task.
    EXPECT_EQ(loop().pendingCount(), 0u);

    ErrorReport start;
    manager().asyncStartRecordingWithFileName("", start.completion());
    EXPECT_EQ(start.code(), 1010);
    // Both calls are refused before the session is touched. Counting the changes also catches a
    // category that was switched and then put back.
    EXPECT_EQ(AudioSession::shared().categoryChanges(), 0);
    EXPECT_FALSE(AudioSession::shared().isActive());
    EXPECT_FALSE(manager().isRecording());
}

// A cancel ends the recorder at once and skips the steps of a normal stop: no conversion, no
// deletion of the WAV and no return of the session to Ambient. A caller that wants the session
// idle has to see to it.
TEST_F(VoiceDevice, aCancelledRecordingKeepsItsWavAndReportsNothing) {
    feedMicrophone(toneSamples(16000, 250));
    startRecording("cancelled");
    advance(1.2);
    manager().cancelCurrentRecording();
    EXPECT_FALSE(manager().isRecording());
    EXPECT_TRUE(fs::exists(chatBuffer() / "cancelled.wav"));
    // The session stays as the recording left it.
    EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Record);
    EXPECT_TRUE(AudioSession::shared().isActive());
}

// The AMR is decoded into a WAV of the same name beside it, and that WAV serves as a cache for
// later plays.
TEST_F(VoiceDevice, anAmrIsConvertedOnItsFirstPlayOnlyAndPlaysForItsLength) {
    const fs::path amr = amrOfTone("x", 0.5);
    ErrorReport first;
    manager().asyncPlayingWithPath(amr.string(), first.completion());
    EXPECT_TRUE(manager().isPlaying());
    EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Playback);
    EXPECT_TRUE(AudioSession::shared().isActive());
    ASSERT_TRUE(fs::exists(home() / "x.wav"));
    // 0.5 s is 25 frames, so 48 + 25 * 320 = 8048 bytes.
    EXPECT_EQ(fs::file_size(home() / "x.wav"), 48u + 25u * 320u);
    // Stops 10 ms short of the end and then steps onto it, which pins the completion to the file's
    // length from both sides.
    advance(0.49);
    EXPECT_EQ(first.calls, 0);
    advance(0.01);
    EXPECT_EQ(first.calls, 1);
    EXPECT_FALSE(first.error);
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Ambient);
    EXPECT_FALSE(AudioSession::shared().isActive());

    // A different AMR under the same name: the WAV beside it is played as it is.
    fs::remove(amr);
    fs::rename(amrOfTone("other", 1.0), amr);
    ErrorReport second;
    manager().asyncPlayingWithPath(amr.string(), second.completion());
    // The new AMR lasts 1 s and would decode to 50 frames. The unchanged size shows that the cache
    // is neither compared with the AMR nor refreshed, so a voice file must not be replaced under
    // its name while its WAV remains.
    EXPECT_EQ(fs::file_size(home() / "x.wav"), 48u + 25u * 320u);
    advance(0.5);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(platform::AudioDevices::playedFiles(), (std::vector<fs::path>{home() / "x.wav", home() / "x.wav"}));
}

// Starting another voice drops the completion of the one before it, so a caller must not count on
// being told that A has ended.
TEST_F(VoiceDevice, playingBWhileAPlaysEndsAWithoutItsCompletion) {
    const fs::path a = amrOfTone("a", 1.0), b = amrOfTone("b", 0.4);
    ErrorReport playedA, playedB;
    manager().asyncPlayingWithPath(a.string(), playedA.completion());
    advance(0.3);
    manager().asyncPlayingWithPath(b.string(), playedB.completion());
    // The session stays active for playback across the change. Ending A must not idle it under B.
    EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Playback);
    EXPECT_TRUE(AudioSession::shared().isActive());
    advance(0.4);
    EXPECT_EQ(playedB.calls, 1);
    // By now 1.7 s have passed since A began, well beyond its length of 1 s, so a completion that
    // was merely late would have arrived.
    advance(1.0);
    EXPECT_EQ(playedA.calls, 0);
    EXPECT_FALSE(AudioSession::shared().isActive());
}

TEST_F(VoiceDevice, aStoppedPlaybackIsSilentAndIdlesTheSession) {
    const fs::path a = amrOfTone("a", 1.0);
    ErrorReport played;
    manager().asyncPlayingWithPath(a.string(), played.completion());
    advance(0.2);
    manager().stopPlaying();
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_FALSE(AudioSession::shared().isActive());
    // Moves past the 0.8 s that were left, to show that the completion was dropped and not just
    // delayed.
    advance(2);
    EXPECT_EQ(played.calls, 0);
}

// The session is set up before the file is looked at and is not put back when the file fails, so
// after -101 it is still active for playback although nothing plays.
TEST_F(VoiceDevice, aPathWithoutAVoiceReportsMinus101AndLeavesThePlaybackSession) {
    ErrorReport played;
    manager().asyncPlayingWithPath((home() / "nowhere.amr").string(), played.completion());
    EXPECT_EQ(played.calls, 1);
    EXPECT_EQ(played.code(), -101);
    EXPECT_EQ(played.error->domain, "error.initRecorderFail");
    EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Playback);
    EXPECT_TRUE(AudioSession::shared().isActive());
}

// Calls the player directly, without the manager and its conversion. The codes tell apart a
// missing file, one that is not a WAV, and one that ends before its declared length.
TEST_F(VoiceDevice, thePlayerReportsFilesItCannotPlay) {
    const auto whole = wavFileBytes(pcm16Bytes(toneSamples(4000, 300)));
    auto cut = whole;
    cut.resize(44 + 2000);  // the data chunk still declares 8000 bytes
    struct Case {
        const char* what;
        // No value means that the file is not written at all, which is not the same as an empty
        // file.
        std::optional<std::vector<std::uint8_t>> bytes;
        // Seconds until the completion runs. 0 means that it has run before the call returns.
        double endsAfter;
        int code;
        const char* key;
    };
    const Case cases[] = {
        {"missing", std::nullopt, 0, 1010, "error.notFound"},
        {"not a WAV", std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}, 0, 1035, "error.initPlayerFail"},
        {"cut inside its samples", cut, 0.125, 1037, "error.palyFail"},
        {"whole", whole, 0.5, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = home() / "p.wav";
        fs::remove(file);
        if (c.bytes) writeBytes(file, *c.bytes);
        ErrorReport played;
        EMAudioPlayerUtil::asyncPlayingWithPath(file.string(), played.completion());
        if (c.endsAfter > 0) {
            EXPECT_EQ(played.calls, 0);
            // The cut file holds 2000 bytes, or 1000 samples, so it plays for 0.125 s before it
            // reports the error. What is there is heard first.
            advance(c.endsAfter);
        }
        EXPECT_EQ(played.calls, 1);
        EXPECT_EQ(played.code(), c.code);
        if (c.code != 0) {
            EXPECT_EQ(played.error->domain, c.key);
        }
        EXPECT_FALSE(EMAudioPlayerUtil::isPlaying());
    }
}

// A received voice, whatever its file holds, either plays for the length it decodes to or fails
// at once with nothing played.
TEST_F(VoiceDevice, receivedVoicesThatAreBrokenOrTooLongFailWithNothingPlayed) {
    const auto tone = fileBytes(amrOfTone("tone", 0.2));  // ten frames of 32 bytes
    const std::vector<std::uint8_t> magic = {'#', '!', 'A', 'M', 'R', '\n'};
    auto oneByteFrames = magic;
    // One byte per frame makes the small file stand for over 40 hours of sound, so its size says
    // nothing about its length.
    oneByteFrames.insert(oneByteFrames.end(), 7u << 20, 0x7C);
    auto speechFrames = magic;
    while (speechFrames.size() < (7u << 20)) speechFrames.insert(speechFrames.end(), tone.begin() + 6, tone.end());
    auto truncated = tone;
    // 6 + 32 * 4 + 10 = 144 bytes: four whole frames and ten bytes of the fifth, which is dropped,
    // leaving 4 * 20 ms = 0.08 s.
    truncated.resize(6 + 32 * 4 + 10);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        double plays;  // seconds; 0: fails
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"garbage", std::vector<std::uint8_t>(5000, 0xA5), 0},
        {"the magic alone", magic, 0.02},
        {"cut inside its fifth frame", truncated, 0.08},
        {"7 MB of one-byte frames", oneByteFrames, 0},
        {"7 MB of speech frames", speechFrames, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the list of played files, so the count below covers this case alone.
        platform::AudioDevices::reset();
        const fs::path amr = home() / "received.amr";
        // A WAV left from the case before would be played in place of decoding the new bytes.
        fs::remove(home() / "received.wav");
        writeBytes(amr, c.bytes);
        ErrorReport played;
        manager().asyncPlayingWithPath(amr.string(), played.completion());
        // A refused voice reports before the call returns and leaves no WAV, so a second tap would
        // decode and fail again instead of playing something partial.
        if (c.plays == 0) {
            EXPECT_EQ(played.calls, 1);
            EXPECT_EQ(played.code(), -101);
            EXPECT_FALSE(fs::exists(home() / "received.wav"));
            EXPECT_TRUE(platform::AudioDevices::playedFiles().empty());
            continue;
        }
        EXPECT_EQ(platform::AudioDevices::playedFiles().size(), 1u);
        // Stops one millisecond before the expected end. With frames of 20 ms, a single frame too
        // many or too few would be noticed.
        advance(c.plays - 0.001);
        EXPECT_EQ(played.calls, 0);
        advance(0.001);
        EXPECT_EQ(played.calls, 1);
        EXPECT_FALSE(played.error);
    }
}

// The player holds a file's samples while it plays: a WAV longer than the longest voice is
// refused before one is read.
TEST_F(VoiceDevice, thePlayerRefusesAWavLongerThanTheLimit) {
    platform::Settings::set("MaxVoiceSeconds", "1");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int code;
    };
    // Builds a header that declares any length, followed by only 3200 bytes, which are 1600
    // samples or 0.2 s.
    auto declaring = [](std::uint32_t dataBytes) {
        auto bytes = platform::wavHeader(8000, 1, 16, dataBytes);
        bytes.resize(bytes.size() + 3200);
        return bytes;
    };
    // The limit is measured in time, not in bytes or samples: 16000 samples in stereo are 8000 per
    // channel and still one second, while 8001 bytes of 8-bit mono are already too long. The 3 GB
    // length does not fit a signed 32-bit number, so it must be read as unsigned.
    const Case cases[] = {
        {"one second", wavFileBytes(pcm16Bytes(toneSamples(8000, 300))), 0},
        {"a sample more", wavFileBytes(pcm16Bytes(toneSamples(8001, 300))), 1035},
        {"one second of stereo", wavFileBytes(pcm16Bytes(toneSamples(16000, 300)), 2), 0},
        {"8-bit, a sample more", wavFileBytes(std::vector<std::uint8_t>(8001, 128), 1, 8), 1035},
        // Cut short, it plays what it holds; the declared length alone does not refuse it.
        {"declaring 3 GB, holding 0.2 s", declaring(3'000'000'000u), 1037},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = home() / "long.wav";
        writeBytes(file, c.bytes);
        ErrorReport played;
        EMAudioPlayerUtil::asyncPlayingWithPath(file.string(), played.completion());
        // One second covers the longest file allowed here. Refused files have reported by then as
        // well, so one check serves every case.
        advance(1.0);
        EXPECT_EQ(played.calls, 1);
        EXPECT_EQ(played.code(), c.code);
    }
}

TEST_F(VoiceDevice, aSessionThatCannotBeActivatedReportsAndKeepsItsCategory) {
    // An empty result means success, hence the false. This first call gives the manager a known
    // category that the failing call must leave alone.
    ASSERT_FALSE(manager().setupAudioSessionCategory(EMCDDeviceManager::kCategoryPlayback, true));
    EXPECT_EQ(manager().currCategory(), AudioCategory::Playback);
    AudioSession::shared().setActivationFails(true);
    const auto error = manager().setupAudioSessionCategory(EMCDDeviceManager::kCategoryRecord, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1035);
    EXPECT_EQ(error->domain, "error.initPlayerFail");
    EXPECT_EQ(manager().currCategory(), AudioCategory::Playback);
    // The category survives the failed call, but the manager does not claim to be active, so the
    // two values have to be read separately.
    EXPECT_FALSE(manager().currActive());
}

TEST_F(VoiceDevice, theMeterReadsThePeakAsALinearLevel) {
    EXPECT_EQ(manager().emPeekRecorderVoiceMeter(), 0);
    // Half a second at full scale, then half a second 20 dB below it.
    std::vector<std::int16_t> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // 20 dB is a factor of ten in amplitude: 32767 / 10 is about 3277, and the expected
        // reading is 3277 / 32767, close to 0.1.
        const std::int16_t level = i < 4000 ? 32767 : 3277;
        // The sign changes with every sample, so any stretch the meter looks at contains the peak
        // of its half.
        samples[i] = static_cast<std::int16_t>(i % 2 ? level : -level);
    }
    feedMicrophone(samples);
    startRecording("meter");
    advance(0.1);
    EXPECT_NEAR(manager().emPeekRecorderVoiceMeter(), 1.0, 1e-3);
    // The clock stands at exactly 0.5 s, where all the sound heard so far is still at full scale.
    advance(0.4);
    EXPECT_NEAR(manager().emPeekRecorderVoiceMeter(), 1.0, 1e-3);
    advance(0.2);
    // At 0.7 s the reading has fallen, so the meter follows recent sound and does not hold the
    // highest peak of the recording.
    EXPECT_NEAR(manager().emPeekRecorderVoiceMeter(), 0.1, 1e-3);
    manager().cancelCurrentRecording();
    // The meter is back at 0 once there is no recorder, as it was before the start, and does not
    // keep its last level.
    EXPECT_EQ(manager().emPeekRecorderVoiceMeter(), 0);
}

struct ProximityEar : EMCDDeviceManagerDelegate {
    // Every report in order, so repeated or missing ones show as well as wrong values.
    std::vector<bool> changes;
    void proximitySensorChanged(bool isCloseToUser) override { changes.push_back(isCloseToUser); }
};

TEST_F(VoiceDevice, theSensorTellsTheDelegateWhileEnabled) {
    auto ear = std::make_shared<ProximityEar>();
    manager().setDelegate(ear);
    auto& sensor = platform::ProximitySensor::device();
    EXPECT_TRUE(manager().isSupportProximitySensor());
    EXPECT_FALSE(manager().isProximitySensorEnabled());
    sensor.setProximityState(true);
    // Changes made before the sensor is enabled do not reach the delegate.
    EXPECT_TRUE(ear->changes.empty());

    EXPECT_TRUE(manager().enableProximitySensor());
    EXPECT_TRUE(manager().isProximitySensorEnabled());
    // The same value was set while the sensor was off, yet it is reported now, so the earlier
    // setting must not count as the current state.
    sensor.setProximityState(true);
    EXPECT_TRUE(manager().isCloseToUser());
    sensor.setProximityState(false);
    sensor.setProximityState(true);
    EXPECT_EQ(ear->changes, (std::vector<bool>{true, false, true}));

    EXPECT_TRUE(manager().disableProximitySensor());
    // The last state was close to the user. Disabling has to clear it, or the manager would go on
    // answering yes with no sensor to correct it.
    EXPECT_FALSE(manager().isCloseToUser());
    EXPECT_FALSE(manager().isProximitySensorEnabled());
}

TEST_F(VoiceDevice, withoutASensorEnablingAnswersNo) {
    platform::ProximitySensor::device().setSupported(false);
    // The manager is replaced after support is switched off, so the one tested here meets a device
    // that never had a sensor.
    EMCDDeviceManager::resetSharedInstance();
    auto ear = std::make_shared<ProximityEar>();
    manager().setDelegate(ear);
    EXPECT_FALSE(manager().isSupportProximitySensor());
    EXPECT_FALSE(manager().enableProximitySensor());
    EXPECT_FALSE(manager().disableProximitySensor());
    EXPECT_FALSE(manager().isProximitySensorEnabled());
    platform::ProximitySensor::device().setProximityState(true);
    // Posts the notification by hand, in case the unsupported sensor sends none of its own. The
    // delegate must stay silent even when one arrives.
    platform::NotificationCenter::defaultCenter().post(platform::kProximityStateDidChangeNotification);
    EXPECT_TRUE(ear->changes.empty());
}

}  // namespace
}  // namespace muyou::test
