// A VST 2 plug-in object presented as a CLAP plug-in. The adaptor creates the object through its
// VST 2 entry function and drives it in-process (vst2::InProcessEffect), so the CLAP plug-in runs
// the same code as the VST 2 binary and sounds the same.
//
// Sections:
//   1. PluginIdentity: what a plug-in says of itself in this format
//   2. PluginModule: the module entry's work (init, deinit, the plug-in factory)
//   3. PluginAdaptor: one plug-in instance: lifecycle, processing, and the extensions
//      audio-ports, note-ports, params, state, latency, gui and timer-support
//
// Mapping:
//   parameters  CLAP param id = VST 2 parameter index; CLAP values are the plain values of the
//               ParameterModel; texts are the model's (the plug-in's own display code) with the
//               unit appended after a space
//   audio       one main input port and one main output port with the effect's channel counts;
//               for a stereo effect audio-ports-config offers three layouts: stereo in and out
//               (id 0, the default), mono in and out (1), mono in and stereo out (2). A mono
//               input feeds both of the effect's inputs (the voice at full level), a mono
//               output is the effect's left output; so is any port of one channel
//   MIDI        one input note port of the MIDI dialect (when the identity asks for it); its
//               3-byte messages reach the effect at their frames. One output note port of the
//               MIDI dialect (when the identity asks for it): the messages the effect sends
//               (kHostProcessEvents), at their frames, after the block's parameter edits
//   automation  parameter value events are applied at their frames (the block is cut there);
//               edits from the editor become gesture-begin, value and gesture-end output events
//   bypass      a "Bypass" parameter flagged as the host's bypass (the format core's line)
//   latency     the plug-in's delay at the activated rate, bypassed or not
//   state       the format core's record (platform/format/state_codec.h): the normalised values
//               and the bypass
//   editor      embedded into the host's X11 window or HWND, fixed size, idled by a host timer
//
// Threads, as the format names them: "main" is the host's main thread (the GUI runs there),
// "audio" the thread that processes. Each entry point below says which may call it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/clap/clap_abi.h"
#include "platform/clap/edit_queue.h"
#include "platform/format/bypass_line.h"
#include "platform/format/event_delay.h"
#include "platform/format/note_gate.h"
#include "platform/format/edit_gestures.h"
#include "platform/format/format_rules.h"
#include "platform/format/identity.h"
#include "platform/vst2/effect_host.h"

namespace clap {

// ---- 1. Identity ---------------------------------------------------------------------------------

// The format core's identity record (id, names, version, addresses, the state magic and the
// reported delay) and what only CLAP says.
struct PluginIdentity {
    const format::PluginIdentity* plugin;
    const char* const* features;  // null-terminated
    bool midiInput;               // offer a MIDI note input port
    bool midiOutput;              // offer a MIDI note output port: what the effect sends
};

// ---- 2. Module -----------------------------------------------------------------------------------

// What one module serves: one plug-in, created by a VST 2 entry function, with its parameter
// model. All three must outlive the module (static data).
class PluginModule {
public:
    PluginModule(const PluginIdentity& identity, vst2::EntryProc entry,
                 const vst2::ParameterModel& parameters);

    // Main thread. The module entry's init (counted: every init needs its deinit), deinit and
    // getFactory; getFactory answers only between init and the last deinit, and only for the
    // plug-in factory.
    bool init(const char* pluginPath);
    void deinit();
    const void* getFactory(const char* factoryId) const;

    const PluginDescriptor& descriptor() const { return descriptor_; }

private:
    struct FactoryRecord {
        PluginFactory factory;  // first: the host's pointer to it is a pointer to the record
        PluginModule* module;
    };
    static uint32_t factoryCount(const PluginFactory* factory);
    static const PluginDescriptor* factoryDescriptor(const PluginFactory* factory, uint32_t index);
    static const Plugin* factoryCreate(const PluginFactory* factory, const Host* host,
                                       const char* pluginId);

    const PluginIdentity& identity_;
    vst2::EntryProc entry_;
    const vst2::ParameterModel& parameters_;
    PluginDescriptor descriptor_;
    FactoryRecord factory_;
    std::atomic<int> initCount_{0};
};

// ---- 3. Adaptor ----------------------------------------------------------------------------------

class PluginAdaptor final : private vst2::EffectHostListener, private format::EditSink {
public:
    // Main thread; allocates. The instance lives until the host calls its destroy.
    static const Plugin* create(const PluginIdentity& identity, const PluginDescriptor& descriptor,
                                vst2::EntryProc entry, const vst2::ParameterModel& parameters,
                                const Host* host);

    // The period of the editor's idle timer.
    static constexpr uint32_t kIdlePeriodMs = format::kEditorIdlePeriodMs;
    // The bypass parameter's ID (listed after the plug-in's own).
    static constexpr uint32_t kBypassId = format::kBypassParameterId;
    // Edits from the editor that can wait for the host at once; more are dropped.
    static constexpr size_t kEditQueueSize = 1024;

    // Statistics for tests: edits dropped because the queue was full.
    int64_t droppedEdits() const { return droppedEdits_.load(std::memory_order_relaxed); }

private:
    enum class Stage : int { created,
                             initialised,
                             active,
                             processing };

    PluginAdaptor(const PluginIdentity& identity, const PluginDescriptor& descriptor,
                  vst2::EntryProc entry, const vst2::ParameterModel& parameters, const Host* host);
    ~PluginAdaptor();
    static PluginAdaptor* self(const Plugin* plugin);

    // Plug-in record.
    static bool pluginInit(const Plugin* plugin);     // main
    static void pluginDestroy(const Plugin* plugin);  // main
    static bool pluginActivate(const Plugin* plugin, double rate, uint32_t minFrames,
                               uint32_t maxFrames);                                    // main
    static void pluginDeactivate(const Plugin* plugin);                                // main
    static bool pluginStartProcessing(const Plugin* plugin);                           // audio, real-time safe
    static void pluginStopProcessing(const Plugin* plugin);                            // audio, real-time safe
    static void pluginReset(const Plugin* plugin);                                     // audio, real-time safe
    static ProcessStatus pluginProcess(const Plugin* plugin, const Process* process);  // audio, RT
    static const void* pluginGetExtension(const Plugin* plugin, const char* id);       // any
    static void pluginOnMainThread(const Plugin* plugin);                              // main

    // audio-ports-config (main; select only while inactive).
    static uint32_t portsConfigCount(const Plugin* plugin);
    static bool portsConfigGet(const Plugin* plugin, uint32_t index, AudioPortsConfig* config);
    static bool portsConfigSelect(const Plugin* plugin, Id configId);

    // audio-ports and note-ports (main).
    static uint32_t audioPortCount(const Plugin* plugin, bool isInput);
    static bool audioPortGet(const Plugin* plugin, uint32_t index, bool isInput,
                             AudioPortInfo* info);
    static uint32_t notePortCount(const Plugin* plugin, bool isInput);
    static bool notePortGet(const Plugin* plugin, uint32_t index, bool isInput, NotePortInfo* info);

    // params: count, info, value and texts on the main thread; flush on the audio thread while
    // active (real-time safe) or on the main thread while inactive.
    static uint32_t paramsCount(const Plugin* plugin);
    static bool paramsGetInfo(const Plugin* plugin, uint32_t index, ParamInfo* info);
    static bool paramsGetValue(const Plugin* plugin, Id id, double* value);
    static bool paramsValueToText(const Plugin* plugin, Id id, double value, char* buffer,
                                  uint32_t capacity);
    static bool paramsTextToValue(const Plugin* plugin, Id id, const char* text, double* value);
    static void paramsFlush(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);

    // state (main).
    static bool stateSave(const Plugin* plugin, const OutputStream* stream);
    static bool stateLoad(const Plugin* plugin, const InputStream* stream);

    // latency (main).
    static uint32_t latencyGet(const Plugin* plugin);

    // gui and timer-support (main).
    static bool guiIsApiSupported(const Plugin* plugin, const char* api, bool isFloating);
    static bool guiGetPreferredApi(const Plugin* plugin, const char** api, bool* isFloating);
    static bool guiCreate(const Plugin* plugin, const char* api, bool isFloating);
    static void guiDestroy(const Plugin* plugin);
    static bool guiSetScale(const Plugin* plugin, double scale);
    static bool guiGetSize(const Plugin* plugin, uint32_t* width, uint32_t* height);
    static bool guiCanResize(const Plugin* plugin);
    static bool guiGetResizeHints(const Plugin* plugin, GuiResizeHints* hints);
    static bool guiAdjustSize(const Plugin* plugin, uint32_t* width, uint32_t* height);
    static bool guiSetSize(const Plugin* plugin, uint32_t width, uint32_t height);
    static bool guiSetParent(const Plugin* plugin, const Window* window);
    static bool guiSetTransient(const Plugin* plugin, const Window* window);
    static void guiSuggestTitle(const Plugin* plugin, const char* title);
    static bool guiShow(const Plugin* plugin);
    static bool guiHide(const Plugin* plugin);
    static void timerOnTimer(const Plugin* plugin, Id timerId);

    static const PluginAudioPorts kAudioPorts;
    static const PluginAudioPortsConfig kAudioPortsConfig;
    static const PluginNotePorts kNotePorts;
    static const PluginParams kParams;
    static const PluginState kState;
    static const PluginLatency kLatency;
    static const PluginGui kGui;
    static const PluginTimerSupport kTimerSupport;

    // The effect's edits (main thread, from its editor): queued as output events, and the host
    // asked for a flush when it is not processing.
    void parameterEdited(int32_t index, float value) override;
    void editBegun(int32_t index) override;
    void editEnded(int32_t index) override;
    void queueEdit(const Edit& edit);
    void beginEdit(int32_t index) override;
    void performEdit(int32_t index, float normalized) override;
    void endEdit(int32_t index) override;

    // Audio thread (or the flush's thread): the block's input events, and the queued edits out.
    void readInputEvents(const InputEvents* in, bool timed);
    void writeOutputEvents(const OutputEvents* out);
    bool validParam(Id id) const;
    bool knownParam(Id id) const { return validParam(id) || id == kBypassId; }
    int32_t delayFrames() const;

    Plugin plugin_;
    const PluginIdentity& identity_;
    vst2::EntryProc entry_;
    const vst2::ParameterModel& model_;
    const Host* host_;
    const HostParams* hostParams_ = nullptr;
    const HostTimerSupport* hostTimers_ = nullptr;

    vst2::InProcessEffect effect_;
    std::atomic<Stage> stage_{Stage::created};
    std::atomic<uint32_t> portsConfig_{0};  // the chosen layout (audio-ports-config id)
    std::unique_ptr<const float*[]> inputs_;
    std::unique_ptr<float*[]> outputs_;
    std::unique_ptr<float[]> stateValues_;
    std::unique_ptr<unsigned char[]> stateBytes_;

    EditQueue edits_{kEditQueueSize};
    format::EditGestures gestures_;  // the editor's gestures (main thread)
    format::BypassLine bypass_;
    format::EventDelay notesOut_;  // the effect's notes on their way to the note output port
    format::NoteGate notesGate_;   // and silenced while bypassed
    double rate_ = 44100.0;        // the activated rate
    Edit heldEdit_{};              // an edit the host's output list refused, sent first next time
    bool holdingEdit_ = false;
    std::atomic<int64_t> droppedEdits_{0};

    bool guiCreated_ = false;
    void* guiParent_ = nullptr;
    bool timerRegistered_ = false;
    Id timerId_ = kInvalidId;
};

}  // namespace clap
