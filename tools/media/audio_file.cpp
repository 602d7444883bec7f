// Audio files through libsndfile.
#include "tools/media/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace cantorix::tools {

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// ---- Reader --------------------------------------------------------------------------------------

AudioReader::AudioReader(const std::string& path) : path_(path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw std::runtime_error(path + ": is a folder, not an audio file");
    if (st.st_size == 0) throw std::runtime_error(path + ": the file is empty");
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr) {
        const int err = errno;
        if (err == EACCES) throw std::runtime_error(path + ": " + std::strerror(err));
        throw std::runtime_error(path + ": not an audio file that can be read (" +
                                 sf_strerror(nullptr) + ")");
    }
    format_ = {info.format, info.channels, info.samplerate};
    frames_ = info.frames;
    std::string problem;
    if (info.channels <= 0) {
        problem = "the file has no audio channels";
    } else if (info.frames <= 0) {
        problem = "the file holds no audio (0 frames)";
    } else if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
        problem = "sample rate " + std::to_string(info.samplerate) + " Hz is not supported (8000 to 384000 Hz)";
    }
    if (!problem.empty()) {
        sf_close(file_);
        file_ = nullptr;
        throw std::runtime_error(path + ": " + problem);
    }
}

AudioReader::~AudioReader() {
    if (file_ != nullptr) sf_close(file_);
}

int64_t AudioReader::read(float* interleaved, int64_t frames) {
    const sf_count_t n = sf_readf_float(file_, interleaved, frames);
    if (n < 0) throw std::runtime_error(path_ + ": read error");
    return n;
}

// ---- Writer --------------------------------------------------------------------------------------

AudioWriter::AudioWriter(const std::string& path, const AudioFormat& format) : path_(path) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.format = format.sndfileFormat;
    info.channels = format.channels;
    info.samplerate = format.sampleRate;
    if (!sf_format_check(&info)) {
        throw std::runtime_error(path + ": this file type cannot hold " +
                                 std::to_string(format.channels) + " channels at " +
                                 std::to_string(format.sampleRate) + " Hz");
    }
    out_ = std::make_unique<OutputFile>(path);
    file_ = sf_open_fd(out_->fd(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        throw std::runtime_error(path + ": cannot write the audio file (" + sf_strerror(nullptr) + ")");
    }
    // Integer formats: clip instead of wrapping around on samples beyond full scale.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter() {
    if (file_ != nullptr) sf_close(file_);
}

void AudioWriter::write(const float* interleaved, int64_t frames) {
    if (sf_writef_float(file_, interleaved, frames) != frames) {
        throw std::runtime_error(path_ + ": write error (" + sf_strerror(file_) + ")");
    }
}

void AudioWriter::finish() {
    if (file_ == nullptr) return;
    const int rc = sf_close(file_);
    file_ = nullptr;
    if (rc != 0) throw std::runtime_error(path_ + ": cannot finish the audio file (" + sf_error_number(rc) + ")");
}

void AudioWriter::commit() {
    finish();
    out_->commit();
}

// ---- Formats -------------------------------------------------------------------------------------

AudioFormat outputFormatFor(const std::string& outPath, const AudioFormat& input, int channels,
                            int sampleRate) {
    const std::string ext = lowerExtension(outPath);
    int major = input.sndfileFormat & SF_FORMAT_TYPEMASK;
    if (ext == "wav") major = SF_FORMAT_WAV;
    else if (ext == "flac") major = SF_FORMAT_FLAC;
    else if (ext == "aif" || ext == "aiff") major = SF_FORMAT_AIFF;
    const int subtype = input.sndfileFormat & SF_FORMAT_SUBMASK;
    const int candidates[] = {major | subtype, major | SF_FORMAT_PCM_24, major | SF_FORMAT_PCM_16};
    for (int format : candidates) {
        SF_INFO info;
        std::memset(&info, 0, sizeof info);
        info.format = format;
        info.channels = channels;
        info.samplerate = sampleRate;
        if (sf_format_check(&info)) return {format, channels, sampleRate};
    }
    return {major | subtype, channels, sampleRate};  // the writer reports what fails
}

AudioData readAudioFile(const std::string& path) {
    AudioReader reader(path);
    AudioData data;
    data.format = reader.format();
    const int c = reader.channels();
    data.channels.assign(static_cast<size_t>(c), {});
    std::vector<float> buffer(static_cast<size_t>(4096 * c));
    for (;;) {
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
    AudioWriter writer(path, format);
    const size_t c = channels.size();
    const size_t frames = c == 0 ? 0 : channels[0].size();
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
