// The VST 2 module's entry points: `main` (and, on Linux, `VSTPluginMain`), which a host calls
// with its callback to create the plug-in. On Windows, DllMain is in module_win.cpp.
//
// Exports: Linux hosts look up VSTPluginMain first and main second; both are exported from
// Cantorix.so, everything else is hidden. The Windows DLLs export `main` only, undecorated,
// through win/Cantorix.def (main=entryMain).
#include "plugin_factory.h"

#ifdef _WIN32
extern "C" vst2::AEffect* VST2_CALL entryMain(vst2::HostCallback audioMaster) {
    return createCantorixEffect(audioMaster);
}
#else
// A C++ unit cannot declare `main` with a pointer result: the function is named entryMain and
// given the symbol name main by an asm label.
extern "C" __attribute__((visibility("default"))) vst2::AEffect* entryMain(
    vst2::HostCallback audioMaster) __asm__("main");
extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(
    vst2::HostCallback audioMaster);

vst2::AEffect* entryMain(vst2::HostCallback audioMaster) { return createCantorixEffect(audioMaster); }
vst2::AEffect* VSTPluginMain(vst2::HostCallback audioMaster) {
    return createCantorixEffect(audioMaster);
}
#endif
