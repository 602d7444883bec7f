// The few POSIX dynamic-loading calls that the plug-in loader uses, over LoadLibrary and
// GetProcAddress, so that the loader's source builds unchanged for the validator's Windows
// programs. Paths with forward slashes are handed on as they are (Windows accepts them); a
// "./" put before a drive-letter path is dropped.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>

#define RTLD_NOW 2
#define RTLD_LOCAL 0

namespace dlfcn_shim {
inline char* lastError() {
    static char text[256] = "";
    return text;
}
}  // namespace dlfcn_shim

inline void* dlopen(const char* path, int) {
    if (path[0] == '.' && path[1] == '/' && path[2] != '\0' && path[3] == ':') path += 2;
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        std::snprintf(dlfcn_shim::lastError(), 256, "LoadLibrary failed with error %lu",
                      static_cast<unsigned long>(GetLastError()));
    }
    return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

inline int dlclose(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) ? 0 : 1; }

inline char* dlerror() {
    char* e = dlfcn_shim::lastError();
    if (e[0] == '\0') return nullptr;
    static char copy[256];
    std::strcpy(copy, e);
    e[0] = '\0';
    return copy;
}
