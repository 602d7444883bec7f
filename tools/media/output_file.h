// An output file. A new or existing regular file is written under a temporary name in its own
// folder and renamed over the target only when complete, so that a failed or interrupted run
// leaves nothing behind; a symbolic link is followed and the file it names is replaced in that
// file's folder (the link stays). "-" (standard output) and an existing target that is not a
// regular file (a FIFO, a device, a terminal) are written through: opened and streamed, never
// replaced. A folder, or a file that may not be written, is refused.
#pragma once

#include <string>

namespace cantorix::tools {

class OutputFile {
public:
    // Opens the target (see above). Throws std::runtime_error with one line naming the problem
    // (missing folder, no permission, a folder as target).
    explicit OutputFile(std::string path);
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    // Empty for a target written through.
    const std::string& tempPath() const { return tempPath_; }
    // Written through (standard output, FIFO, device, terminal) rather than renamed into place.
    bool isStream() const { return stream_; }
    // The descriptor can seek (false for pipes, FIFOs and terminals).
    bool seekable() const { return seekable_; }
    // The open descriptor; after releaseFd() the caller closes it.
    int fd() const { return fd_; }
    int releaseFd();

    // Appends `text`.
    void write(const std::string& text);
    // Closes the descriptor if still held; renames a temporary file to its target.
    void commit();

    // Writes `text` whole and commits.
    static void writeText(const std::string& path, const std::string& text);

private:
    void openThrough(const std::string& how);
    std::string path_;
    std::string tempPath_;
    std::string target_;  // the file replaced on commit (symbolic links resolved)
    int fd_ = -1;
    bool stream_ = false;
    bool seekable_ = true;
    bool committed_ = false;
};

}  // namespace cantorix::tools
