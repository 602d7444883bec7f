// An output file written under a temporary name in its destination folder and renamed to its
// own name only when complete, so that a failed or interrupted run leaves no partial file.
#pragma once

#include <string>

namespace cantorix::tools {

class OutputFile {
public:
    // Creates the temporary file beside `path`. Throws std::runtime_error naming the problem
    // (missing folder, no permission).
    explicit OutputFile(std::string path);
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& tempPath() const { return tempPath_; }
    // The open descriptor of the temporary file; after releaseFd() the caller closes it.
    int fd() const { return fd_; }
    int releaseFd();

    // Appends `text` to the temporary file.
    void write(const std::string& text);
    // Closes the descriptor if still held, renames the file to its own name.
    void commit();

    // Writes `text` whole and commits.
    static void writeText(const std::string& path, const std::string& text);

private:
    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace cantorix::tools
