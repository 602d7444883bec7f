// Our VST 2 effect base classes: AudioEffect (the core operations) and AudioEffectX (the 2.x
// extensions), plus AEffEditor, the interface an editor implements for the editor opcodes.
//
// Sections:
//   1. AEffEditor: what the dispatcher needs of an editor
//   2. AudioEffect: the AEffect record, the dispatcher and the core virtual operations
//   3. AudioEffectX: the extension operations and the host calls
//
// Threads: the dispatcher's editor opcodes arrive on the host's GUI thread; processing,
// processEvents and (in many hosts) automation on the audio thread; parameter and program
// operations on any thread. This layer takes no lock and allocates nothing after construction.
//
// Exceptions: none crosses the binary interface. Each entry of the AEffect record catches what
// the plug-in's operations throw and answers the interface's failure value: the dispatcher 0,
// getParameter 0, processReplacing a silent block, process and setParameter nothing. An editor
// whose open throws (out of memory) is closed again and the open answers 0: the plug-in goes on
// without its editor.
//
// Host texts: every text operation below receives a scratch buffer of kScratchTextSize bytes
// from the dispatcher, so an implementation may write its whole text; the dispatcher then copies
// it into the host's buffer, cut to the size the binary interface gives (vst2_abi.h). Texts from
// the host (program name, can-do) are read only up to their bound and arrive terminated.
#pragma once

#include <atomic>

#include "vst2_abi.h"

namespace vst2 {

class AudioEffect;

// Size of the scratch buffer every text operation receives, terminator included. An
// implementation may write up to kScratchTextSize - 1 characters.
constexpr int kScratchTextSize = 256;

// ---- 1. AEffEditor ----------------------------------------------------------------------------

// An editor belongs to its effect: constructing one registers it with the effect (which sets the
// has-editor flag), and the effect deletes it when the effect is deleted. An editor deleted
// before its effect unregisters itself, so the effect never deletes it twice.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor();
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // GUI thread. Stores a pointer to the editor's window rectangle; true when there is one.
    virtual bool getRect(ERect** rect) = 0;
    // GUI thread. parentWindow: HWND on Windows, an X11 Window id (as a pointer) on Linux.
    virtual bool open(void* parentWindow) = 0;
    virtual void close() = 0;
    virtual void idle() = 0;
    // GUI thread. Return -1 when the key was not used; any other value means it was used.
    virtual int32_t onKeyDown(VstKeyCode& key) {
        (void)key;
        return -1;
    }
    virtual int32_t onKeyUp(VstKeyCode& key) {
        (void)key;
        return -1;
    }
    virtual void setKnobMode(int32_t mode) { (void)mode; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
};

// ---- 2. AudioEffect ---------------------------------------------------------------------------

class AudioEffect {
public:
    AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();  // deletes the editor, if any
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Virtual operations, in the base's slot order. Threads and real-time safety:
    //   setParameter, getParameter   any thread, real-time safe
    //   process, processReplacing    the audio thread, real-time safe
    //   program and text operations  any thread, real-time safe (no allocation, no lock)
    //   setSampleRate .. close       the host's control thread, never during a block
    // Text operations receive a buffer of kScratchTextSize bytes (see the head of this file).
    virtual void setParameter(int32_t index, float value) {
        (void)index;
        (void)value;
    }
    virtual float getParameter(int32_t index) {
        (void)index;
        return 0.0f;
    }
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void setProgram(int32_t program) { curProgram.store(program); }
    virtual void setProgramName(char* name) { (void)name; }
    virtual void getProgramName(char* name) { name[0] = 0; }
    virtual void getParameterLabel(int32_t index, char* text) {
        (void)index;
        text[0] = 0;
    }
    virtual void getParameterDisplay(int32_t index, char* text) {
        (void)index;
        text[0] = 0;
    }
    virtual void getParameterName(int32_t index, char* text) {
        (void)index;
        text[0] = 0;
    }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual void open() {}
    virtual void close() {}
    virtual int32_t getChunk(void** data, bool isPreset) {
        (void)data;
        (void)isPreset;
        return 0;
    }

    // Dispatcher for every opcode; the static entries of the AEffect record forward here. Host
    // arguments are checked here (indices, program numbers, buffer pointers, text bounds) before
    // any virtual operation sees them.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // State and settings.
    AEffect* getAeffect() { return &cEffect; }
    int32_t getProgram() const { return curProgram.load(); }
    float getSampleRate() const { return sampleRate.load(); }
    int32_t getBlockSize() const { return blockSize.load(); }
    int32_t getNumPrograms() const { return numPrograms; }
    int32_t getNumParams() const { return numParams; }
    AEffEditor* getEditor() const { return editor; }
    void setEditor(AEffEditor* newEditor);  // sets or clears the has-editor flag
    void setNumInputs(int32_t n) { cEffect.numInputs = n; }
    void setNumOutputs(int32_t n) { cEffect.numOutputs = n; }
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setInitialDelay(int32_t frames) { cEffect.initialDelay = frames; }
    void canMono(bool state = true) { setFlag(kEffectFlagCanMono, state); }
    void canProcessReplacing(bool state = true) { setFlag(kEffectFlagCanReplacing, state); }
    void isSynth(bool state = true) { setFlag(kEffectFlagIsSynth, state); }

    // Host calls. Any thread; each is one call of the host callback (real-time safe as far as
    // the host's callback is). Without a host callback they do nothing and answer 0.
    int32_t getMasterVersion();  // kHostVersion: the host's answer
    // Stores through the plug-in's own setParameter, then sends kHostAutomate with index and
    // value. An index outside 0..numParams-1 is ignored; a non-finite value is sent as 0.
    virtual void setParameterAutomated(int32_t index, float value);
    void masterIdle();  // kHostIdle

protected:
    void setFlag(int32_t flag, bool state);
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    AEffect cEffect;
    HostCallback audioMaster;
    AEffEditor* editor = nullptr;             // set while constructing; owned
    std::atomic<float> sampleRate{44100.0f};  // written by the host, read by the audio thread
    std::atomic<int32_t> blockSize{1024};
    int32_t numPrograms;  // fixed at construction, never negative
    int32_t numParams;
    std::atomic<int32_t> curProgram{0};  // current program; read from any thread

private:
    // The entries of the AEffect record: they find the object and forward.
    static intptr_t VST2_CALL dispatchEntry(AEffect* e, int32_t opcode, int32_t index,
                                            intptr_t value, void* ptr, float opt);
    static void VST2_CALL processEntry(AEffect* e, float** inputs, float** outputs,
                                       int32_t sampleFrames);
    static void VST2_CALL processReplacingEntry(AEffect* e, float** inputs, float** outputs,
                                                int32_t sampleFrames);
    static void VST2_CALL setParameterEntry(AEffect* e, int32_t index, float value);
    static float VST2_CALL getParameterEntry(AEffect* e, int32_t index);
};

// ---- 3. AudioEffectX --------------------------------------------------------------------------

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams);

    // Extension operations, in slot order. processEvents runs on the audio thread before the
    // block it belongs to (real-time safe); the others on any thread, without allocating.
    virtual int32_t processEvents(VstEvents* events) {
        (void)events;
        return 0;
    }
    virtual bool canParameterBeAutomated(int32_t index) {
        (void)index;
        return true;
    }
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool copyProgram(int32_t destination) {
        (void)destination;
        return false;
    }
    virtual bool getInputProperties(int32_t index, VstPinProperties* properties);
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
    virtual int32_t getPlugCategory() { return 0; }
    virtual bool getEffectName(char* name) {
        (void)name;
        return false;
    }
    virtual bool getVendorString(char* text) {
        (void)text;
        return false;
    }
    virtual bool getProductString(char* text) {
        (void)text;
        return false;
    }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(char* text) {
        (void)text;
        return 0;
    }
    virtual int32_t getVstVersion() { return kVstVersion; }

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // Host calls: true when the host answered non-zero.
    bool wantEvents(int32_t filter = 1);  // kHostWantMidi
    bool beginEdit(int32_t index);        // kHostBeginEdit
    bool endEdit(int32_t index);          // kHostEndEdit
    // kHostProcessEvents, from inside processReplacing/process: the block's output events, with
    // frames counted from the block's start. True when the host took them.
    bool sendVstEventsToHost(VstEvents* events);
};

}  // namespace vst2
