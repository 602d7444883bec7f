// cantorix edit: the plug-in's editor as a host shows it.
//
//   window    (default) a top-level X11 window of the editor's size, the editor opened into it,
//             idle at about 30 Hz, keys that reach the window handed to the editor as a host
//             does; with --input FILE the file plays through the plug-in in a loop, paced in real
//             time on a thread of its own (no audio device), so that the meter follows it
//   snapshot  --snapshot FILE.png: Cantorix's editor drawn headless after --program and --set
//             (and, with --input, after the file was played through once), written as a PNG
//
// Sections:
//   1. usage and options
//   2. the file player (audio thread)
//   3. the host window (X11)
//   4. the snapshot
//   5. the verb
//
// The window mode speaks only the binary interface to the plug-in, so it shows any VST 2
// effect's editor. The snapshot draws Cantorix's own editor (tools/cantorix/editor_snapshot.h)
// given the values that --program and --set produced in the loaded binary; it refuses another
// plug-in.
#include "tools/cli/edit_verb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "tools/cantorix/editor_snapshot.h"
#include "tools/media/audio_file.h"
#include "tools/cli/plugin_options.h"
#include "tools/cli/verbs.h"
#include "tools/host/plugin_host.h"
#include "tools/media/renderer.h"

namespace cantorix::tools {

// ---- 1. Usage and options -------------------------------------------------------------------------


namespace {

constexpr int kBlockFrames = 512;
constexpr auto kIdlePeriod = std::chrono::microseconds(33333);  // about 30 Hz

// The file as the plug-in's input channels: a mono file feeds every input; otherwise input c
// takes channel c, and inputs beyond the file's channels take its last one.
std::vector<std::vector<float>> inputChannels(const AudioData& data, int inputs) {
    std::vector<std::vector<float>> out;
    const int have = static_cast<int>(data.channels.size());
    for (int c = 0; c < std::max(inputs, 1); ++c) out.push_back(data.channels[size_t(std::min(c, have - 1))]);
    return out;
}

// ---- 2. The file player -----------------------------------------------------------------------------

// Plays the channels through the plug-in in blocks, in a loop, on its own thread (the host's
// audio thread), each block at the time it would sound. Stops when destroyed.
class FilePlayer {
public:
    FilePlayer(host::PluginInstance& plugin, std::vector<std::vector<float>> channels, int rate)
        : plugin(plugin), channels(std::move(channels)), rate(rate) {
        plugin.setSampleRate(float(rate));
        plugin.setBlockSize(kBlockFrames);
        plugin.resume();
        thread = std::thread([this] { run(); });
    }
    ~FilePlayer() {
        stop = true;
        thread.join();
        plugin.suspend();
    }

private:
    void run() {
        const size_t frames = channels[0].size();
        const int outputs = std::max(plugin.numOutputs(), 1);
        const std::vector<float> block(kBlockFrames, 0.0f);
        std::vector<std::vector<float>> in(channels.size(), block);
        std::vector<std::vector<float>> out(static_cast<size_t>(outputs), block);
        std::vector<float*> inPointers, outPointers;
        for (auto& c : in) inPointers.push_back(c.data());
        for (auto& c : out) outPointers.push_back(c.data());
        size_t position = 0;
        long long played = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!stop) {
            for (size_t c = 0; c < in.size(); ++c)
                for (int i = 0; i < kBlockFrames; ++i) in[c][size_t(i)] = channels[c][(position + size_t(i)) % frames];
            position = (position + kBlockFrames) % frames;
            plugin.process(inPointers.data(), outPointers.data(), kBlockFrames);
            played += kBlockFrames;
            std::this_thread::sleep_until(start + std::chrono::microseconds(played * 1000000 / rate));
        }
    }

    host::PluginInstance& plugin;
    std::vector<std::vector<float>> channels;
    int rate;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// ---- 3. The host window -----------------------------------------------------------------------------

// A key of the host window in VST terms, as a host hands it to the editor.
bool keyCodeOf(XKeyEvent& event, int32_t& character, unsigned char& virt, unsigned char& modifier) {
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event, text, sizeof text - 1, &sym, nullptr);
    character = 0;
    virt = 0;
    modifier = 0;
    if (event.state & ShiftMask) modifier |= vst2::kModifierShift;
    if (event.state & Mod1Mask) modifier |= vst2::kModifierAlternate;
    if (event.state & ControlMask) modifier |= vst2::kModifierControl;
    switch (sym) {
        case XK_BackSpace: virt = vst2::kVKeyBack; break;
        case XK_Tab:
        case XK_ISO_Left_Tab: virt = vst2::kVKeyTab; break;
        case XK_Return: virt = vst2::kVKeyReturn; break;
        case XK_KP_Enter: virt = vst2::kVKeyEnter; break;
        case XK_Escape: virt = vst2::kVKeyEscape; break;
        case XK_space:
            virt = vst2::kVKeySpace;
            character = ' ';
            break;
        case XK_End: virt = vst2::kVKeyEnd; break;
        case XK_Home: virt = vst2::kVKeyHome; break;
        case XK_Left: virt = vst2::kVKeyLeft; break;
        case XK_Up: virt = vst2::kVKeyUp; break;
        case XK_Right: virt = vst2::kVKeyRight; break;
        case XK_Down: virt = vst2::kVKeyDown; break;
        case XK_Delete: virt = vst2::kVKeyDelete; break;
        case XK_KP_Decimal: virt = vst2::kVKeyDecimal; break;
        default:
            if (sym >= XK_KP_0 && sym <= XK_KP_9)
                virt = static_cast<unsigned char>(vst2::kVKeyNumpad0 + (sym - XK_KP_0));
            else if (n == 1 && static_cast<unsigned char>(text[0]) >= 32 && static_cast<unsigned char>(text[0]) < 127)
                character = static_cast<unsigned char>(text[0]);
            break;
    }
    return character != 0 || virt != 0;
}

class HostWindow {
public:
    HostWindow(int width, int height, const std::string& title) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            throw host::HostError("no X display (set DISPLAY), or draw the editor with --snapshot FILE.png");
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                     unsigned(height), 0, BlackPixel(display, screen),
                                     BlackPixel(display, screen));
        XStoreName(display, window, title.c_str());
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
        deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &deleteWindow, 1);
        XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

    // The window's own events: keys go to the editor; false once the user closed the window.
    bool pump(host::PluginInstance& plugin) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow) return false;
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) return false;
            if (event.type == KeyPress) {
                int32_t character;
                unsigned char virt, modifier;
                if (keyCodeOf(event.xkey, character, virt, modifier))
                    plugin.dispatch(vst2::kEffEditKeyDown, character, virt, nullptr, float(modifier));
            }
        }
        return true;
    }

private:
    Display* display = nullptr;
    Window window = 0;
    Atom deleteWindow = 0;
};

int runWindow(host::PluginInstance& plugin, const CliArgs& args, bool verbose) {
    std::unique_ptr<AudioData> input;
    if (args.has("--input")) input = std::make_unique<AudioData>(readAudioFile(args.value("--input")));
    const double seconds = args.has("--seconds") ? double(args.integer("--seconds", 0, 1, 86400)) : 0.0;

    vst2::ERect* rect = nullptr;
    if (plugin.dispatch(vst2::kEffEditGetRect, 0, 0, &rect) == 0 || rect == nullptr ||
        rect->right - rect->left <= 0 || rect->bottom - rect->top <= 0)
        throw host::HostError("the plug-in gives no size for its editor");
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;

    HostWindow window(width, height, plugin.effectName());
    if (plugin.dispatch(vst2::kEffEditOpen, 0, 0, window.handle()) == 0)
        throw host::HostError("the plug-in's editor did not open");
    std::unique_ptr<FilePlayer> player;
    if (input) {
        player = std::make_unique<FilePlayer>(plugin, inputChannels(*input, plugin.numInputs()),
                                              input->format.sampleRate);
    }
    if (verbose) {
        std::fprintf(stderr, "editor of %s open (%dx%d)%s; close the window or press Ctrl+C to quit\n",
                     plugin.effectName().c_str(), width, height,
                     input ? (", playing " + args.value("--input") + " in a loop").c_str() : "");
    }
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (window.pump(plugin) && !gInterrupted.load()) {
        plugin.dispatch(vst2::kEffEditIdle);
        next += kIdlePeriod;
        std::this_thread::sleep_until(next);
        if (seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds)) break;
    }
    player.reset();
    plugin.dispatch(vst2::kEffEditClose);
    return 0;
}

// ---- 4. The snapshot -----------------------------------------------------------------------------------

int writeSnapshot(host::PluginInstance& plugin, const CliArgs& args, bool verbose) {
    const std::string path = checkedOutputName(args.value("--snapshot"), "png", "the snapshot is written as PNG");
    std::vector<std::vector<float>> input;
    int rate = 0;
    if (args.has("--input")) {
        const AudioData data = readAudioFile(args.value("--input"));
        input = inputChannels(data, 2);
        rate = data.format.sampleRate;
    }
    int width = 0, height = 0;
    writeEditorSnapshot(plugin, std::move(input), rate, path, width, height);
    if (verbose) std::fprintf(stderr, "wrote %s (%dx%d)\n", path.c_str(), width, height);
    return 0;
}

}  // namespace

// ---- 5. The verb -----------------------------------------------------------------------------------------

int verbEdit(const std::vector<std::string>& raw) {
    const CliArgs args(raw, {"--plugin", "--set", "--program", "--input", "--seconds", "--snapshot"},
                       {"--quiet", "-q", "--help", "-h"});
    if (args.has("--help") || args.has("-h")) {
        std::fputs(verbUsageText("edit").c_str(), stdout);
        return 0;
    }
    if (!args.positional().empty()) throw UsageError("edit takes no file arguments (--input FILE plays one)");
    const bool verbose = !(args.has("--quiet") || args.has("-q"));
    LoadedPlugin loaded;
    loadPlugin(loaded, args);
    if (!(loaded.plugin->flags() & vst2::kEffectFlagHasEditor))
        throw host::HostError(loaded.module->path() + ": the plug-in has no editor");
    applyPluginSettings(*loaded.plugin, args, false);
    if (args.has("--snapshot")) return writeSnapshot(*loaded.plugin, args, verbose);
    return runWindow(*loaded.plugin, args, verbose);
}

}  // namespace cantorix::tools
