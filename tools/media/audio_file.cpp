// Audio files through libsndfile.
#include "tools/media/audio_file.h"

#include <cstdint>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "tools/media/checked_io.h"
#include "tools/media/container_sizes.h"
#include "tools/media/interrupt.h"

namespace cantorix::tools {

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;

}  // namespace

std::string displayName(const std::string& path) { return path == "-" ? "standard input" : path; }

namespace {

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}


// ---- Inputs that cannot seek ---------------------------------------------------------------------
// Standard input ("-"), pipes, FIFOs and terminals are copied once into an unlinked temporary
// file, because the readers of several types seek; later opens of the same name read the copy.

int temporaryFile() {
    const char* env = std::getenv("TMPDIR");
    const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = dir + "/cantorix-input-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkstemp(name.data());
    if (fd < 0) throw std::runtime_error(dir + ": cannot hold a copy of the input (" + std::strerror(errno) + ")");
    ::unlink(name.data());
    return fd;
}

// The file open at `fd` opened again, with a position of its own at the start; -1 when it
// cannot be (no /proc).
int openAgain(int fd) { return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC); }

int reopen(int fd) {
    const int again = openAgain(fd);
    if (again < 0) throw std::runtime_error(std::string("cannot reread the input: ") + std::strerror(errno));
    return again;
}

int spool(int from, const std::string& name) {
    const int to = temporaryFile();
    std::vector<char> buf(1 << 16);
    int64_t total = 0;
    for (;;) {
        if (gInterrupted.load()) {
            ::close(to);
            throw Interrupted();
        }
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(to);
            throw std::runtime_error(name + ": " + std::strerror(errno));
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ::close(to);
                throw std::runtime_error(name + ": cannot copy the input (" + std::strerror(errno) + ")");
            }
            done += w;
        }
        total += n;
    }
    if (total == 0) {
        ::close(to);
        throw std::runtime_error(name + ": the input is empty");
    }
    return to;
}

// An open descriptor, at its start, of the input named `path` ("-": standard input).
int openInput(const std::string& path) {
    static std::map<std::string, int> spools;
    const std::string name = displayName(path);
    auto known = spools.find(path);
    if (known != spools.end()) return reopen(known->second);
    const int fd = path == "-" ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(name + ": " + std::strerror(errno));
    struct stat st {};
    ::fstat(fd, &st);
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error(name + ": is a folder, not an audio file");
    }
    if (S_ISREG(st.st_mode)) {
        if (st.st_size == 0) {
            ::close(fd);
            throw std::runtime_error(name + ": the file is empty");
        }
        if (path != "-") return fd;
        // A file on standard input is read from its start, through a description of its own:
        // the duplicate shares its position with every other open of it. Without /proc it is
        // copied from its start, as a pipe is.
        const int own = openAgain(fd);
        if (own >= 0) {
            ::close(fd);
            return own;
        }
        ::lseek(fd, 0, SEEK_SET);
    }
    int copy = -1;
    try {
        copy = spool(fd, name);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    spools[path] = copy;
    return reopen(copy);
}

}  // namespace

// ---- Reader --------------------------------------------------------------------------------------

namespace {

// 16-bit samples that libsndfile stores as plain integers (WAV, and the raw frames of a WAV
// stream), whose conversion the host does itself; other containers keep libsndfile's own.
bool plainPcm16(int format) {
    const int type = format & SF_FORMAT_TYPEMASK;
    return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && (type == SF_FORMAT_WAV || type == SF_FORMAT_RAW);
}

}  // namespace

namespace {

// Where the header of a file gives more audio than the file holds, libsndfile reads what there
// is and notes it in its log: the data chunk "data : 96000 (should be 47978)" (WAV), the sound
// chunk " SSND : ..." (AIFF), "  Data Size   : ..." (AU), " BODY : ..." (IFF), or a line
// "*** File seems to be truncated." (MAT). Sizes by which a stream leaves its length open are no
// promise.
std::string headerPromiseProblem(SNDFILE* file) {
    std::vector<char> log(1 << 14, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    const std::string text(log.data());
    if (text.find("\n*** File seems to be truncated.") != std::string::npos) {
        return "the header gives more audio than the file holds; it is damaged or cut short";
    }
    for (const char* chunk : {"\ndata : ", "\n SSND : ", "\nSSND : ", "\n  Data Size   : ", "\n BODY : "}) {
        const size_t at = text.find(chunk);
        if (at == std::string::npos) continue;
        unsigned long long given = 0, held = 0;
        const char* line = text.c_str() + at + std::strlen(chunk);
        if (std::sscanf(line, "%llu (should be %llu)", &given, &held) != 2 || given <= held) continue;
        if (given == 0x7FFFF000ull || given == 0xFFFFFFFFull || given == 0x7FFFFFFFull) continue;
        return "the header gives " + std::to_string(given) + " bytes of audio, the file holds " +
               std::to_string(held) + "; it is damaged or cut short";
    }
    return "";
}

}  // namespace

AudioReader::AudioReader(const std::string& path) : path_(displayName(path)) {
    const int fd = openInput(path);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    file_ = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file_ == nullptr) {
        throw std::runtime_error(path_ + ": not an audio file that can be read (" +
                                 sf_strerror(nullptr) + ")");
    }
    format_ = {info.format, info.channels, info.samplerate};
    // A FLAC stream leaves its length open; MPEG's is an estimate.
    frames_ = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    exactLength_ = frames_ >= 0 && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    pcm16_ = plainPcm16(info.format);
    const std::string promise = headerPromiseProblem(file_);
    std::string problem;
    if (!promise.empty()) {
        problem = promise;
    } else if (info.channels <= 0) {
        problem = "the file has no audio channels";
    } else if (info.frames <= 0) {
        problem = "the file holds no audio (0 frames)";
    } else if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
        problem = "sample rate " + std::to_string(info.samplerate) + " Hz is not supported (8000 to 384000 Hz)";
    }
    if (!problem.empty()) {
        sf_close(file_);
        file_ = nullptr;
        throw std::runtime_error(path_ + ": " + problem);
    }
}

AudioReader::~AudioReader() {
    if (file_ != nullptr) sf_close(file_);
}

int64_t AudioReader::read(float* interleaved, int64_t frames) {
    const int64_t n = readSome(interleaved, frames);
    read_ += n;
    if (n < frames && !ended_) {
        ended_ = true;
        checkEnd();
    }
    return n;
}

void AudioReader::checkEnd() const {
    const std::string why = sf_error(file_) != SF_ERR_NO_ERROR ? std::string(" (") + sf_strerror(file_) + ")" : "";
    if (read_ == 0) throw std::runtime_error(path_ + ": the file holds no audio (0 frames)" + why);
    if (frames_ >= 0 && read_ >= frames_) return;
    if (exactLength_) {
        throw std::runtime_error(path_ + ": the audio ends after " + std::to_string(read_) + " of the " +
                                 std::to_string(frames_) + " frames the file gives" + why +
                                 "; it is damaged or cut short");
    }
    // The container does not give its length: what could be read is all there is.
    std::fprintf(stderr, "%s: warning: the file does not give its length exactly; %lld frames read\n",
                 path_.c_str(), static_cast<long long>(read_));
}

int64_t AudioReader::readSome(float* interleaved, int64_t frames) {
    if (!pcm16_) {
        const sf_count_t n = sf_readf_float(file_, interleaved, frames);
        if (n < 0) throw std::runtime_error(path_ + ": read error");
        return n;
    }
    // 16-bit samples as libsndfile converts them, s / 32768 (exact), in a loop the compiler
    // vectorises; its own conversion costs more than copying the file.
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(format_.channels);
    if (shorts_.size() < count) shorts_.resize(count);
    const sf_count_t n = sf_readf_short(file_, shorts_.data(), frames);
    if (n < 0) throw std::runtime_error(path_ + ": read error");
    const size_t got = static_cast<size_t>(n) * static_cast<size_t>(format_.channels);
    const short* in = shorts_.data();
    for (size_t i = 0; i < got; ++i) interleaved[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
    return n;
}

// ---- Writer --------------------------------------------------------------------------------------

namespace {

void put16(std::string& b, unsigned v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The sample types a WAV stream carries as plain little-endian frames after its header.
struct WavSample {
    int subtype;
    unsigned tag, bits;
};
constexpr WavSample kWavStreamSamples[] = {
    {SF_FORMAT_PCM_U8, 1, 8},
    {SF_FORMAT_PCM_16, 1, 16},
    {SF_FORMAT_PCM_24, 1, 24},
    {SF_FORMAT_PCM_32, 1, 32},
    {SF_FORMAT_FLOAT, 3, 32},
    {SF_FORMAT_DOUBLE, 3, 64},
    {SF_FORMAT_ALAW, 6, 8},
    {SF_FORMAT_ULAW, 7, 8},
};

// A WAV header for a stream whose length is not known when it starts: the data size is the
// conventional "unspecified" 0x7FFFF000 (readers take the data to the end of the stream), the
// RIFF size to match. Formats other than PCM get the fmt chunk's extension size and a fact chunk.
std::string openWavHeader(const WavSample& s, int channels, int rate) {
    constexpr uint32_t kUnspecified = 0x7FFFF000u;
    const unsigned blockAlign = static_cast<unsigned>(channels) * s.bits / 8;
    const bool pcm = s.tag == 1;
    std::string fmt;
    put16(fmt, s.tag);
    put16(fmt, static_cast<unsigned>(channels));
    put32(fmt, static_cast<uint32_t>(rate));
    put32(fmt, static_cast<uint32_t>(rate) * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, s.bits);
    if (!pcm) put16(fmt, 0);
    std::string chunks = "fmt ";
    put32(chunks, static_cast<uint32_t>(fmt.size()));
    chunks += fmt;
    if (!pcm) {
        chunks += "fact";
        put32(chunks, 4);
        put32(chunks, kUnspecified / blockAlign);
    }
    chunks += "data";
    put32(chunks, kUnspecified);
    std::string b = "RIFF";
    put32(b, static_cast<uint32_t>(4 + chunks.size()) + kUnspecified);
    b += "WAVE";
    return b + chunks;
}

bool isLossy(int format) {
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS || sub == SF_FORMAT_MPEG_LAYER_III;
}

}  // namespace

AudioWriter::AudioWriter(const std::string& path, const AudioFormat& requested, double quality, int64_t frames)
    : path_(path == "-" ? "standard output" : path) {
    AudioFormat format = requested;
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.format = format.sndfileFormat;
    info.channels = format.channels;
    info.samplerate = format.sampleRate;
    if (!sf_format_check(&info)) {
        std::string hint;
        if ((format.sndfileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS) hint = " (Opus: 8, 12, 16, 24 or 48 kHz; see --rate)";
        throw std::runtime_error(path_ + ": this file type cannot hold " + std::to_string(format.channels) +
                                 " channels at " + std::to_string(format.sampleRate) + " Hz" + hint);
    }
    channels_ = format.channels;
    out_ = std::make_unique<OutputFile>(path);
    // A WAV stream has its sizes left open (below); any other output is sized up front.
    if (out_->seekable() || (format.sndfileFormat & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) {
        format = formatForLength(format, frames, path_);
        info.format = format.sndfileFormat;
    }
    if (!out_->seekable() && (format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        // libsndfile writes WAV sizes back into the header at the end, which a stream cannot
        // take: the header goes first with open sizes, then the frames as raw samples.
        const int sub = format.sndfileFormat & SF_FORMAT_SUBMASK;
        const WavSample* sample = nullptr;
        for (const WavSample& w : kWavStreamSamples) {
            if (w.subtype == sub) sample = &w;
        }
        if (sample == nullptr) sample = &kWavStreamSamples[2];  // 24-bit PCM for block codecs
        out_->write(openWavHeader(*sample, format.channels, format.sampleRate));
        info.format = SF_FORMAT_RAW | sample->subtype | SF_ENDIAN_LITTLE;
    }
    // Through the checked I/O, except into a pipe or a socket, which libsndfile must see as
    // such (it writes them in one pass) and whose reader sees what arrives.
    struct stat st {};
    if (::fstat(out_->fd(), &st) == 0 && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
        io_ = std::make_unique<CheckedIo>(out_->fd());
        file_ = io_->open(&info);
    } else {
        file_ = sf_open_fd(out_->fd(), SFM_WRITE, &info, SF_FALSE);
    }
    sizeLimited_ = !holdsAnyLength(info.format) && out_->seekable();
    if (file_ == nullptr) {
        std::string why = io_ && io_->failed() ? io_->failure() : sf_strerror(nullptr);
        if (!out_->seekable()) why += "; types that can be streamed: " + streamableTypes();
        throw std::runtime_error(path_ + ": cannot write the audio file (" + why + ")");
    }
    if (isLossy(info.format)) {
        double q = std::clamp(quality, 0.0, 1.0);
        sf_command(file_, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof q);
    }
    // Integer formats: clip instead of wrapping around on samples beyond full scale.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    pcm16_ = plainPcm16(info.format);
}

AudioWriter::~AudioWriter() {
    if (file_ != nullptr) sf_close(file_);
}

void AudioWriter::write(const float* interleaved, int64_t frames) {
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    std::uint32_t nonFinite = 0;  // an all-ones exponent: infinite or not a number
    if (pcm16_) {
        for (size_t i = 0; i < count; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, interleaved + i, sizeof bits);
            nonFinite |= static_cast<std::uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
        }
    }
    if (pcm16_ && nonFinite == 0) {
        // 16-bit samples as libsndfile's clipping conversion makes them (tests/host/test_pcm16
        // holds it to that, value by value): x * 32768 rounded down, clipped to 16 bits. A
        // block with a non-finite sample is left to libsndfile.
        if (shorts_.size() < count) shorts_.resize(count);
        short* out = shorts_.data();
        // Written with masks rather than branches, so that the loop is vectorised.
        std::uint32_t top, bottom;
        const float topValue = 32767.0f, bottomValue = -32768.0f;
        std::memcpy(&top, &topValue, sizeof top);
        std::memcpy(&bottom, &bottomValue, sizeof bottom);
        for (size_t i = 0; i < count; ++i) {
            const float scaled = interleaved[i] * 32768.0f;
            std::uint32_t bits;
            std::memcpy(&bits, &scaled, sizeof bits);
            const std::uint32_t high = 0u - static_cast<std::uint32_t>(scaled >= 32767.0f);
            const std::uint32_t low = 0u - static_cast<std::uint32_t>(scaled <= -32768.0f);
            bits = (bits & ~(high | low)) | (top & high) | (bottom & low);
            float clipped;
            std::memcpy(&clipped, &bits, sizeof clipped);
            const int truncated = static_cast<int>(clipped);
            // Rounded down: one less where truncation went up (below zero).
            out[i] = static_cast<short>(truncated - static_cast<int>(static_cast<float>(truncated) > clipped));
        }
        checkWritten(sf_writef_short(file_, shorts_.data(), frames) == frames);
        return;
    }
    checkWritten(sf_writef_float(file_, interleaved, frames) == frames);
}

void AudioWriter::checkWritten(bool complete) {
    if (io_ && io_->failed()) throw std::runtime_error(path_ + ": cannot write the audio (" + io_->failure() + ")");
    if (!complete) throw std::runtime_error(path_ + ": cannot write the audio (" + sf_strerror(file_) + ")");
}

void AudioWriter::finish() {
    if (file_ == nullptr) return;
    const int rc = sf_close(file_);
    file_ = nullptr;
    // The encoders' last data and the header go out in sf_close, which does not always say
    // when they could not be written.
    if (io_ && io_->failed()) {
        throw std::runtime_error(path_ + ": cannot finish the audio file (" + io_->failure() + ")");
    }
    if (rc != 0) throw std::runtime_error(path_ + ": cannot finish the audio file (" + sf_error_number(rc) + ")");
    // Data that outgrew the estimate of a container with 32-bit sizes: its header would lie.
    struct stat st {};
    if (sizeLimited_ && ::fstat(out_->fd(), &st) == 0 && static_cast<uint64_t>(st.st_size) > kLargest32BitFile) {
        throw std::runtime_error(path_ +
                                 ": the audio came to more than this file type can hold (4 GiB); types that "
                                 "can hold it: " +
                                 anyLengthTypes());
    }
}

void AudioWriter::commit() {
    finish();
    out_->commit();
}

// ---- Formats -------------------------------------------------------------------------------------

namespace {

struct OutputType {
    std::string name;
    int format;  // major, or major | subtype when the type fixes its codec
};

bool formatWorks(int format, int channels = 1, int rate = 48000) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) != 0;
}

std::vector<int> subtypes() {
    std::vector<int> out;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO f;
        f.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &f, sizeof f) == 0) out.push_back(f.format);
    }
    return out;
}

// The types the installed libsndfile writes, by file-name extension: its own list of major
// types (the first of each extension), and the usual names of the Ogg and MPEG codecs.
const std::vector<OutputType>& outputTypes() {
    static const std::vector<OutputType> types = [] {
        std::vector<OutputType> t = {
            {"aif", SF_FORMAT_AIFF},
            {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
            {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
            {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
            {"snd", SF_FORMAT_AU},
        };
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO f;
            f.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &f, sizeof f) != 0 || f.extension == nullptr) continue;
            std::string ext = f.extension;
            // Sound Designer II keeps its data in a resource fork, which a stream cannot hold;
            // header-less raw audio could not be read back; MPEG is written as .mp3 (layer III).
            if (ext == "sd2" || ext == "raw" || (f.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) continue;
            if (ext == "oga") {
                t.push_back({ext, SF_FORMAT_OGG | SF_FORMAT_VORBIS});
                continue;
            }
            bool known = false;
            for (const OutputType& o : t) known = known || o.name == ext;
            if (!known) t.push_back({ext, f.format});
        }
        std::vector<OutputType> usable;
        const std::vector<int> subs = subtypes();
        for (const OutputType& o : t) {
            bool works = (o.format & SF_FORMAT_SUBMASK) != 0 && formatWorks(o.format);
            for (int s : subs) works = works || ((o.format & SF_FORMAT_SUBMASK) == 0 && formatWorks(o.format | s));
            if (works) usable.push_back(o);
        }
        std::sort(usable.begin(), usable.end(), [](const OutputType& a, const OutputType& b) { return a.name < b.name; });
        return usable;
    }();
    return types;
}

}  // namespace

std::string anyLengthTypes() {
    std::string list;
    for (const OutputType& t : outputTypes()) {
        if (holdsAnyLength(t.format)) list += (list.empty() ? "" : ", ") + t.name;
    }
    return list + (list.empty() ? "" : ", ") + "wav (as RF64)";
}

AudioFormat formatForLength(const AudioFormat& format, int64_t frames, const std::string& name) {
    const uint64_t bytes = dataBytes(format.sndfileFormat, format.channels, frames);
    if (frames < 0 || holdsAnyLength(format.sndfileFormat) || fits32BitSizes(bytes)) return format;
    const int major = format.sndfileFormat & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) {
        // The EBU's 64-bit WAV: the same chunks, with the sizes in a ds64 chunk.
        AudioFormat rf64 = format;
        rf64.sndfileFormat = SF_FORMAT_RF64 | (format.sndfileFormat & SF_FORMAT_SUBMASK);
        return rf64;
    }
    SF_FORMAT_INFO info;
    info.format = major;
    const std::string type = sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.extension != nullptr
                                 ? std::string(".") + info.extension
                                 : "this type of";
    char size[32];
    std::snprintf(size, sizeof size, "%.1f GiB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    throw std::runtime_error(name + ": " + std::to_string(frames) + " frames of " + std::to_string(format.channels) +
                             (format.channels == 1 ? " channel" : " channels") + " make " + size +
                             ", more than " + type + " files can hold (4 GiB); types that can hold it: " +
                             anyLengthTypes());
}

int writableRate(const AudioFormat& format) {
    if ((format.sndfileFormat & SF_FORMAT_SUBMASK) != SF_FORMAT_OPUS) return format.sampleRate;
    for (int r : {8000, 12000, 16000, 24000, 48000}) {
        if (r == format.sampleRate) return r;
    }
    return 48000;
}

bool isBlockCodec(int subtype) {
    subtype &= SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_IMA_ADPCM || subtype == SF_FORMAT_MS_ADPCM;
}

bool isCompressedCodec(int subtype) {
    switch (subtype & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_ALAC_16:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
        case SF_FORMAT_ALAC_32:
            return true;
        default:
            return false;
    }
}

std::string writableTypes() {
    std::string list;
    for (const OutputType& t : outputTypes()) list += (list.empty() ? "" : ", ") + t.name;
    return list;
}

std::string streamableTypes() {
    // WAV through its open-sized header; the others because libsndfile writes them in one pass.
    std::string list = "wav";
    for (const OutputType& t : outputTypes()) {
        const int major = t.format & SF_FORMAT_TYPEMASK;
        if (major == SF_FORMAT_AU || major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG) {
            list += ", " + t.name;
        }
    }
    return list;
}

AudioFormat outputFormatFor(const std::string& outPath, const AudioFormat& input, int channels,
                            int sampleRate, const std::string& type) {
    std::string ext = type;
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext.empty() && outPath != "-") ext = lowerExtension(outPath);
    int major = input.sndfileFormat & SF_FORMAT_TYPEMASK;
    int fixedSubtype = 0;
    if (!ext.empty()) {
        const OutputType* found = nullptr;
        for (const OutputType& t : outputTypes()) {
            if (t.name == ext) found = &t;
        }
        if (found == nullptr) {
            throw std::runtime_error((type.empty() ? outPath : "--type " + type) + ": cannot write \"." + ext +
                                     "\" files; the types that can be written: " + writableTypes());
        }
        major = found->format & SF_FORMAT_TYPEMASK;
        fixedSubtype = found->format & SF_FORMAT_SUBMASK;
    }
    std::vector<int> candidates;
    if (fixedSubtype != 0) {
        candidates.push_back(major | fixedSubtype);
    } else {
        const int subtype = input.sndfileFormat & SF_FORMAT_SUBMASK;
        const bool sameContainer = major == (input.sndfileFormat & SF_FORMAT_TYPEMASK);
        if (isCompressedCodec(subtype) && !sameContainer) {
            // MP3, Vorbis, Opus or ALAC samples belong to their own containers: libsndfile's format
            // check accepts some of them in a WAV, but the writer then fails. Written elsewhere,
            // the decoded samples go out as 24-bit PCM (or the container's nearest type).
            candidates = {major | SF_FORMAT_PCM_24, major | SF_FORMAT_PCM_16, major | SF_FORMAT_FLOAT};
        } else if (isBlockCodec(subtype)) {
            // ADPCM stores whole blocks: re-encoded, the output would grow to the writer's block
            // size. It is written as the 16-bit PCM it decodes to, at the input's exact length.
            candidates = {major | SF_FORMAT_PCM_16, major | SF_FORMAT_PCM_24, major | SF_FORMAT_FLOAT};
        } else {
            candidates = {major | subtype, major | SF_FORMAT_PCM_24, major | SF_FORMAT_PCM_16, major | SF_FORMAT_FLOAT};
        }
        for (int s : subtypes()) candidates.push_back(major | s);
    }
    for (int format : candidates) {
        if (formatWorks(format, channels, sampleRate)) return {format, channels, sampleRate};
    }
    return {candidates.front(), channels, sampleRate};  // the writer reports what fails
}

AudioData readAudioFile(const std::string& path) {
    AudioReader reader(path);
    AudioData data;
    data.format = reader.format();
    const int c = reader.channels();
    data.channels.assign(static_cast<size_t>(c), {});
    std::vector<float> buffer(static_cast<size_t>(4096 * c));
    for (;;) {
        throwIfInterrupted();
        const int64_t n = reader.read(buffer.data(), 4096);
        if (n <= 0) break;
        for (int ch = 0; ch < c; ++ch) {
            for (int64_t i = 0; i < n; ++i) data.channels[ch].push_back(buffer[i * c + ch]);
        }
    }
    return data;
}

void writeAudioFile(const std::string& path, const AudioFormat& format,
                    const std::vector<std::vector<float>>& channels) {
    const size_t c = channels.size();
    const size_t frames = c == 0 ? 0 : channels[0].size();
    AudioWriter writer(path, format, AudioWriter::kDefaultQuality, static_cast<int64_t>(frames));
    std::vector<float> buffer(4096 * c);
    for (size_t start = 0; start < frames; start += 4096) {
        const size_t n = std::min<size_t>(4096, frames - start);
        for (size_t i = 0; i < n; ++i) {
            for (size_t ch = 0; ch < c; ++ch) buffer[i * c + ch] = channels[ch][start + i];
        }
        writer.write(buffer.data(), static_cast<int64_t>(n));
    }
    writer.commit();
}

}  // namespace cantorix::tools
