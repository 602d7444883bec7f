// An output file: replaced atomically when it is a regular file, written through otherwise.
#include "tools/media/output_file.h"

#include "tools/media/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace cantorix::tools {

namespace {

mode_t creationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// ".NAME.part-XXXXXX" (the pattern of mkstemp), with NAME cut short, at a character, where the
// whole would pass the longest name the folder takes.
std::string temporaryName(const std::string& base, const std::string& dir) {
    static const std::string kPrefix = ".", kSuffix = ".part-XXXXXX";
    const long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    const size_t limit = max > 0 ? static_cast<size_t>(max) : 255;
    std::string name = base;
    if (kPrefix.size() + name.size() + kSuffix.size() > limit) {
        size_t keep = limit > kPrefix.size() + kSuffix.size() ? limit - kPrefix.size() - kSuffix.size() : 1;
        while (keep > 1 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return kPrefix + name + kSuffix;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw std::runtime_error("empty output file name");
    if (path_ == "-") {
        fd_ = ::dup(STDOUT_FILENO);
        if (fd_ < 0) throw std::runtime_error("standard output: " + std::string(std::strerror(errno)));
        stream_ = true;
        seekable_ = ::lseek(fd_, 0, SEEK_CUR) >= 0;
        return;
    }
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;  // follows links
    if (exists && S_ISDIR(st.st_mode)) throw std::runtime_error(path_ + ": is a folder");
    if (exists && !S_ISREG(st.st_mode)) {
        openThrough(S_ISFIFO(st.st_mode) ? "FIFO" : "device");
        return;
    }
    target_ = followLinks(path_);
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
        throw std::runtime_error(path_ + ": cannot be written (" + std::strerror(errno) + ")");
    }
    const std::string dir = folderOf(target_);
    const std::string base = target_.substr(dir.size());
    if (base.empty()) throw std::runtime_error(path_ + ": no file name");
    const std::string pattern = dir + temporaryName(base, dir);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        throw std::runtime_error(path_ + ": cannot write in " + (dir.empty() ? "./" : dir) + " (" +
                                 std::strerror(errno) + ")");
    }
    tempPath_ = name.data();
    // A file that is replaced keeps its permissions (and, where allowed, its owner and group);
    // a new one gets the usual ones.
    if (exists && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        // Not the owner: the new file stays this user's.
    }
    ::fchmod(fd_, exists ? (st.st_mode & 0777) : creationMode());
}

void OutputFile::openThrough(const std::string& how) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(path_ + ": cannot open the " + how + " (" + std::strerror(errno) + ")");
    stream_ = true;
    struct stat st {};
    seekable_ = ::fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode) && ::lseek(fd_, 0, SEEK_CUR) >= 0;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

int OutputFile::releaseFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void OutputFile::commit() {
    if (fd_ >= 0) {
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) throw std::runtime_error(path_ + ": " + std::strerror(errno));
    }
    if (!stream_ && ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        throw std::runtime_error(path_ + ": " + std::strerror(errno));
    }
    committed_ = true;
}

void OutputFile::write(const std::string& text) {
    if (fd_ < 0) throw std::runtime_error(path_ + ": written after it was closed");
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(path_ + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

void OutputFile::writeText(const std::string& path, const std::string& text) {
    OutputFile out(path);
    out.write(text);
    out.commit();
}

}  // namespace cantorix::tools
