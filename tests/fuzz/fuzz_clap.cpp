// Fuzzer of the CLAP plug-in's host inputs: a sequence of host calls chosen by the bytes, in any
// order (the format's order and every other): activate with any rate and block size, deactivate,
// start and stop processing, reset, process with any frame count and any event records (type,
// space, size, time, flags, IDs and values from the bytes), flush with the same, parameter
// values and texts for any ID, value and text, state loads of any bytes and saves, and the gui
// calls that need no window. The output of every block must stay finite. Links the plug-in's
// own CLAP module (its clap_entry) and drives it through our CLAP test host.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/clap/clap_abi.h"
#include "tests/clap/clap_host.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" const clap::PluginEntry clap_entry;

namespace {

constexpr uint32_t kMaxFrames = 4096;

void addEvents(fuzz::Input& in, claptest::InputList& list) {
    const int count = in.u8() % 24;
    for (int i = 0; i < count; ++i) {
        alignas(8) unsigned char record[64];
        in.bytes(record, sizeof record);
        clap::EventHeader h;
        std::memcpy(&h, record, sizeof h);
        // Mostly well-formed records of the types the plug-in reads, now and then anything.
        const uint8_t shape = in.u8();
        if (shape < 200) {
            h.spaceId = shape < 190 ? clap::kCoreEventSpace : h.spaceId;
            h.type = (shape & 1) ? clap::kEventParamValue : clap::kEventMidi;
            if (shape < 180)
                h.size = h.type == clap::kEventMidi ? sizeof(clap::EventMidi)
                                                    : sizeof(clap::EventParamValue);
            h.time %= (shape < 150 ? kMaxFrames : UINT32_MAX);
            if (h.type == clap::kEventParamValue && shape < 120) {
                clap::EventParamValue v;
                std::memcpy(&v, record, sizeof v);
                v.paramId %= 40;
                std::memcpy(record, &v, sizeof v);
            }
        }
        h.size %= sizeof record + 1;
        std::memcpy(record, &h, sizeof h);
        list.add(*reinterpret_cast<const clap::EventHeader*>(record));
    }
}

struct Block {
    std::vector<float> channels[2] = {std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
    std::vector<float> outs[2] = {std::vector<float>(kMaxFrames), std::vector<float>(kMaxFrames)};
    double phase = 0.0;
};

void process(fuzz::Input& in, claptest::TestHost& host, Block& b) {
    const uint32_t frames = in.u16() % (kMaxFrames + 1);
    claptest::InputList events;
    addEvents(in, events);
    for (uint32_t i = 0; i < frames; ++i) {
        b.phase += 0.031;
        b.channels[0][i] = b.channels[1][i] = static_cast<float>(0.4 * std::sin(b.phase));
    }
    const uint8_t layout = in.u8();
    float* ins[2] = {b.channels[0].data(), (layout & 1) ? nullptr : b.channels[1].data()};
    float* outs[2] = {b.outs[0].data(), (layout & 2) ? nullptr : b.outs[1].data()};
    const uint32_t inCount = (layout >> 2) % 3, outCount = (layout >> 4) % 3;
    claptest::OutputList out(in.u8() % 8);
    host.process((layout & 64) ? nullptr : ins, inCount, outs, outCount, frames, events, out);
    for (uint32_t c = 0; c < outCount; ++c) {
        if (outs[c] == nullptr) continue;
        for (uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(b.outs[c][i])) fuzz::finding("non-finite output");
    }
}

void params(fuzz::Input& in, claptest::TestHost& host) {
    const auto* p = host.extension<clap::PluginParams>(clap::kExtParams);
    const clap::Plugin* plugin = host.plugin();
    const uint32_t id = in.u8() % 40;
    double v = in.take<double>();
    switch (in.u8() % 5) {
        case 0: {
            char text[40];
            const uint32_t capacity = in.u8() % 41;
            p->valueToText(plugin, id, v, capacity ? text : nullptr, capacity);
            break;
        }
        case 1: {
            char text[24];
            in.bytes(text, sizeof text - 1);
            text[sizeof text - 1] = 0;
            p->textToValue(plugin, id, text, &v);
            break;
        }
        case 2:
            p->getValue(plugin, id, &v);
            break;
        case 3: {
            clap::ParamInfo info;
            p->getInfo(plugin, id, &info);
            break;
        }
        default: {
            claptest::InputList events;
            addEvents(in, events);
            claptest::OutputList out(in.u8() % 8);
            p->flush(plugin, events.list(), out.list());
        }
    }
}

void state(fuzz::Input& in, claptest::TestHost& host) {
    const auto* s = host.extension<clap::PluginState>(clap::kExtState);
    claptest::MemoryStream stream(1 + in.u8() % 200);
    if (in.u8() & 1) {
        s->save(host.plugin(), stream.output());
        // The saved stream, now and then damaged in one byte, back in.
        if (!stream.bytes.empty() && (in.u8() & 1))
            stream.bytes[in.u8() % stream.bytes.size()] ^= static_cast<unsigned char>(1 + in.u8() % 255);
    } else {
        stream.bytes.resize(in.u8() % 200);
        in.bytes(stream.bytes.data(), stream.bytes.size());
    }
    s->load(host.plugin(), stream.input());
}

void gui(fuzz::Input& in, claptest::TestHost& host) {
    const auto* g = host.extension<clap::PluginGui>(clap::kExtGui);
    const clap::Plugin* plugin = host.plugin();
    static const char* const kApis[] = {clap::kWindowApiX11, clap::kWindowApiWin32, "", nullptr};
    const char* api = kApis[in.u8() % 4];
    uint32_t w = in.u16(), h = in.u16();
    switch (in.u8() % 7) {
        case 0:
            g->create(plugin, api, in.u8() & 1);
            break;
        case 1:
            g->destroy(plugin);
            break;
        case 2:
            g->getSize(plugin, &w, &h);
            break;
        case 3:
            g->setSize(plugin, w, h);
            break;
        case 4:
            g->hide(plugin);
            break;
        case 5:
            g->show(plugin);  // no parent was given: nothing to show
            break;
        default:
            host.fireTimers();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    if (!clap_entry.init("fuzz")) return 0;
    const auto* factory =
        static_cast<const clap::PluginFactory*>(clap_entry.getFactory(clap::kPluginFactoryId));
    {
        claptest::TestHost host(in.u8() & 1);
        if (factory == nullptr || !host.create(factory)) fuzz::finding("no plug-in");
        const clap::Plugin* p = host.plugin();
        static const double kRates[] = {44100.0, 48000.0, 96000.0, 8000.0, 0.0, -1.0, NAN, 1e12};
        Block block;
        for (int step = 0; step < 64 && !in.empty(); ++step) {
            switch (in.u8() % 10) {
                case 0:
                    p->activate(p, kRates[in.u8() % 8], in.u16(), in.u16() % (2 * kMaxFrames));
                    break;
                case 1:
                    p->deactivate(p);
                    break;
                case 2:
                    p->startProcessing(p);
                    break;
                case 3:
                    p->stopProcessing(p);
                    break;
                case 4:
                    p->reset(p);
                    break;
                case 5:
                    params(in, host);
                    break;
                case 6:
                    state(in, host);
                    break;
                case 7:
                    gui(in, host);
                    break;
                default:
                    process(in, host, block);
            }
        }
    }  // destroyed in whatever stage it was left
    clap_entry.deinit();
    return 0;
}
