// Which file a name reaches: two names are the same file when they reach the same inode, or,
// for names not yet there, the same name in the same folder (symbolic links followed), so that
// a run can refuse an output that would replace one of its inputs or another of its outputs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace cantorix::tools {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;     // empty for an existing file; the new file's name in that folder
    bool regular = true;  // an existing regular file, or a name not yet there
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && name == o.name;
    }
};

// The file `path` reaches ("-": standard input, whose descriptor is looked at); nothing when
// neither it nor its folder can be looked at.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// The path a chain of symbolic links ends at (the last one may name a file not yet there).
// Throws std::runtime_error beyond 40 links.
std::string followLinks(const std::string& path);

// The folder part of `path` with its slash ("" for a bare name).
std::string folderOf(const std::string& path);

}  // namespace cantorix::tools
