#include "platform/vst2/effect_host.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vst2 {

namespace {

// The instance whose entry call is running on this thread: a plug-in may call its host from its
// constructor, before the record (and so its `user` field) reaches us.
thread_local InProcessEffect* tOpening = nullptr;

// Text requests get a buffer far larger than any text the interface allows, so that an effect
// that writes too much cannot reach past it.
constexpr size_t kTextBufferSize = 1024;

int32_t clampFrame(int32_t frame, int32_t frames) {
    if (frame < 0) return 0;
    const int32_t last = frames > 0 ? frames - 1 : 0;
    return frame > last ? last : frame;
}

// Stable insertion sort by frame: host input is nearly always in order already, which makes this
// one pass; it never allocates.
template <typename T>
void sortByFrame(T* items, int32_t count) {
    for (int32_t i = 1; i < count; ++i) {
        const T item = items[i];
        int32_t j = i;
        while (j > 0 && items[j - 1].frame > item.frame) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

void copyBounded(char* out, const char* in, size_t size) {
    if (size == 0) return;
    size_t n = 0;
    while (n + 1 < size && in[n] != 0) {
        out[n] = in[n];
        ++n;
    }
    out[n] = 0;
}

}  // namespace

InProcessEffect::InProcessEffect()
    : midi_(new TimedMidi[kMaxMidiEvents]),
      params_(new TimedParameter[kMaxParameterChanges]),
      eventRecords_(new VstMidiEvent[kMaxMidiEvents]),
      eventList_(new unsigned char[offsetof(VstEvents, events) +
                                   sizeof(VstEvent*) * kMaxMidiEvents]),
      output_(new OutputMidi[kMaxOutputEvents]) {}

InProcessEffect::~InProcessEffect() { close(); }

intptr_t VST2_CALL InProcessEffect::hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                                 intptr_t value, void* ptr, float opt) {
    (void)value;
    (void)ptr;
    InProcessEffect* self = effect != nullptr && effect->user != nullptr
                                ? static_cast<InProcessEffect*>(effect->user)
                                : tOpening;
    switch (opcode) {
        case kHostVersion:
            return kHostVersionAnswer;
        case kHostWantMidi:
            return 1;
        case kHostProcessEvents:
            if (self == nullptr || self->pieceFrames_ <= 0 || ptr == nullptr) return 0;
            self->takeOutputEvents(static_cast<const VstEvents*>(ptr));
            return 1;
        case kHostIdle:
            return 0;
        case kHostAutomate:
            if (self != nullptr && self->listener_ != nullptr && std::isfinite(opt))
                self->listener_->parameterEdited(index, opt);
            return 0;
        case kHostBeginEdit:
            if (self != nullptr && self->listener_ != nullptr) self->listener_->editBegun(index);
            return 1;
        case kHostEndEdit:
            if (self != nullptr && self->listener_ != nullptr) self->listener_->editEnded(index);
            return 1;
        default:
            return 0;
    }
}

bool InProcessEffect::open(EntryProc entry, EffectHostListener* listener, float sampleRate,
                           int32_t maxBlockFrames) {
    close();
    if (entry == nullptr) return false;
    listener_ = listener;
    tOpening = this;
    AEffect* created = entry(&InProcessEffect::hostCallback);
    tOpening = nullptr;
    if (created == nullptr) return false;
    const bool usable = created->magic == kEffectMagic && created->dispatcher != nullptr &&
                        (created->processReplacing != nullptr || created->process != nullptr) &&
                        created->numInputs >= 0 && created->numOutputs >= 0 &&
                        created->numInputs <= 64 && created->numOutputs <= 64 &&
                        created->numParams >= 0;
    if (!usable) {
        // The entry made an instance: it is closed even though we cannot use it.
        if (created->magic == kEffectMagic && created->dispatcher != nullptr)
            created->dispatcher(created, kEffClose, 0, 0, nullptr, 0.0f);
        return false;
    }
    effect_ = created;
    effect_->user = this;
    inPointers_.reset(new float*[effect_->numInputs + 1]);
    outPointers_.reset(new float*[effect_->numOutputs + 1]);
    dispatch(kEffOpen);
    setSampleRate(sampleRate);
    setMaxBlockFrames(maxBlockFrames > 0 ? maxBlockFrames : 1024);
    return true;
}

void InProcessEffect::close() {
    if (effect_ == nullptr) return;
    closeEditor();
    setActive(false);
    dispatch(kEffClose);
    effect_ = nullptr;
    clearQueues();
}

int32_t InProcessEffect::numParams() const { return effect_ ? effect_->numParams : 0; }
int32_t InProcessEffect::numInputs() const { return effect_ ? effect_->numInputs : 0; }
int32_t InProcessEffect::numOutputs() const { return effect_ ? effect_->numOutputs : 0; }

void InProcessEffect::setSampleRate(float rate) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    sampleRate_ = rate;
    dispatch(kEffSetSampleRate, 0, 0, nullptr, rate);
}

void InProcessEffect::setMaxBlockFrames(int32_t frames) {
    if (frames < 1) return;
    if (frames != maxBlock_) {
        silence_.reset(new float[frames]());
        scratch_.reset(new float[frames]());
        maxBlock_ = frames;
    }
    dispatch(kEffSetBlockSize, 0, frames);
}

void InProcessEffect::setActive(bool active) {
    if (effect_ == nullptr || active == active_) return;
    active_ = active;
    dispatch(kEffMainsChanged, 0, active ? 1 : 0);
}

void InProcessEffect::setParameter(int32_t index, float value) {
    if (effect_ == nullptr || effect_->setParameter == nullptr) return;
    if (index < 0 || index >= effect_->numParams || !std::isfinite(value)) return;
    if (value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    effect_->setParameter(effect_, index, value);
}

float InProcessEffect::getParameter(int32_t index) const {
    if (effect_ == nullptr || effect_->getParameter == nullptr) return 0.0f;
    if (index < 0 || index >= effect_->numParams) return 0.0f;
    return effect_->getParameter(effect_, index);
}

bool InProcessEffect::parameterText(int32_t opcode, int32_t index, char* text, size_t size) {
    if (text == nullptr || size == 0) return false;
    text[0] = 0;
    if (effect_ == nullptr || index < 0 || index >= effect_->numParams) return false;
    char buffer[kTextBufferSize] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
    copyBounded(text, buffer, size);
    return text[0] != 0;
}

bool InProcessEffect::effectText(int32_t opcode, char* text, size_t size) {
    if (text == nullptr || size == 0) return false;
    text[0] = 0;
    if (effect_ == nullptr) return false;
    char buffer[kTextBufferSize] = {};
    dispatch(opcode, 0, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
    copyBounded(text, buffer, size);
    return text[0] != 0;
}

bool InProcessEffect::queueMidi(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2,
                                int8_t detune) {
    if (midiCount_ >= kMaxMidiEvents) {
        ++dropped_;
        return false;
    }
    midi_[midiCount_++] = TimedMidi{frame, {status, data1, data2}, detune};
    return true;
}

bool InProcessEffect::queueParameter(int32_t frame, int32_t index, float value) {
    if (paramCount_ >= kMaxParameterChanges) {
        ++dropped_;
        return false;
    }
    params_[paramCount_++] = TimedParameter{frame, index, value};
    return true;
}

void InProcessEffect::clearQueues() {
    midiCount_ = 0;
    paramCount_ = 0;
}

void InProcessEffect::process(const float* const* inputs, float* const* outputs, int32_t frames) {
    outputCount_ = 0;
    if (effect_ == nullptr) {
        clearQueues();
        return;
    }
    for (int32_t i = 0; i < midiCount_; ++i) midi_[i].frame = clampFrame(midi_[i].frame, frames);
    for (int32_t i = 0; i < paramCount_; ++i)
        params_[i].frame = clampFrame(params_[i].frame, frames);
    sortByFrame(midi_.get(), midiCount_);
    sortByFrame(params_.get(), paramCount_);

    int32_t nextParam = 0;
    int32_t nextMidi = 0;
    int32_t position = 0;
    if (frames <= 0) {
        for (; nextParam < paramCount_; ++nextParam)
            setParameter(params_[nextParam].index, params_[nextParam].value);
        clearQueues();
        return;
    }
    while (position < frames) {
        while (nextParam < paramCount_ && params_[nextParam].frame <= position) {
            setParameter(params_[nextParam].index, params_[nextParam].value);
            ++nextParam;
        }
        const int32_t end = nextParam < paramCount_ ? params_[nextParam].frame : frames;
        while (position < end) {
            const int32_t n = end - position < maxBlock_ ? end - position : maxBlock_;
            runPiece(inputs, outputs, position, n, nextMidi, midiCount_);
            position += n;
        }
    }
    clearQueues();
}

void InProcessEffect::runPiece(const float* const* inputs, float* const* outputs, int32_t start,
                               int32_t frames, int32_t& nextMidi, int32_t midiCount) {
    // The MIDI events of this piece, with offsets from its start.
    auto* list = reinterpret_cast<VstEvents*>(eventList_.get());
    auto* pointers = reinterpret_cast<VstEvent**>(eventList_.get() + offsetof(VstEvents, events));
    int32_t count = 0;
    while (nextMidi < midiCount && midi_[nextMidi].frame < start + frames) {
        VstMidiEvent& e = eventRecords_[count];
        std::memset(&e, 0, sizeof e);
        e.type = kEventTypeMidi;
        e.byteSize = static_cast<int32_t>(sizeof(VstMidiEvent));
        e.deltaFrames = midi_[nextMidi].frame - start;
        e.midiData[0] = midi_[nextMidi].bytes[0];
        e.midiData[1] = midi_[nextMidi].bytes[1];
        e.midiData[2] = midi_[nextMidi].bytes[2];
        e.detune = static_cast<signed char>(midi_[nextMidi].detune);
        pointers[count] = reinterpret_cast<VstEvent*>(&e);
        ++count;
        ++nextMidi;
    }
    if (count > 0) {
        list->numEvents = count;
        list->reserved = 0;
        dispatch(kEffProcessEvents, 0, 0, list);
    }

    for (int32_t c = 0; c < effect_->numInputs; ++c) {
        const float* channel = inputs != nullptr ? inputs[c] : nullptr;
        inPointers_[c] = channel != nullptr ? const_cast<float*>(channel) + start : silence_.get();
    }
    for (int32_t c = 0; c < effect_->numOutputs; ++c) {
        float* channel = outputs != nullptr ? outputs[c] : nullptr;
        outPointers_[c] = channel != nullptr ? channel + start : scratch_.get();
    }
    if (filter_ != nullptr) filter_->beforePiece(inPointers_.get(), frames);
    pieceStart_ = start;
    pieceFrames_ = frames;
    if (effect_->processReplacing != nullptr && (effect_->flags & kEffectFlagCanReplacing) != 0) {
        effect_->processReplacing(effect_, inPointers_.get(), outPointers_.get(), frames);
    } else {
        for (int32_t c = 0; c < effect_->numOutputs; ++c)
            std::memset(outPointers_[c], 0, sizeof(float) * static_cast<size_t>(frames));
        if (effect_->process != nullptr)
            effect_->process(effect_, inPointers_.get(), outPointers_.get(), frames);
    }
    pieceFrames_ = 0;
    if (filter_ != nullptr) filter_->afterPiece(outPointers_.get(), frames);
}

// On the audio thread, inside the effect's processing call of the current piece.
void InProcessEffect::takeOutputEvents(const VstEvents* events) {
    const int32_t n = events->numEvents;
    for (int32_t i = 0; i < n; ++i) {
        const VstEvent* e = eventAt(events, i);
        if (e == nullptr || e->type != kEventTypeMidi) continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        const uint8_t status = m->midiData[0];
        if (status < 0x80 || status >= 0xF0) continue;  // running status or a system message
        if (outputCount_ >= kMaxOutputEvents) continue;
        const bool twoBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
        int32_t frame = pieceStart_ + clampFrame(m->deltaFrames, pieceFrames_);
        if (outputCount_ > 0 && frame < output_[outputCount_ - 1].frame)
            frame = output_[outputCount_ - 1].frame;
        output_[outputCount_++] =
            OutputMidi{frame, {status, static_cast<uint8_t>(m->midiData[1] & 0x7F), twoBytes ? uint8_t{0} : static_cast<uint8_t>(m->midiData[2] & 0x7F)}};
    }
}

bool InProcessEffect::editorSize(int& width, int& height) {
    if (effect_ == nullptr || (effect_->flags & kEffectFlagHasEditor) == 0) return false;
    ERect* rect = nullptr;
    dispatch(kEffEditGetRect, 0, 0, &rect);
    if (rect == nullptr) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

bool InProcessEffect::openEditor(void* parent) {
    if (effect_ == nullptr || parent == nullptr || editorOpen_) return false;
    if ((effect_->flags & kEffectFlagHasEditor) == 0) return false;
    editorOpen_ = dispatch(kEffEditOpen, 0, 0, parent) != 0;
    return editorOpen_;
}

void InProcessEffect::idleEditor() {
    if (editorOpen_) dispatch(kEffEditIdle);
}

void InProcessEffect::closeEditor() {
    if (!editorOpen_) return;
    editorOpen_ = false;
    dispatch(kEffEditClose);
}

intptr_t InProcessEffect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt) {
    if (effect_ == nullptr || effect_->dispatcher == nullptr) return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

}  // namespace vst2
