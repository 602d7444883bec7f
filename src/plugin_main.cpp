// The module's entry points: `main` (and, on Linux, `VSTPluginMain`), which a host calls with its
// callback to create the plug-in, and on Windows `DllMain`, which keeps the module handle that
// the GUI toolkit needs for its resources.
//
// Exports: Linux hosts look up VSTPluginMain first and main second; both are exported from
// Cantorix.so, everything else is hidden. The Windows DLLs export `main` only, undecorated,
// through win/Cantorix.def (main=entryMain).
#include <new>

#include "CORVANE_E.h"

#ifdef _WIN32
#include <windows.h>

// The module's instance handle, read by the toolkit's win32 backend.
void* hInstance = nullptr;

// Loader lock held: only stores the handle.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reason;
    (void)reserved;
    hInstance = instance;
    return TRUE;
}
#endif

namespace {

// Host thread (whichever loads the plug-in). Asks the host for its VST version first and serves
// no host that answers 0; returns null as well when the plug-in cannot be created.
vst2::AEffect* createEffect(vst2::HostCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    try {
        auto* plugin = new PitchCorrectorWithEditor(audioMaster);
        return plugin->getAeffect();
    } catch (...) {  // out of memory: no exception may cross into the host
        return nullptr;
    }
}

}  // namespace

#ifdef _WIN32
extern "C" vst2::AEffect* VST2_CALL entryMain(vst2::HostCallback audioMaster) {
    return createEffect(audioMaster);
}
#else
// A C++ unit cannot declare `main` with a pointer result: the function is named entryMain and
// given the symbol name main by an asm label.
extern "C" __attribute__((visibility("default"))) vst2::AEffect* entryMain(
    vst2::HostCallback audioMaster) __asm__("main");
extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(
    vst2::HostCallback audioMaster);

vst2::AEffect* entryMain(vst2::HostCallback audioMaster) { return createEffect(audioMaster); }
vst2::AEffect* VSTPluginMain(vst2::HostCallback audioMaster) { return createEffect(audioMaster); }
#endif
