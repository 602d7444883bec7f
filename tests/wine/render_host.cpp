// A small host that loads a Cantorix plug-in binary through its exported entry point, checks its
// identity and parameters, and renders a fixed test signal through it. The same source is built
// for Linux (dlopen, VSTPluginMain/main) and for Windows (LoadLibrary, GetProcAddress("main")),
// so the test can compare the Windows DLL's render under Wine with the Linux one.
//
//   render_host render PLUGIN OUT.raw PARAMS.txt   check, render; exit 0 on success
//   render_host compare A.raw B.raw LIMIT          prints the largest sample difference;
//                                                  exit 0 when it is at most LIMIT
//
// OUT.raw: 32-bit floats, little-endian, left and right interleaved. PARAMS.txt: one line per
// parameter, "index name = display label", first for the defaults, then for the render settings.
// The test signal is the exact-arithmetic voiced tone of tests/common/signals.h (+ - * / only, no
// library functions), so that it is the same bit for bit on every system.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tests/common/signals.h"
#include "tests/common/vst2_loader.h"

using namespace vst2;

namespace {

int failures = 0;
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        ++failures;
    }
}

intptr_t dispatch(AEffect* e, int32_t op, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, op, index, value, ptr, opt);
}

std::string text(AEffect* e, int32_t op, int32_t index, size_t size) {
    std::vector<char> buffer(size + 16, '\0');
    dispatch(e, op, index, 0, buffer.data());
    return std::string(buffer.data());
}

void listParameters(AEffect* e, FILE* out) {
    for (int i = 0; i < e->numParams; ++i) {
        std::fprintf(out, "%d %s = %s %s\n", i, text(e, kEffGetParamName, i, 32).c_str(),
                     text(e, kEffGetParamDisplay, i, 32).c_str(),
                     text(e, kEffGetParamLabel, i, 32).c_str());
    }
}

// A voiced test tone (a parabolic wave) with a slow vibrato and a pitch that drifts between
// notes, so that the correction has work to do; in exact arithmetic.
std::vector<float> testSignal(int frames, float rate) {
    testsig::VoicedTone tone;
    tone.exact = true;
    tone.hz = 220.0;
    tone.rate = rate;
    tone.vibrato = 0.006;
    tone.drift = 0.03;
    return testsig::voicedTone(tone, frames);
}

bool writeRaw(const char* path, const std::vector<float>& data) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), sizeof(float), data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

bool readRaw(const char* path, std::vector<float>& data) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    float buffer[1024];
    size_t n;
    while ((n = std::fread(buffer, sizeof(float), 1024, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

int render(const char* plugin, const char* outPath, const char* paramsPath) {
    EntryProc entry = vst2test::loadVst2(plugin);
    if (!entry) {
        std::fprintf(stderr, "no entry point in %s\n", plugin);
        return 1;
    }
    AEffect* e = entry(vst2test::versionHost);
    if (!e) {
        std::fprintf(stderr, "the entry point returned no plug-in\n");
        return 1;
    }
    check(e->magic == kEffectMagic, "magic");
    check(e->uniqueID == 0x71376d32, "unique ID");
    check(e->numParams == 35 && e->numPrograms == 8, "parameter and program counts");
    check(e->numInputs == 2 && e->numOutputs == 2, "pins");
    check((e->flags & kEffectFlagCanReplacing) != 0, "replacing flag");
    check(text(e, kEffGetEffectName, 0, 32) == "Cantorix", "effect name");
    check(text(e, kEffGetVendorString, 0, 64) == "Velmora Professional", "vendor");
    check(text(e, kEffGetProductString, 0, 64) == "Cantorix Auto Pitch Corrector", "product");
    check(dispatch(e, kEffGetVendorVersion) == 1, "vendor version");
    check(dispatch(e, kEffGetPlugCategory) == kPlugCategoryEffect, "category");
    char receive[] = "receiveVstEvents";
    check(dispatch(e, kEffCanDo, 0, 0, receive) == 1, "canDo receiveVstEvents");
    check(text(e, kEffGetParamName, 0, 32) == "Ratio" && text(e, kEffGetParamDisplay, 1, 32) == "440",
          "parameter names and displays");

    FILE* params = std::fopen(paramsPath, "w");
    if (!params) return 1;
    listParameters(e, params);

    const float rate = 44100.0f;
    dispatch(e, kEffOpen);
    dispatch(e, kEffSetSampleRate, 0, 0, nullptr, rate);
    dispatch(e, kEffSetBlockSize, 0, 512);
    // Scale#1 MAJOR (4 of 0..15), Key D (2 of 0..11), Ratio 80 %.
    e->setParameter(e, 5, 4.0f / 15.0f);
    e->setParameter(e, 7, 2.0f / 11.0f);
    e->setParameter(e, 0, 0.8f);
    listParameters(e, params);
    std::fclose(params);
    dispatch(e, kEffMainsChanged, 0, 1);

    const int frames = 2 * 44100;
    const std::vector<float> input = testSignal(frames, rate);
    std::vector<float> out(2 * size_t(frames));
    // Blocks of varying size, a modulation-wheel event in some of them (Ratio back to 100 %).
    static const int kSizes[] = {64, 256, 1000, 17, 512, 4096, 5000};
    std::vector<float> inL(5000), inR(5000), outL(5000), outR(5000);
    int pos = 0, block = 0;
    while (pos < frames) {
        const int n = std::min(kSizes[block % 7], frames - pos);
        VstMidiEvent wheel{};
        wheel.type = kEventTypeMidi;
        wheel.byteSize = sizeof(VstMidiEvent);
        wheel.deltaFrames = n / 2;
        wheel.midiData[0] = 0xB0;
        wheel.midiData[1] = 1;
        wheel.midiData[2] = static_cast<unsigned char>(block % 2 ? 127 : 90);
        struct {
            int32_t numEvents;
            intptr_t reserved;
            VstEvent* events[1];
        } list{1, 0, {reinterpret_cast<VstEvent*>(&wheel)}};
        if (block % 5 == 3) dispatch(e, kEffProcessEvents, 0, 0, &list);
        for (int i = 0; i < n; ++i) {
            inL[i] = input[pos + i];
            inR[i] = 0.5f * input[pos + i];
        }
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        e->processReplacing(e, ins, outs, n);
        for (int i = 0; i < n; ++i) {
            out[2 * size_t(pos + i)] = outL[i];
            out[2 * size_t(pos + i) + 1] = outR[i];
            if (outL[i] != outR[i]) ++failures;
        }
        pos += n;
        ++block;
    }
    dispatch(e, kEffMainsChanged, 0, 0);
    dispatch(e, kEffClose);

    if (!writeRaw(outPath, out)) {
        std::fprintf(stderr, "cannot write %s\n", outPath);
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

int compare(const char* a, const char* b, double limit) {
    std::vector<float> x, y;
    if (!readRaw(a, x) || !readRaw(b, y)) {
        std::fprintf(stderr, "cannot read the renders\n");
        return 1;
    }
    if (x.size() != y.size() || x.empty()) {
        std::fprintf(stderr, "renders differ in length: %zu and %zu samples\n", x.size(), y.size());
        return 1;
    }
    double largest = 0.0, peak = 0.0;
    size_t where = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double d = std::fabs(double(x[i]) - double(y[i]));
        if (!(d <= largest)) {  // NaN counts as a difference
            largest = d;
            where = i;
        }
        peak = std::fmax(peak, std::fabs(double(x[i])));
    }
    std::printf("largest sample difference %.9g at sample %zu (peak %.6f, %zu samples)\n", largest,
                where, peak, x.size());
    return largest <= limit && peak > 0.01 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "render") == 0) return render(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0)
        return compare(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr,
                 "usage: render_host render PLUGIN OUT.raw PARAMS.txt\n"
                 "       render_host compare A.raw B.raw LIMIT\n");
    return 2;
}
