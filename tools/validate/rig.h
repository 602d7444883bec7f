// Shared equipment of the validator's tests.
//
// Sections:
//   1. Bounded texts: a text opcode answered into a guarded buffer, its overflow and terminator
//   2. AudioRig: planar input and output buffers for one instance, the three ways a host calls
//      processing (replacing, accumulating, in place), and scans of the output
//   3. MIDI: random short messages for a block
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/plugin_host.h"
#include "tools/validate/signals.h"
#include "tools/validate/validator.h"

namespace cantorix::validate {

// ---- 1. Bounded texts -------------------------------------------------------------------------

struct BoundedText {
    std::string text;
    intptr_t result = 0;
    bool terminated = false;  // a terminator within the bound
    bool overflow = false;    // bytes written past the bound
};

// Calls `opcode` with a buffer of `bound` bytes followed by a guard zone, all pre-filled with a
// pattern, and reports what the plug-in wrote.
BoundedText readBounded(host::PluginInstance& p, int32_t opcode, int32_t index, intptr_t value,
                        int bound);
// The same, failing the test (with `what` in the message) on an overflow or missing terminator.
std::string checkedText(Context& cx, host::PluginInstance& p, int32_t opcode, int32_t index,
                        intptr_t value, int bound, const std::string& what,
                        intptr_t* result = nullptr);

// ---- 2. AudioRig --------------------------------------------------------------------------------

enum class CallMode { Replacing,
                      Accumulating,
                      InPlace };
const char* callModeName(CallMode mode);

struct OutputScan {
    int64_t nonFinite = 0;
    int64_t subnormal = 0;
    float peak = 0.0f;
    int64_t firstBad = -1;  // frame of the first non-finite sample
};

class AudioRig {
public:
    AudioRig(host::PluginInstance& p, int maxFrames);

    int inputs() const { return static_cast<int>(in_.size()); }
    int outputs() const { return static_cast<int>(out_.size()); }
    float** in() { return inPtr_.data(); }
    float** out() { return outPtr_.data(); }

    // Input from a generator for the next block.
    void fill(SignalGenerator& gen, int frames);
    // One block in the given mode. Accumulating: the outputs are pre-filled with `bias` and
    // the plug-in adds to them (the scan is taken after subtracting the bias). In place: the
    // input buffers are the output buffers. Returns false when the plug-in lacks the call.
    bool process(int frames, CallMode mode = CallMode::Replacing, float bias = 0.0f);
    // Scans the last block's outputs (after removing the bias of an accumulating call).
    OutputScan scan(int frames) const;
    // Adds the last block's first output channel to `history` (for comparisons).
    void appendOutput(std::vector<float>& history, int frames) const;

private:
    host::PluginInstance& p_;
    int maxFrames_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inPtr_, outPtr_, ioPtr_;
    std::vector<float> scratch_;
};

// Sets the instance up as a host does before processing: rate, block size, resume.
void startInstance(host::PluginInstance& p, float rate, int blockSize);

// Fails `cx` when the scan shows non-finite output; returns whether the block was clean.
bool requireFinite(Context& cx, const OutputScan& s, const std::string& where);

// ---- 3. MIDI ------------------------------------------------------------------------------------

// A block's events in the layout a plug-in reads, with every field of the records under the
// test's control (detune, note length, flags), and system-exclusive records with valid dumps.
class RawEventList {
public:
    RawEventList();
    void clear();
    vst2::VstMidiEvent& addMidi(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2);
    void addSysEx(int32_t delta, int bytes);
    size_t size() const { return records_.size(); }
    vst2::VstEvents* list();

private:
    struct Record {
        unsigned char bytes[48];  // a MIDI event (32 bytes) or a system-exclusive one
    };
    std::vector<Record> records_;
    std::vector<intptr_t> header_;
    std::vector<unsigned char> dump_;
};

// Fills `list` with 0..maxEvents random messages at random positions inside `frames`: random
// status bytes (any channel, system messages included), random data bytes (invalid ones
// included), random detune. `outside` allows positions beyond the block and unsorted order.
void randomMidi(Context& cx, RawEventList& list, int frames, int maxEvents, bool outside);

}  // namespace cantorix::validate
