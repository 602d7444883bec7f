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
//
// Threads: "main" is the host's main (UI) thread, which creates, initialises, activates and
// sets up the instance and asks for its parameters and state; "audio" is its processing thread.
// Each operation says which may call it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/format/bypass_line.h"
#include "platform/format/event_delay.h"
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
                              private vst2::EffectHostListener,
                              private format::EditSink {
public:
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
    // Main thread. One stereo input and one stereo output bus, nothing else: any other request
    // is refused with kResultFalse and the arrangement stays stereo.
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
    // offsets; null buffers read silence and write nowhere; 0 frames applies the parameter
    // changes only; blocks longer than the setup's largest are run in pieces.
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

    // The effect, for the editor view (GUI thread).
    vst2::InProcessEffect& effect() { return effect_; }

private:
    ~EffectComponent();
    bool validParam(ParamID id) const;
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
    format::EditGestures gestures_;  // the editor's gestures (GUI thread)
    format::BypassLine bypass_;
    format::EventDelay notesOut_;  // the effect's notes on their way to the event output bus
    std::atomic<bool> noteBusActive_{true};  // the event output bus (when there is one)
};

}  // namespace vst3
