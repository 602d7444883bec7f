// The CLAP render check: one program, built for Linux and for 64-bit Windows (run under Wine),
// that renders the same input, parameter changes and MIDI through a CLAP plug-in (by its entry,
// as a host loads it) and through a VST 2 plug-in (by its entry), and compares the two.
//
//   clap_render render PLUGIN.clap PLUGIN.so|.dll OUT [EVENT...]
//       renders both, writes OUT-clap.raw and OUT-vst2.raw, prints the largest difference;
//       exit 0 when they are equal sample for sample and not silent
//   clap_render scan PLUGIN.clap       the descriptor, ports and parameters as a host sees them
//   clap_render compare A.raw B.raw LIMIT
//       exit 0 when no sample differs by more than LIMIT (and A is not silent)
//
// EVENT, at a frame of the whole render:  p:FRAME:ID:VALUE   parameter ID to the plain VALUE
//                                         m:FRAME:STATUS:DATA1:DATA2   a MIDI message
// The VST 2 side gets the same changes at the same frames, as a host with sample-accurate
// automation gives them: the block is cut at each parameter change and the normalised value
// (VALUE - min) / (max - min) of the CLAP parameter's range is set between the pieces; MIDI
// events reach each piece with their offsets. Blocks vary in size (17 to 5000 frames).
//
// The test signal is made with + - * / only, so that it is the same bit for bit everywhere.
// OUT files: 32-bit floats, channels interleaved.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tests/clap/clap_host.h"
#include "tests/common/vst2_loader.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int kFrames = 2 * 44100;
constexpr int kMaxBlock = 5000;
constexpr int kBlockSizes[] = {64, 256, 1000, 17, 512, 4096, 5000};

struct ParamChange {
    int frame;
    uint32_t id;
    double plain;
    float normalized;
};
struct MidiMessage {
    int frame;
    uint8_t bytes[3];
};
struct Schedule {
    std::vector<ParamChange> params;  // by frame
    std::vector<MidiMessage> midi;    // by frame
};

std::vector<float> testSignal(int frames, float rate) {
    std::vector<float> x(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / double(rate);
        double lfo = t * 5.0;
        lfo = lfo - double(int64_t(lfo));
        lfo = lfo < 0.5 ? 4.0 * lfo - 1.0 : 3.0 - 4.0 * lfo;
        const double drift = t < 1.0 ? t : 2.0 - t;
        const double freq = 220.0 * (1.0 + 0.03 * drift + 0.006 * lfo);
        phase += freq / rate;
        phase -= double(int64_t(phase));
        const double p = 2.0 * phase - 1.0;
        const double wave = (1.0 - p * p) * (p < 0 ? -1.0 : 1.0);
        x[size_t(i)] = static_cast<float>(0.4 * wave);
    }
    return x;
}

float channelGain(int c) { return c == 0 ? 1.0f : c == 1 ? 0.5f
                                                         : 0.25f; }

bool writeRaw(const std::string& path, const std::vector<float>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data.data(), sizeof(float), data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

bool readRaw(const char* path, std::vector<float>& data) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    float buffer[1024];
    size_t n;
    while ((n = std::fread(buffer, sizeof(float), 1024, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// Largest difference; -1 when the lengths differ.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b, double& peak) {
    peak = 0.0;
    if (a.size() != b.size() || a.empty()) return -1.0;
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = std::fabs(double(a[i]) - double(b[i]));
        if (!(d <= largest)) largest = d;  // NaN counts
        peak = std::max(peak, std::fabs(double(a[i])));
    }
    return largest;
}

// ---- CLAP ------------------------------------------------------------------------------------

struct ClapPorts {
    uint32_t inputs = 0;
    uint32_t outputs = 0;
};

ClapPorts clapPorts(const claptest::TestHost& host) {
    ClapPorts ports;
    const auto* audio = host.extension<clap::PluginAudioPorts>(clap::kExtAudioPorts);
    if (audio == nullptr) return ports;
    clap::AudioPortInfo info{};
    if (audio->count(host.plugin(), true) > 0 && audio->get(host.plugin(), 0, true, &info))
        ports.inputs = info.channelCount;
    if (audio->count(host.plugin(), false) > 0 && audio->get(host.plugin(), 0, false, &info))
        ports.outputs = info.channelCount;
    return ports;
}

// Fills in the normalised values from the parameters' ranges; false for an unknown ID.
bool resolveParams(const claptest::TestHost& host, Schedule& schedule) {
    const auto* params = host.extension<clap::PluginParams>(clap::kExtParams);
    if (params == nullptr) return schedule.params.empty();
    for (ParamChange& c : schedule.params) {
        bool found = false;
        const uint32_t count = params->count(host.plugin());
        for (uint32_t i = 0; i < count && !found; ++i) {
            clap::ParamInfo info{};
            if (!params->getInfo(host.plugin(), i, &info) || info.id != c.id) continue;
            found = true;
            c.normalized = static_cast<float>((c.plain - info.minValue) / (info.maxValue - info.minValue));
        }
        if (!found) {
            std::fprintf(stderr, "no parameter with id %u\n", c.id);
            return false;
        }
    }
    return true;
}

bool renderClap(const char* path, Schedule& schedule, std::vector<float>& out, int& channels) {
    claptest::ClapModule module;
    if (!module.load(path)) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return false;
    }
    claptest::TestHost host;
    if (!host.create(module)) {
        std::fprintf(stderr, "the plug-in could not be created\n");
        return false;
    }
    if (!resolveParams(host, schedule)) return false;
    const ClapPorts ports = clapPorts(host);
    channels = static_cast<int>(ports.outputs);
    const clap::Plugin* p = host.plugin();
    if (!p->activate(p, kRate, 1, kMaxBlock) || !p->startProcessing(p)) {
        std::fprintf(stderr, "activation failed\n");
        return false;
    }
    const std::vector<float> x = testSignal(kFrames, kRate);
    std::vector<std::vector<float>> in(ports.inputs, std::vector<float>(kMaxBlock));
    std::vector<std::vector<float>> o(ports.outputs, std::vector<float>(kMaxBlock));
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in) inPtr.push_back(c.data());
    for (auto& c : o) outPtr.push_back(c.data());
    out.assign(size_t(kFrames) * ports.outputs, 0.0f);
    size_t nextParam = 0, nextMidi = 0;
    int pos = 0, block = 0;
    while (pos < kFrames) {
        const int n = std::min(kBlockSizes[block % 7], kFrames - pos);
        claptest::InputList events;
        // Parameter changes and MIDI merged by frame (parameters first at equal frames).
        while (true) {
            const bool hasP = nextParam < schedule.params.size() && schedule.params[nextParam].frame < pos + n;
            const bool hasM = nextMidi < schedule.midi.size() && schedule.midi[nextMidi].frame < pos + n;
            if (!hasP && !hasM) break;
            if (hasP && (!hasM || schedule.params[nextParam].frame <= schedule.midi[nextMidi].frame)) {
                const ParamChange& c = schedule.params[nextParam++];
                events.addParam(uint32_t(c.frame - pos), c.id, c.plain);
            } else {
                const MidiMessage& m = schedule.midi[nextMidi++];
                events.addMidi(uint32_t(m.frame - pos), m.bytes[0], m.bytes[1], m.bytes[2]);
            }
        }
        for (uint32_t c = 0; c < ports.inputs; ++c)
            for (int i = 0; i < n; ++i) in[c][size_t(i)] = channelGain(int(c)) * x[size_t(pos + i)];
        claptest::OutputList outEvents;
        if (host.process(inPtr.data(), ports.inputs, outPtr.data(), ports.outputs, uint32_t(n),
                         events, outEvents) == clap::kProcessError) {
            std::fprintf(stderr, "process failed\n");
            return false;
        }
        for (int i = 0; i < n; ++i)
            for (uint32_t c = 0; c < ports.outputs; ++c)
                out[size_t(pos + i) * ports.outputs + c] = o[c][size_t(i)];
        pos += n;
        ++block;
    }
    p->stopProcessing(p);
    p->deactivate(p);
    return true;
}

// ---- VST 2 -----------------------------------------------------------------------------------

intptr_t VST2_CALL vst2Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
        case vst2::kHostVersion:
            return 2400;
        case 16:  // the sample rate
            return static_cast<intptr_t>(kRate);
        case 17:  // the block size
            return kMaxBlock;
        default:
            return 0;
    }
}

struct EventBlock {
    int32_t numEvents;
    intptr_t reserved;
    vst2::VstEvent* events[512];
};

bool renderVst2(const char* path, const Schedule& schedule, std::vector<float>& out, int& channels) {
    vst2::EntryProc entry = vst2test::loadVst2(path);
    if (entry == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", path);
        return false;
    }
    vst2::AEffect* e = entry(&vst2Host);
    if (e == nullptr || e->magic != vst2::kEffectMagic) return false;
    auto dispatch = [e](int32_t op, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                        float opt = 0.0f) { return e->dispatcher(e, op, index, value, ptr, opt); };
    dispatch(vst2::kEffOpen);
    dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, kRate);
    dispatch(vst2::kEffSetBlockSize, 0, kMaxBlock);
    dispatch(vst2::kEffMainsChanged, 0, 1);
    channels = e->numOutputs;
    const std::vector<float> x = testSignal(kFrames, kRate);
    std::vector<std::vector<float>> in(size_t(e->numInputs), std::vector<float>(kMaxBlock));
    std::vector<std::vector<float>> o(size_t(e->numOutputs), std::vector<float>(kMaxBlock));
    std::vector<float*> inPtr, outPtr;
    out.assign(size_t(kFrames) * size_t(e->numOutputs), 0.0f);
    std::vector<vst2::VstMidiEvent> records(512);
    EventBlock list{};
    size_t nextParam = 0, nextMidi = 0;
    int pos = 0, block = 0;
    while (pos < kFrames) {
        const int n = std::min(kBlockSizes[block % 7], kFrames - pos);
        for (int c = 0; c < e->numInputs; ++c)
            for (int i = 0; i < n; ++i) in[size_t(c)][size_t(i)] = channelGain(c) * x[size_t(pos + i)];
        int start = pos;
        while (start < pos + n) {
            while (nextParam < schedule.params.size() && schedule.params[nextParam].frame <= start) {
                const ParamChange& c = schedule.params[nextParam++];
                e->setParameter(e, int32_t(c.id), c.normalized);
            }
            const int end = nextParam < schedule.params.size() && schedule.params[nextParam].frame < pos + n
                                ? schedule.params[nextParam].frame
                                : pos + n;
            int count = 0;
            while (nextMidi < schedule.midi.size() && schedule.midi[nextMidi].frame < end && count < 512) {
                vst2::VstMidiEvent& m = records[size_t(count)];
                std::memset(&m, 0, sizeof m);
                m.type = vst2::kEventTypeMidi;
                m.byteSize = sizeof m;
                m.deltaFrames = schedule.midi[nextMidi].frame - start;
                std::memcpy(m.midiData, schedule.midi[nextMidi].bytes, 3);
                list.events[count++] = reinterpret_cast<vst2::VstEvent*>(&m);
                ++nextMidi;
            }
            if (count > 0) {
                list.numEvents = count;
                dispatch(vst2::kEffProcessEvents, 0, 0, &list);
            }
            inPtr.clear();
            outPtr.clear();
            for (auto& c : in) inPtr.push_back(c.data() + (start - pos));
            for (auto& c : o) outPtr.push_back(c.data() + (start - pos));
            e->processReplacing(e, inPtr.data(), outPtr.data(), end - start);
            start = end;
        }
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < e->numOutputs; ++c)
                out[size_t(pos + i) * size_t(e->numOutputs) + size_t(c)] = o[size_t(c)][size_t(i)];
        pos += n;
        ++block;
    }
    dispatch(vst2::kEffMainsChanged, 0, 0);
    dispatch(vst2::kEffClose);
    return true;
}

// ---- Verbs -----------------------------------------------------------------------------------

bool parseEvent(const char* text, Schedule& schedule) {
    char kind = 0;
    if (text[0] == 'p' && text[1] == ':') {
        int frame = 0;
        unsigned id = 0;
        double value = 0.0;
        if (std::sscanf(text + 2, "%d:%u:%lf", &frame, &id, &value) != 3 || frame < 0) return false;
        schedule.params.push_back(ParamChange{frame, id, value, 0.0f});
        kind = 'p';
    } else if (text[0] == 'm' && text[1] == ':') {
        int frame = 0, s = 0, d1 = 0, d2 = 0;
        if (std::sscanf(text + 2, "%d:%i:%i:%i", &frame, &s, &d1, &d2) != 4 || frame < 0 ||
            s < 0 || s > 255 || d1 < 0 || d1 > 127 || d2 < 0 || d2 > 127)
            return false;
        schedule.midi.push_back(MidiMessage{frame, {uint8_t(s), uint8_t(d1), uint8_t(d2)}});
        kind = 'm';
    }
    return kind != 0;
}

int render(const char* clapPath, const char* vst2Path, const std::string& outPrefix,
           Schedule schedule) {
    std::stable_sort(schedule.params.begin(), schedule.params.end(),
                     [](const ParamChange& a, const ParamChange& b) { return a.frame < b.frame; });
    std::stable_sort(schedule.midi.begin(), schedule.midi.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.frame < b.frame; });
    std::vector<float> a, b;
    int ca = 0, cb = 0;
    if (!renderClap(clapPath, schedule, a, ca)) return 1;
    if (!renderVst2(vst2Path, schedule, b, cb)) return 1;
    if (!writeRaw(outPrefix + "-clap.raw", a) || !writeRaw(outPrefix + "-vst2.raw", b)) return 1;
    double peak = 0.0;
    const double d = ca == cb ? largestDifference(a, b, peak) : -1.0;
    std::printf("CLAP %d channels, VST 2 %d channels; largest sample difference %.9g (peak %.6f)\n",
                ca, cb, d, peak);
    return d == 0.0 && peak > 0.01 ? 0 : 1;
}

int scan(const char* path) {
    claptest::ClapModule module;
    if (!module.load(path)) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return 1;
    }
    const clap::PluginFactory* f = module.factory();
    const uint32_t count = f->getPluginCount(f);
    std::printf("plug-ins: %u\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        const clap::PluginDescriptor* d = f->getPluginDescriptor(f, i);
        if (d == nullptr) return 1;
        std::printf("id %s\nname %s\nvendor %s\nversion %s\nfeatures", d->id, d->name, d->vendor,
                    d->version ? d->version : "");
        for (const char* const* feature = d->features; feature && *feature; ++feature)
            std::printf(" %s", *feature);
        std::printf("\n");
        claptest::TestHost host;
        if (!host.create(module, d->id)) return 1;
        const ClapPorts ports = clapPorts(host);
        std::printf("audio ports: %u in, %u out\n", ports.inputs, ports.outputs);
        const auto* notes = host.extension<clap::PluginNotePorts>(clap::kExtNotePorts);
        std::printf("note ports: %u in\n", notes ? notes->count(host.plugin(), true) : 0);
        for (const char* ext : {clap::kExtParams, clap::kExtState, clap::kExtGui, clap::kExtTimerSupport})
            std::printf("extension %s: %s\n", ext, host.extension<void>(ext) ? "yes" : "no");
        const auto* params = host.extension<clap::PluginParams>(clap::kExtParams);
        const uint32_t n = params ? params->count(host.plugin()) : 0;
        for (uint32_t k = 0; k < n; ++k) {
            clap::ParamInfo info{};
            if (!params->getInfo(host.plugin(), k, &info)) return 1;
            double value = 0.0;
            char text[64] = "";
            params->getValue(host.plugin(), info.id, &value);
            params->valueToText(host.plugin(), info.id, value, text, sizeof text);
            std::printf("param %u \"%s\" %g..%g default %g flags 0x%x = %s\n", info.id, info.name,
                        info.minValue, info.maxValue, info.defaultValue, info.flags, text);
        }
    }
    return 0;
}

int compare(const char* a, const char* b, double limit) {
    std::vector<float> x, y;
    if (!readRaw(a, x) || !readRaw(b, y)) {
        std::fprintf(stderr, "cannot read the renders\n");
        return 1;
    }
    double peak = 0.0;
    const double d = largestDifference(x, y, peak);
    std::printf("largest sample difference %.9g (peak %.6f, %zu samples)\n", d, peak, x.size());
    return d >= 0.0 && d <= limit && peak > 0.01 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "render") == 0) {
        Schedule schedule;
        for (int i = 5; i < argc; ++i) {
            if (!parseEvent(argv[i], schedule)) {
                std::fprintf(stderr, "bad event: %s\n", argv[i]);
                return 2;
            }
        }
        return render(argv[2], argv[3], argv[4], schedule);
    }
    if (argc == 3 && std::strcmp(argv[1], "scan") == 0) return scan(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0)
        return compare(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr,
                 "usage: clap_render render PLUGIN.clap PLUGIN.so|.dll OUT [p:FRAME:ID:VALUE | "
                 "m:FRAME:STATUS:DATA1:DATA2 ...]\n"
                 "       clap_render scan PLUGIN.clap\n"
                 "       clap_render compare A.raw B.raw LIMIT\n");
    return 2;
}
