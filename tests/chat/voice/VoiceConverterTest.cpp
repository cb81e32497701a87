// WAV to AMR and back through the real AMR-NB codec, on files made in the test.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "VoiceFiles.h"
#include "chat/voice/VoiceConverter.h"
#include "platform/core/Settings.h"
#include "platform/media/WavFile.h"
#include "platform/testing/Fixture.h"

namespace muyou::test {
namespace {


// Runs the voice converter on files written under the fixture's home directory and judges it by
// return values, exact file sizes and bytes. Two layers are under test: the free functions return
// the number of frames converted, with 0 meaning nothing was, while the EMVoiceConverter calls
// return 0 on success and 1 on failure. The size checks rest on one arithmetic: a 20 ms frame is
// 160 samples at 8 kHz, which is 32 bytes in the AMR after its 6-byte magic and 320 bytes of PCM
// in the WAV after its 48-byte header. A failed conversion must also leave no output file, because
// a WAV found beside an AMR is played later without another conversion.
class VoiceConversion : public platform::test::Fixture {
protected:
    fs::path file(const std::string& name) const { return home() / name; }
    // The converter takes its paths as strings while the file helpers take fs::path, so both forms
    // are built from the same name.
    std::string path(const std::string& name) const { return file(name).string(); }
};

// 8000 samples make 8000 / 160 = 50 frames, hence 6 + 50 * 32 = 1606 bytes of AMR and 48 + 50 *
// 320 = 16048 bytes of WAV.
TEST_F(VoiceConversion, oneSecondEncodesToFiftyFramesAndDecodesToA48ByteHeaderWav) {
    writeMonoWav(file("n.wav"), toneSamples(8000, 300));
    EXPECT_EQ(voice_wav_to_amr_file(path("n.wav"), path("n.amr"), 1, 16), 50);

    const auto amr = fileBytes(file("n.amr"));
    // Fatal on a wrong size, since the loop below indexes up to byte 6 + 32 * 49 = 1574 without a
    // bounds check.
    ASSERT_EQ(amr.size(), 1606u);
    EXPECT_EQ(std::string(amr.begin(), amr.begin() + 6), "#!AMR\n");
    for (std::size_t k = 0; k < 50; ++k) {
        SCOPED_TRACE(k);
        // Frame k starts at 6 + 32 * k, so finding the same lead byte at every step also proves
        // that the frames have a fixed size and nothing lies between them.
        EXPECT_EQ(amr[6 + 32 * k], 0x3C);
    }
    EXPECT_EQ(EMVoiceConverter::isAMRFile(path("n.amr")), 1);

    EXPECT_EQ(EMVoiceConverter::amrToWav(path("n.amr"), path("back.wav")), 0);
    const auto wav = fileBytes(file("back.wav"));
    ASSERT_EQ(wav.size(), 16048u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: 16048 - 8 = 16040.
    EXPECT_EQ(le32At(wav, 4), 16040u);
    EXPECT_EQ(std::string(wav.begin() + 12, wav.begin() + 16), "fmt ");
    // The format chunk is 20 bytes long, so the data tag sits at 12 + 8 + 20 = 40, its size at 44
    // and the first sample at 48. A reader that assumes a 44-byte header would start four bytes
    // early.
    EXPECT_EQ(le32At(wav, 16), 20u);
    EXPECT_EQ(std::string(wav.begin() + 40, wav.begin() + 44), "data");
    EXPECT_EQ(le32At(wav, 44), 16000u);
    // The decoded file reads back as 8 kHz mono PCM of one second.
    const auto decoded = platform::readWav(file("back.wav"));
    ASSERT_TRUE(decoded.audio) << decoded.error;
    EXPECT_EQ(decoded.audio->sampleRate, 8000);
    EXPECT_EQ(decoded.audio->samples.size(), 8000u);
}

// A remainder shorter than 160 samples is dropped, not padded: 8100 samples are 50 frames and 100
// samples over, and 159 samples are no frame at all.
TEST_F(VoiceConversion, onlyWholeFramesAreEncodedAndAWavWithoutOneLeavesNoAmr) {
    struct Case {
        std::size_t samples;
        int frames;
        // What wavToAmr returns, which runs opposite to the frame count: 0 when at least one frame
        // was written, 1 when there was none.
        int converterResult;
    };
    const Case cases[] = {
        {.samples = 8000, .frames = 50, .converterResult = 0},
        {.samples = 8100, .frames = 50, .converterResult = 0},
        {.samples = 160, .frames = 1, .converterResult = 0},
        {.samples = 159, .frames = 0, .converterResult = 1},
        {.samples = 0, .frames = 0, .converterResult = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        writeMonoWav(file("in.wav"), toneSamples(c.samples, 500));
        // Both outputs go before each case. Without this the files written for 160 samples would
        // still be there for 159, and the check that no AMR is left would fail for the wrong
        // reason.
        fs::remove(file("a.amr"));
        fs::remove(file("b.amr"));
        EXPECT_EQ(voice_wav_to_amr_file(path("in.wav"), path("a.amr"), 1, 16), c.frames);
        EXPECT_EQ(EMVoiceConverter::wavToAmr(path("in.wav"), path("b.amr")), c.converterResult);
        for (const char* amr : {"a.amr", "b.amr"}) {
            if (c.frames == 0) {
                EXPECT_FALSE(fs::exists(file(amr))) << amr;
            } else {
                EXPECT_EQ(fs::file_size(file(amr)), 6u + 32u * static_cast<unsigned>(c.frames)) << amr;
            }
        }
    }
}

// Each cut falls in a different part of the header, so the parser runs out of bytes at a different
// step. The last case declares a chunk of 0x7FFFFFF0 bytes, about 2 GB, of which two are present.
// All must end with a count of 0 and no output file.
TEST_F(VoiceConversion, aTruncatedWavGivesNoFramesAtOnce) {
    const auto whole = wavFileBytes(pcm16Bytes(toneSamples(800, 400)));
    // A chunk before "data" whose declared size runs far past the end of the file.
    std::vector<std::uint8_t> runaway = {'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0x7F, 1, 2};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"inside the RIFF header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 10)},
        {"inside the format chunk", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30)},
        {"before the data chunk header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 36)},
        {"a chunk running past the end", wavFileBytes({}, 1, 16, runaway)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file("cut.wav"), c.bytes);
        EXPECT_EQ(voice_wav_to_amr_file(path("cut.wav"), path("cut.amr"), 1, 16), 0);
        EXPECT_FALSE(fs::exists(file("cut.amr")));
    }
}

TEST_F(VoiceConversion, aChunkBeforeTheDataChangesNothingAndOneAfterItIsTakenAsSamples) {
    // 1600 samples are 3200 bytes and exactly 10 frames, so no remainder hides a shift in where
    // the samples are taken from.
    const auto samples = pcm16Bytes(toneSamples(1600, 350));
    writeBytes(file("plain.wav"), wavFileBytes(samples));
    const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    writeBytes(file("list.wav"), wavFileBytes(samples, 1, 16, list));
    ASSERT_EQ(voice_wav_to_amr_file(path("plain.wav"), path("plain.amr"), 1, 16), 10);
    ASSERT_EQ(voice_wav_to_amr_file(path("list.wav"), path("list.amr"), 1, 16), 10);
    // Comparing the bytes shows more than the equal counts do: were the chunk's 12 bytes read as
    // samples, the count would still be 10 but the speech would differ.
    EXPECT_EQ(fileBytes(file("plain.amr")), fileBytes(file("list.amr")));

    // 320 bytes after the samples (a trailing chunk) make one more frame.
    auto trailing = wavFileBytes(samples);
    // The header was built before these bytes were added, so its sizes do not cover them. The
    // eleventh frame shows that the encoder reads on to the end of the file instead of stopping at
    // the declared data size.
    trailing.insert(trailing.end(), 320, 0);
    writeBytes(file("trailing.wav"), trailing);
    EXPECT_EQ(voice_wav_to_amr_file(path("trailing.wav"), path("trailing.amr"), 1, 16), 11);
}

TEST_F(VoiceConversion, everyInputLayoutFormsTheSameMonoSpeech) {
    const auto mono = toneSamples(1600, 440);
    // The 8-bit layouts carry samples whose value shifted left by 7 is the 16-bit one.
    std::vector<std::int16_t> eightBitMono(1600);
    std::vector<std::uint8_t> bytes8, bytes8stereo, bytes16stereo;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // Dividing by 256 maps the 16-bit range onto -128 to 127, and adding 128 gives an unsigned
        // byte. A sample of 5120 becomes 128 + 20 = 148.
        const auto byte = static_cast<std::uint8_t>(128 + mono[i] / 256);
        // The byte is shifted without taking off its 128 offset, so 148 becomes 18944 and silence
        // 16384. The largest value, 255 << 7 = 32640, still fits in 16 bits.
        eightBitMono[i] = static_cast<std::int16_t>(byte << 7);
        bytes8.push_back(byte);
        bytes8stereo.insert(bytes8stereo.end(), {byte, 0});  // only the left channel counts
    }
    for (const std::int16_t s : mono) {
        // Left and right a step apart either way: their mean rounded down is the mono sample.
        const auto left = static_cast<std::int16_t>(s), right = static_cast<std::int16_t>(s + 1);
        // The rounding matters below zero: -3 and -2 have a mean of -2.5, which must become -3,
        // while truncating toward zero would give -2. The samples must stay below 32767 or the
        // right channel would wrap.
        const auto pair = pcm16Bytes({left, right});
        bytes16stereo.insert(bytes16stereo.end(), pair.begin(), pair.end());
    }
    writeMonoWav(file("mono16.wav"), mono);
    writeMonoWav(file("mono8ref.wav"), eightBitMono);
    // These two files are the references for the table below, so a wrong count here ends the test
    // before anything is compared with them.
    ASSERT_EQ(voice_wav_to_amr_file(path("mono16.wav"), path("mono16.amr"), 1, 16), 10);
    ASSERT_EQ(voice_wav_to_amr_file(path("mono8ref.wav"), path("mono8ref.amr"), 1, 16), 10);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        int channels, bits;
        // The reference AMR this layout must match byte for byte. The 8-bit layouts have their
        // own, because cutting the tone to 8 bits changes its samples.
        const char* sameAs;
    };
    const Case cases[] = {
        {"stereo16", bytes16stereo, 2, 16, "mono16.amr"},
        {"mono8", bytes8, 1, 8, "mono8ref.amr"},
        {"stereo8", bytes8stereo, 2, 8, "mono8ref.amr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(std::string(c.name) + ".wav"), wavFileBytes(c.data, c.channels, c.bits));
        // The layout is passed as arguments as well as written in the header, and the two agree
        // here. The count stays at 10 for stereo, since a frame takes 160 samples of each channel.
        EXPECT_EQ(voice_wav_to_amr_file(path(std::string(c.name) + ".wav"), path(std::string(c.name) + ".amr"), c.channels, c.bits), 10);
        EXPECT_EQ(fileBytes(file(std::string(c.name) + ".amr")), fileBytes(file(c.sameAs)));
    }
    // A layout the encoder does not take encodes nothing.
    EXPECT_EQ(voice_wav_to_amr_file(path("mono16.wav"), path("odd.amr"), 3, 16), 0);
    // The file itself is good 16-bit mono, so it is the bits argument alone that makes the encoder
    // refuse.
    EXPECT_EQ(voice_wav_to_amr_file(path("mono16.wav"), path("odd.amr"), 1, 24), 0);
}

TEST_F(VoiceConversion, theMagicAloneDecodesToOneSilentFrame) {
    writeBytes(file("bare.amr"), {'#', '!', 'A', 'M', 'R', '\n'});
    // The count is 1, not 0, so a file with the magic and no frames passes as a voice of 20 ms
    // instead of a failed conversion.
    EXPECT_EQ(voice_amr_to_wav_file(path("bare.amr"), path("bare.wav")), 1);
    EXPECT_EQ(fs::file_size(file("bare.wav")), 48u + 320u);
    EXPECT_EQ(EMVoiceConverter::amrToWav(path("bare.amr"), path("bare2.wav")), 0);
}

TEST_F(VoiceConversion, anAmrWithoutTheMagicMakesNoWav) {
    // Only the fifth byte is wrong and a frame's lead byte follows, so the refusal must come from
    // comparing the whole magic.
    writeBytes(file("not.amr"), {'#', '!', 'A', 'M', 'X', '\n', 0x3C});
    EXPECT_EQ(voice_amr_to_wav_file(path("not.amr"), path("not.wav")), 0);
    EXPECT_FALSE(fs::exists(file("not.wav")));
    EXPECT_EQ(EMVoiceConverter::amrToWav(path("missing.amr"), path("missing.wav")), 1);
    EXPECT_FALSE(fs::exists(file("missing.wav")));
}

TEST_F(VoiceConversion, strayBytesBetweenFramesAreSkippedAndACutFrameIsDropped) {
    writeMonoWav(file("v.wav"), toneSamples(1600, 600));
    ASSERT_EQ(voice_wav_to_amr_file(path("v.wav"), path("v.amr"), 1, 16), 10);
    const auto clean = fileBytes(file("v.amr"));
    // The undisturbed decode is kept as the reference for the file with stray bytes.
    ASSERT_EQ(voice_amr_to_wav_file(path("v.amr"), path("clean.wav")), 10);

    auto stray = clean;
    stray.insert(stray.begin() + 6 + 32 * 4, {0x00, 0x7E});  // between frames 3 and 4
    writeBytes(file("stray.amr"), stray);
    EXPECT_EQ(voice_amr_to_wav_file(path("stray.amr"), path("stray.wav")), 10);
    // Equal bytes mean the skipped ones neither added a frame nor upset the decoder state that
    // carries over from one frame to the next.
    EXPECT_EQ(fileBytes(file("stray.wav")), fileBytes(file("clean.wav")));

    auto cut = clean;
    // The file shrinks from 326 to 321 bytes, which leaves 27 of the last frame's 32. Nine whole
    // frames remain, or 9 * 320 = 2880 bytes of samples.
    cut.resize(cut.size() - 5);
    writeBytes(file("cut.amr"), cut);
    EXPECT_EQ(voice_amr_to_wav_file(path("cut.amr"), path("cut.wav")), 9);
    EXPECT_EQ(le32At(fileBytes(file("cut.wav")), 44), 9u * 320u);
}

// Frames of one byte (a mode without speech) each decode to 20 ms of sound: a file is decoded
// up to the longest voice played and refused whole past it, leaving no WAV.
TEST_F(VoiceConversion, aVoiceLongerThanTheLimitIsRefusedWithoutAWav) {
    auto oneByteFrames = [](std::size_t count) {
        constexpr std::string_view header = "#!AMR\n";
        std::vector<std::uint8_t> bytes(header.size() + count, 0x7C);  // "no data" frames after the header
        std::copy(header.begin(), header.end(), bytes.begin());
        return bytes;
    };
    // 7 << 20 frames are 7340032 * 20 ms, over 40 hours. As PCM they would fill about 2.35 GB,
    // more than a signed 32-bit size can hold, from a file of only 7 MB.
    writeBytes(file("huge.amr"), oneByteFrames(7u << 20));
    // An older file under the output name must go as well, or the refused voice would seem to have
    // a WAV and the old sound would be played for it.
    writeBytes(file("huge.wav"), {'o', 'l', 'd'});
    EXPECT_EQ(voice_amr_to_wav_file(path("huge.amr"), path("huge.wav")), 0);
    EXPECT_FALSE(fs::exists(file("huge.wav")));
    EXPECT_EQ(EMVoiceConverter::amrToWav(path("huge.amr"), path("huge.wav")), 1);

    // At the default ten minutes, 30000 frames decode and one more does not.
    writeBytes(file("ten.amr"), oneByteFrames(30000));
    // 30000 frames * 20 ms = 600 s, so the limit itself is still allowed and only the frame after
    // it is refused.
    EXPECT_EQ(voice_amr_to_wav_file(path("ten.amr"), path("ten.wav")), 30000);
    EXPECT_EQ(fs::file_size(file("ten.wav")), 48u + 30000u * 320u);
    writeBytes(file("over.amr"), oneByteFrames(30001));
    EXPECT_EQ(voice_amr_to_wav_file(path("over.amr"), path("over.wav")), 0);
    EXPECT_FALSE(fs::exists(file("over.wav")));

    // The limit is a setting, and it counts speech frames as well.
    platform::Settings::set("MaxVoiceSeconds", "1");
    // 51 frames last 1.02 s, one frame over the limit of 1 s. Encoding them still succeeds, as the
    // limit holds for decoding only.
    writeMonoWav(file("tone.wav"), toneSamples(51 * 160, 440));
    ASSERT_EQ(voice_wav_to_amr_file(path("tone.wav"), path("tone.amr"), 1, 16), 51);
    EXPECT_EQ(voice_amr_to_wav_file(path("tone.amr"), path("tone-back.wav")), 0);
    writeBytes(file("second.amr"), oneByteFrames(50));
    EXPECT_EQ(voice_amr_to_wav_file(path("second.amr"), path("second.wav")), 50);
}

// A decode cut short leaves no WAV under its name for a later tap to play: neither when the app
// ends in the middle of it (here a process killed once its file grows past 4 KB) nor when the
// disk is full (the decode fails), an earlier file of the name included; the next decode is whole.
TEST_F(VoiceConversion, aDecodeCutShortLeavesNoWavToPlay) {
    writeMonoWav(file("n.wav"), toneSamples(8000, 300));
    ASSERT_EQ(voice_wav_to_amr_file(path("n.wav"), path("n.amr"), 1, 16), 50);
    // Lowers only the soft limit and returns the earlier one. The hard limit stays, which is what
    // lets the process raise the soft limit again afterwards.
    const auto limitFileSize = [](rlim_t bytes) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit before = limit;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return before;
    };

    // The decode that gets killed runs in a child process, so neither the signal nor the lowered
    // limit reaches the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The whole WAV would take 16048 bytes, so the 4096-byte limit strikes partway through. Should
    // the decode finish after all, _exit ends the child without running the parent's test
    // teardown, and the check for a signal then fails.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);   // the process ends where the file would grow past the limit
        limitFileSize(4096);
        voice_amr_to_wav_file(path("n.amr"), path("ended.wav"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the decode ran to its end";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_FALSE(fs::exists(file("ended.wav")));

    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file of the name" : "a first decode");
        if (earlier) {
            ASSERT_EQ(EMVoiceConverter::amrToWav(path("n.amr"), path("full.wav")), 0);
        }
        // With the signal ignored, a write past the limit returns an error instead of ending the
        // process, which is how a full disk looks to the decoder. It has to be ignored before the
        // limit is lowered.
        const auto signal = ::signal(SIGXFSZ, SIG_IGN);
        const auto before = limitFileSize(4096);
        // The result is kept and checked only after limit and handler are restored, so that a
        // failure report is not itself written under the 4 KB limit.
        const int result = EMVoiceConverter::amrToWav(path("n.amr"), path("full.wav"));
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, signal);
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(fs::exists(file("full.wav")));
    }

    // The name whose decode was killed must convert normally the next time, whatever the dead
    // process left behind.
    EXPECT_EQ(EMVoiceConverter::amrToWav(path("n.amr"), path("ended.wav")), 0);
    EXPECT_EQ(fs::file_size(file("ended.wav")), 16048u);
    for (const auto& entry : fs::directory_iterator(home())) {
        // A name with ".wav." inside it would be a partial file set aside next to the real one.
        // None may remain once the later decode has succeeded.
        EXPECT_EQ(entry.path().filename().string().find(".wav."), std::string::npos) << "left aside: " << entry.path();
    }
}

// The folder has a space and the names are Chinese, so a path that is narrowed or split on its way
// to the codec's file calls would fail here in either direction.
TEST_F(VoiceConversion, pathsWithNonAsciiFoldersConvert) {
    const fs::path folder = home() / "家 目录" / "Library";
    fs::create_directories(folder);
    writeMonoWav(folder / "语音.wav", toneSamples(8000, 440));
    EXPECT_EQ(EMVoiceConverter::wavToAmr((folder / "语音.wav").string(), (folder / "语音.amr").string()), 0);
    EXPECT_EQ(fs::file_size(folder / "语音.amr"), 1606u);
    EXPECT_EQ(EMVoiceConverter::amrToWav((folder / "语音.amr").string(), (folder / "回放.wav").string()), 0);
    EXPECT_EQ(fs::file_size(folder / "回放.wav"), 16048u);
}

TEST_F(VoiceConversion, fileKindsAreToldByTheirFirstBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        // The expected answers as 1 or 0. A file can be neither kind, as the short and the WAV
        // cases show.
        int amr, mp3;
    };
    const Case cases[] = {
        {"five bytes of the magic", "#!AMR", 0, 0},
        {"the magic and more", "#!AMR\nanything", 1, 0},
        {"an ID3 tag", "ID3\x04", 0, 1},
        {"two bytes", "ID", 0, 0},
        {"a WAV", "RIFF....WAVE", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file("kind"), std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(EMVoiceConverter::isAMRFile(path("kind")), c.amr);
        EXPECT_EQ(EMVoiceConverter::isMP3File(path("kind")), c.mp3);
    }
    // A missing file answers 0 like a file of another kind, so 0 does not tell the caller that the
    // file exists.
    EXPECT_EQ(EMVoiceConverter::isAMRFile(path("none")), 0);
    EXPECT_EQ(EMVoiceConverter::isMP3File(path("none")), 0);
}

TEST_F(VoiceConversion, a440HertzToneComesBackAt440Hertz) {
    writeMonoWav(file("a.wav"), toneSamples(8000, 440));
    ASSERT_EQ(EMVoiceConverter::wavToAmr(path("a.wav"), path("a.amr")), 0);
    ASSERT_EQ(EMVoiceConverter::amrToWav(path("a.amr"), path("back.wav")), 0);
    const auto back = platform::readWav(file("back.wav"));
    ASSERT_TRUE(back.audio) << back.error;
    // The codec's first frames settle; the rest carries the tone.
    const std::vector<std::int16_t> settled(back.audio->samples.begin() + 1600, back.audio->samples.end());
    // The first 1600 samples, ten frames, are left out. The remaining 6400 span 0.8 s, which
    // resolves about 1 / 0.8 = 1.25 Hz, so a tolerance of 3 Hz is tight yet within reach.
    EXPECT_NEAR(strongestFrequency(settled, 100, 2000), 440, 3);
}

}  // namespace
}  // namespace muyou::test
