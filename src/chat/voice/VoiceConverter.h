#pragma once
// Voice files between the recorder's WAV and the AMR-NB files that travel as voice messages.
//
// The module functions work file to file, one 20 ms codec frame (160 samples at 8000 Hz) at a
// time, over opencore-amr's AMR-NB codec. They write the single-channel AMR storage format
// ("#!AMR\n", then 32-byte frames of the 12.2 kbit/s mode, each led by the header byte 0x3C) and
// a 48-byte WAV header whose "fmt " chunk is 20 bytes long. They read a WAV by walking its RIFF
// chunks up to "data" and an AMR file by the size of its first frame.
//
// Paths are byte strings (UTF-8 on this system) handed to the C library as they are, so a home
// folder with non-ASCII characters converts like any other. The functions block, share no state
// and may run on any thread; results are frame counts (0 for a failure), never exceptions.

#include <cstdint>
#include <cstdio>
#include <string>

namespace muyou {

// Encodes the WAV at `wavPath` (its samples laid out as `channels` 1 or 2 of `bitsPerSample` 8
// or 16) into a new AMR file at `amrPath`. Returns the number of frames encoded; a partial last
// frame is dropped. 0 when a file cannot be opened, the WAV ends before its samples (a truncated
// file, or a chunk whose declared size runs past the end), or not one full frame was read; an
// AMR file without a frame is removed again rather than left as a bare magic.
int voice_wav_to_amr_file(const std::string& wavPath, const std::string& amrPath, int channels, int bitsPerSample);

// Decodes the AMR file at `amrPath` into a new WAV at `wavPath` (8000 Hz, 16-bit, mono). Returns
// the number of frames decoded. 0, and no WAV made, when the AMR file cannot be opened or does
// not begin with the magic; 0 when the WAV cannot be created. Bytes between frames that differ
// from the first frame's header byte are skipped; a frame cut short at the end is dropped. The
// magic alone decodes to one (silent) frame. A file of more frames than the longest voice that
// is played (platform::maxAudioSeconds(), 50 frames a second) gives 0 and leaves no WAV: frames
// of one byte each would otherwise make a WAV some 320 times the file's size.
int voice_amr_to_wav_file(const std::string& amrPath, const std::string& wavPath);

// Writes the 48-byte WAV header for `frames` frames at the file's current position.
void voice_write_wav_header(std::FILE* file, std::uint32_t frames);

// 1 when the file begins with "#!AMR\n" (resp. "ID3"), 0 otherwise or when it cannot be read.
int voice_file_is_amr(const std::string& path);
int voice_file_is_mp3(const std::string& path);

// The converter as the device manager calls it: 0 for success, 1 for failure.
class EMVoiceConverter {
public:
    // 0 when at least one frame was encoded (one channel of 16 bits), 1 otherwise.
    static int wavToAmr(const std::string& wavPath, const std::string& amrSavePath);
    // 0 when at least one frame was decoded, 1 otherwise.
    static int amrToWav(const std::string& amrPath, const std::string& wavSavePath);
    static int isAMRFile(const std::string& path) { return voice_file_is_amr(path); }
    static int isMP3File(const std::string& path) { return voice_file_is_mp3(path); }
};

}  // namespace muyou
