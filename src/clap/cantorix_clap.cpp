// Cantorix as a CLAP plug-in: its identity in that format and the module's one export,
// `clap_entry`. The plug-in object is the one the other formats run (createCantorixFormatEffect:
// it also sends the notes it hears, which go to the note output port), presented by the generic
// adaptor of platform/clap.
//
// The plug-in ID (in cantorixIdentity()) is what hosts store in their sessions: it never changes.
#include "format_identity.h"
#include "format_params.h"
#include "platform/clap/plugin_adaptor.h"
#include "plugin_factory.h"

namespace {

const char* const kFeatures[] = {"audio-effect", "pitch-correction", nullptr};

const clap::PluginIdentity kIdentity{&cantorixIdentity(), kFeatures, true, true};

clap::PluginModule& cantorixModule() {
    static clap::PluginModule module(kIdentity, &createCantorixFormatEffect, cantorixParameters());
    return module;
}

// Main thread: the module entry's three operations.
bool entryInit(const char* pluginPath) { return cantorixModule().init(pluginPath); }
void entryDeinit() { cantorixModule().deinit(); }
const void* entryGetFactory(const char* factoryId) {
    return cantorixModule().getFactory(factoryId);
}

}  // namespace

#ifdef _WIN32
#define CANTORIX_CLAP_EXPORT __declspec(dllexport)
#else
#define CANTORIX_CLAP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CANTORIX_CLAP_EXPORT const clap::PluginEntry clap_entry{clap::kVersion, &entryInit,
                                                                   &entryDeinit, &entryGetFactory};
