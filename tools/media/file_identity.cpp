// Which file a name reaches.
#include "tools/media/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <vector>

namespace cantorix::tools {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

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

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (path == "-" ? ::fstat(STDIN_FILENO, &st) == 0 : ::stat(path.c_str(), &st) == 0) {
        FileIdentity id;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.regular = S_ISREG(st.st_mode);
        return id;
    }
    if (path == "-") return std::nullopt;
    std::string target;
    try {
        target = followLinks(path);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    const std::string dir = folderOf(target);
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return std::nullopt;
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.name = target.substr(dir.size());
    return id;
}

}  // namespace cantorix::tools
