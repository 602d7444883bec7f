// The validator's tests of parameters and programs: state (random values and names in every
// program, read back exactly and kept across program changes, and through chunks where the
// plug-in has them), automation (random and invalid values and random MIDI on every block), and
// threads (automation, program changes and GUI reads on other threads while processing).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tools/validate/rig.h"
#include "tools/validate/validator.h"
#include "tools/validate/worker.h"

namespace cantorix::validate {

namespace {

std::string randomName(Context& cx, int length) {
    static const char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 #-_.()+";
    std::string s;
    for (int i = 0; i < length; ++i) s += kChars[cx.uniformInt(0, sizeof kChars - 2)];
    return s;
}

void setProgramName(host::PluginInstance& p, const std::string& name) {
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    p.dispatch(vst2::kEffSetProgramName, 0, 0, text.data());
}

// A value a host might send: mostly valid, sometimes not a number, infinite, negative, above 1,
// huge, tiny or a negative zero.
float hostileValue(Context& cx) {
    if (cx.chance(0.6)) return static_cast<float>(cx.uniform(0.0, 1.0));
    static const float kSpecial[] = {
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        -0.5f, 1.5f, -1e30f, 1e30f, 1e-40f, -1e-40f, -0.0f, 0.0f, 1.0f, 0.99999994f,
        std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    return kSpecial[cx.uniformInt(0, sizeof kSpecial / sizeof kSpecial[0] - 1)];
}

struct Bank {
    std::vector<std::vector<float>> values;
    std::vector<std::string> names;
};

// Compares the plug-in's bank with `bank`; `when` names the moment in failures.
void compareBank(Context& cx, host::PluginInstance& p, const Bank& bank, const std::string& when) {
    const int programs = static_cast<int>(bank.values.size());
    for (int k = 0; k < programs; ++k) {
        if (programs > 1) p.setProgram(k);
        if (p.numPrograms() > 0 && p.program() != k) {
            cx.fail("%s: program %d selected, program %d current", when.c_str(), k, p.program());
        }
        for (int i = 0; i < p.numParams(); ++i) {
            const float want = bank.values[static_cast<size_t>(k)][static_cast<size_t>(i)];
            const float got = p.getParameter(i);
            if (got != want) {
                cx.fail("%s: program %d parameter %d reads %.9g, was set to %.9g", when.c_str(), k, i,
                        got, want);
            }
        }
        const std::string name = checkedText(cx, p, vst2::kEffGetProgramName, 0, 0,
                                             vst2::kProgramNameSize, "program name");
        if (name != bank.names[static_cast<size_t>(k)]) {
            cx.fail("%s: program %d is named \"%s\", was named \"%s\"", when.c_str(), k, name.c_str(),
                    bank.names[static_cast<size_t>(k)].c_str());
        }
    }
    for (int k = 0; k < programs && p.numPrograms() > 0; ++k) {
        intptr_t r = 0;
        const std::string name = checkedText(cx, p, vst2::kEffGetProgramNameIndexed, k, -1,
                                             vst2::kProgramNameSize, "program name by index", &r);
        if (r != 0 && name != bank.names[static_cast<size_t>(k)]) {
            cx.fail("%s: program %d by index is named \"%s\", was named \"%s\"", when.c_str(), k,
                    name.c_str(), bank.names[static_cast<size_t>(k)].c_str());
        }
    }
}

}  // namespace

// ---- state ----------------------------------------------------------------------------------------

void testState(Context& cx) {
    auto p = cx.create();
    startInstance(*p, 44100.0f, 512);
    const int programs = std::max(1, p->numPrograms());
    const int rounds = cx.scaled(1, 3);
    for (int round = 0; round < rounds; ++round) {
        Bank bank;
        for (int k = 0; k < programs; ++k) {
            if (p->numPrograms() > 1) p->setProgram(k);
            std::vector<float> values;
            for (int i = 0; i < p->numParams(); ++i) {
                // Whole-range values and values on a 1/2^n grid (exact in every representation).
                const float v = cx.chance(0.5) ? static_cast<float>(cx.uniform(0.0, 1.0))
                                               : static_cast<float>(cx.uniformInt(0, 64)) / 64.0f;
                p->setParameter(i, v);
                values.push_back(v);
            }
            // Now and then an empty name, which must read back empty.
            const std::string name =
                randomName(cx, cx.chance(0.1) ? 0 : cx.uniformInt(1, vst2::kProgramNameSize - 1));
            setProgramName(*p, name);
            bank.values.push_back(values);
            bank.names.push_back(name);
        }
        const std::string r = "round " + std::to_string(round + 1);
        compareBank(cx, *p, bank, r + ", read back");
        // Round trips through other programs.
        for (int k = 0; k < programs && programs > 1; ++k) {
            p->setProgram(k);
            p->setProgram((k + 1 + cx.uniformInt(0, programs - 2)) % programs);
            p->setProgram(k);
        }
        compareBank(cx, *p, bank, r + ", after program changes");
        // Processing does not change the stored state.
        AudioRig rig(*p, 512);
        SignalGenerator voice(SignalKind::Voice, 44100.0, cx.rng()());
        for (int b = 0; b < 20; ++b) {
            rig.fill(voice, 512);
            p->process(rig.in(), rig.out(), 512);
        }
        compareBank(cx, *p, bank, r + ", after processing");

        // Chunks: a bank saved from this instance and restored into a new one.
        if ((p->flags() & vst2::kEffectFlagProgramChunks) != 0 && round == 0) {
            void* data = nullptr;
            const intptr_t size = p->dispatch(vst2::kEffGetChunk, 0, 0, &data);
            if (size <= 0 || data == nullptr) {
                cx.fail("the program-chunks flag is set, but the bank chunk is empty");
            } else {
                std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + size);
                auto q = cx.create();
                q->dispatch(vst2::kEffSetChunk, 0, size, copy.data());
                compareBank(cx, *q, bank, "bank chunk restored into a new instance");
            }
        }
    }

    // Copying the current program onto another reproduces its values and name there.
    if (cx.strictness() >= 6 && p->numPrograms() > 1) {
        p->setProgram(0);
        std::vector<float> values;
        for (int i = 0; i < p->numParams(); ++i) values.push_back(p->getParameter(i));
        const std::string name = p->currentProgramName();
        const int target = cx.uniformInt(1, p->numPrograms() - 1);
        if (p->dispatch(vst2::kEffCopyProgram, target) != 0) {
            p->setProgram(target);
            for (int i = 0; i < p->numParams(); ++i) {
                if (p->getParameter(i) != values[static_cast<size_t>(i)]) {
                    cx.fail("program 0 copied onto %d: parameter %d reads %g, not %g", target, i,
                            p->getParameter(i), values[static_cast<size_t>(i)]);
                }
            }
            if (p->currentProgramName() != name) {
                cx.fail("program 0 copied onto %d: named \"%s\", not \"%s\"", target,
                        p->currentProgramName().c_str(), name.c_str());
            }
        }
        if (p->dispatch(vst2::kEffCopyProgram, p->numPrograms()) != 0) {
            cx.fail("copying onto program %d (outside the bank) was answered", p->numPrograms());
        }
    }

    // A name longer than the host's buffer is read back cut, terminated and within 24 bytes.
    if (cx.strictness() >= 7) {
        const std::string longName = randomName(cx, 60);
        setProgramName(*p, longName);
        const std::string back = checkedText(cx, *p, vst2::kEffGetProgramName, 0, 0,
                                             vst2::kProgramNameSize, "long program name");
        if (longName.compare(0, back.size(), back) != 0) {
            cx.fail("a 60-character program name reads back as \"%s\", not its beginning", back.c_str());
        }
    }
    cx.note("%d programs of %d parameters, %d rounds", programs, p->numParams(), rounds);
}

// ---- automation -----------------------------------------------------------------------------------

void testAutomation(Context& cx) {
    const int blocks = cx.scaled(200, 3000);
    const bool outside = cx.strictness() >= 9;
    int64_t values = 0, events = 0;
    for (float rate : {44100.0f, 96000.0f}) {
        auto p = cx.create();
        const int announced = 512;
        startInstance(*p, rate, announced);
        AudioRig rig(*p, announced);
        RawEventList midi;
        SignalGenerator voice(SignalKind::Voice, rate, cx.rng()());
        const int n = p->numParams();
        for (int b = 0; b < blocks; ++b) {
            const int frames = cx.chance(0.5) ? announced : cx.uniformInt(1, announced);
            for (int k = cx.uniformInt(0, std::min(n, 8)); k > 0 && n > 0; --k, ++values) {
                const int i = cx.uniformInt(0, n - 1);
                const float v = hostileValue(cx);
                p->setParameter(i, v);
                const float back = p->getParameter(i);
                if (!(back >= 0.0f && back <= 1.0f)) {
                    cx.fail("parameter %d set to %g reads %g, outside 0..1", i, v, back);
                }
                if (cx.strictness() >= 6 && cx.chance(0.1)) {
                    checkedText(cx, *p, vst2::kEffGetParamDisplay, i, 0, vst2::kParamTextSize,
                                "display of parameter " + std::to_string(i) + " after " + std::to_string(v));
                }
            }
            if (p->numPrograms() > 1 && cx.chance(0.01)) p->setProgram(cx.uniformInt(0, p->numPrograms() - 1));
            randomMidi(cx, midi, frames, cx.chance(0.2) ? 64 : 6, outside);
            events += static_cast<int64_t>(midi.size());
            p->processEvents(midi.list());
            rig.fill(voice, frames);
            p->process(rig.in(), rig.out(), frames);
            if (!requireFinite(cx, rig.scan(frames), std::to_string(static_cast<int>(rate)) + " Hz, block " + std::to_string(b))) {
                break;
            }
        }
        for (int i = 0; i < n; ++i) {
            const float v = p->getParameter(i);
            if (!(v >= 0.0f && v <= 1.0f)) cx.fail("after automation parameter %d reads %g", i, v);
        }
    }
    cx.note("%d blocks at each of 2 rates, %lld parameter values, %lld MIDI events", blocks,
            static_cast<long long>(values), static_cast<long long>(events));
}

// ---- threads --------------------------------------------------------------------------------------

void testThreads(Context& cx) {
    auto p = cx.create();
    const int block = 256;
    startInstance(*p, 48000.0f, block);
    const int n = p->numParams();
    const int programs = p->numPrograms();
    const int blocks = cx.scaled(300, 2000);

    // Everything the other threads choose is drawn here, before they start, so the run is
    // replayable; the interleaving is not, and is what is tested.
    const int finalParam = n > 0 ? cx.uniformInt(0, n - 1) : -1;
    const float finalValue = static_cast<float>(cx.uniformInt(1, 63)) / 64.0f;
    const int finalProgram = programs > 1 ? cx.uniformInt(0, programs - 1) : 0;
    std::vector<float> automationValues;
    std::vector<int> automationIndexes;
    for (int k = 0; k < 4096; ++k) {
        // Valid values only: the automation test covers invalid ones, this one the threads.
        automationValues.push_back(static_cast<float>(cx.uniform(0.0, 1.0)));
        automationIndexes.push_back(n > 0 ? cx.uniformInt(0, n - 1) : 0);
    }
    const uint64_t voiceSeed = cx.rng()();

    // The automation thread runs until told to finish, then sets its last program and value
    // while the audio thread is still processing; the GUI thread runs until the end.
    std::atomic<bool> finish{false}, finished{false}, stop{false};
    std::atomic<int64_t> automationCalls{0}, guiCalls{0};
    std::atomic<int> outOfRange{-1};

    Worker automation([&] {
        size_t k = 0;
        while (!finish.load(std::memory_order_relaxed)) {
            if (n > 0) {
                const int i = automationIndexes[k % automationIndexes.size()];
                p->setParameter(i, automationValues[k % automationValues.size()]);
                const float back = p->getParameter(i);
                if (!(back >= 0.0f && back <= 1.0f)) outOfRange.store(i);
            }
            if (programs > 1 && k % 97 == 0) p->setProgram(static_cast<int32_t>(k / 97 % programs));
            ++k;
            automationCalls.fetch_add(1, std::memory_order_relaxed);
            if (k % 64 == 0) yieldThread();
        }
        // The last word: one program and one value, which must stick.
        if (programs > 1) p->setProgram(finalProgram);
        if (n > 0) p->setParameter(finalParam, finalValue);
        finished.store(true);
    });
    Worker gui([&] {
        int k = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            if (n > 0) {
                readBounded(*p, vst2::kEffGetParamDisplay, k % n, 0, vst2::kParamTextSize);
                readBounded(*p, vst2::kEffGetParamName, k % n, 0, vst2::kParamTextSize);
            }
            readBounded(*p, vst2::kEffGetProgramName, 0, 0, vst2::kProgramNameSize);
            if (programs > 0) {
                readBounded(*p, vst2::kEffGetProgramNameIndexed, k % programs, -1, vst2::kProgramNameSize);
            }
            if (k % 50 == 0) setProgramName(*p, "gui " + std::to_string(k));
            ++k;
            guiCalls.fetch_add(1, std::memory_order_relaxed);
            if (k % 16 == 0) yieldThread();
        }
    });

    AudioRig rig(*p, block);
    RawEventList midi;
    SignalGenerator voice(SignalKind::Voice, 48000.0, voiceSeed);
    bool clean = true;
    std::mt19937 audioRng(static_cast<uint32_t>(voiceSeed));
    int afterFinished = 0;
    for (int b = 0; clean && (b < blocks || afterFinished < 16); ++b) {
        if (b == blocks * 3 / 4) finish.store(true);
        if (finished.load()) ++afterFinished;
        midi.clear();
        if (audioRng() % 4 == 0) {
            midi.addMidi(static_cast<int32_t>(audioRng() % block), 0x90, 60 + audioRng() % 12, 100);
        }
        p->processEvents(midi.list());
        rig.fill(voice, block);
        p->process(rig.in(), rig.out(), block);
        clean = requireFinite(cx, rig.scan(block), "block " + std::to_string(b));
    }
    finish.store(true);
    stop.store(true);
    automation.join();
    gui.join();

    // Both last changes hold after more processing.
    for (int b = 0; b < 8; ++b) {
        rig.fill(voice, block);
        p->process(rig.in(), rig.out(), block);
    }
    if (programs > 1 && p->program() != finalProgram) {
        cx.fail("the last program change (to %d) was lost: program %d is current", finalProgram, p->program());
    }
    if (n > 0 && p->getParameter(finalParam) != finalValue) {
        cx.fail("the last value of parameter %d (%g) was lost: it reads %g", finalParam, finalValue,
                p->getParameter(finalParam));
    }
    // Every change reached the processing: after a restart (suspend, resume) the instance sounds
    // exactly as a fresh one given the same program and values.
    if (cx.strictness() >= 8) {
        std::vector<float> values;
        for (int i = 0; i < n; ++i) values.push_back(p->getParameter(i));
        auto q = cx.create();
        q->setSampleRate(48000.0f);
        q->setBlockSize(block);
        if (programs > 1) q->setProgram(p->program());
        for (int i = 0; i < n; ++i) q->setParameter(i, values[static_cast<size_t>(i)]);
        q->resume();
        p->suspend();
        p->resume();
        AudioRig rq(*q, block);
        SignalGenerator a(SignalKind::Voice, 48000.0, 99), b(SignalKind::Voice, 48000.0, 99);
        for (int k = 0; k < 64; ++k) {
            rig.fill(a, block);
            p->process(rig.in(), rig.out(), block);
            rq.fill(b, block);
            q->process(rq.in(), rq.out(), block);
            std::vector<float> x, y;
            rig.appendOutput(x, block);
            rq.appendOutput(y, block);
            if (x != y) {
                cx.fail(
                    "after the threaded run and a restart, block %d differs from a fresh instance "
                    "with the same program and values: a change that never reached the "
                    "processing, or state kept across suspend and resume",
                    k);
                break;
            }
        }
    }
    if (outOfRange.load() >= 0) cx.fail("parameter %d read outside 0..1 on the automation thread", outOfRange.load());
    cx.note("%d blocks, %lld automation calls and %lld GUI reads alongside", blocks,
            static_cast<long long>(automationCalls.load()), static_cast<long long>(guiCalls.load()));
}

}  // namespace cantorix::validate
