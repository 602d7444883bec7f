// The CLAP binary interface between a host and a plug-in, as far as our plug-ins use it: the
// module entry, the plug-in factory, the plug-in and host records, processing and events, and the
// extensions audio-ports, note-ports, params, state, gui and timer-support.
//
// Sections:
//   1. Versions, identifiers, string sizes
//   2. Events: header, note, parameter value and gesture, MIDI; input and output lists
//   3. Processing: audio buffers, the process record and its status
//   4. Host, plug-in, descriptor, factory and module entry
//   5. Extensions (plug-in side and host side)
//   6. Layout checks for 64-bit Linux and 64-bit Windows
//
// Every number, string, order and size here is fixed by the binary interface; the names are ours.
// The interface is plain C: records of data and function pointers, the default C calling
// convention of the system, `bool` as one byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

// ---- 1. Versions, identifiers, string sizes ----------------------------------------------------

struct Version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// The interface version this layer is written against. A host or plug-in is compatible when its
// major version is at least 1.
constexpr Version kVersion{1, 2, 0};
constexpr bool versionCompatible(const Version& v) { return v.major >= 1; }

using Id = uint32_t;
constexpr Id kInvalidId = UINT32_MAX;

constexpr size_t kNameSize = 256;
constexpr size_t kPathSize = 1024;

// ---- 2. Events ---------------------------------------------------------------------------------

struct EventHeader {
    uint32_t size;     // of the whole event record, header included
    uint32_t time;     // frame within the block
    uint16_t spaceId;  // kCoreEventSpace for the types below
    uint16_t type;
    uint32_t flags;
};

constexpr uint16_t kCoreEventSpace = 0;

enum EventFlags : uint32_t {
    kEventIsLive = 1u << 0,
    kEventDontRecord = 1u << 1,
};

enum EventType : uint16_t {
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventNoteChoke = 2,
    kEventNoteEnd = 3,
    kEventNoteExpression = 4,
    kEventParamValue = 5,
    kEventParamMod = 6,
    kEventParamGestureBegin = 7,
    kEventParamGestureEnd = 8,
    kEventTransport = 9,
    kEventMidi = 10,
    kEventMidiSysex = 11,
    kEventMidi2 = 12,
};

struct EventNote {
    EventHeader header;
    int32_t noteId;  // -1: any
    int16_t portIndex;
    int16_t channel;  // 0..15, -1: any
    int16_t key;      // 0..127, -1: any
    double velocity;  // 0..1
};

struct EventParamValue {
    EventHeader header;
    Id paramId;
    void* cookie;
    int32_t noteId;  // -1 for all of these: the parameter itself, not one note's
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double value;  // plain
};

struct EventParamGesture {
    EventHeader header;
    Id paramId;
};

struct EventMidi {
    EventHeader header;
    uint16_t portIndex;
    uint8_t data[3];
};

struct InputEvents {
    void* ctx;
    uint32_t (*size)(const InputEvents* list);
    // Null for an index out of range.
    const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents {
    void* ctx;
    // False when the event could not be taken (the list is full).
    bool (*tryPush)(const OutputEvents* list, const EventHeader* event);
};

// ---- 3. Processing -------------------------------------------------------------------------------

struct AudioBuffer {
    float** data32;
    double** data64;
    uint32_t channelCount;
    uint32_t latency;
    uint64_t constantMask;  // bit c: channel c holds one value throughout the block
};

struct EventTransport;  // not read by our plug-ins

struct Process {
    int64_t steadyTime;  // -1 when unknown
    uint32_t framesCount;
    const EventTransport* transport;
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    uint32_t audioInputsCount;
    uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

using ProcessStatus = int32_t;
enum : ProcessStatus {
    kProcessError = 0,
    kProcessContinue = 1,
    kProcessContinueIfNotQuiet = 2,
    kProcessTail = 3,
    kProcessSleep = 4,
};

// ---- 4. Host, plug-in, descriptor, factory, entry -----------------------------------------------

struct Host {
    Version clapVersion;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*getExtension)(const Host* host, const char* extensionId);
    void (*requestRestart)(const Host* host);
    void (*requestProcess)(const Host* host);
    void (*requestCallback)(const Host* host);
};

struct PluginDescriptor {
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features;  // null-terminated
};

struct Plugin {
    const PluginDescriptor* desc;
    void* pluginData;
    bool (*init)(const Plugin* plugin);
    void (*destroy)(const Plugin* plugin);
    bool (*activate)(const Plugin* plugin, double sampleRate, uint32_t minFramesCount,
                     uint32_t maxFramesCount);
    void (*deactivate)(const Plugin* plugin);
    bool (*startProcessing)(const Plugin* plugin);
    void (*stopProcessing)(const Plugin* plugin);
    void (*reset)(const Plugin* plugin);
    ProcessStatus (*process)(const Plugin* plugin, const Process* process);
    const void* (*getExtension)(const Plugin* plugin, const char* id);
    void (*onMainThread)(const Plugin* plugin);
};

constexpr char kPluginFactoryId[] = "clap.plugin-factory";

struct PluginFactory {
    uint32_t (*getPluginCount)(const PluginFactory* factory);
    const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory* factory, uint32_t index);
    const Plugin* (*createPlugin)(const PluginFactory* factory, const Host* host,
                                  const char* pluginId);
};

// The module's one exported symbol, `clap_entry`, is a constant record of this type.
struct PluginEntry {
    Version clapVersion;
    bool (*init)(const char* pluginPath);
    void (*deinit)();
    const void* (*getFactory)(const char* factoryId);
};

constexpr char kEntrySymbol[] = "clap_entry";

// ---- 5. Extensions -------------------------------------------------------------------------------

constexpr char kExtAudioPorts[] = "clap.audio-ports";
constexpr char kExtAudioPortsConfig[] = "clap.audio-ports-config";
constexpr char kExtNotePorts[] = "clap.note-ports";
constexpr char kExtParams[] = "clap.params";
constexpr char kExtState[] = "clap.state";
constexpr char kExtGui[] = "clap.gui";
constexpr char kExtTimerSupport[] = "clap.timer-support";
constexpr char kExtThreadCheck[] = "clap.thread-check";
constexpr char kExtLatency[] = "clap.latency";

// audio-ports
constexpr char kPortMono[] = "mono";
constexpr char kPortStereo[] = "stereo";
enum AudioPortFlags : uint32_t {
    kAudioPortIsMain = 1u << 0,
    kAudioPortSupports64Bits = 1u << 1,
    kAudioPortPrefers64Bits = 1u << 2,
    kAudioPortRequiresCommonSampleSize = 1u << 3,
};
struct AudioPortInfo {
    Id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channelCount;
    const char* portType;
    Id inPlacePair;
};
struct PluginAudioPorts {
    uint32_t (*count)(const Plugin* plugin, bool isInput);
    bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};

// audio-ports-config: the port layouts the host may choose from (select: main thread, while
// the plug-in is not active; the host then reads the ports again).
struct AudioPortsConfig {
    Id id;
    char name[kNameSize];
    uint32_t inputPortCount;
    uint32_t outputPortCount;
    bool hasMainInput;
    uint32_t mainInputChannelCount;
    const char* mainInputPortType;
    bool hasMainOutput;
    uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};
struct PluginAudioPortsConfig {
    uint32_t (*count)(const Plugin* plugin);
    bool (*get)(const Plugin* plugin, uint32_t index, AudioPortsConfig* config);
    bool (*select)(const Plugin* plugin, Id configId);
};

// note-ports
enum NoteDialect : uint32_t {
    kNoteDialectClap = 1u << 0,
    kNoteDialectMidi = 1u << 1,
    kNoteDialectMidiMpe = 1u << 2,
    kNoteDialectMidi2 = 1u << 3,
};
struct NotePortInfo {
    Id id;
    uint32_t supportedDialects;
    uint32_t preferredDialect;
    char name[kNameSize];
};
struct PluginNotePorts {
    uint32_t (*count)(const Plugin* plugin, bool isInput);
    bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, NotePortInfo* info);
};

// params
enum ParamInfoFlags : uint32_t {
    kParamIsStepped = 1u << 0,
    kParamIsPeriodic = 1u << 1,
    kParamIsHidden = 1u << 2,
    kParamIsReadonly = 1u << 3,
    kParamIsBypass = 1u << 4,
    kParamIsAutomatable = 1u << 5,
    kParamIsModulatable = 1u << 10,
    kParamRequiresProcess = 1u << 15,
    kParamIsEnum = 1u << 16,
};
struct ParamInfo {
    Id id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};
struct PluginParams {
    uint32_t (*count)(const Plugin* plugin);
    bool (*getInfo)(const Plugin* plugin, uint32_t paramIndex, ParamInfo* info);
    bool (*getValue)(const Plugin* plugin, Id paramId, double* value);
    bool (*valueToText)(const Plugin* plugin, Id paramId, double value, char* buffer,
                        uint32_t capacity);
    bool (*textToValue)(const Plugin* plugin, Id paramId, const char* text, double* value);
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};
enum ParamRescanFlags : uint32_t {
    kParamRescanValues = 1u << 0,
    kParamRescanText = 1u << 1,
    kParamRescanInfo = 1u << 2,
    kParamRescanAll = 1u << 3,
};
struct HostParams {
    void (*rescan)(const Host* host, uint32_t flags);
    void (*clear)(const Host* host, Id paramId, uint32_t flags);
    void (*requestFlush)(const Host* host);
};

// state
struct InputStream {
    void* ctx;
    // Bytes read, 0 at the end of the stream, -1 on an error.
    int64_t (*read)(const InputStream* stream, void* buffer, uint64_t size);
};
struct OutputStream {
    void* ctx;
    // Bytes written, -1 on an error.
    int64_t (*write)(const OutputStream* stream, const void* buffer, uint64_t size);
};
// latency: the plug-in's delay in frames; main thread, while (or after) the host activates it.
struct PluginLatency {
    uint32_t (*get)(const Plugin* plugin);
};

struct PluginState {
    bool (*save)(const Plugin* plugin, const OutputStream* stream);
    bool (*load)(const Plugin* plugin, const InputStream* stream);
};
struct HostState {
    void (*markDirty)(const Host* host);
};

// gui
constexpr char kWindowApiWin32[] = "win32";
constexpr char kWindowApiCocoa[] = "cocoa";
constexpr char kWindowApiX11[] = "x11";
constexpr char kWindowApiWayland[] = "wayland";
struct Window {
    const char* api;
    union {
        void* cocoa;
        unsigned long x11;  // an X window id
        void* win32;        // an HWND
        void* ptr;
    };
};
struct GuiResizeHints {
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    uint32_t aspectRatioWidth;
    uint32_t aspectRatioHeight;
};
struct PluginGui {
    bool (*isApiSupported)(const Plugin* plugin, const char* api, bool isFloating);
    bool (*getPreferredApi)(const Plugin* plugin, const char** api, bool* isFloating);
    bool (*create)(const Plugin* plugin, const char* api, bool isFloating);
    void (*destroy)(const Plugin* plugin);
    bool (*setScale)(const Plugin* plugin, double scale);
    bool (*getSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*canResize)(const Plugin* plugin);
    bool (*getResizeHints)(const Plugin* plugin, GuiResizeHints* hints);
    bool (*adjustSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*setSize)(const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*setParent)(const Plugin* plugin, const Window* window);
    bool (*setTransient)(const Plugin* plugin, const Window* window);
    void (*suggestTitle)(const Plugin* plugin, const char* title);
    bool (*show)(const Plugin* plugin);
    bool (*hide)(const Plugin* plugin);
};
struct HostGui {
    void (*resizeHintsChanged)(const Host* host);
    bool (*requestResize)(const Host* host, uint32_t width, uint32_t height);
    bool (*requestShow)(const Host* host);
    bool (*requestHide)(const Host* host);
    void (*closed)(const Host* host, bool wasDestroyed);
};

// timer-support
struct PluginTimerSupport {
    void (*onTimer)(const Plugin* plugin, Id timerId);
};
struct HostTimerSupport {
    bool (*registerTimer)(const Host* host, uint32_t periodMs, Id* timerId);
    bool (*unregisterTimer)(const Host* host, Id timerId);
};

// thread-check
struct HostThreadCheck {
    bool (*isMainThread)(const Host* host);
    bool (*isAudioThread)(const Host* host);
};

// ---- 6. Layout checks ----------------------------------------------------------------------------
// The interface is defined for 64-bit systems here (Linux x86_64 and 64-bit Windows have the same
// sizes and offsets for every record below; `unsigned long` differs, but only inside a union with
// a pointer).

static_assert(sizeof(void*) == 8, "the CLAP layer is built for 64-bit systems only");
static_assert(sizeof(bool) == 1, "bool is one byte");

#define CLAP_ABI_OFFSET(type, field, off) \
    static_assert(offsetof(type, field) == (off), #type "::" #field " offset")

static_assert(sizeof(Version) == 12, "Version size");
static_assert(sizeof(EventHeader) == 16, "EventHeader size");
CLAP_ABI_OFFSET(EventHeader, spaceId, 8);
CLAP_ABI_OFFSET(EventHeader, type, 10);
CLAP_ABI_OFFSET(EventHeader, flags, 12);
static_assert(sizeof(EventNote) == 40, "EventNote size");
CLAP_ABI_OFFSET(EventNote, key, 24);
CLAP_ABI_OFFSET(EventNote, velocity, 32);
static_assert(sizeof(EventParamValue) == 56, "EventParamValue size");
CLAP_ABI_OFFSET(EventParamValue, paramId, 16);
CLAP_ABI_OFFSET(EventParamValue, cookie, 24);
CLAP_ABI_OFFSET(EventParamValue, noteId, 32);
CLAP_ABI_OFFSET(EventParamValue, key, 40);
CLAP_ABI_OFFSET(EventParamValue, value, 48);
static_assert(sizeof(EventParamGesture) == 20, "EventParamGesture size");
static_assert(sizeof(EventMidi) == 24, "EventMidi size");
CLAP_ABI_OFFSET(EventMidi, portIndex, 16);
CLAP_ABI_OFFSET(EventMidi, data, 18);
static_assert(sizeof(InputEvents) == 24, "InputEvents size");
static_assert(sizeof(OutputEvents) == 16, "OutputEvents size");
static_assert(sizeof(AudioBuffer) == 32, "AudioBuffer size");
CLAP_ABI_OFFSET(AudioBuffer, constantMask, 24);
static_assert(sizeof(Process) == 64, "Process size");
CLAP_ABI_OFFSET(Process, framesCount, 8);
CLAP_ABI_OFFSET(Process, transport, 16);
CLAP_ABI_OFFSET(Process, audioInputsCount, 40);
CLAP_ABI_OFFSET(Process, audioOutputsCount, 44);
CLAP_ABI_OFFSET(Process, inEvents, 48);
CLAP_ABI_OFFSET(Process, outEvents, 56);
static_assert(sizeof(Host) == 88, "Host size");
CLAP_ABI_OFFSET(Host, hostData, 16);
CLAP_ABI_OFFSET(Host, getExtension, 56);
CLAP_ABI_OFFSET(Host, requestCallback, 80);
static_assert(sizeof(PluginDescriptor) == 88, "PluginDescriptor size");
CLAP_ABI_OFFSET(PluginDescriptor, id, 16);
CLAP_ABI_OFFSET(PluginDescriptor, features, 80);
static_assert(sizeof(Plugin) == 96, "Plugin size");
CLAP_ABI_OFFSET(Plugin, process, 72);
CLAP_ABI_OFFSET(Plugin, onMainThread, 88);
static_assert(sizeof(PluginFactory) == 24, "PluginFactory size");
static_assert(sizeof(PluginEntry) == 40, "PluginEntry size");
CLAP_ABI_OFFSET(PluginEntry, init, 16);
CLAP_ABI_OFFSET(PluginEntry, getFactory, 32);
static_assert(sizeof(AudioPortInfo) == 288, "AudioPortInfo size");
CLAP_ABI_OFFSET(AudioPortInfo, flags, 260);
CLAP_ABI_OFFSET(AudioPortInfo, channelCount, 264);
CLAP_ABI_OFFSET(AudioPortInfo, portType, 272);
CLAP_ABI_OFFSET(AudioPortInfo, inPlacePair, 280);
static_assert(sizeof(PluginAudioPorts) == 16, "PluginAudioPorts size");
CLAP_ABI_OFFSET(AudioPortsConfig, inputPortCount, 260);
CLAP_ABI_OFFSET(AudioPortsConfig, hasMainInput, 268);
CLAP_ABI_OFFSET(AudioPortsConfig, mainInputPortType, 280);
CLAP_ABI_OFFSET(AudioPortsConfig, hasMainOutput, 288);
CLAP_ABI_OFFSET(AudioPortsConfig, mainOutputPortType, 296);
static_assert(sizeof(AudioPortsConfig) == 304, "AudioPortsConfig size");
static_assert(sizeof(PluginAudioPortsConfig) == 24, "PluginAudioPortsConfig size");
static_assert(sizeof(NotePortInfo) == 268, "NotePortInfo size");
CLAP_ABI_OFFSET(NotePortInfo, name, 12);
static_assert(sizeof(PluginNotePorts) == 16, "PluginNotePorts size");
static_assert(sizeof(ParamInfo) == 1320, "ParamInfo size");
CLAP_ABI_OFFSET(ParamInfo, cookie, 8);
CLAP_ABI_OFFSET(ParamInfo, name, 16);
CLAP_ABI_OFFSET(ParamInfo, module, 272);
CLAP_ABI_OFFSET(ParamInfo, minValue, 1296);
CLAP_ABI_OFFSET(ParamInfo, defaultValue, 1312);
static_assert(sizeof(PluginParams) == 48, "PluginParams size");
static_assert(sizeof(HostParams) == 24, "HostParams size");
static_assert(sizeof(InputStream) == 16, "InputStream size");
static_assert(sizeof(OutputStream) == 16, "OutputStream size");
static_assert(sizeof(PluginState) == 16, "PluginState size");
static_assert(sizeof(HostState) == 8, "HostState size");
static_assert(sizeof(Window) == 16, "Window size");
CLAP_ABI_OFFSET(Window, x11, 8);
static_assert(sizeof(GuiResizeHints) == 12, "GuiResizeHints size");
CLAP_ABI_OFFSET(GuiResizeHints, aspectRatioWidth, 4);
static_assert(sizeof(PluginGui) == 120, "PluginGui size");
CLAP_ABI_OFFSET(PluginGui, setParent, 80);
CLAP_ABI_OFFSET(PluginGui, hide, 112);
static_assert(sizeof(HostGui) == 40, "HostGui size");
static_assert(sizeof(PluginTimerSupport) == 8, "PluginTimerSupport size");
static_assert(sizeof(HostTimerSupport) == 16, "HostTimerSupport size");
static_assert(sizeof(HostThreadCheck) == 16, "HostThreadCheck size");

#undef CLAP_ABI_OFFSET

}  // namespace clap
