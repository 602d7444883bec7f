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

namespace dlfcn_shim {
// The width of a PE file's code from its header's machine field: 32 (i386), 64 (x86-64), or 0
// when the file cannot be read as a PE file.
inline int peBits(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 0;
    unsigned char dos[64] = {}, pe[6] = {};
    int bits = 0;
    if (std::fread(dos, 1, sizeof dos, f) == sizeof dos && dos[0] == 'M' && dos[1] == 'Z') {
        const long at = static_cast<long>(dos[60] | dos[61] << 8 | dos[62] << 16 | unsigned(dos[63]) << 24);
        if (at > 0 && std::fseek(f, at, SEEK_SET) == 0 && std::fread(pe, 1, sizeof pe, f) == sizeof pe &&
            std::memcmp(pe, "PE\0\0", 4) == 0) {
            const unsigned machine = pe[4] | pe[5] << 8;
            bits = machine == 0x14c ? 32 : machine == 0x8664 ? 64
                                                             : 0;
        }
    }
    std::fclose(f);
    return bits;
}
}  // namespace dlfcn_shim

inline void* dlopen(const char* path, int) {
    if (path[0] == '.' && path[1] == '/' && path[2] != '\0' && path[3] == ':') path += 2;
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        const DWORD error = GetLastError();
        // A DLL of the other width: the validator of that width loads it. (This shim serves the
        // validator's Windows programs only.)
        const int bits = error == ERROR_BAD_EXE_FORMAT ? dlfcn_shim::peBits(path) : 0;
        const int own = static_cast<int>(sizeof(void*) * 8);
        if (bits != 0 && bits != own) {
            std::snprintf(dlfcn_shim::lastError(), 256, "this is a %d-bit DLL: use %s", bits,
                          bits == 64 ? "cantorix-validate64.exe" : "cantorix-validate.exe");
        } else {
            std::snprintf(dlfcn_shim::lastError(), 256, "LoadLibrary failed with error %lu",
                          static_cast<unsigned long>(error));
        }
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
