// A small VST 3 host for the tests. It loads a bundle's module by its entry points as hosts do
// (dlopen, ModuleEntry, GetPluginFactory, ModuleExit on Linux; LoadLibrary, InitDll,
// GetPluginFactory, ExitDll on Windows) and speaks only the binary interface to it. The same
// sources are built for Linux and, with mingw, for 64-bit Windows (run under Wine). This file runs
// the checks; each group has its own file: vst3_identity_check.cpp (factory, class, interfaces,
// parameters and texts), vst3_midi_check.cpp, vst3_bad_input_check.cpp, vst3_state_check.cpp,
// vst3_render_check.cpp, vst3_probe.cpp (any effect), vst3_editor_win.cpp; vst3_host.h holds the
// loader, the instance, the VST 2 reference and the render helpers.
//
//   vst3_host check BUNDLE VST2_PLUGIN   Cantorix: identity, parameters and texts against the
//                                        VST 2 binary, MIDI mapping, state, bad input, and a
//                                        render with automation and MIDI that must equal the
//                                        VST 2 binary's render sample for sample
//   vst3_host probe BUNDLE               any VST 3 effect: classes, buses, parameters, state,
//                                        a few processed blocks (to show the host itself right)
//   vst3_host editor BUNDLE VST2_DLL     (Windows) the editor view in a window of the host,
//                                        idled only by its own window timer while the host runs
//                                        its message loop, pixel for pixel the VST 2 DLL's editor
//                                        with the same values, before and after a host change
//
// Exit 0 when every check passed; each failed check prints one line.
#include <cstdio>
#include <cstring>

#include "tests/vst3/vst3_host.h"

using namespace vst3check;

namespace {

int checkCantorix(const char* bundle, const char* vst2Path) {
    vst2::EntryProc entry = loadVst2(vst2Path);
    if (entry == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", vst2Path);
        return 1;
    }
    Vst2 v2;
    v2.e = entry(vst2Host);
    if (v2.e == nullptr) return 1;
    v2.dispatch(vst2::kEffOpen);

    Module module;
    if (!module.load(bundle)) return 1;
    Uid cid{};
    checkIdentity(module.factory, v2, cid);
    {
        Instance in;
        if (!in.create(module.factory, cid.bytes)) {
            std::fprintf(stderr, "cannot create the plug-in\n");
            return 1;
        }
        check(!in.separateController, "the component is its own controller");
        checkInterfaces(in);
        checkParameters(in, v2);
        checkMidiMapping(in);
        checkBadInput(in);
        checkState(module.factory, cid, in, v2.e->numParams);
    }
    v2.dispatch(vst2::kEffClose);

    // The render: the VST 3 module against the VST 2 binary.
    checkRender(module.factory, cid, vst2Path);
    return verdict();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "check") == 0) return checkCantorix(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return probe(argv[2]);
#ifdef _WIN32
    if (argc == 4 && std::strcmp(argv[1], "editor") == 0) return checkEditor(argv[2], argv[3]);
#endif
    std::fprintf(stderr, "usage: vst3_host check BUNDLE VST2_PLUGIN | probe BUNDLE\n");
    return 2;
}