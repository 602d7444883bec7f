// The I/O that libsndfile writes an output through.
#include "tools/media/checked_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cantorix::tools {

CheckedIo::CheckedIo(int fd) : fd_(fd) {
    io_.get_filelen = &CheckedIo::length;
    io_.seek = &CheckedIo::seek;
    io_.read = &CheckedIo::read;
    io_.write = &CheckedIo::write;
    io_.tell = &CheckedIo::tell;
}

SNDFILE* CheckedIo::open(SF_INFO* info) { return sf_open_virtual(&io_, SFM_WRITE, info, this); }

std::string CheckedIo::failure() const { return std::strerror(error_); }

sf_count_t CheckedIo::length(void* self) {
    struct stat st {};
    if (::fstat(static_cast<CheckedIo*>(self)->fd_, &st) != 0) return -1;
    return st.st_size;
}

sf_count_t CheckedIo::seek(sf_count_t offset, int whence, void* self) {
    // A seek that fails is libsndfile's to handle, as on a descriptor.
    return ::lseek(static_cast<CheckedIo*>(self)->fd_, static_cast<off_t>(offset), whence);
}

sf_count_t CheckedIo::read(void* ptr, sf_count_t count, void* self) {
    auto* io = static_cast<CheckedIo*>(self);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(io->fd_, static_cast<char*>(ptr) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

sf_count_t CheckedIo::write(const void* ptr, sf_count_t count, void* self) {
    auto* io = static_cast<CheckedIo*>(self);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(io->fd_, static_cast<const char*>(ptr) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (io->error_ == 0) io->error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

sf_count_t CheckedIo::tell(void* self) {
    return ::lseek(static_cast<CheckedIo*>(self)->fd_, 0, SEEK_CUR);
}

}  // namespace cantorix::tools
