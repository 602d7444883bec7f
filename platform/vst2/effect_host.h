// In-process hosting of one VST 2 effect object, for the adaptors that present a VST 2 plug-in in
// another plug-in format (LV2, VST 3, CLAP). The adaptor creates the effect through its entry
// function, exactly as a VST 2 host would, and drives it only through the binary interface, so
// every format runs the same plug-in code and sounds the same as the VST 2 binary.
//
// Sections:
//   1. EffectHostListener: what the effect tells its host (edits from its editor)
//   2. ParameterInfo and ParameterModel: what a format needs to know of a parameter beyond the
//      VST 2 interface (plain range, steps, choice names, text in both directions)
//   3. InProcessEffect: open/close, setup, parameters, timed events and processing, the effect's
//      output events, the editor
//
// Threads: "main" is the thread that creates the adaptor's instance (the host's main or UI
// thread); "audio" is the host's processing thread. Each operation says which may call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/vst2/vst2_abi.h"

namespace vst2 {

// ---- 1. Listener ---------------------------------------------------------------------------------

// Callbacks from the effect to the adaptor. They come on whatever thread the effect calls its
// host from: edits from its editor on the GUI thread, but a plug-in may automate from any thread.
class EffectHostListener {
public:
    // The effect changed parameter `index` to the normalised `value` (its editor, usually).
    virtual void parameterEdited(int32_t index, float value) = 0;
    // The user grabbed / released the control of parameter `index` (edit gestures).
    virtual void editBegun(int32_t index) { (void)index; }
    virtual void editEnded(int32_t index) { (void)index; }

protected:
    ~EffectHostListener() = default;
};

// ---- 2. Parameter metadata -----------------------------------------------------------------------

// One parameter as a format describes it. All texts are constant and outlive the model.
struct ParameterInfo {
    const char* name;            // as hosts show it (the VST 2 parameter name)
    const char* symbol;          // a C identifier that never changes (LV2 port symbol, IDs)
    const char* unit;            // "%", "Hz", or ""
    float minimum;               // plain value at normalised 0
    float maximum;               // plain value at normalised 1
    float defaultValue;          // plain
    int32_t steps;               // 0: continuous; otherwise the number of steps (max - min)
    bool toggle;                 // an off/on row (two choices, 0 = off)
    const char* const* choices;  // names of the plain values minimum..maximum, or null
};

// The parameters of a plug-in in plain units, with text conversion by the plug-in's own display
// code. Pure functions of their arguments: any thread, real-time safe.
class ParameterModel {
public:
    virtual int32_t count() const = 0;
    // The row of parameter `index` (0 <= index < count()).
    virtual const ParameterInfo& info(int32_t index) const = 0;
    // Conversions as the plug-in maps them; a stepped parameter's plain value is a whole number.
    // Out-of-range and non-finite arguments are clamped (NaN to the minimum).
    virtual float toPlain(int32_t index, float normalized) const = 0;
    virtual float toNormalized(int32_t index, float plain) const = 0;
    // The display text of a normalised value without its unit, cut to `size` bytes and always
    // terminated; false for an index out of range (text is then "").
    virtual bool format(int32_t index, float normalized, char* text, size_t size) const = 0;
    // The normalised value of a display text (choice names ignore case; numbers may carry the
    // unit); false, with `normalized` untouched, when the text names no value.
    virtual bool parse(int32_t index, const char* text, float& normalized) const = 0;

protected:
    ~ParameterModel() = default;
};

// Something the host runs around every piece it hands the effect (a bypass line, say): before,
// with the piece's input (read before the effect writes its output, which may be the same
// memory), and after, with the output the effect wrote. Audio thread, real-time safe; pieces are
// at most maxBlockFrames() long.
class PieceFilter {
public:
    virtual void beforePiece(const float* const* inputs, int32_t frames) = 0;
    virtual void afterPiece(float* const* outputs, int32_t frames) = 0;

protected:
    ~PieceFilter() = default;
};

// ---- 3. InProcessEffect --------------------------------------------------------------------------

class InProcessEffect {
public:
    // Bounds of the timed input queued for one process call; more is dropped (and counted).
    static constexpr int32_t kMaxMidiEvents = 512;
    static constexpr int32_t kMaxParameterChanges = 1024;
    // The version this host reports to the effect's version query.
    static constexpr intptr_t kHostVersionAnswer = 2400;

    InProcessEffect();
    ~InProcessEffect();  // closes
    InProcessEffect(const InProcessEffect&) = delete;
    InProcessEffect& operator=(const InProcessEffect&) = delete;

    // Main thread; allocates. Calls `entry` with this host's callback, checks the record (magic,
    // a processing function, channel counts), sends open, the sample rate and the largest block.
    // False when the entry refuses or the record is unusable; nothing stays open then (a record
    // that the entry created is closed). `listener` may be null and must outlive the instance.
    bool open(EntryProc entry, EffectHostListener* listener, float sampleRate,
              int32_t maxBlockFrames);
    // Main thread. Closes the editor, deactivates, sends close. Safe to call twice.
    void close();
    bool isOpen() const { return effect_ != nullptr; }
    AEffect* effect() const { return effect_; }

    int32_t numParams() const;
    int32_t numInputs() const;
    int32_t numOutputs() const;

    // Main thread, never while process() runs. A rate that is not finite and positive and a
    // block size below 1 are ignored. setMaxBlockFrames allocates the scratch channels.
    void setSampleRate(float rate);
    void setMaxBlockFrames(int32_t frames);
    int32_t maxBlockFrames() const { return maxBlock_; }
    // Main thread. Resume (true) or suspend (false) the effect; repeated calls do nothing.
    void setActive(bool active);
    bool active() const { return active_; }

    // Any thread, real-time safe. An index out of range is ignored (0 for get); the value is
    // clamped to 0..1, and a non-finite value is ignored.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index) const;

    // Main thread. The effect's texts through the interface, read into bounded buffers and always
    // terminated (`size` bytes at most); false when the effect answered nothing.
    bool parameterText(int32_t opcode, int32_t index, char* text, size_t size);
    bool effectText(int32_t opcode, char* text, size_t size);

    // Audio thread, real-time safe: timed input for the next process() call. Frames count from
    // the start of that call's block; any order (delivered stably sorted by frame). A frame
    // before 0 counts as 0, a frame at or past the block's end as its last frame, so nothing is
    // lost. False when the queue is full. `detune` goes into the event's detune field (cents;
    // formats whose notes carry a tuning pass it on this way).
    bool queueMidi(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2,
                   int8_t detune = 0);
    bool queueParameter(int32_t frame, int32_t index, float value);
    // How many queued items were dropped because a queue was full, since open.
    int64_t droppedInput() const { return dropped_; }

    // The MIDI events the effect sent to its host (kHostProcessEvents) while it processed.
    struct OutputMidi {
        int32_t frame;     // from the start of the process() call's block
        uint8_t bytes[3];  // a channel message; unused bytes are 0
    };
    static constexpr int32_t kMaxOutputEvents = 512;
    // Audio thread, after process() and until the next one: that call's output events, in the
    // order the effect sent them. A frame is the event's offset in its piece (clamped to the
    // piece) plus the piece's start, and never before the previous event's, so the list is in
    // time order. Only channel messages of MIDI events are kept; more than kMaxOutputEvents in
    // one call are dropped.
    int32_t outputEventCount() const { return outputCount_; }
    const OutputMidi& outputEvent(int32_t index) const { return output_[index]; }

    // Audio thread, real-time safe. Runs `frames` frames through the effect: the block is cut at
    // every queued parameter change, which is applied at its frame, and each piece gets the
    // queued MIDI events that fall in it (with their offsets), then processReplacing (or the
    // accumulating process into cleared outputs). Pieces longer than the largest block are cut
    // further. Channel arrays or channels that are null read silence and write to scratch.
    // frames <= 0 applies the queued parameter changes and drops the MIDI events. The queues are
    // empty afterwards. Inputs may alias outputs when the effect reads all of a piece's input
    // before writing its output.
    void process(const float* const* inputs, float* const* outputs, int32_t frames);

    // Main thread, never while process() runs. The filter run around every piece (null: none);
    // it must outlive its use here.
    void setPieceFilter(PieceFilter* filter) { filter_ = filter; }

    // GUI thread (the host's UI thread). The editor through the interface: its size, open into
    // a parent window (an X11 window id or an HWND), idle, close. False when the effect has no
    // editor or refuses.
    bool editorSize(int& width, int& height);
    bool openEditor(void* parent);
    void idleEditor();
    void closeEditor();
    bool editorOpen() const { return editorOpen_; }

    // Any other request, as a host sends it.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

private:
    struct TimedMidi {
        int32_t frame;
        uint8_t bytes[3];
        int8_t detune;
    };
    struct TimedParameter {
        int32_t frame;
        int32_t index;
        float value;
    };
    static intptr_t VST2_CALL hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                           intptr_t value, void* ptr, float opt);
    void runPiece(const float* const* inputs, float* const* outputs, int32_t start,
                  int32_t frames, int32_t& nextMidi, int32_t midiCount);
    void clearQueues();
    void takeOutputEvents(const VstEvents* events);

    AEffect* effect_ = nullptr;
    EffectHostListener* listener_ = nullptr;
    PieceFilter* filter_ = nullptr;
    float sampleRate_ = 44100.0f;
    int32_t maxBlock_ = 0;
    bool active_ = false;
    bool editorOpen_ = false;

    // Queues of the next block, and the VstEvents list handed to the effect.
    std::unique_ptr<TimedMidi[]> midi_;
    int32_t midiCount_ = 0;
    std::unique_ptr<TimedParameter[]> params_;
    int32_t paramCount_ = 0;
    int64_t dropped_ = 0;
    std::unique_ptr<VstMidiEvent[]> eventRecords_;
    std::unique_ptr<unsigned char[]> eventList_;  // a VstEvents with kMaxMidiEvents pointers

    // The effect's output events of the current process() call; the piece being run (its start
    // and length; length 0 outside processing, when output events are refused).
    std::unique_ptr<OutputMidi[]> output_;
    int32_t outputCount_ = 0;
    int32_t pieceStart_ = 0;
    int32_t pieceFrames_ = 0;

    // Channel pointers for one piece, and silent / scratch channels of maxBlock_ frames.
    std::unique_ptr<float*[]> inPointers_;
    std::unique_ptr<float*[]> outPointers_;
    std::unique_ptr<float[]> silence_;
    std::unique_ptr<float[]> scratch_;
};

}  // namespace vst2
