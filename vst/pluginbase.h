// The plug-in framework: constant parameter rows (ParamDescriptor) and plug-in descriptors
// (PluginDescriptor), and PluginBase, a VST 2 effect driven entirely by such a descriptor.
//
// Sections:
//   1. ParamKind and ParamDescriptor: one parameter's range, default, name, unit and text
//   2. PluginDescriptor and its capability flags
//   3. ProgramName and ProgramRecord: one program of the bank
//   4. PluginBase
//
// Metadata (descriptors, constant) is kept apart from value storage (the program bank). The
// bank is safe against concurrent readers: values are lock-free atomic floats written and read
// whole, names live in fixed buffers guarded by a sequence counter so that a reader never sees a
// half-written name, and the current program number is atomic. Nothing allocates after
// construction and nothing on the audio path waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/vst2/audioeffect.h"
#include "vst/VSTEVENTS.h"

// ---- 1. Parameter rows ----------------------------------------------------------------------

// How a row maps its normalised value (0..1) to its plain value and text.
enum ParamKind : int32_t {
    kContinuous = 0,  // any real in min..max, shown "%f"
    kInteger = 1,     // a whole number in min..max, shown "%d"
    kEnumerated = 2,  // a whole number in min..max indexing enumNames, shown as that name
    kGainDb = 3,      // a linear gain; min, max and default in dB; shown "%+.1f" dB or "-inf"
};

// Capacity of a display text written by formatDisplay(value, text), terminator included.
constexpr int kDisplayTextSize = vst2::kScratchTextSize;

// One parameter: constant data, never written at run time. The four operations are pure
// functions of the row and their argument: any thread, real-time safe.
struct ParamDescriptor {
    float defaultValue;            // plain units (kGainDb: dB)
    float minValue;                // plain value at normalised 0 (kGainDb: dB at the knee)
    float maxValue;                // plain value at normalised 1 (kGainDb: dB)
    const char* name;              // given to the host
    const char* label;             // unit shown after the value; may be ""
    int32_t kind;                  // a ParamKind
    const char* const* enumNames;  // choice names for kEnumerated (positions min..max), else null

    // The plain value for a normalised value; always inside the row's range (kGainDb: between 0
    // and the gain of maxValue dB). A non-finite normalised value is taken as 0.
    float toPlain(float value) const;
    // The normalised value (0..1) for a plain value; not snapped to whole steps. NaN gives 0.
    float toNormalized(float plain) const;
    // The normalised form of the default.
    float defaultNormalized() const;
    // The display text of a normalised value, without the label. The first form writes at most
    // kDisplayTextSize bytes; the second at most `size` bytes. Both always terminate the text.
    void formatDisplay(float value, char* text) const;
    void formatDisplay(float value, char* text, size_t size) const;
    // The normalised value that a display text names: for kEnumerated a choice name (any case)
    // or its position as a whole number; otherwise a number, optionally followed by the label
    // (kInteger rounds it to the nearest whole number; kGainDb reads dB or "-inf"), clamped into
    // the range. False, with `normalized` untouched, when the text names no value.
    bool parseDisplay(const char* text, float& normalized) const;
};

// ---- 2. Plug-in descriptor ------------------------------------------------------------------

constexpr int32_t kFlagCanMono = 1;          // declare canMono at construction
constexpr int32_t kFlagCanReplacing = 2;     // declare canProcessReplacing at construction
constexpr int32_t kFlagIsSynth = 4;          // declare isSynth at construction
constexpr int32_t kFlagWantsEvents = 8;      // ask the host for MIDI on every resume
constexpr int32_t kFlagSendsEvents = 16;     // canDo "sendVstEvents", "sendVstMidiEvent"
constexpr int32_t kFlagReceivesEvents = 32;  // canDo "receiveVstEvents", "receiveVstMidiEvent"
constexpr int32_t kFlagChannelInsert = 64;   // canDo "plugAsChannelInsert"
constexpr int32_t kFlagSend = 128;           // canDo "plugAsSend"

// A whole plug-in: constant data, never written at run time.
struct PluginDescriptor {
    int32_t numPrograms;
    int32_t numParams;  // rows in params
    int32_t numInputs;
    int32_t numOutputs;
    int32_t uniqueID;        // four-character code, first character most significant
    int32_t flags;           // kFlag... bits
    const char* effectName;  // also the "%s" of the pin labels
    const char* vendorName;
    const char* productName;
    int32_t vendorVersion;
    int32_t plugCategory;           // VST plug-in category (1 = effect)
    const ParamDescriptor* params;  // numParams rows
};

// ---- 3. Programs ----------------------------------------------------------------------------

// A program name in a fixed buffer of kCapacity bytes (longer names are cut). Readers on any
// thread get a whole name, never a half-written one: a writer makes the sequence counter odd
// while it writes, and a reader retries when the counter was odd or changed while it read.
// Writers exclude one another through the same counter. Real-time safe for readers as long as
// no writer is preempted mid-write; never used on the audio path.
class ProgramName {
public:
    static constexpr int kCapacity = vst2::kScratchTextSize;

    ProgramName() = default;
    ProgramName(const ProgramName&) = delete;
    ProgramName& operator=(const ProgramName&) = delete;

    // Reads at most kCapacity - 1 characters of text (null is taken as "").
    void set(const char* text);
    // Writes the name into out, cut to size bytes and terminated (size >= 1).
    void get(char* out, size_t size) const;
    void copyFrom(const ProgramName& other);

private:
    void beginWrite();
    void endWrite();

    mutable std::atomic<uint32_t> sequence{0};
    std::atomic<char> chars[kCapacity] = {};
};

// One program: a name and one normalised value per parameter, with the rows that display them.
struct ProgramRecord {
    ProgramName name;
    std::unique_ptr<std::atomic<float>[]> values;  // numParams entries, each 0..1
    std::atomic<const ParamDescriptor*> params{nullptr};
};

// ---- 4. PluginBase --------------------------------------------------------------------------

// A VST 2 effect built from a constant PluginDescriptor. A concrete plug-in passes the host
// callback and its descriptor, implements processBlock, and usually extends setParameter (calling
// PluginBase::setParameter first). Construction applies no parameter: the concrete plug-in calls
// setProgram(0) at the end of its own construction.
class PluginBase : public vst2::AudioEffectX {
public:
    PluginBase(vst2::HostCallback audioMaster, const PluginDescriptor* descriptor);
    ~PluginBase() override;

    // Any thread, real-time safe. Stores the value, clamped to 0..1 (a non-finite value as 0),
    // in the current program; an index outside 0..numParams-1 is ignored. Tells nobody.
    void setParameter(int32_t index, float value) override;
    // Any thread, real-time safe. The current program's value; 0 for an index out of range.
    float getParameter(int32_t index) override;

    // Audio thread, real-time safe. Run processBlock (replacing false / true), then empty the
    // event queue. A block whose buffers are missing (null arrays, null channel pointers) or
    // whose length is negative is not run; its events are dropped with it.
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    // Any thread. Makes `program` current (numbers out of range are ignored), then calls the
    // virtual setParameter with each of its values, index 0 first.
    void setProgram(int32_t program) override;
    // Any thread. Text buffers hold kScratchTextSize bytes; names longer are cut.
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;

    // Host control thread: asks the host for MIDI when the descriptor says so.
    void resume() override;
    // Audio thread, real-time safe: the list is walked by the next block (eventQueue).
    int32_t processEvents(vst2::VstEvents* events) override;

    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;
    bool getInputProperties(int32_t index, vst2::VstPinProperties* properties) override;
    bool getOutputProperties(int32_t index, vst2::VstPinProperties* properties) override;
    int32_t getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    // 1 or -1 by the descriptor's flags and channel counts; never 0.
    int32_t canDo(char* text) override;

    // Audio thread, real-time safe. Reads inputs and writes outputs (adding when replacing is
    // false, overwriting when true) for sampleFrames frames; reads the block's MIDI from
    // eventQueue. Buffers are non-null for every announced channel; sampleFrames may be 0.
    virtual void processBlock(float** inputs, float** outputs, int32_t sampleFrames,
                              bool replacing) = 0;

protected:
    // The row of parameter index in the descriptor's table, or null when out of range.
    const ParamDescriptor* paramRow(int32_t index) const;
    // A program of the bank, or null for a number out of range.
    ProgramRecord* programRecord(int32_t program) const;
    // The current program's stored normalised values (numParams entries), or null without
    // programs. Any thread; read and write entries whole.
    std::atomic<float>* currentValues() const;
    // The current program's value of parameter index as a plain value (0 when out of range).
    float plainValue(int32_t index) const;

    MidiEventQueue eventQueue;                  // the events of the block about to be processed
    std::unique_ptr<ProgramRecord[]> programs;  // numPrograms records
    const PluginDescriptor* descriptor;         // never owned, never changed

private:
    void runBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing);
    bool pinProperties(int32_t index, vst2::VstPinProperties* properties, int32_t channels,
                       const char* direction) const;
    static const char* textOr(const char* text) { return text != nullptr ? text : ""; }
};
