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
// Host texts: every text operation below receives a scratch buffer of kScratchTextSize bytes
// from the dispatcher, so an implementation may write its whole text; the dispatcher then copies
// it into the host's buffer, cut to the size the binary interface gives (vst2_abi.h). Texts from
// the host (program name, can-do) are read only up to their bound and arrive terminated.
#pragma once

#include "vst2_abi.h"

namespace vst2 {

class AudioEffect;

constexpr int kScratchTextSize = 256;

// ---- 1. AEffEditor ----------------------------------------------------------------------------

// An editor belongs to its effect: constructing one registers it with the effect (which sets the
// has-editor flag), and the effect deletes it when the effect is deleted.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // GUI thread. Stores a pointer to the editor's window rectangle; true when there is one.
    virtual bool getRect(ERect** rect) = 0;
    // GUI thread. parentWindow: HWND on Windows, an X11 Window id (as a pointer) on Linux.
    virtual bool open(void* parentWindow) = 0;
    virtual void close() = 0;
    virtual void idle() = 0;
    // GUI thread. Return -1 when the key was not used; any other value means it was used.
    virtual int32_t onKeyDown(VstKeyCode& key) { (void)key; return -1; }
    virtual int32_t onKeyUp(VstKeyCode& key) { (void)key; return -1; }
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

    // Virtual operations, in the base's slot order.
    virtual void setParameter(int32_t index, float value) { (void)index; (void)value; }
    virtual float getParameter(int32_t index) { (void)index; return 0.0f; }
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual void setProgramName(char* name) { (void)name; }
    virtual void getProgramName(char* name) { name[0] = 0; }
    virtual void getParameterLabel(int32_t index, char* text) { (void)index; text[0] = 0; }
    virtual void getParameterDisplay(int32_t index, char* text) { (void)index; text[0] = 0; }
    virtual void getParameterName(int32_t index, char* text) { (void)index; text[0] = 0; }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual void open() {}
    virtual void close() {}
    virtual int32_t getChunk(void** data, bool isPreset) { (void)data; (void)isPreset; return 0; }

    // Dispatcher for every opcode; the static entries of the AEffect record forward here.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // State and settings.
    AEffect* getAeffect() { return &cEffect; }
    int32_t getProgram() const { return curProgram; }
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }
    AEffEditor* getEditor() const { return editor; }
    void setEditor(AEffEditor* newEditor);  // sets or clears the has-editor flag
    void setNumInputs(int32_t n) { cEffect.numInputs = n; }
    void setNumOutputs(int32_t n) { cEffect.numOutputs = n; }
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setInitialDelay(int32_t frames) { cEffect.initialDelay = frames; }
    void canMono(bool state = true) { setFlag(kEffectFlagCanMono, state); }
    void canProcessReplacing(bool state = true) { setFlag(kEffectFlagCanReplacing, state); }
    void isSynth(bool state = true) { setFlag(kEffectFlagIsSynth, state); }

    // Host calls.
    int32_t getMasterVersion();                                // kHostVersion
    virtual void setParameterAutomated(int32_t index, float value);  // setParameter, then kHostAutomate
    void masterIdle();                                         // kHostIdle

protected:
    void setFlag(int32_t flag, bool state);
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    AEffect cEffect;
    HostCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
};

// ---- 3. AudioEffectX --------------------------------------------------------------------------

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams);

    // Extension operations, in slot order.
    virtual int32_t processEvents(VstEvents* events) { (void)events; return 0; }
    virtual bool canParameterBeAutomated(int32_t index) { (void)index; return true; }
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool copyProgram(int32_t destination) { (void)destination; return false; }
    virtual bool getInputProperties(int32_t index, VstPinProperties* properties);
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
    virtual int32_t getPlugCategory() { return 0; }
    virtual bool getEffectName(char* name) { (void)name; return false; }
    virtual bool getVendorString(char* text) { (void)text; return false; }
    virtual bool getProductString(char* text) { (void)text; return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(char* text) { (void)text; return 0; }
    virtual int32_t getVstVersion() { return kVstVersion; }

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // Host calls.
    bool wantEvents(int32_t filter = 1);  // kHostWantMidi
    bool beginEdit(int32_t index);        // kHostBeginEdit
    bool endEdit(int32_t index);          // kHostEndEdit
};

}  // namespace vst2
