// One VST 3 plug-in instance over one in-process VST 2 effect: the component, audio processor,
// edit controller and MIDI mapping in a single object (see vst3_module.h for the shape).
//
// Sections of the implementation:
//   1. FUnknown and IPluginBase (life of the effect)
//   2. IComponent: buses, activation, state
//   3. IAudioProcessor: arrangements, setup, process (parameter changes and events to timed
//      input of the effect)
//   4. IEditController: parameters, texts, component handler, the editor view
//   5. IMidiMapping, and the effect's edits passed on to the host
//   6. IUnitInfo (the program list that program changes select) and
//      IProcessContextRequirements
//
// Threads: "main" is the host's main (UI) thread, which creates, initialises, activates and
// sets up the instance and asks for its parameters and state; "audio" is its processing thread.
// Each operation says which may call it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/format/bypass_line.h"
#include "platform/format/event_delay.h"
#include "platform/format/note_gate.h"
#include "platform/format/edit_gestures.h"
#include "platform/format/format_rules.h"
#include "platform/vst2/effect_host.h"
#include "platform/vst3/midi_map.h"
#include "platform/vst3/vst3_abi.h"
#include "platform/vst3/vst3_module.h"

namespace vst3 {

class EffectComponent final : public IComponent,
                              public IAudioProcessor,
                              public IEditController,
                              public IMidiMapping,
                              public IUnitInfo,
                              public IProcessContextRequirements,
                              private vst2::EffectHostListener,
                              private format::EditSink {
public:
    // The hidden parameter that selects a program of the program list (flagged
    // kIsProgramChange), above the MIDI controllers' parameters and the bypass.
    static constexpr ParamID kProgramChangeId = 0x30000;
    // Parameter points at or past a block's end held for the next block's first frame.
    static constexpr int32_t kMaxHeldPoints = 256;

    // The sample rate and largest block the effect gets until the host's setup says otherwise.
    // (The largest is the format core's: format::effectBlock.)
    static constexpr float kDefaultSampleRate = 44100.0f;
    static constexpr int32_t kDefaultMaxBlock = format::kOpeningBlock;
    // The bypass parameter, listed after the plug-in's own (flagged kIsBypass).
    static constexpr ParamID kBypassId = format::kBypassParameterId;

    // Main thread. One reference, owned by the caller.
    explicit EffectComponent(const PluginDescription& description);

    // ---- 1. FUnknown, IPluginBase (main thread) ----
    // Any thread. A null `obj` gives kInvalidArgument; an unknown or null `iid` kNoInterface.
    tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    uint32_t VST3_CALL addRef() override;
    uint32_t VST3_CALL release() override;
    // Creates the effect on the first call; further calls (a host that initialises the
    // controller side of the same object again) only count. kResultFalse when the effect's
    // entry refuses.
    tresult VST3_CALL initialize(FUnknown* context) override;
    // Closes the effect when the last initialisation is undone.
    tresult VST3_CALL terminate() override;

    // ---- 2. IComponent (main thread) ----
    tresult VST3_CALL getControllerClassId(char* classId) override;  // kResultFalse: itself
    tresult VST3_CALL setIoMode(int32_t mode) override;
    int32_t VST3_CALL getBusCount(int32_t type, int32_t dir) override;
    tresult VST3_CALL getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus) override;
    tresult VST3_CALL getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    tresult VST3_CALL activateBus(int32_t type, int32_t dir, int32_t index, TBool state) override;
    tresult VST3_CALL setActive(TBool state) override;
    // The format core's state record (platform/format/state_codec.h): the parameters and the
    // bypass. setState reads at most one record's bytes; a short, damaged or later record is
    // refused (kResultFalse) and nothing changes; a value that is not finite is ignored. These two serve the edit
    // controller's setState/getState as well (one function overrides both interfaces' slots):
    // the controller's state is the same record, so restoring both restores the same values.
    tresult VST3_CALL setState(IBStream* state) override;
    tresult VST3_CALL getState(IBStream* state) override;

    // ---- 3. IAudioProcessor ----
    // Main thread, while inactive. One input and one output bus: stereo in and out (the
    // default), mono in and out, or mono in and stereo out. A mono input feeds both of the
    // effect's inputs (it mixes them to that same signal: full level); a mono output is the
    // effect's left output (both carry the same signal). Any other request is refused with
    // kResultFalse and the arrangement stays as it was.
    tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                         SpeakerArrangement* outputs, int32_t numOuts) override;
    tresult VST3_CALL getBusArrangement(int32_t dir, int32_t index,
                                        SpeakerArrangement& arr) override;
    tresult VST3_CALL canProcessSampleSize(int32_t symbolicSampleSize) override;  // 32-bit only
    // The plug-in's delay at the setup's sample rate (the same whether bypassed or not).
    uint32_t VST3_CALL getLatencySamples() override;
    // Main thread, not while processing: the sample rate and the largest block (the effect gets
    // at most kMaxEffectBlock).
    tresult VST3_CALL setupProcessing(ProcessSetup& setup) override;
    tresult VST3_CALL setProcessing(TBool state) override;
    // Audio thread, real-time safe. Parameter points and MIDI are applied at their sample
    // offsets; a point at or past the block's end (sampleOffset >= numSamples) is applied at
    // the next block's first frame, as the other formats apply the same value; null buffers
    // read silence and write nowhere; 0 frames applies the parameter changes only; blocks
    // longer than the setup's largest are run in pieces. An output channel that is all zeros
    // gets its silence flag.
    tresult VST3_CALL process(ProcessData& data) override;
    uint32_t VST3_CALL getTailSamples() override;

    // ---- 4. IEditController (main thread unless said) ----
    // The component's state is this object's own, so setComponentState has nothing to do.
    tresult VST3_CALL setComponentState(IBStream* state) override;
    int32_t VST3_CALL getParameterCount() override;
    tresult VST3_CALL getParameterInfo(int32_t paramIndex, ParameterInfo& info) override;
    tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                            TChar* string) override;
    tresult VST3_CALL getParamValueByString(ParamID id, TChar* string,
                                            ParamValue& valueNormalized) override;
    ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    // Any thread.
    ParamValue VST3_CALL getParamNormalized(ParamID id) override;
    tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) override;
    tresult VST3_CALL setComponentHandler(IComponentHandler* handler) override;
    IPlugView* VST3_CALL createView(FIDString name) override;

    // ---- 5. IMidiMapping (main thread) ----
    tresult VST3_CALL getMidiControllerAssignment(int32_t busIndex, int16_t channel,
                                                  CtrlNumber midiControllerNumber,
                                                  ParamID& id) override;

    // ---- 6. IUnitInfo (main thread): one root unit with the description's program list ----
    int32_t VST3_CALL getUnitCount() override;
    tresult VST3_CALL getUnitInfo(int32_t unitIndex, UnitInfo& info) override;
    int32_t VST3_CALL getProgramListCount() override;
    tresult VST3_CALL getProgramListInfo(int32_t listIndex, ProgramListInfo& info) override;
    tresult VST3_CALL getProgramName(ProgramListID listId, int32_t programIndex,
                                     TChar* name) override;
    tresult VST3_CALL getProgramInfo(ProgramListID listId, int32_t programIndex,
                                     FIDString attributeId, TChar* attributeValue) override;
    tresult VST3_CALL hasProgramPitchNames(ProgramListID listId, int32_t programIndex) override;
    tresult VST3_CALL getProgramPitchName(ProgramListID listId, int32_t programIndex,
                                          int16_t midiPitch, TChar* name) override;
    UnitID VST3_CALL getSelectedUnit() override;
    tresult VST3_CALL selectUnit(UnitID unitId) override;
    tresult VST3_CALL getUnitByBus(int32_t type, int32_t dir, int32_t busIndex, int32_t channel,
                                   UnitID& unitId) override;
    tresult VST3_CALL setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                         IBStream* data) override;
    // Any thread: no field of the process context is needed.
    uint32_t VST3_CALL getProcessContextRequirements() override;

    // The effect, for the editor view (GUI thread).
    vst2::InProcessEffect& effect() { return effect_; }

private:
    struct HeldPoint {
        ParamID id;
        double value;
    };
    ~EffectComponent();
    bool validParam(ParamID id) const;
    bool hasProgramList() const { return description_.programCount > 0; }
    // Audio thread: one parameter point to timed input of the effect.
    void queuePoint(ParamID id, int32_t offset, double value);
    void prepareBypass();
    void parameterEdited(int32_t index, float value) override;
    void editBegun(int32_t index) override;
    void editEnded(int32_t index) override;
    void beginEdit(int32_t index) override;
    void performEdit(int32_t index, float normalized) override;
    void endEdit(int32_t index) override;

    const PluginDescription& description_;
    const vst2::ParameterModel& model_;
    MidiControllerMap midiMap_;
    vst2::InProcessEffect effect_;
    std::atomic<uint32_t> refs_{1};
    int32_t initCount_ = 0;
    float sampleRate_ = kDefaultSampleRate;
    int32_t maxBlock_ = kDefaultMaxBlock;
    IComponentHandler* handler_ = nullptr;
    std::atomic<int32_t> inChannels_{2};  // the buses' arrangements: 1 (mono) or 2 (stereo)
    std::atomic<int32_t> outChannels_{2};
    std::atomic<double> program_{0.0};     // the program-change parameter's last value
    HeldPoint held_[kMaxHeldPoints] = {};  // points for the next block (audio thread)
    int32_t heldCount_ = 0;
    format::EditGestures gestures_;  // the editor's gestures (GUI thread)
    format::BypassLine bypass_;
    format::EventDelay notesOut_;            // the effect's notes on their way to the event output bus
    format::NoteGate notesGate_;             // and silenced while bypassed
    std::atomic<bool> noteBusActive_{true};  // the event output bus (when there is one)
};

}  // namespace vst3
