#include "chat/voice/VoiceConverter.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <memory>

#include "platform/media/WavFile.h"

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace muyou {

namespace {

constexpr char kAmrMagic[] = "#!AMR\n";
constexpr std::size_t kAmrMagicSize = 6;
constexpr int kSamplesPerFrame = 160;
constexpr std::size_t kCodedFrameSize = 32;  // the largest storage frame: 12.2 kbit/s
constexpr std::uint32_t kWavHeaderSize = 48;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using VoiceFile = std::unique_ptr<std::FILE, FileCloser>;

VoiceFile openVoiceFile(const std::string& path, const char* mode) {
    return VoiceFile(std::fopen(path.c_str(), mode));
}

// Payload bytes after the header byte, by frame type: the mode's bit rate over 50 frames a
// second and 8 bits, rounded half up; the types without a rate carry none.
int amrPayloadSize(unsigned char header) {
    static constexpr std::array<int, 16> kPayload = {12, 13, 15, 17, 19, 20, 26, 31, 0, 0, 0, 0, 0, 0, 0, 0};
    return kPayload[(header >> 3) & 0x0F];
}

std::uint32_t readLe32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void putLe16(unsigned char* out, std::uint16_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

void putLe32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Moves `file` on by `size` bytes when that stays within the file; false at the end.
bool skipWithin(std::FILE* file, long long fileSize, long long size) {
    const long long position = std::ftell(file);
    if (position < 0 || position + size > fileSize) return false;
    return std::fseek(file, static_cast<long>(size), SEEK_CUR) == 0;
}

// Positions `file` at the first sample after the "data" chunk header. The first chunk after the
// RIFF header is taken as the format chunk (16 bytes of body, or 20 when it declares more); the
// chunks after it are skipped by their declared sizes. False when the file ends first.
bool seekWavSamples(std::FILE* file) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0) return false;
    const long long fileSize = info.st_size;
    unsigned char header[12];
    if (std::fread(header, 1, 12, file) != 12) return false;
    unsigned char chunk[8];
    if (std::fread(chunk, 1, 8, file) != 8) return false;
    if (!skipWithin(file, fileSize, readLe32(chunk + 4) <= 16 ? 16 : 20)) return false;
    for (;;) {
        if (std::fread(chunk, 1, 8, file) != 8) return false;
        if (std::memcmp(chunk, "data", 4) == 0) return true;
        if (!skipWithin(file, fileSize, readLe32(chunk + 4))) return false;
    }
}

// Reads one frame of input in the given layout into 160 samples; false when a full frame
// could not be read or the layout is not one the encoder takes.
bool readFrame(std::FILE* file, int channels, int bits, short* samples) {
    if (bits == 8 && (channels == 1 || channels == 2)) {
        unsigned char bytes[kSamplesPerFrame * 2];
        const std::size_t want = static_cast<std::size_t>(kSamplesPerFrame * channels);
        if (std::fread(bytes, 1, want, file) != want) return false;
        for (int i = 0; i < kSamplesPerFrame; ++i) samples[i] = static_cast<short>(bytes[i * channels] << 7);
        return true;
    }
    if (bits == 16 && (channels == 1 || channels == 2)) {
        unsigned char bytes[kSamplesPerFrame * 4];
        const std::size_t want = static_cast<std::size_t>(kSamplesPerFrame * channels);
        if (std::fread(bytes, 2, want, file) != want) return false;
        for (int i = 0; i < kSamplesPerFrame; ++i) {
            const unsigned char* at = bytes + i * channels * 2;
            const int left = static_cast<std::int16_t>(at[0] | at[1] << 8);
            if (channels == 1) {
                samples[i] = static_cast<short>(left);
            } else {
                const int right = static_cast<std::int16_t>(at[2] | at[3] << 8);
                // The floor of the mean, in int: no overflow.
                samples[i] = static_cast<short>((left + right) >> 1);
            }
        }
        return true;
    }
    return false;
}

struct EncoderState {
    void* state = Encoder_Interface_init(0);  // discontinuous transmission off
    ~EncoderState() {
        if (state) Encoder_Interface_exit(state);
    }
};

struct DecoderState {
    void* state = Decoder_Interface_init();
    ~DecoderState() {
        if (state) Decoder_Interface_exit(state);
    }
};

bool writeSamples(std::FILE* file, const short* samples) {
    unsigned char bytes[kSamplesPerFrame * 2];
    for (int i = 0; i < kSamplesPerFrame; ++i) putLe16(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]));
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

}  // namespace

void voice_write_wav_header(std::FILE* file, std::uint32_t frames) {
    const std::uint32_t dataSize = frames * kSamplesPerFrame * 2;
    unsigned char header[kWavHeaderSize] = {};
    std::memcpy(header, "RIFF", 4);
    putLe32(header + 4, dataSize + kWavHeaderSize - 8);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    putLe32(header + 16, 20);
    putLe16(header + 20, 1);      // PCM
    putLe16(header + 22, 1);      // mono
    putLe32(header + 24, 8000);   // samples a second
    putLe32(header + 28, 16000);  // bytes a second
    putLe16(header + 32, 2);      // block alignment
    putLe16(header + 34, 16);     // bits per sample
    // 36: extension size 0, 38: reserved 0
    std::memcpy(header + 40, "data", 4);
    putLe32(header + 44, dataSize);
    std::fwrite(header, 1, sizeof header, file);
}

int voice_wav_to_amr_file(const std::string& wavPath, const std::string& amrPath, int channels, int bitsPerSample) {
    int frames = 0;
    {
        VoiceFile wav = openVoiceFile(wavPath, "rb");
        if (!wav) return 0;
        VoiceFile amr = openVoiceFile(amrPath, "wb");
        if (!amr) return 0;
        bool written = std::fwrite(kAmrMagic, 1, kAmrMagicSize, amr.get()) == kAmrMagicSize;
        if (written && seekWavSamples(wav.get())) {
            EncoderState encoder;
            short samples[kSamplesPerFrame];
            unsigned char coded[kCodedFrameSize * 2];
            while (encoder.state && readFrame(wav.get(), channels, bitsPerSample, samples)) {
                const int size = Encoder_Interface_Encode(encoder.state, MR122, samples, coded, 0);
                if (size <= 0 || std::fwrite(coded, 1, static_cast<std::size_t>(size), amr.get()) != static_cast<std::size_t>(size)) {
                    written = false;
                    break;
                }
                ++frames;
            }
        }
        if (std::fclose(amr.release()) != 0) written = false;
        if (!written) frames = 0;
    }
    // A file of the magic alone is no voice: it must not pass for a converted recording.
    if (frames == 0) std::remove(amrPath.c_str());
    return frames;
}

int voice_amr_to_wav_file(const std::string& amrPath, const std::string& wavPath) {
    VoiceFile amr = openVoiceFile(amrPath, "rb");
    if (!amr) return 0;
    char magic[kAmrMagicSize];
    if (std::fread(magic, 1, kAmrMagicSize, amr.get()) != kAmrMagicSize || std::memcmp(magic, kAmrMagic, kAmrMagicSize) != 0) {
        return 0;
    }
    // The WAV is written aside and takes its name only when whole: a decode cut short (a full
    // disk, a voice too long, the app ended) leaves no file that a later tap would play.
    const std::string partial = wavPath + ".part";
    VoiceFile wav = openVoiceFile(partial, "wb");
    if (!wav) return 0;
    bool written = true;
    voice_write_wav_header(wav.get(), 0);

    // A frame may be a single byte (a mode without speech) yet decodes to 20 ms: the frames are
    // counted against the longest voice played, and a file with more is refused whole.
    const std::uint64_t maxFrames = platform::maxAudioSeconds() * (8000 / kSamplesPerFrame);
    bool tooLong = false;
    std::uint32_t frames = 0;
    {
        DecoderState decoder;
        if (!decoder.state) written = false;
        unsigned char frame[kCodedFrameSize] = {};
        short samples[kSamplesPerFrame];
        // The first frame fixes the header byte (mode and quality) every later frame shares; it
        // is decoded even when cut short, from what was read over a cleared buffer.
        const int first = written ? std::fgetc(amr.get()) : EOF;
        int payload = 0;
        unsigned char reference = 0;
        if (first != EOF) {
            reference = static_cast<unsigned char>(first);
            payload = amrPayloadSize(reference);
            frame[0] = reference;
            std::fread(frame + 1, 1, static_cast<std::size_t>(payload), amr.get());
        }
        if (written) {
            Decoder_Interface_Decode(decoder.state, frame, samples, 0);
            written = writeSamples(wav.get(), samples);
            frames = 1;
        }
        if (written && first != EOF) {
            for (;;) {
                std::memset(frame, 0, sizeof frame);
                int byte;
                while ((byte = std::fgetc(amr.get())) != EOF && byte != reference) {
                }
                if (byte == EOF) break;
                frame[0] = reference;
                if (std::fread(frame + 1, 1, static_cast<std::size_t>(payload), amr.get()) != static_cast<std::size_t>(payload)) break;
                if (frames >= maxFrames) {
                    tooLong = true;
                    break;
                }
                Decoder_Interface_Decode(decoder.state, frame, samples, 0);
                if (!writeSamples(wav.get(), samples)) {
                    written = false;
                    break;
                }
                ++frames;
            }
        }
    }
    if (written && !tooLong) {
        // The header with the length, then the whole file on its way to the disk.
        written = std::fflush(wav.get()) == 0 && std::fseek(wav.get(), 0, SEEK_SET) == 0;
        if (written) voice_write_wav_header(wav.get(), frames);
        written = written && !std::ferror(wav.get());
    }
    if (std::fclose(wav.release()) != 0) written = false;
    if (!written || tooLong || std::rename(partial.c_str(), wavPath.c_str()) != 0) {
        // Nothing of this voice is left to play, neither the part nor an older file of the name.
        std::remove(partial.c_str());
        std::remove(wavPath.c_str());
        return 0;
    }
    return static_cast<int>(frames);
}

namespace {
int fileBeginsWith(const std::string& path, const char* prefix, std::size_t size) {
    VoiceFile file = openVoiceFile(path, "rb");
    if (!file) return 0;
    char bytes[8];
    return std::fread(bytes, 1, size, file.get()) == size && std::memcmp(bytes, prefix, size) == 0 ? 1 : 0;
}
}  // namespace

int voice_file_is_amr(const std::string& path) { return fileBeginsWith(path, kAmrMagic, kAmrMagicSize); }

int voice_file_is_mp3(const std::string& path) { return fileBeginsWith(path, "ID3", 3); }

int EMVoiceConverter::wavToAmr(const std::string& wavPath, const std::string& amrSavePath) {
    return voice_wav_to_amr_file(wavPath, amrSavePath, 1, 16) > 0 ? 0 : 1;
}

int EMVoiceConverter::amrToWav(const std::string& amrPath, const std::string& wavSavePath) {
    return voice_amr_to_wav_file(amrPath, wavSavePath) > 0 ? 0 : 1;
}

}  // namespace muyou
