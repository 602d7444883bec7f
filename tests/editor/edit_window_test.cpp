// cantorix edit in a real X server: the test starts its own Xvfb, runs `cantorix edit --input`
// with a steady tone, and finds the top-level window of the editor's size whose child (the
// editor) shows a note name in its note display, that is, the meter follows the file played in
// a loop in real time.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tools/media/audio_file.h"
#include "tests/common/xvfb_server.h"

namespace {

// The top-level window named "Cantorix", and its child (the editor's window) in `child`.
Window findEditor(Display* display, Window& child) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    child = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (std::string(name) == "Cantorix") found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    if (found != 0) {
        Window* inner = nullptr;
        unsigned int n = 0;
        XQueryTree(display, found, &root, &parent, &inner, &n);
        if (n > 0) child = inner[0];
        if (inner) XFree(inner);
    }
    return found;
}

// True when the area holds a yellow pixel (the editor's text and meter pointer colour).
bool showsYellow(Display* display, Window w, int left, int top, int right, int bottom) {
    XImage* image = XGetImage(display, w, left, top, unsigned(right - left), unsigned(bottom - top),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool yellow = false;
    for (int y = 0; y < bottom - top && !yellow; ++y)
        for (int x = 0; x < right - left && !yellow; ++x) {
            const uint32_t p = uint32_t(XGetPixel(image, x, y));
            yellow = ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 80;
        }
    XDestroyImage(image);
    return yellow;
}

TEST(EditWindow, MeterFollowsTheFilePlayedInALoop) {
    XvfbServer server;
    if (server.display.empty()) GTEST_SKIP() << "no Xvfb";
    mkdir(EDIT_TEST_TMP, 0755);
    // One second of a voiced 220 Hz tone (A3), played in a loop.
    const int rate = 44100;
    std::vector<float> tone(size_t(rate), 0.0f);
    for (size_t i = 0; i < tone.size(); ++i)
        for (int h = 1; h <= 4; ++h)
            tone[i] += 0.25f / float(h) * float(std::sin(2.0 * M_PI * 220.0 * h * double(i) / rate));
    cantorix::tools::AudioFormat format;
    format.sndfileFormat = 0x010000 | 0x0006;  // WAV, 32-bit float
    format.channels = 1;
    format.sampleRate = rate;
    const std::string wav = std::string(EDIT_TEST_TMP) + "/tone.wav";
    cantorix::tools::writeAudioFile(wav, format, {tone});

    const std::string command = "DISPLAY=" + server.display + " " + CANTORIX_EXE +
                                " edit --quiet --seconds 4 --input " + wav + " >/dev/null 2>&1";
    int status = -1;
    std::thread editor([&] { status = std::system(command.c_str()); });

    Display* display = XOpenDisplay(server.display.c_str());
    ASSERT_NE(display, nullptr);
    Window child = 0, top = 0;
    bool note = false, pointer = false;
    for (int i = 0; i < 300 && !(note && pointer); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        top = findEditor(display, child);
        if (top == 0 || child == 0) continue;
        note = showsYellow(display, child, 288, 45, 309, 57);     // the note display
        pointer = showsYellow(display, child, 207, 62, 391, 70);  // the meter
    }
    EXPECT_NE(top, 0u) << "no editor window";
    EXPECT_TRUE(note) << "no note name in the note display";
    EXPECT_TRUE(pointer) << "no pointer on the meter";
    if (top != 0) {
        XWindowAttributes a;
        XGetWindowAttributes(display, top, &a);
        EXPECT_EQ(a.width, 439);
        EXPECT_EQ(a.height, 293);
    }
    XCloseDisplay(display);
    editor.join();
    EXPECT_EQ(status, 0);
}

}  // namespace
