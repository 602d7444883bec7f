// A 64-bit Windows CLAP host for the editor: loads a .clap by its entry as a Windows host does,
// embeds the plug-in's editor into a top-level window of its own through the gui extension
// (win32), runs the message loop and the host timers (about 30 Hz) for a while, and writes what
// the editor's window shows as a PPM image.
//
//   clap_shot_win PLUGIN.clap OUT.ppm
//
// Exit status 0 when the editor was embedded and captured; a one-line message otherwise.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/clap/clap_host.h"
#include "tests/common/win32_host_window.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "clap_shot_win: %s (error %lu)\n", what, GetLastError());
    return 1;
}

// The host's timers, fired as its GUI thread does at about 30 Hz.
void run(claptest::TestHost& host, int milliseconds) {
    win32host::pump(milliseconds, 33, [&] { host.fireTimers(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: clap_shot_win PLUGIN.clap OUT.ppm\n");
        return 2;
    }
    claptest::ClapModule module;
    if (!module.load(argv[1])) {
        std::fprintf(stderr, "clap_shot_win: %s\n", module.error().c_str());
        return 1;
    }
    claptest::TestHost host;
    if (!host.create(module)) return fail("the plug-in could not be created");
    const clap::Plugin* plugin = host.plugin();
    const auto* gui = host.extension<clap::PluginGui>(clap::kExtGui);
    if (gui == nullptr) return fail("no gui extension");
    const char* api = nullptr;
    bool floating = true;
    if (!gui->getPreferredApi(plugin, &api, &floating) || std::strcmp(api, clap::kWindowApiWin32) != 0 ||
        floating)
        return fail("the preferred window system is not embedded win32");
    if (gui->isApiSupported(plugin, clap::kWindowApiX11, false)) return fail("x11 offered on Windows");
    if (!gui->create(plugin, clap::kWindowApiWin32, false)) return fail("the gui was not created");
    uint32_t width = 0, height = 0;
    if (!gui->getSize(plugin, &width, &height)) return fail("no editor size");

    HWND window =
        win32host::parentWindow("CantorixClapTestHost", "Cantorix", 20, 20, int(width), int(height));
    if (window == nullptr) return fail("no host window");

    clap::Window parent{clap::kWindowApiWin32, {}};
    parent.win32 = window;
    if (!gui->setParent(plugin, &parent) || !gui->show(plugin)) return fail("the editor was not embedded");
    run(host, 1500);
    HWND editorWindow = GetWindow(window, GW_CHILD);
    if (editorWindow == nullptr) return fail("the editor made no child window");
    RECT client = {};
    GetClientRect(editorWindow, &client);
    if (client.right != LONG(width) || client.bottom != LONG(height))
        return fail("the editor window has the wrong size");

    std::vector<uint32_t> pixels;
    if (!win32host::capture(editorWindow, int(width), int(height), pixels)) return fail("the editor window cannot be captured");
    if (!win32host::writePpm(argv[2], int(width), int(height), pixels)) return fail("the image cannot be written");

    gui->destroy(plugin);
    run(host, 100);
    if (!host.timers.empty()) return fail("the editor's timer outlived it");
    host.destroy();
    DestroyWindow(window);
    std::printf("captured %ux%u\n", width, height);
    return 0;
}
