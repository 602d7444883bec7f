// The render check: the scenario of automation and MIDI through the VST 3 module, block sizes
// changing, must equal the VST 2 binary's render of the same scenario sample for sample.
#include "tests/vst3/vst3_host.h"

namespace vst3check {

// Automation and MIDI over the whole render: scale, key and ratio changes, MIDI notes in the
// MIDI EFFECT scale (two of them tuned), modulation wheel, program changes, CC 126; a few that
// the plug-in must ignore (a NaN point, an ID out of range, a note on another channel). Frames
// rising.
std::vector<Input> scenario() {
    return {
        {Input::kParam, 5000, 0, 0.6},
        {Input::kParam, 12000, 5, 4.0 / 15.0},    // Scale#1 MAJOR
        {Input::kParam, 20003, 7, 2.0 / 11.0},    // Key D
        {Input::kParam, 21000, 1, std::nan("")},  // ignored
        {Input::kParam, 21010, 500, 0.5},         // ignored
        {Input::kParam, 25000, 0, 0.3},
        {Input::kParam, 25100, 0, 0.8},           // two in one block
        {Input::kCc, 30000, 1, 90},               // modulation wheel: Ratio
        {Input::kProgram, 40000, 1, 0},           // slot #2
        {Input::kProgram, 47000, 0, 0},           // slot #1
        {Input::kParam, 52000, 5, 0.0},           // Scale#1 MIDI EFFECT
        {Input::kNoteOn, 53001, 64, 100, 0, 25},  // tuned 25 cents up
        {Input::kNoteOn, 60000, 60, 80, 0, -30},
        {Input::kCc, 70000, 126, 0},
        {Input::kNoteOn, 75000, 67, 127},
        {Input::kCc, 80000, 1, 20},
        {Input::kNoteOn, 82000, 62, 100, 1},  // channel 2: ignored
        {Input::kNoteOn, 84000, 69, 100},
    };
}

// The VST 2 binary, driven as a sample-accurate VST 2 host drives it: each block is cut at its
// parameter changes (applied with setParameter between the pieces), and each piece gets its
// MIDI events with offsets from the piece's start.
bool renderVst2(const char* path, const std::vector<float>& input, std::vector<float>& left,
                std::vector<float>& right) {
    vst2::EntryProc entry = loadVst2(path);
    if (entry == nullptr) return false;
    Vst2 fx;
    fx.e = entry(vst2Host);
    if (fx.e == nullptr) return false;
    fx.dispatch(vst2::kEffOpen);
    fx.dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, float(kRate));
    fx.dispatch(vst2::kEffSetBlockSize, 0, kMaxBlock);
    fx.dispatch(vst2::kEffMainsChanged, 0, 1);
    const std::vector<Input> inputs = scenario();
    left.assign(input.size(), 0.0f);
    right.assign(input.size(), 0.0f);
    size_t next = 0;
    int32_t pos = 0;
    for (size_t b = 0; pos < int32_t(input.size()); ++b) {
        const int32_t frames = std::min<int32_t>(kBlockSizes[b % 9], int32_t(input.size()) - pos);
        const int32_t end = pos + frames;
        int32_t cur = pos;
        while (cur < end) {
            // The piece runs to the next parameter change inside the block (or its end).
            int32_t cut = end;
            for (size_t k = next; k < inputs.size() && inputs[k].frame < end; ++k) {
                if (inputs[k].kind == Input::kParam && inputs[k].frame > cur &&
                    inputs[k].a < fx.e->numParams && std::isfinite(inputs[k].value)) {
                    cut = inputs[k].frame;
                    break;
                }
            }
            std::vector<vst2::VstMidiEvent> midi;
            for (; next < inputs.size() && inputs[next].frame < cut; ++next) {
                const Input& in = inputs[next];
                if (in.kind == Input::kParam) {
                    if (in.a < fx.e->numParams && std::isfinite(in.value))
                        fx.e->setParameter(fx.e, in.a, float(in.value));
                    continue;
                }
                vst2::VstMidiEvent m{};
                m.type = vst2::kEventTypeMidi;
                m.byteSize = sizeof m;
                m.deltaFrames = in.frame - cur;
                const auto ch = static_cast<char>(in.channel);
                if (in.kind == Input::kCc) {
                    m.midiData[0] = char(0xB0 | ch), m.midiData[1] = char(in.a), m.midiData[2] = char(in.value);
                } else if (in.kind == Input::kProgram) {
                    m.midiData[0] = char(0xC0 | ch), m.midiData[1] = char(in.a);
                } else {
                    m.midiData[0] = char(0x90 | ch), m.midiData[1] = char(in.a), m.midiData[2] = char(in.value);
                    m.detune = static_cast<signed char>(in.tuning);
                }
                midi.push_back(m);
            }
            std::vector<unsigned char> list(sizeof(vst2::VstEvents) + sizeof(void*) * (midi.size() + 2));
            auto* events = reinterpret_cast<vst2::VstEvents*>(list.data());
            events->numEvents = static_cast<int32_t>(midi.size());
            for (size_t k = 0; k < midi.size(); ++k)
                events->events[k] = reinterpret_cast<vst2::VstEvent*>(&midi[k]);
            if (!midi.empty()) fx.dispatch(vst2::kEffProcessEvents, 0, 0, events);
            float* ins[2] = {const_cast<float*>(&input[size_t(cur)]), const_cast<float*>(&input[size_t(cur)])};
            float* outs[2] = {&left[size_t(cur)], &right[size_t(cur)]};
            fx.e->processReplacing(fx.e, ins, outs, cut - cur);
            cur = cut;
        }
        pos = end;
    }
    fx.dispatch(vst2::kEffMainsChanged, 0, 0);
    fx.dispatch(vst2::kEffClose);
    return true;
}


// The scenario through the VST 3 instance: parameter changes as points of their queues, MIDI
// controllers and program changes through the plug-in's MIDI mapping, notes as events.
bool renderVst3(Instance& in, const std::vector<float>& input, std::vector<float>& left,
                std::vector<float>& right) {
    if (!startProcessing(in)) return false;
    IMidiMapping* mapping = query<IMidiMapping>(in.component, iid::IMidiMapping);
    if (mapping == nullptr) return false;
    const std::vector<Input> inputs = scenario();
    left.assign(input.size(), 0.0f);
    right.assign(input.size(), 0.0f);
    ParameterChanges changes;
    EventList events;
    std::vector<float> scratch(input);
    size_t next = 0;
    int32_t pos = 0;
    bool ok = true;
    for (size_t b = 0; pos < int32_t(input.size()); ++b) {
        const int32_t frames = std::min<int32_t>(kBlockSizes[b % 9], int32_t(input.size()) - pos);
        changes.clear();
        events.events.clear();
        for (; next < inputs.size() && inputs[next].frame < pos + frames; ++next) {
            const Input& x = inputs[next];
            const int32_t offset = x.frame - pos;
            if (x.kind == Input::kParam) {
                changes.add(static_cast<ParamID>(x.a), offset, x.value);
            } else if (x.kind == Input::kNoteOn) {
                Event e{};
                e.busIndex = 0;
                e.sampleOffset = offset;
                e.type = kNoteOnEvent;
                e.noteOn = NoteOnEvent{int16_t(x.channel), int16_t(x.a), float(x.tuning), float(x.value / 127.0), 0, -1};
                events.events.push_back(e);
            } else {
                // Control changes through the MIDI mapping; a program change p selects program p
                // of the program list (two programs) through its kIsProgramChange parameter.
                ParamID id = 0;
                if (x.kind == Input::kCc) {
                    ok = ok && mapping->getMidiControllerAssignment(0, int16_t(x.channel), int16_t(x.a), id) == kResultOk;
                    changes.add(id, offset, x.value / 127.0);
                } else {
                    changes.add(0x30000, offset, x.a);
                }
            }
        }
        processBlock(in.processor, &scratch[size_t(pos)], &scratch[size_t(pos)], &left[size_t(pos)],
                     &right[size_t(pos)], frames, &changes, &events);
        pos += frames;
    }
    mapping->release();
    stopProcessing(in);
    return ok;
}

void checkRender(IPluginFactory* factory, const Uid& cid, const char* vst2Path) {
    const std::vector<float> input = testSignal(kFrames);
    std::vector<float> l2, r2, l3, r3;
    check(renderVst2(vst2Path, input, l2, r2), "VST 2 render");
    {
        Instance in;
        check(in.create(factory, cid.bytes), "instance for the render");
        check(renderVst3(in, input, l3, r3), "VST 3 render");
    }
    size_t differing = 0;
    double energy = 0.0;
    for (size_t i = 0; i < l2.size() && i < l3.size(); ++i) {
        if (std::memcmp(&l2[i], &l3[i], 4) != 0 || std::memcmp(&r2[i], &r3[i], 4) != 0) ++differing;
        energy += double(l3[i]) * l3[i];
    }
    std::printf("render: %zu frames, %zu differ, energy %.3f\n", l3.size(), differing, energy);
    check(l2.size() == l3.size() && differing == 0, "the VST 3 render equals the VST 2 render");
    check(energy > 100.0, "the render is not silent");
}

}  // namespace vst3check
