// An output file: replaced atomically when it is a regular file, written through otherwise.
#include "tools/media/output_file.h"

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

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The path a chain of symbolic links ends at (the last one may name a file not yet there).
std::string followLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(p.c_str(), buf.data(), PATH_MAX);
        if (n <= 0) return p;
        const std::string link(buf.data(), static_cast<size_t>(n));
        p = link[0] == '/' ? link : folderOf(p) + link;
    }
    throw std::runtime_error(path + ": too many levels of symbolic links");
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
    const std::string pattern = dir + "." + base + ".part-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        throw std::runtime_error(path_ + ": cannot write in " + (dir.empty() ? "./" : dir) + " (" +
                                 std::strerror(errno) + ")");
    }
    tempPath_ = name.data();
    ::fchmod(fd_, creationMode());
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
