// Shared equipment of the validator's tests: see rig.h.
#include "tools/validate/rig.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace cantorix::validate {

// ---- 1. Bounded texts -------------------------------------------------------------------------

namespace {
constexpr unsigned char kPattern = 0xA5;
constexpr int kGuard = 256;
}  // namespace

BoundedText readBounded(host::PluginInstance& p, int32_t opcode, int32_t index, intptr_t value,
                        int bound) {
    std::vector<unsigned char> buffer(static_cast<size_t>(bound + kGuard), kPattern);
    BoundedText r;
    r.result = p.dispatch(opcode, index, value, buffer.data());
    for (int i = bound; i < bound + kGuard; ++i) {
        if (buffer[static_cast<size_t>(i)] != kPattern) r.overflow = true;
    }
    const void* end = std::memchr(buffer.data(), 0, static_cast<size_t>(bound));
    r.terminated = end != nullptr;
    const size_t n = r.terminated ? static_cast<size_t>(static_cast<const unsigned char*>(end) -
                                                        buffer.data())
                                  : 0;
    r.text.assign(reinterpret_cast<const char*>(buffer.data()), n);
    return r;
}

std::string checkedText(Context& cx, host::PluginInstance& p, int32_t opcode, int32_t index,
                        intptr_t value, int bound, const std::string& what, intptr_t* result) {
    BoundedText t = readBounded(p, opcode, index, value, bound);
    if (result != nullptr) *result = t.result;
    if (t.overflow) cx.fail("%s: wrote past the host's %d-byte buffer", what.c_str(), bound);
    // A plug-in that answers nothing may leave the buffer untouched; only a written buffer
    // must be terminated.
    const bool untouched = !t.terminated && !t.overflow && t.text.empty();
    if (!t.terminated && !untouched) {
        cx.fail("%s: no terminator within %d bytes", what.c_str(), bound);
    }
    return t.text;
}

// ---- 2. AudioRig --------------------------------------------------------------------------------

const char* callModeName(CallMode mode) {
    switch (mode) {
        case CallMode::Replacing: return "replacing";
        case CallMode::Accumulating: return "accumulating";
        case CallMode::InPlace: return "in place";
    }
    return "?";
}

AudioRig::AudioRig(host::PluginInstance& p, int maxFrames) : p_(p), maxFrames_(maxFrames) {
    const size_t n = static_cast<size_t>(maxFrames);
    in_.assign(static_cast<size_t>(std::max(0, p.numInputs())), std::vector<float>(n, 0.0f));
    out_.assign(static_cast<size_t>(std::max(0, p.numOutputs())), std::vector<float>(n, 0.0f));
    for (auto& c : in_) inPtr_.push_back(c.data());
    for (auto& c : out_) outPtr_.push_back(c.data());
    // Never hand the plug-in a null array, even with no channels.
    inPtr_.push_back(nullptr);
    outPtr_.push_back(nullptr);
    ioPtr_.assign(std::max(in_.size(), out_.size()) + 1, nullptr);
    scratch_.assign(n, 0.0f);
}

void AudioRig::fill(SignalGenerator& gen, int frames) {
    if (in_.empty()) return;
    gen.fill(inPtr_.data(), inputs(), std::min(frames, maxFrames_));
}

bool AudioRig::process(int frames, CallMode mode, float bias) {
    frames = std::min(frames, maxFrames_);
    vst2::AEffect* e = p_.effect();
    switch (mode) {
        case CallMode::Replacing:
            if (e->processReplacing == nullptr) return false;
            for (auto& c : out_) std::fill(c.begin(), c.begin() + frames, 0.0f);
            e->processReplacing(e, inPtr_.data(), outPtr_.data(), frames);
            return true;
        case CallMode::Accumulating:
            if (e->process == nullptr) return false;
            for (auto& c : out_) std::fill(c.begin(), c.begin() + frames, bias);
            e->process(e, inPtr_.data(), outPtr_.data(), frames);
            for (auto& c : out_) {
                for (int i = 0; i < frames; ++i) c[static_cast<size_t>(i)] -= bias;
            }
            return true;
        case CallMode::InPlace: {
            if (e->processReplacing == nullptr) return false;
            // Output channel k shares the buffer of input channel k where both exist.
            for (size_t k = 0; k < out_.size(); ++k) {
                if (k < in_.size()) std::copy(in_[k].begin(), in_[k].begin() + frames, out_[k].begin());
                ioPtr_[k] = out_[k].data();
            }
            std::vector<float*> ins(inPtr_);
            for (size_t k = 0; k < in_.size() && k < out_.size(); ++k) ins[k] = out_[k].data();
            e->processReplacing(e, ins.data(), ioPtr_.data(), frames);
            return true;
        }
    }
    return false;
}

OutputScan AudioRig::scan(int frames) const {
    OutputScan s;
    frames = std::min(frames, maxFrames_);
    for (const auto& c : out_) {
        for (int i = 0; i < frames; ++i) {
            const float v = c[static_cast<size_t>(i)];
            if (!std::isfinite(v)) {
                if (s.nonFinite++ == 0) s.firstBad = i;
                continue;
            }
            if (std::fpclassify(v) == FP_SUBNORMAL) ++s.subnormal;
            s.peak = std::max(s.peak, std::fabs(v));
        }
    }
    return s;
}

void AudioRig::appendOutput(std::vector<float>& history, int frames) const {
    if (out_.empty()) return;
    history.insert(history.end(), out_[0].begin(), out_[0].begin() + std::min(frames, maxFrames_));
}

void startInstance(host::PluginInstance& p, float rate, int blockSize) {
    p.suspend();
    p.setSampleRate(rate);
    p.setBlockSize(blockSize);
    p.resume();
}

bool requireFinite(Context& cx, const OutputScan& s, const std::string& where) {
    if (s.nonFinite == 0) return true;
    cx.fail("%s: %lld non-finite output samples (first at frame %lld)", where.c_str(),
            static_cast<long long>(s.nonFinite), static_cast<long long>(s.firstBad));
    return false;
}

// ---- 3. MIDI ------------------------------------------------------------------------------------

namespace {

// The system-exclusive record: its dump pointer sits at a pointer-aligned offset.
struct SysExEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    intptr_t reserved1;
    char* sysexDump;
    intptr_t reserved2;
};
static_assert(sizeof(SysExEvent) <= 48, "room in a record");
constexpr size_t kHeaderWords = offsetof(vst2::VstEvents, events) / sizeof(intptr_t);

}  // namespace

RawEventList::RawEventList() {
    records_.reserve(512);
    header_.reserve(kHeaderWords + 514);
    dump_.assign(256, 0);
    dump_[0] = 0xF0;
    dump_[255] = 0xF7;
}

void RawEventList::clear() { records_.clear(); }

vst2::VstMidiEvent& RawEventList::addMidi(int32_t delta, uint8_t status, uint8_t data1,
                                          uint8_t data2) {
    records_.emplace_back();
    std::memset(records_.back().bytes, 0, sizeof(Record));
    auto* e = reinterpret_cast<vst2::VstMidiEvent*>(records_.back().bytes);
    e->type = vst2::kEventTypeMidi;
    e->byteSize = sizeof(vst2::VstMidiEvent);
    e->deltaFrames = delta;
    e->midiData[0] = status;
    e->midiData[1] = data1;
    e->midiData[2] = data2;
    return *e;
}

void RawEventList::addSysEx(int32_t delta, int bytes) {
    records_.emplace_back();
    std::memset(records_.back().bytes, 0, sizeof(Record));
    SysExEvent e{};
    e.type = vst2::kEventTypeSysEx;
    e.byteSize = static_cast<int32_t>(sizeof(SysExEvent));
    e.deltaFrames = delta;
    e.dumpBytes = std::clamp(bytes, 2, static_cast<int>(dump_.size()));
    e.sysexDump = reinterpret_cast<char*>(dump_.data());
    std::memcpy(records_.back().bytes, &e, sizeof e);
}

vst2::VstEvents* RawEventList::list() {
    header_.assign(kHeaderWords + std::max<size_t>(2, records_.size()), 0);
    auto* l = reinterpret_cast<vst2::VstEvents*>(header_.data());
    l->numEvents = static_cast<int32_t>(records_.size());
    auto** slots = reinterpret_cast<vst2::VstEvent**>(header_.data() + kHeaderWords);
    for (size_t i = 0; i < records_.size(); ++i) {
        slots[i] = reinterpret_cast<vst2::VstEvent*>(records_[i].bytes);
    }
    return l;
}

void randomMidi(Context& cx, RawEventList& list, int frames, int maxEvents, bool outside) {
    list.clear();
    const int count = cx.uniformInt(0, maxEvents);
    std::vector<int32_t> positions;
    for (int i = 0; i < count; ++i) {
        int32_t pos = cx.uniformInt(0, std::max(0, frames - 1));
        if (outside && cx.chance(0.1)) pos = cx.chance(0.5) ? frames + cx.uniformInt(0, 5000) : -cx.uniformInt(1, 100);
        positions.push_back(pos);
    }
    if (!outside || cx.chance(0.5)) std::sort(positions.begin(), positions.end());
    for (int32_t pos : positions) {
        if (cx.chance(0.03)) {
            list.addSysEx(pos, cx.uniformInt(2, 256));
            continue;
        }
        // Mostly channel messages of every kind; now and then any byte at all.
        const uint8_t status = cx.chance(0.85) ? static_cast<uint8_t>(cx.uniformInt(0x80, 0xEF))
                                               : static_cast<uint8_t>(cx.uniformInt(0, 255));
        const uint8_t d1 = static_cast<uint8_t>(cx.chance(0.9) ? cx.uniformInt(0, 127) : cx.uniformInt(0, 255));
        const uint8_t d2 = static_cast<uint8_t>(cx.chance(0.9) ? cx.uniformInt(0, 127) : cx.uniformInt(0, 255));
        vst2::VstMidiEvent& e = list.addMidi(pos, status, d1, d2);
        e.detune = static_cast<signed char>(cx.uniformInt(-128, 127));
        e.noteOffVelocity = static_cast<unsigned char>(cx.uniformInt(0, 255));
        e.noteLength = cx.uniformInt(-10, 100000);
        e.noteOffset = cx.uniformInt(-10, 100000);
        e.flags = cx.chance(0.5) ? 1 : 0;  // "played live"
        e.midiData[3] = static_cast<unsigned char>(cx.chance(0.95) ? 0 : cx.uniformInt(0, 255));
    }
}

}  // namespace cantorix::validate
