// The validator's tests of loading, instance life and the plug-in's description of itself:
// load, open-close (cold and warm, several alive, independent and deterministic), info.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tools/validate/rig.h"
#include "tools/validate/validator.h"

namespace cantorix::validate {

namespace {

// Processes `blocks` blocks of a voice-like signal; appends the first output to `history`.
void processSome(Context& cx, host::PluginInstance& p, int blocks, int frames, uint64_t seed,
                 const std::string& where, std::vector<float>* history = nullptr) {
    AudioRig rig(p, frames);
    SignalGenerator voice(SignalKind::Voice, p.state().sampleRate, seed);
    for (int b = 0; b < blocks; ++b) {
        rig.fill(voice, frames);
        p.process(rig.in(), rig.out(), frames);
        if (!requireFinite(cx, rig.scan(frames), where + ", block " + std::to_string(b))) return;
        if (history != nullptr) rig.appendOutput(*history, frames);
    }
}

std::string fourCC(int32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '.';
    }
    return s;
}

}  // namespace

// ---- load -----------------------------------------------------------------------------------------

void testLoad(Context& cx) {
    host::PluginModule& m = cx.module();
    auto p = cx.create();
    vst2::AEffect* e = p->effect();
    cx.note("entry %s; %d in, %d out, %d parameters, %d programs, flags 0x%x, id '%s'",
            m.entryName(), e->numInputs, e->numOutputs, e->numParams, e->numPrograms,
            static_cast<unsigned>(e->flags), fourCC(e->uniqueID).c_str());
    if (e->getParameter == nullptr || e->setParameter == nullptr) {
        cx.fail("the effect record has no setParameter or getParameter function");
    }
    if (e->processReplacing == nullptr && cx.strictness() >= 3) {
        cx.fail("the effect record has no processReplacing function");
    }
    if ((e->flags & vst2::kEffectFlagCanReplacing) == 0 && cx.strictness() >= 3) {
        cx.fail("the can-replacing flag is clear");
    }
}

// ---- open-close -----------------------------------------------------------------------------------

void testOpenClose(Context& cx) {
    const int frames = 256;
    // Cold: the module loaded afresh for each instance and unloaded after it.
    const int cold = cx.scaled(2, 5);
    for (int i = 0; i < cold; ++i) {
        cx.unloadModule();
        auto p = cx.create();
        startInstance(*p, 44100.0f, frames);
        processSome(cx, *p, 4, frames, 1000 + static_cast<uint64_t>(i), "cold instance " + std::to_string(i));
    }
    // Warm: twenty instances in waves, several alive at once, each processing in turn.
    const int total = 20;
    const int alive = cx.scaled(3, 6);
    int made = 0;
    while (made < total) {
        std::vector<std::unique_ptr<host::PluginInstance>> wave;
        for (int k = 0; k < alive && made < total; ++k, ++made) {
            wave.push_back(cx.create());
            const float rates[] = {44100.0f, 48000.0f, 96000.0f};
            startInstance(*wave.back(), rates[made % 3], frames);
        }
        std::vector<AudioRig> rigs;
        for (auto& p : wave) rigs.emplace_back(*p, frames);
        std::vector<SignalGenerator> gens;
        for (size_t k = 0; k < wave.size(); ++k) {
            gens.emplace_back(SignalKind::Voice, wave[k]->state().sampleRate, 2000 + k);
        }
        for (int b = 0; b < 8; ++b) {
            for (size_t k = 0; k < wave.size(); ++k) {
                rigs[k].fill(gens[k], frames);
                wave[k]->process(rigs[k].in(), rigs[k].out(), frames);
                requireFinite(cx, rigs[k].scan(frames), "warm instance " + std::to_string(made - wave.size() + k));
            }
        }
        // Instances share no parameter state: a change in one is not seen by the others.
        if (wave.size() >= 2 && wave[0]->numParams() > 0) {
            const float before = wave[1]->getParameter(0);
            const float value = before < 0.5f ? 0.875f : 0.125f;
            wave[0]->setParameter(0, value);
            if (wave[1]->getParameter(0) != before) {
                cx.fail("setting parameter 0 of one instance changed it in another (%g -> %g)",
                        before, wave[1]->getParameter(0));
            }
        }
    }
    cx.note("%d cold instances, %d warm ones, up to %d alive at once", cold, total, alive);

    // The orders in which real hosts start and stop a plug-in: resumed before the rate is set,
    // never told a block size, the rate changed while resumed, suspended and resumed between
    // blocks, and (strictly) processing without ever being resumed.
    struct Order {
        const char* name;
        int minStrictness;
    };
    static const Order kOrders[] = {{"resumed before the rate is set", 1},
                                    {"no block size announced", 1},
                                    {"rate changed while resumed", 4},
                                    {"suspended and resumed between blocks", 4},
                                    {"processed without resume", 9}};
    for (int k = 0; k < 5; ++k) {
        if (cx.strictness() < kOrders[k].minStrictness) continue;
        auto p = cx.create();
        switch (k) {
            case 0:
                p->resume();
                p->setSampleRate(48000.0f);
                p->setBlockSize(frames);
                break;
            case 1:
                p->setSampleRate(96000.0f);
                p->resume();
                break;
            case 2: startInstance(*p, 44100.0f, frames); break;
            case 3: startInstance(*p, 48000.0f, frames); break;
            default:
                p->setSampleRate(44100.0f);
                p->setBlockSize(frames);
                break;
        }
        AudioRig rig(*p, frames);
        SignalGenerator voice(SignalKind::Voice, 48000.0, 3000 + static_cast<uint64_t>(k));
        for (int b = 0; b < 24; ++b) {
            if (k == 2 && b == 8) p->setSampleRate(88200.0f);
            if (k == 3 && b % 6 == 5) {
                p->suspend();
                p->resume();
            }
            rig.fill(voice, frames);
            rig.process(frames);
            if (!requireFinite(cx, rig.scan(frames), kOrders[k].name)) break;
        }
    }

    // Two instances processed in alternation give the same output as one processed alone:
    // nothing of one instance's signal state lives in shared storage.
    if (cx.strictness() >= 6) {
        std::vector<float> a, b, alone;
        {
            auto p = cx.create();
            auto q = cx.create();
            startInstance(*p, 48000.0f, frames);
            startInstance(*q, 48000.0f, frames);
            AudioRig rp(*p, frames), rq(*q, frames);
            SignalGenerator gp(SignalKind::Voice, 48000.0, 77), gq(SignalKind::Voice, 48000.0, 77);
            for (int k = 0; k < 40; ++k) {
                rp.fill(gp, frames);
                p->process(rp.in(), rp.out(), frames);
                rp.appendOutput(a, frames);
                rq.fill(gq, frames);
                q->process(rq.in(), rq.out(), frames);
                rq.appendOutput(b, frames);
            }
        }
        {
            auto p = cx.create();
            startInstance(*p, 48000.0f, frames);
            processSome(cx, *p, 40, frames, 77, "alone", &alone);
        }
        if (a != b || a != alone) {
            size_t at = 0;
            while (at < a.size() && at < alone.size() && a[at] == alone[at] && a[at] == b[at]) ++at;
            cx.fail(
                "two instances fed the same signal in alternation differ from each other or "
                "from one alone (first at frame %zu): state shared between instances, or "
                "output that is not deterministic",
                at);
        }
    }
}

// ---- info -----------------------------------------------------------------------------------------

void testInfo(Context& cx) {
    auto p = cx.create();
    vst2::AEffect* e = p->effect();
    const bool strict = cx.strictness() >= 5;

    // Identity.
    const std::string name = checkedText(cx, *p, vst2::kEffGetEffectName, 0, 0, vst2::kEffectNameSize, "effect name");
    const std::string vendor = checkedText(cx, *p, vst2::kEffGetVendorString, 0, 0, vst2::kVendorTextSize, "vendor string");
    const std::string product = checkedText(cx, *p, vst2::kEffGetProductString, 0, 0, vst2::kVendorTextSize, "product string");
    cx.note("\"%s\" by \"%s\" (\"%s\"), vendor version %d, VST version %d, category %d",
            name.c_str(), vendor.c_str(), product.c_str(), p->vendorVersion(), p->vstVersion(),
            p->category());
    if (e->uniqueID == 0) cx.fail("unique ID is 0");
    if (strict && name.empty()) cx.fail("no effect name");
    if (strict && vendor.empty()) cx.fail("no vendor string");
    if (p->vstVersion() < 2000 && cx.strictness() >= 3) cx.fail("VST version %d below 2000", p->vstVersion());
    if (p->category() < 0 || p->category() > 11) cx.fail("plug-in category %d is no category", p->category());
    if (e->initialDelay < 0) cx.fail("negative initial delay %d", e->initialDelay);

    // Pins: every existing input and output answers with terminated labels.
    for (int input = 1; input >= 0; --input) {
        const int count = input ? p->numInputs() : p->numOutputs();
        for (int i = 0; i < count + 1; ++i) {
            std::vector<unsigned char> buffer(sizeof(vst2::VstPinProperties) + 256, 0xA5);
            const intptr_t r = p->dispatch(input ? vst2::kEffGetInputProperties : vst2::kEffGetOutputProperties,
                                           i, 0, buffer.data());
            for (size_t k = sizeof(vst2::VstPinProperties); k < buffer.size(); ++k) {
                if (buffer[k] != 0xA5) {
                    cx.fail("%s pin %d: properties written past the record", input ? "input" : "output", i);
                    break;
                }
            }
            if (r == 0) continue;
            vst2::VstPinProperties props;
            std::memcpy(&props, buffer.data(), sizeof props);
            if (std::memchr(props.label, 0, sizeof props.label) == nullptr) {
                cx.fail("%s pin %d: label not terminated within 64 bytes", input ? "input" : "output", i);
            }
            if (i == count && cx.strictness() >= 7) {
                cx.fail("%s pin %d answered, but the plug-in has %d", input ? "input" : "output", i, count);
            }
        }
    }

    // can-do answers are 1, 0 or -1.
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents",
                             "sendVstMidiEvent", "plugAsChannelInsert", "plugAsSend", "2in2out",
                             "1in1out", "bypass", "noSuchCapability"}) {
        const int32_t r = p->canDo(what);
        if (r < -1 || r > 1) cx.fail("canDo(\"%s\") answered %d", what, r);
    }

    // Parameters: terminated names, labels and displays within the host's buffers, and values
    // within 0..1 across the whole range.
    const int steps = cx.scaled(3, 33);
    int emptyNames = 0;
    for (int i = 0; i < p->numParams(); ++i) {
        const std::string pn = checkedText(cx, *p, vst2::kEffGetParamName, i, 0, vst2::kParamTextSize,
                                           "name of parameter " + std::to_string(i));
        if (pn.empty()) ++emptyNames;
        checkedText(cx, *p, vst2::kEffGetParamLabel, i, 0, vst2::kParamTextSize,
                    "label of parameter " + std::to_string(i));
        const float start = p->getParameter(i);
        if (!(start >= 0.0f && start <= 1.0f)) cx.fail("parameter %d starts at %g, outside 0..1", i, start);
        for (int s = 0; s <= steps; ++s) {
            const float v = static_cast<float>(s) / static_cast<float>(steps);
            p->setParameter(i, v);
            const float back = p->getParameter(i);
            if (!(back >= 0.0f && back <= 1.0f)) cx.fail("parameter %d set to %g reads %g, outside 0..1", i, v, back);
            checkedText(cx, *p, vst2::kEffGetParamDisplay, i, 0, vst2::kParamTextSize,
                        "display of parameter " + std::to_string(i) + " at " + std::to_string(v));
        }
        p->setParameter(i, start);
        if (cx.strictness() >= 4 && p->dispatch(vst2::kEffCanBeAutomated, i) == 0) {
            cx.note("parameter %d (\"%s\") cannot be automated", i, pn.c_str());
        }
    }
    if (strict && emptyNames > 0) cx.fail("%d parameters have no name", emptyNames);

    // Programs: terminated names within 24 bytes; indexes outside the bank refused.
    for (int i = 0; i < p->numPrograms(); ++i) {
        intptr_t r = 0;
        checkedText(cx, *p, vst2::kEffGetProgramNameIndexed, i, -1, vst2::kProgramNameSize,
                    "name of program " + std::to_string(i), &r);
    }
    checkedText(cx, *p, vst2::kEffGetProgramName, 0, 0, vst2::kProgramNameSize, "current program name");
    const int32_t current = p->program();
    if (p->numPrograms() > 0 && (current < 0 || current >= p->numPrograms())) {
        cx.fail("current program %d outside the bank of %d", current, p->numPrograms());
    }
    if (cx.strictness() >= 6) {
        for (int bad : {p->numPrograms(), -1}) {
            intptr_t r = 0;
            checkedText(cx, *p, vst2::kEffGetProgramNameIndexed, bad, -1, vst2::kProgramNameSize,
                        "name of program " + std::to_string(bad), &r);
            if (r != 0) cx.fail("the name of program %d (outside the bank) was answered", bad);
        }
    }

    // Host misuse that real hosts commit: indexes just outside the parameter list, program
    // numbers outside the bank, unknown opcodes. None may crash or change a value.
    if (cx.strictness() >= 9) {
        const int n = p->numParams();
        std::vector<float> before;
        for (int i = 0; i < n; ++i) before.push_back(p->getParameter(i));
        for (int bad : {-1, n, n + 1000}) {
            p->setParameter(bad, 0.5f);
            const float v = p->getParameter(bad);
            if (!std::isfinite(v)) cx.fail("getParameter(%d) outside the list returned %g", bad, v);
            readBounded(*p, vst2::kEffGetParamName, bad, 0, vst2::kParamTextSize);
            readBounded(*p, vst2::kEffGetParamDisplay, bad, 0, vst2::kParamTextSize);
            readBounded(*p, vst2::kEffGetParamLabel, bad, 0, vst2::kParamTextSize);
        }
        const int32_t program = p->program();
        p->dispatch(vst2::kEffSetProgram, 0, p->numPrograms() + 5);
        p->dispatch(vst2::kEffSetProgram, 0, -3);
        if (p->program() != program) cx.fail("a program number outside the bank changed the program");
        char scratch[512] = {};
        // Opcodes the interface does not define, and a few defined ones without arguments.
        for (int32_t op : {52, 53, 54, 71, 72, 79, 90, 100, 200, 1000, 12345, -1, -100}) {
            p->dispatch(op, 0, 0, scratch);
        }
        for (int i = 0; i < n; ++i) {
            if (p->getParameter(i) != before[static_cast<size_t>(i)]) {
                cx.fail("misuse changed parameter %d", i);
                break;
            }
        }
    }
}

}  // namespace cantorix::validate
