// The I/O that libsndfile writes an output through: plain system calls on the output's
// descriptor whose every failure is kept, so that a full disk or a file-size limit is seen even
// where libsndfile or an encoder does not look at the result (the MP3 encoder's final flush).
#pragma once

#include <sndfile.h>

#include <string>

namespace cantorix::tools {

class CheckedIo {
public:
    explicit CheckedIo(int fd);
    CheckedIo(const CheckedIo&) = delete;
    CheckedIo& operator=(const CheckedIo&) = delete;

    // Opens `info` for writing through this I/O (null on failure, as sf_open_virtual).
    SNDFILE* open(SF_INFO* info);
    // A write failed (or wrote less than it was given) since the start.
    bool failed() const { return error_ != 0; }
    // The system's text for the first failure.
    std::string failure() const;

private:
    static sf_count_t length(void* self);
    static sf_count_t seek(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* ptr, sf_count_t count, void* self);
    static sf_count_t write(const void* ptr, sf_count_t count, void* self);
    static sf_count_t tell(void* self);

    int fd_;
    int error_ = 0;  // errno of the first failure
    SF_VIRTUAL_IO io_;
};

}  // namespace cantorix::tools
