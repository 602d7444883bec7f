// PitchCorrector: parameter routing, scale resolution, the block routine and MIDI handling.
//
// Sections:
//   1. Construction and host requests (sample rate, resume)
//   2. Parameter routing and the active scale
//   3. The block routine
//   4. MIDI events
#include "CORVANE.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
#define CANTORIX_HAVE_MXCSR 1
#endif

namespace {

// Flush denormals to zero for the duration of one block: a decaying voice must not slow the
// filters down by orders of magnitude. Restores the caller's floating-point mode.
class ScopedFlushDenormals {
public:
#ifdef CANTORIX_HAVE_MXCSR
    ScopedFlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }  // FTZ | DAZ
    ~ScopedFlushDenormals() { _mm_setcsr(saved); }

private:
    unsigned saved;
#endif
};

constexpr int kStatusNoteOn = 0x90;
constexpr int kStatusControl = 0xB0;
constexpr int kStatusProgram = 0xC0;
constexpr int kControllerModWheel = 1;
constexpr int kControllerAllNotesOff = 126;  // mono mode on: the plug-in drops its MIDI target

struct MidiMessage {
    int channel;  // 1..16
    int type;     // status & 0xF0
    int data1;
    int data2;
    int detune;  // cents
};

MidiMessage decode(const vst2::VstMidiEvent& e) {
    return MidiMessage{(e.midiData[0] & 0x0F) + 1, e.midiData[0] & 0xF0, e.midiData[1],
                       e.midiData[2], e.detune};
}

}  // namespace

// ---- 1. Construction and host requests --------------------------------------------------------

PitchCorrector::PitchCorrector(vst2::HostCallback audioMaster)
    : PluginBase(audioMaster, &kCorrectorDescriptor) {
    monoBuffer.assign(kMaxPiece, 0.0f);
    midiNote = -1;
    engine = new VoiceCorrector();
    engineRate = getSampleRate();
    requestedRate.store(engineRate);
    engine->init(engineRate);
    defaultCorrSmooth = engine->getParameter("corrsmoothf");
    // Applies program 0: every parameter is marked and the first block routes them all.
    setProgram(0);
    // Route them now as well, so that a plug-in that has not processed yet is already in the
    // program's state (nothing else runs while the constructor does).
    applyPendingParameters();
}

PitchCorrector::~PitchCorrector() {
    delete engine;
    engine = nullptr;
}

void PitchCorrector::setSampleRate(float rate) {
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return;  // NaN fails both tests
    PluginBase::setSampleRate(rate);
    requestedRate.store(rate, std::memory_order_release);
}

void PitchCorrector::resume() {
    PluginBase::resume();
    resetRequested.store(true, std::memory_order_release);
}

void PitchCorrector::applyHostRequests() {
    const float rate = requestedRate.load(std::memory_order_acquire);
    if (rate != engineRate) {
        engineRate = rate;
        engine->setSampleRate(rate);
        sampleRateApplied(rate);
    }
    if (resetRequested.load(std::memory_order_acquire) &&
        resetRequested.exchange(false, std::memory_order_acq_rel)) {
        engine->reset();
        midiNote = -1;
        engineWasReset();
    }
}

// ---- 2. Parameter routing and the active scale ------------------------------------------------

void PitchCorrector::setParameter(int32_t index, float value) {
    PluginBase::setParameter(index, value);
    if (index >= 0 && index < kNumCorrectorParams) pending.mark(index);
}

void PitchCorrector::applyPendingParameters() {
    uint64_t bits = pending.take();
    if (bits == 0) return;
    bool scale = false;
    for (int i = 0; i < kNumCorrectorParams; ++i)
        if (bits & (uint64_t{1} << i)) scale |= routeParameter(i);
    if (scale) applyScale();
}

bool PitchCorrector::routeParameter(int index) {
    switch (index) {
        case kParamRatio:
        case kParamInhibit:
            engine->setParameter("ratio",
                                 plainInt(kParamInhibit) == 0 ? float(plainInt(kParamRatio)) : 0.0f,
                                 0.0f);
            return false;
        case kParamCalibration:
            engine->setParameter("calshift", float(plainInt(kParamCalibration)), 0.0f);
            return false;
        case kParamSmoothing:
            engine->setParameter("tracksmooth", float(plainInt(kParamSmoothing)), 0.0f);
            return false;
        case kParamSelectScale:
            return true;
        case kParamScale1:
            return plainInt(kParamSelectScale) == 0;
        case kParamScale2:
            return plainInt(kParamSelectScale) == 1;
        case kParamKey: {
            const int scale = plainInt(plainInt(kParamSelectScale) == 0 ? kParamScale1 : kParamScale2);
            return !isMidiScale(scale) && scale != userScaleIndex();
        }
        case kParamMidiChannel:
            midiChannel = plainInt(kParamMidiChannel);
            return true;
        default:
            // User notes of either slot; the hotkeys only live in the program.
            return index >= kParamScale1Notes && index < kParamScale2Notes + kNumPitchClasses;
    }
}

void PitchCorrector::applyScale() {
    const int slot = plainInt(kParamSelectScale) == 0 ? 0 : 1;
    const int scale = plainInt(slot == 0 ? kParamScale1 : kParamScale2);
    const int noteBase = slot == 0 ? kParamScale1Notes : kParamScale2Notes;
    int userMask = 0;
    for (int k = 0; k < kNumPitchClasses; ++k)
        if (plainInt(noteBase + k) == 1) userMask |= 1 << k;
    const ScaleChoice choice = resolveScale(scale, plainInt(kParamKey), userMask);

    if (choice.mode != ScaleChoice::kNotes) {
        midiMode = true;
        engine->setParameter("midi_ctrl", 1.0f, 0.0f);
        engine->setParameter("corrsmoothf",
                             choice.mode == ScaleChoice::kMidiCorrection ? defaultCorrSmooth : 0.0f,
                             0.0f);
    } else {
        midiMode = false;
        engine->setParameter("midi_ctrl", 0.0f, 0.0f);
        engine->setParameter("corrsmoothf", defaultCorrSmooth, 0.0f);
        engine->setParameter("allowed_notes", float(choice.mask), 0.0f);
    }
}

// ---- 3. The block routine ---------------------------------------------------------------------

void PitchCorrector::runEngine(int offset, int count) {
    applyPendingParameters();
    engineRunFrame = pieceStart + offset;
    float* mono = monoBuffer.data() + offset;
    engine->process(mono, count, mono, false);
}

// The block is processed in pieces of at most kMaxPiece frames (the mono buffer's size), so a
// block longer than any the host announced needs no allocation. Within a piece the engine runs
// from event to event; each event of the plug-in's channel is applied at its position, an event
// at or before the current position at once, one beyond the block after the whole block.
void PitchCorrector::processBlock(float** inputs, float** outputs, int32_t sampleFrames,
                                  bool replacing) {
    if (sampleFrames <= 0) return;
    ScopedFlushDenormals flush;
    applyHostRequests();
    applyPendingParameters();

    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    float* mono = monoBuffer.data();

    int position = 0;
    bool haveEvent = nextMidiEvent(position);
    for (int32_t start = 0; start < sampleFrames; start += kMaxPiece) {
        const int count = static_cast<int>(std::min<int32_t>(kMaxPiece, sampleFrames - start));
        pieceStart = static_cast<int>(start);
        for (int i = 0; i < count; ++i) mono[i] = (inL[start + i] + inR[start + i]) * 0.5f;

        int cur = 0;  // within the piece
        while (haveEvent && int64_t{position} - start < count) {
            const int64_t at = int64_t{position} - start;
            if (cur < at) {
                runEngine(cur, static_cast<int>(at) - cur);
                cur = static_cast<int>(at);
            }
            applyPendingParameters();
            handleMidiEvent();
            haveEvent = nextMidiEvent(position);
        }
        if (cur < count) runEngine(cur, count - cur);

        if (replacing) {
            for (int i = 0; i < count; ++i) outL[start + i] = outR[start + i] = mono[i];
        } else {
            for (int i = 0; i < count; ++i) {
                outL[start + i] += mono[i];
                outR[start + i] += mono[i];
            }
        }
    }
    // Events beyond the block's end.
    while (haveEvent) {
        applyPendingParameters();
        handleMidiEvent();
        haveEvent = nextMidiEvent(position);
    }
    applyPendingParameters();
}

// ---- 4. MIDI events ---------------------------------------------------------------------------

bool PitchCorrector::nextMidiEvent(int& position) {
    position = -1;
    while (eventQueue.next()) {
        const auto* event = reinterpret_cast<const vst2::VstMidiEvent*>(eventQueue.current());
        if (!event) continue;
        const MidiMessage m = decode(*event);
        if (m.channel != midiChannel) continue;
        const bool concerns =
            m.type == kStatusNoteOn ||
            (m.type == kStatusControl &&
             (m.data1 == kControllerAllNotesOff || m.data1 == kControllerModWheel)) ||
            (m.type == kStatusProgram && (m.data1 == 0 || m.data1 == 1));
        if (concerns) {
            position = event->deltaFrames;
            return true;
        }
    }
    return false;
}

void PitchCorrector::handleMidiEvent() {
    const auto* event = reinterpret_cast<const vst2::VstMidiEvent*>(eventQueue.current());
    if (!event) return;
    const MidiMessage m = decode(*event);
    if (m.channel != midiChannel) return;

    if (m.type == kStatusNoteOn) {
        if ((m.data2 & 0x7F) == 0) return;  // a note-on of velocity 0 is a note-off
        const float pitch = float(m.data1 & 0x7F) + float(m.detune) / 100.0f;
        midiNote = static_cast<int>(pitch);
        if (midiMode) engine->setParameter("midipitch", pitch, 0.0f);
    } else if (m.type == kStatusControl && m.data1 == kControllerAllNotesOff) {
        midiNote = -1;
        if (midiMode) engine->setParameter("midipitch", -1.0f, 0.0f);
    } else if (m.type == kStatusControl && m.data1 == kControllerModWheel) {
        const float v = std::clamp(float(static_cast<signed char>(m.data2)) / 127.0f, 0.0f, 1.0f);
        setParameter(kParamRatio, v);
    } else if (m.type == kStatusProgram && (m.data1 == 0 || m.data1 == 1)) {
        const int slot = getParameter(kParamSelectScale) < 0.5f ? 0 : 1;
        if (m.data1 != slot) setParameter(kParamSelectScale, float(m.data1));
    }
}
