// The VST 3 module of Cantorix: its identity in the format and the module's exported entry
// points. The class ID is the one the format derives from the VST 2 unique ID 0x71376d32 and the
// effect name "Cantorix" (56535471 376D3263 616E746F 72697800), so that hosts that replace VST 2
// instances by VST 3 ones recognise it. The plug-in object is the one the other formats create
// (createCantorixFormatEffect: it also sends the notes it hears, which go to the event output
// bus), hosted in-process by the generic VST 3 layer.
#include "format_identity.h"
#include "format_params.h"
#include "platform/vst3/vst3_module.h"
#include "plugin_factory.h"

#ifdef _WIN32
#define CANTORIX_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define CANTORIX_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// The MIDI controllers a VST 3 host hands over only through the MIDI mapping: the modulation
// wheel (Ratio) and control change 126 (forget the MIDI note).
constexpr int16_t kMappedControllers[] = {vst3::kCtrlModWheel, 126};

// Program changes 0 and 1 select the scale slot: the program list's two programs.
constexpr const char* kSlotPrograms[] = {"Scale slot #1", "Scale slot #2"};

const vst3::PluginDescription& description() {
    static const vst3::PluginDescription d{
        &cantorixIdentity(),
        "Fx",
        &createCantorixFormatEffect,
        &cantorixParameters(),
        kMappedControllers,
        static_cast<int32_t>(sizeof kMappedControllers / sizeof kMappedControllers[0]),
        "Scale slot",
        kSlotPrograms,
        2,
        true,
    };
    return d;
}

}  // namespace

// Host thread that loads the module, any number of times: the module's one factory, with a
// reference for the caller.
CANTORIX_VST3_EXPORT vst3::IPluginFactory* GetPluginFactory() {
    vst3::IPluginFactory* factory = vst3::pluginFactory(description());
    factory->addRef();
    return factory;
}

#ifdef _WIN32
// Host thread, after LoadLibrary / before FreeLibrary. Nothing to set up or tear down.
CANTORIX_VST3_EXPORT bool InitDll() { return true; }
CANTORIX_VST3_EXPORT bool ExitDll() { return true; }
#else
// Host thread, after dlopen / before dlclose. Nothing to set up or tear down.
CANTORIX_VST3_EXPORT bool ModuleEntry(void*) { return true; }
CANTORIX_VST3_EXPORT bool ModuleExit() { return true; }
#endif
