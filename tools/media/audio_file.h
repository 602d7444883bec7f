// Audio files through libsndfile: a streaming reader with clear errors for what cannot be read,
// and a writer that keeps a format (container and sample type) and writes to a temporary name
// until it is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/media/output_file.h"

struct sf_private_tag;

namespace cantorix::tools {
class CheckedIo;
}

namespace cantorix::tools {

// Container and sample encoding, as libsndfile numbers them (major | subtype).
struct AudioFormat {
    int sndfileFormat = 0;
    int channels = 0;
    int sampleRate = 0;
};

class AudioReader {
public:
    // Opens `path` ("-": standard input; an input that cannot seek, such as a pipe, is first
    // copied to an unlinked temporary file). Throws std::runtime_error with one line naming the
    // problem: missing, unreadable, empty, not an audio file, no frames, a header that gives
    // more audio than the file holds, or a sample rate outside 8..384 kHz.
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const AudioFormat& format() const { return format_; }
    int channels() const { return format_.channels; }
    int sampleRate() const { return format_.sampleRate; }
    // The frames the file gives (an estimate for MP3); -1 when it does not say (a FLAC stream).
    int64_t frames() const { return frames_; }
    // Reads up to `frames` interleaved frames; returns how many were read (0 at the end). The end
    // is checked when it comes: no audio at all, or fewer frames than a file that gives its
    // length exactly promises (a damaged or cut file), throws std::runtime_error; fewer than
    // an estimate, or a length not given, is a warning on stderr with the frames read.
    int64_t read(float* interleaved, int64_t frames);

private:
    int64_t readSome(float* interleaved, int64_t frames);
    void checkEnd() const;
    std::string path_;
    sf_private_tag* file_ = nullptr;
    AudioFormat format_;
    int64_t frames_ = 0;
    bool exactLength_ = false;  // the container gives its length exactly
    int64_t read_ = 0;          // frames read so far
    bool ended_ = false;
    bool pcm16_ = false;         // read as 16-bit integers and converted here
    std::vector<short> shorts_;  // their buffer
};

class AudioWriter {
public:
    // Writes `format` to `path` (an OutputFile: a temporary file renamed into place, or a
    // stream; "-" is standard output). A WAV stream that cannot seek gets a header with its
    // sizes left open. `quality` (0 to 1) is the VBR quality of Vorbis, Opus and MP3. Throws
    // std::runtime_error when the format cannot hold the channels or rate, or the target
    // cannot be written.
    // `frames`, when known (not negative), sizes the file up front (see formatForLength).
    // Every write, and the encoder's last data and the header written at the end, is checked:
    // a failure throws with the file's name and the system's reason.
    AudioWriter(const std::string& path, const AudioFormat& format, double quality = kDefaultQuality,
                int64_t frames = -1);
    static constexpr double kDefaultQuality = 0.7;
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const float* interleaved, int64_t frames);
    // Completes the file under its temporary name (reports errors of the last writes).
    void finish();
    // Finishes the file and gives it its name; without commit() nothing is left behind.
    void commit();

private:
    void checkWritten(bool complete);
    std::string path_;
    std::unique_ptr<OutputFile> out_;
    std::unique_ptr<CheckedIo> io_;  // null for a pipe or socket (written by descriptor)
    sf_private_tag* file_ = nullptr;
    bool sizeLimited_ = false;  // a container with 32-bit sizes in a file
    int channels_ = 0;
    bool pcm16_ = false;         // converted here and written as 16-bit integers
    std::vector<short> shorts_;  // their buffer
};

// The output format for `outPath`: the type `type` names (an extension such as "flac"), else
// the type its extension names, else (no extension, or "-") the input's; the input's sample type
// when the container can hold it (16-bit PCM for ADPCM), else 24-bit PCM, 16-bit PCM, float or the first it takes; the
// codec of a type that has one (.ogg Vorbis, .opus, .mp3). Throws std::runtime_error listing the
// writable types for an extension that libsndfile cannot write.
AudioFormat outputFormatFor(const std::string& outPath, const AudioFormat& input, int channels,
                            int sampleRate, const std::string& type = "");
// The extensions of the types that can be written ("aif, aiff, au, caf, flac, ..."), and those
// that can be written to a stream that cannot seek (a pipe).
std::string writableTypes();
std::string streamableTypes();

// The format that holds `frames` frames (negative: not known): `format` itself when its sizes
// suffice; a WAV whose data would pass the 32-bit sizes as RF64 with the same samples; any other
// type with 32-bit sizes then throws std::runtime_error ("NAME: F frames of C channels make
// X GiB, more than .aiff files can hold (4 GiB); types that can hold it: ...").
AudioFormat formatForLength(const AudioFormat& format, int64_t frames, const std::string& name);
// The writable types that hold any length ("au, caf, flac, ..., wav (as RF64)").
std::string anyLengthTypes();

// The rate an output in `format` can be written at: its own where its codec takes it, else
// 48 kHz (Opus encodes at 8, 12, 16, 24 and 48 kHz only).
int writableRate(const AudioFormat& format);

// IMA and MS ADPCM: samples in whole blocks (an output in them is written as 16-bit PCM).
bool isBlockCodec(int subtype);
// Lossy or compressed codecs (MPEG, Vorbis, Opus, ALAC) whose samples only their own containers hold.
bool isCompressedCodec(int subtype);

// "standard input" for "-", else the path itself.
std::string displayName(const std::string& path);

// Reads a whole file into one buffer per channel (tests and the analyzer).
struct AudioData {
    AudioFormat format;
    std::vector<std::vector<float>> channels;
    int64_t frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};
AudioData readAudioFile(const std::string& path);
// Writes planar channels as a file of the given container (e.g. 32-bit float WAV).
void writeAudioFile(const std::string& path, const AudioFormat& format,
                    const std::vector<std::vector<float>>& channels);

}  // namespace cantorix::tools
