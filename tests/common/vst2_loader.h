// Opening a VST 2 binary as a host does, for every test that loads one through its exported
// entry point: dlopen and VSTPluginMain (else main) on Linux, LoadLibrary and main on Windows.
// Header-only, for the Linux tests and the mingw-built Windows test hosts alike.
//
//   vst2test::Vst2Library lib = vst2test::openVst2(path);   // lib.entry, or lib.error says why
//   vst2::AEffect* e = lib.entry(&vst2test::versionHost);
//
// The library stays loaded unless the caller closes it (closeVst2): a plug-in's objects may
// outlive the test's use of them, as in a host that keeps its plug-ins loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/vst2/vst2_abi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vst2test {

struct Vst2Library {
#ifdef _WIN32
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    vst2::EntryProc entry = nullptr;
    std::string error;  // why it did not open, when entry is null
};

// The binary at `path` and its entry point, looked up in the order a host of that system uses.
inline Vst2Library openVst2(const char* path) {
    Vst2Library lib;
#ifdef _WIN32
    lib.handle = LoadLibraryA(path);
    if (lib.handle == nullptr) {
        lib.error = "LoadLibrary " + std::string(path) + " failed: error " + std::to_string(GetLastError());
        return lib;
    }
    lib.entry = reinterpret_cast<vst2::EntryProc>(reinterpret_cast<void*>(GetProcAddress(lib.handle, "main")));
#else
    lib.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib.handle == nullptr) {
        const char* why = dlerror();
        lib.error = "dlopen " + std::string(path) + " failed: " + (why ? why : "?");
        return lib;
    }
    void* entry = dlsym(lib.handle, "VSTPluginMain");
    if (entry == nullptr) entry = dlsym(lib.handle, "main");
    lib.entry = reinterpret_cast<vst2::EntryProc>(entry);
#endif
    if (lib.entry == nullptr) lib.error = std::string(path) + " exports no VST 2 entry point";
    return lib;
}

// The entry point alone (the library stays loaded), or null with the reason on stderr.
inline vst2::EntryProc loadVst2(const char* path) {
    const Vst2Library lib = openVst2(path);
    if (lib.entry == nullptr) std::fprintf(stderr, "%s\n", lib.error.c_str());
    return lib.entry;
}

inline void closeVst2(Vst2Library& lib) {
    if (lib.handle != nullptr) {
#ifdef _WIN32
        FreeLibrary(lib.handle);
#else
        dlclose(lib.handle);
#endif
    }
    lib = Vst2Library{};
}

// A host callback that answers only the version query (VST 2.4), as the simplest host does.
inline intptr_t VST2_CALL versionHost(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::kHostVersion ? 2400 : 0;
}

}  // namespace vst2test
