#include "tools/host/default_plugin.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>

#include "cantorix_version.h"
#endif

namespace cantorix::host {

std::string defaultPluginPath() {
#ifdef _WIN32
    char exe[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe, n);
    const size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + (sizeof(void*) == 8 ? "\\Cantorix64.dll" : "\\Cantorix.dll");
#else
    char exe[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0) return "Cantorix.so";
    std::string dir(exe, static_cast<size_t>(n));
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return cantorixDefaultPlugin(dir, "Cantorix.so");
#endif
}

}  // namespace cantorix::host
