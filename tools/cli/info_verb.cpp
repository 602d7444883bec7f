// cantorix info: the plug-in's identity, capabilities, parameters with their values, programs.
#include "tools/cli/verbs.h"

#include <cstdio>

#include "tools/cli/plugin_options.h"
#include "tools/host/param_values.h"

namespace cantorix::tools {

int verbInfo(const std::vector<std::string>& raw) {
    const CliArgs args(raw, kCommonValues, kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(verbUsageText("info").c_str(), stdout);
        return 0;
    }
    if (!args.positional().empty()) throw UsageError("info takes no file; the plug-in is given by --plugin");
    LoadedPlugin loaded;
    loadPlugin(loaded, args);
    host::PluginInstance& p = *loaded.plugin;
    vst2::AEffect* e = p.effect();

    char id[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((e->uniqueID >> (24 - 8 * i)) & 0xFF);
        id[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    std::printf("Plug-in      %s (entry %s)\n", loaded.module->path().c_str(), loaded.module->entryName());
    std::printf("Effect       %s\n", p.effectName().c_str());
    std::printf("Vendor       %s\n", p.vendorString().c_str());
    std::printf("Product      %s\n", p.productString().c_str());
    std::printf("Version      %d (plug-in), VST %d\n", p.vendorVersion(), p.vstVersion());
    std::printf("Unique ID    '%s' (0x%08x)\n", id, static_cast<unsigned>(e->uniqueID));
    const int cat = p.category();
    std::printf("Category     %d%s\n", cat, cat == vst2::kPlugCategoryEffect ? " (effect)" : "");
    std::printf("Audio        %d inputs, %d outputs, latency %d frames\n", e->numInputs, e->numOutputs,
                e->initialDelay);
    std::string flags;
    const struct {
        int bit;
        const char* name;
    } kFlags[] = {{vst2::kEffectFlagHasEditor, "editor"}, {vst2::kEffectFlagCanMono, "mono"}, {vst2::kEffectFlagCanReplacing, "replacing"}, {vst2::kEffectFlagProgramChunks, "chunks"}, {vst2::kEffectFlagIsSynth, "synth"}, {vst2::kEffectFlagNoSoundInStop, "no sound in stop"}};
    for (const auto& f : kFlags) {
        if (e->flags & f.bit) flags += (flags.empty() ? "" : ", ") + std::string(f.name);
    }
    std::printf("Flags        %s\n", flags.empty() ? "none" : flags.c_str());
    std::string cando;
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent",
                             "plugAsChannelInsert", "plugAsSend"}) {
        const int r = p.canDo(what);
        cando += (cando.empty() ? "" : ", ") + std::string(what) + (r > 0 ? " yes" : r < 0 ? " no"
                                                                                           : " ?");
    }
    std::printf("Can do       %s\n", cando.c_str());
    for (int dir = 0; dir < 2; ++dir) {
        const int count = dir == 0 ? e->numInputs : e->numOutputs;
        std::string pins;
        for (int i = 0; i < count; ++i) {
            vst2::VstPinProperties pin;
            if (p.pinProperties(dir == 0, i, pin)) {
                pins += (pins.empty() ? "\"" : ", \"") + std::string(pin.label) + "\"" +
                        ((pin.flags & vst2::kPinIsStereo) ? " (stereo)" : "");
            }
        }
        if (!pins.empty()) std::printf("%s %s\n", dir == 0 ? "Input pins  " : "Output pins ", pins.c_str());
    }

    std::printf("\nParameters (%d)\n", p.numParams());
    for (int i = 0; i < p.numParams(); ++i) {
        ParameterValues values(p, i);
        std::string now = p.paramDisplay(i);
        const std::string label = p.paramLabel(i);
        if (!label.empty()) now += " " + label;
        std::printf("  %3d  %-22s %-18s %s\n", i, p.paramName(i).c_str(), now.c_str(), values.describe().c_str());
    }
    std::printf("\nPrograms (%d)\n", p.numPrograms());
    for (int i = 0; i < p.numPrograms(); ++i) std::printf("  %3d  %s\n", i, p.programName(i).c_str());
    return 0;
}

}  // namespace cantorix::tools
