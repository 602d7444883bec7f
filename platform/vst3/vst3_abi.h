// The VST 3 binary interface, as far as a single-component audio effect with an editor, MIDI
// input and a host run loop needs it: basic types and result codes, interface identifiers, the
// records exchanged with the host, and the interfaces as abstract classes.
//
// Sections:
//   1. Basic types, calling convention, result codes
//   2. Interface identifiers (16 bytes; byte order per system)
//   3. FUnknown, the factory and its records
//   4. Component, audio processor and their records (buses, processing, events, parameters)
//   5. Edit controller, component handler, MIDI mapping, streams
//   6. Plug-in view, its frame, and the host's run loop (Linux)
//   7. Layout checks
//
// Every number, order and size here is fixed by the binary interface; the names are ours. An
// interface is an abstract class of pure virtual functions in the interface's slot order, with
// no destructor in the table and single inheritance from FUnknown, which gives the same table
// layout as the interface's with g++ on Linux and with mingw on 64-bit Windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst3 {

// ---- 1. Basic types ------------------------------------------------------------------------------

// The interface's calling convention is the system's default one on both 64-bit systems.
#define VST3_CALL

using tresult = int32_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using Sample32 = float;
using Sample64 = double;
using TQuarterNotes = double;
using CtrlNumber = int16_t;

#ifdef _WIN32
// COM-compatible codes on Windows.
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// ---- 2. Interface identifiers --------------------------------------------------------------------

// A class or interface identifier: 16 bytes. It is written as four 32-bit numbers; on Windows
// the bytes follow the COM GUID layout (first number and the two halves of the second stored
// little-endian), elsewhere all four numbers are stored big-endian.
struct Uid {
    uint8_t bytes[16];
};

constexpr Uid makeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
#ifdef _WIN32
    return Uid{{uint8_t(l1), uint8_t(l1 >> 8), uint8_t(l1 >> 16), uint8_t(l1 >> 24),
                uint8_t(l2 >> 16), uint8_t(l2 >> 24), uint8_t(l2), uint8_t(l2 >> 8),
                uint8_t(l3 >> 24), uint8_t(l3 >> 16), uint8_t(l3 >> 8), uint8_t(l3),
                uint8_t(l4 >> 24), uint8_t(l4 >> 16), uint8_t(l4 >> 8), uint8_t(l4)}};
#else
    return Uid{{uint8_t(l1 >> 24), uint8_t(l1 >> 16), uint8_t(l1 >> 8), uint8_t(l1),
                uint8_t(l2 >> 24), uint8_t(l2 >> 16), uint8_t(l2 >> 8), uint8_t(l2),
                uint8_t(l3 >> 24), uint8_t(l3 >> 16), uint8_t(l3 >> 8), uint8_t(l3),
                uint8_t(l4 >> 24), uint8_t(l4 >> 16), uint8_t(l4 >> 8), uint8_t(l4)}};
#endif
}

// True when the 16 bytes at `iid` (may be null: false) are `uid`.
inline bool sameUid(const void* iid, const Uid& uid) {
    if (!iid) return false;
    const auto* p = static_cast<const uint8_t*>(iid);
    for (int i = 0; i < 16; ++i) {
        if (p[i] != uid.bytes[i]) return false;
    }
    return true;
}

namespace iid {
constexpr Uid FUnknown = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constexpr Uid IPluginBase = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constexpr Uid IPluginFactory = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
constexpr Uid IPluginFactory2 = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Uid IComponent = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Uid IAudioProcessor = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constexpr Uid IEditController = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Uid IComponentHandler = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constexpr Uid IMidiMapping = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr Uid IBStream = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Uid IParameterChanges = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constexpr Uid IParamValueQueue = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
constexpr Uid IEventList = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
constexpr Uid IPlugView = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Uid IPlugFrame = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
constexpr Uid IRunLoop = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
constexpr Uid ITimerHandler = makeUid(0x10BDD94F, 0x41424774, 0x4C33064C, 0x09C17517);
constexpr Uid IProcessContextRequirements =
    makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
constexpr Uid IUnitInfo = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
}  // namespace iid

// ---- 3. FUnknown and the factory -----------------------------------------------------------------

class FUnknown {
public:
    virtual tresult VST3_CALL queryInterface(const char* iid, void** obj) = 0;
    virtual uint32_t VST3_CALL addRef() = 0;
    virtual uint32_t VST3_CALL release() = 0;
};

class IPluginBase : public FUnknown {
public:
    virtual tresult VST3_CALL initialize(FUnknown* context) = 0;
    virtual tresult VST3_CALL terminate() = 0;
};

struct PFactoryInfo {
    enum { kNoFlags = 0,
           kClassesDiscardable = 1,
           kLicenseCheck = 2,
           kComponentNonDiscardable = 8,
           kUnicode = 16 };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32_t flags;
};

constexpr int32_t kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    uint8_t cid[16];
    int32_t cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    uint8_t cid[16];
    int32_t cardinality;
    char8 category[32];
    char8 name[64];
    uint32_t classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t VST3_CALL countClasses() = 0;
    virtual tresult VST3_CALL getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult VST3_CALL getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

// Class categories.
constexpr const char* kAudioEffectClass = "Audio Module Class";
constexpr const char* kComponentControllerClass = "Component Controller Class";
// Component class flags: processing may run apart from the controller.
constexpr uint32_t kDistributable = 1;

// ---- 4. Component and audio processor ------------------------------------------------------------

enum MediaType : int32_t { kAudio = 0,
                           kEvent = 1 };
enum BusDirection : int32_t { kInput = 0,
                              kOutput = 1 };
enum BusType : int32_t { kMain = 0,
                         kAux = 1 };
enum BusFlags : uint32_t { kDefaultActive = 1 };
enum IoMode : int32_t { kSimple = 0,
                        kAdvanced = 1,
                        kOfflineProcessing = 2 };

struct BusInfo {
    int32_t mediaType;
    int32_t direction;
    int32_t channelCount;
    String128 name;
    int32_t busType;
    uint32_t flags;
};

struct RoutingInfo {
    int32_t mediaType;
    int32_t busIndex;
    int32_t channel;
};

class IBStream;

class IComponent : public IPluginBase {
public:
    virtual tresult VST3_CALL getControllerClassId(char* classId) = 0;
    virtual tresult VST3_CALL setIoMode(int32_t mode) = 0;
    virtual int32_t VST3_CALL getBusCount(int32_t type, int32_t dir) = 0;
    virtual tresult VST3_CALL getBusInfo(int32_t type, int32_t dir, int32_t index,
                                         BusInfo& bus) = 0;
    virtual tresult VST3_CALL getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult VST3_CALL activateBus(int32_t type, int32_t dir, int32_t index,
                                          TBool state) = 0;
    virtual tresult VST3_CALL setActive(TBool state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;
};

// Speaker arrangements (bit sets of speakers).
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
constexpr SpeakerArrangement kSpeakerM = 1 << 19;
constexpr SpeakerArrangement kArrStereo = kSpeakerL | kSpeakerR;
constexpr SpeakerArrangement kArrMono = kSpeakerM;

enum ProcessMode : int32_t { kRealtime = 0,
                             kPrefetch = 1,
                             kOffline = 2 };
enum SymbolicSampleSize : int32_t { kSample32 = 0,
                                    kSample64 = 1 };

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID VST3_CALL getParameterId() = 0;
    virtual int32_t VST3_CALL getPointCount() = 0;
    virtual tresult VST3_CALL getPoint(int32_t index, int32_t& sampleOffset,
                                       ParamValue& value) = 0;
    virtual tresult VST3_CALL addPoint(int32_t sampleOffset, ParamValue value,
                                       int32_t& index) = 0;
};

class IParameterChanges : public FUnknown {
public:
    virtual int32_t VST3_CALL getParameterCount() = 0;
    virtual IParamValueQueue* VST3_CALL getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* VST3_CALL addParameterData(const ParamID& id, int32_t& index) = 0;
};

struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning;  // cents
    float velocity;
    int32_t length;
    int32_t noteId;
};

struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t noteId;
    float tuning;
};

struct DataEvent {
    uint32_t size;
    uint32_t type;
    const uint8_t* bytes;
};

struct PolyPressureEvent {
    int16_t channel;
    int16_t pitch;
    float pressure;
    int32_t noteId;
};

struct NoteExpressionValueEvent {
    uint32_t typeId;
    int32_t noteId;
    double value;
};

struct NoteExpressionTextEvent {
    uint32_t typeId;
    int32_t noteId;
    uint32_t textLen;
    const TChar* text;
};

struct ChordEvent {
    int16_t root;
    int16_t bassNote;
    int16_t mask;
    uint16_t textLen;
    const TChar* text;
};

struct ScaleEvent {
    int16_t root;
    int16_t mask;
    uint16_t textLen;
    const TChar* text;
};

struct LegacyMidiCcOutEvent {
    uint8_t controlNumber;
    int8_t channel;
    int8_t value;
    int8_t value2;
};

enum EventType : uint16_t {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kLegacyMidiCcOutEvent = 65535,
};

struct Event {
    int32_t busIndex;
    int32_t sampleOffset;
    TQuarterNotes ppqPosition;
    uint16_t flags;
    uint16_t type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMidiCcOutEvent midiCcOut;
    };
};

class IEventList : public FUnknown {
public:
    virtual int32_t VST3_CALL getEventCount() = 0;
    virtual tresult VST3_CALL getEvent(int32_t index, Event& e) = 0;
    virtual tresult VST3_CALL addEvent(Event& e) = 0;
};

struct ProcessContext;  // transport state; not read here

struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
    virtual tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                                 SpeakerArrangement* outputs,
                                                 int32_t numOuts) = 0;
    virtual tresult VST3_CALL getBusArrangement(int32_t dir, int32_t index,
                                                SpeakerArrangement& arr) = 0;
    virtual tresult VST3_CALL canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t VST3_CALL getLatencySamples() = 0;
    virtual tresult VST3_CALL setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3_CALL setProcessing(TBool state) = 0;
    virtual tresult VST3_CALL process(ProcessData& data) = 0;
    virtual uint32_t VST3_CALL getTailSamples() = 0;
};

// ---- 5. Edit controller and what goes with it ----------------------------------------------------

struct ParameterInfo {
    enum Flags : int32_t {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    int32_t unitId;
    int32_t flags;
};

enum RestartFlags : int32_t {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCcAssignmentChanged = 1 << 5,
};

class IComponentHandler : public FUnknown {
public:
    virtual tresult VST3_CALL beginEdit(ParamID id) = 0;
    virtual tresult VST3_CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3_CALL endEdit(ParamID id) = 0;
    virtual tresult VST3_CALL restartComponent(int32_t flags) = 0;
};

class IPlugView;

class IEditController : public IPluginBase {
public:
    virtual tresult VST3_CALL setComponentState(IBStream* state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;
    virtual int32_t VST3_CALL getParameterCount() = 0;
    virtual tresult VST3_CALL getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    TChar* string) = 0;  // String128
    virtual tresult VST3_CALL getParamValueByString(ParamID id, TChar* string,
                                                    ParamValue& valueNormalized) = 0;
    virtual ParamValue VST3_CALL normalizedParamToPlain(ParamID id,
                                                        ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_CALL getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_CALL setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* VST3_CALL createView(FIDString name) = 0;
};

// MIDI controller numbers of the mapping: 0..127 are control changes; then these.
enum ControllerNumbers : int16_t {
    kCtrlModWheel = 1,
    kAfterTouch = 128,
    kPitchBend = 129,
    kCountCtrlNumber = 130,    // the mapping is asked for 0 .. kCountCtrlNumber - 1 only
    kCtrlProgramChange = 130,  // legacy MIDI output events only, never a mapping's number
    kCtrlPolyPressure = 131,
};

class IMidiMapping : public FUnknown {
public:
    virtual tresult VST3_CALL getMidiControllerAssignment(int32_t busIndex, int16_t channel,
                                                          CtrlNumber midiControllerNumber,
                                                          ParamID& id) = 0;
};

// What the processor needs of ProcessData::processContext (flags; 0: nothing).
class IProcessContextRequirements : public FUnknown {
public:
    virtual uint32_t VST3_CALL getProcessContextRequirements() = 0;
};

// Units and their program lists: the format's way of routing a MIDI program change to the
// parameter flagged kIsProgramChange whose unit names the list.
using UnitID = int32_t;
using ProgramListID = int32_t;
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    TChar name[128];
    ProgramListID programListId;
};
struct ProgramListInfo {
    ProgramListID id;
    TChar name[128];
    int32_t programCount;
};
class IUnitInfo : public FUnknown {
public:
    virtual int32_t VST3_CALL getUnitCount() = 0;
    virtual tresult VST3_CALL getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t VST3_CALL getProgramListCount() = 0;
    virtual tresult VST3_CALL getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    virtual tresult VST3_CALL getProgramName(ProgramListID listId, int32_t programIndex,
                                             TChar* name) = 0;  // String128
    virtual tresult VST3_CALL getProgramInfo(ProgramListID listId, int32_t programIndex,
                                             FIDString attributeId, TChar* attributeValue) = 0;
    virtual tresult VST3_CALL hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult VST3_CALL getProgramPitchName(ProgramListID listId, int32_t programIndex,
                                                  int16_t midiPitch, TChar* name) = 0;
    virtual UnitID VST3_CALL getSelectedUnit() = 0;
    virtual tresult VST3_CALL selectUnit(UnitID unitId) = 0;
    virtual tresult VST3_CALL getUnitByBus(int32_t type, int32_t dir, int32_t busIndex,
                                           int32_t channel, UnitID& unitId) = 0;
    virtual tresult VST3_CALL setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                                 IBStream* data) = 0;
};

enum StreamSeekMode : int32_t { kIBSeekSet = 0,
                                kIBSeekCur = 1,
                                kIBSeekEnd = 2 };

class IBStream : public FUnknown {
public:
    virtual tresult VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult VST3_CALL write(void* buffer, int32_t numBytes,
                                    int32_t* numBytesWritten) = 0;
    virtual tresult VST3_CALL seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult VST3_CALL tell(int64_t* pos) = 0;
};

// The name of the editor view that createView is asked for.
constexpr const char* kEditorViewName = "editor";

// ---- 6. Plug-in view, frame, run loop ------------------------------------------------------------

constexpr const char* kPlatformTypeHwnd = "HWND";
constexpr const char* kPlatformTypeX11EmbedWindowId = "X11EmbedWindowID";

struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult VST3_CALL isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult VST3_CALL attached(void* parent, FIDString type) = 0;
    virtual tresult VST3_CALL removed() = 0;
    virtual tresult VST3_CALL onWheel(float distance) = 0;
    virtual tresult VST3_CALL onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult VST3_CALL onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult VST3_CALL getSize(ViewRect* size) = 0;
    virtual tresult VST3_CALL onSize(ViewRect* newSize) = 0;
    virtual tresult VST3_CALL onFocus(TBool state) = 0;
    virtual tresult VST3_CALL setFrame(IPlugFrame* frame) = 0;
    virtual tresult VST3_CALL canResize() = 0;
    virtual tresult VST3_CALL checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
public:
    virtual tresult VST3_CALL resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

using FileDescriptor = int;
using TimerInterval = uint64_t;  // milliseconds

// A file-descriptor handler of the run loop; declared for the run loop's table only (the modules
// here register none, so its identifier is not needed).
class IEventHandler : public FUnknown {
public:
    virtual void VST3_CALL onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    virtual void VST3_CALL onTimer() = 0;
};

// The host's run loop on Linux, asked of the plug-in view's frame: the view is idled from it.
class IRunLoop : public FUnknown {
public:
    virtual tresult VST3_CALL registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult VST3_CALL unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult VST3_CALL registerTimer(ITimerHandler* handler, TimerInterval ms) = 0;
    virtual tresult VST3_CALL unregisterTimer(ITimerHandler* handler) = 0;
};

// The module's entry points, looked up by name by hosts: GetPluginFactory on every system;
// ModuleEntry(void* libraryHandle) / ModuleExit() on Linux, InitDll() / ExitDll() on Windows.
using GetFactoryProc = IPluginFactory*(VST3_CALL*)();
using ModuleEntryProc = bool(VST3_CALL*)(void* libraryHandle);
using ModuleExitProc = bool(VST3_CALL*)();
using InitDllProc = bool(VST3_CALL*)();
using ExitDllProc = bool(VST3_CALL*)();

// ---- 7. Layout checks ----------------------------------------------------------------------------

// Both systems served (Linux x86_64 and 64-bit Windows) are 64-bit; the records below have the
// same layout on both (natural alignment, 8-byte pointers).
static_assert(sizeof(void*) == 8, "the VST 3 modules are built for 64-bit systems only");
static_assert(sizeof(TChar) == 2, "TChar is 16-bit");
static_assert(sizeof(Uid) == 16, "Uid size");
static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo size");
static_assert(offsetof(PFactoryInfo, flags) == 448, "PFactoryInfo::flags offset");
static_assert(sizeof(PClassInfo) == 116, "PClassInfo size");
static_assert(offsetof(PClassInfo, name) == 52, "PClassInfo::name offset");
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 size");
static_assert(offsetof(PClassInfo2, classFlags) == 116, "PClassInfo2::classFlags offset");
static_assert(offsetof(PClassInfo2, subCategories) == 120, "PClassInfo2::subCategories");
static_assert(offsetof(PClassInfo2, sdkVersion) == 376, "PClassInfo2::sdkVersion offset");
static_assert(sizeof(BusInfo) == 276, "BusInfo size");
static_assert(offsetof(BusInfo, busType) == 268, "BusInfo::busType offset");
static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo size");
static_assert(sizeof(ProcessSetup) == 24, "ProcessSetup size");
static_assert(offsetof(ProcessSetup, sampleRate) == 16, "ProcessSetup::sampleRate offset");
static_assert(sizeof(AudioBusBuffers) == 24, "AudioBusBuffers size");
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8, "AudioBusBuffers::silenceFlags offset");
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16, "AudioBusBuffers::channelBuffers32 offset");
static_assert(sizeof(NoteOnEvent) == 20, "NoteOnEvent size");
static_assert(sizeof(NoteOffEvent) == 16, "NoteOffEvent size");
static_assert(sizeof(Event) == 48, "Event size");
static_assert(offsetof(Event, ppqPosition) == 8, "Event::ppqPosition offset");
static_assert(offsetof(Event, type) == 18, "Event::type offset");
static_assert(offsetof(Event, noteOn) == 24, "Event::noteOn offset");
static_assert(sizeof(ProcessData) == 80, "ProcessData size");
static_assert(offsetof(ProcessData, inputs) == 24, "ProcessData::inputs offset");
static_assert(offsetof(ProcessData, inputParameterChanges) == 40, "ProcessData::inputParameterChanges offset");
static_assert(offsetof(ProcessData, inputEvents) == 56, "ProcessData::inputEvents offset");
static_assert(offsetof(ProcessData, processContext) == 72, "ProcessData::processContext offset");
static_assert(sizeof(ParameterInfo) == 792, "ParameterInfo size");
static_assert(offsetof(ParameterInfo, title) == 4, "ParameterInfo::title offset");
static_assert(offsetof(ParameterInfo, units) == 516, "ParameterInfo::units offset");
static_assert(offsetof(ParameterInfo, stepCount) == 772, "ParameterInfo::stepCount offset");
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776,
              "ParameterInfo::defaultNormalizedValue offset");
static_assert(offsetof(ParameterInfo, flags) == 788, "ParameterInfo::flags offset");
static_assert(sizeof(ViewRect) == 16, "ViewRect size");
static_assert(sizeof(UnitInfo) == 268, "UnitInfo size");
static_assert(offsetof(UnitInfo, programListId) == 264, "UnitInfo::programListId offset");
static_assert(sizeof(ProgramListInfo) == 264, "ProgramListInfo size");
static_assert(offsetof(ProgramListInfo, programCount) == 260, "ProgramListInfo::programCount offset");
// Each interface is one table pointer: no data members, no second base.
static_assert(sizeof(IComponent) == sizeof(void*), "IComponent is one table pointer");
static_assert(sizeof(IPlugView) == sizeof(void*), "IPlugView is one table pointer");

}  // namespace vst3
