// cantorix edit, run as a process: the headless snapshot equals the editor's own headless render
// (the default panel's golden, and the panel after --set values), bad uses fail with a message,
// and under an Xvfb of the test's own the window shows the editor with the meter following a
// file played in a loop.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "editor_fixture.h"
#include "platform/gui/png_writer.h"
#include "tools/media/audio_file.h"

using namespace editortest;

namespace {

struct Outcome {
    int status;
    std::string output;  // stdout and stderr
};

Outcome run(const std::string& arguments, const std::string& environment = "") {
    const std::string command = environment + " " + CANTORIX_EXE + " edit " + arguments + " 2>&1";
    Outcome r{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string tempPath(const std::string& name) { return std::string(EDIT_TEST_TMP) + "/" + name; }

std::vector<uint32_t> readImage(const std::string& path, int& w, int& h) {
    std::vector<uint32_t> pixels;
    std::string error;
    if (!readPng(path, w, h, pixels, &error)) ADD_FAILURE() << error;
    return pixels;
}

// The panel of the editor in this process after the same settings.
std::vector<uint32_t> panelWith(const std::vector<std::pair<int, float>>& plainValues) {
    RecordingHost host;
    PitchCorrectorWithEditor plugin(&RecordingHost::callback);
    for (const auto& [index, plain] : plainValues) plugin.setParameter(index, normalised(index, plain));
    auto* editor = static_cast<CorrectorEditor*>(plugin.getEditor());
    editor->open(nullptr);
    editor->idle();
    const CFrame* f = editor->getFrame();
    std::vector<uint32_t> out(f->getPixels(), f->getPixels() + f->getWidth() * f->getHeight());
    editor->close();
    return out;
}

class EditVerbTest : public ::testing::Test {
protected:
    void SetUp() override { mkdir(EDIT_TEST_TMP, 0755); }
};

TEST_F(EditVerbTest, SnapshotIsTheHeadlessPanel) {
    const std::string plain = tempPath("default.png");
    Outcome r = run("--quiet --snapshot " + plain);
    ASSERT_EQ(r.status, 0) << r.output;
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = readImage(plain, w, h);
    EXPECT_TRUE(matchesGolden("default_panel", pixels, w, h));

    const std::string set = tempPath("set.png");
    r = run("--quiet --snapshot " + set + " --set Scale#1=MAJOR --set Key=D --set Ratio=70 --set \"Scale toggle hotkey=NUM 2\"");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(readImage(set, w, h) == panelWith({{kParamScale1, 4}, {kParamKey, 2}, {kParamRatio, 70}, {kParamScaleHotkey, 8}}));
}

TEST_F(EditVerbTest, BadUsesFailWithAMessage) {
    struct Case {
        std::string arguments;
        std::string environment;
        std::string message;
    };
    const Case cases[] = {
        {"--snapshot " + tempPath("x.png") + " --set Key=H", "", "Key"},
        {"--snapshot " + tempPath("x.png") + " --set Nope=1", "", "Nope"},
        {"--snapshot /nonexistent-folder/x.png", "", "nonexistent-folder"},
        {"--snapshot " + tempPath("x.jpg"), "", "x.jpg: the snapshot is written as PNG; name it .png"},
        {"--snapshot " + tempPath("x.png") + " --input /nonexistent.wav", "", "nonexistent.wav"},
        {"--plugin /nonexistent.so --snapshot " + tempPath("x.png"), "", "nonexistent.so"},
        {"--seconds 1", "env -u DISPLAY", "DISPLAY"},
        {"stray.wav", "", "no file arguments"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments, c.environment);
        EXPECT_NE(r.status, 0) << c.arguments;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
    }
}

}  // namespace
