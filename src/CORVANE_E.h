// PitchCorrectorWithEditor: the plug-in that the entry point creates. A PitchCorrector that owns
// the editor, hands it every parameter change, and turns the engine's tracked pitch into the
// input-pitch display: the pitch class of the nearest note and the deviation from it in cents,
// refreshed in 50 ms steps of audio time by the PitchMeter.
//
// Sections:
//   1. PitchMeter: the smoothing state of the display
//   2. EditorMailbox: what the plug-in hands to the editor across threads
//   3. PitchCorrectorWithEditor
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "CORVANE.h"
#include "heard_notes.h"

// ---- 1. PitchMeter ----------------------------------------------------------------------------

// Audio thread only. update() takes the pitch at the end of a block (a note number, 0 or less for
// none) and the block's duration; whenever 50 ms of audio have passed it takes a step: a pitch
// whose nearest note stays the same is smoothed towards, a new nearest note starts afresh.
struct PitchMeter {
    int note = -1;           // nearest note of the pitch shown
    int pitchClass = -1;     // note mod 12 (0 = C), -100 for no pitch
    float cents = -1.0f;     // deviation from note, -50..50, -100 for no pitch
    float smoothed = -1.0f;  // the smoothed pitch
    float elapsed = 0.0f;    // seconds left over from the last step, -0.05..0 after a step
    bool valid = false;      // a pitch is being shown
    float coefficient = 0.0f;

    static constexpr float kStepSeconds = 0.05f;

    PitchMeter() { setSampleRate(44100.0f); }
    void setSampleRate(float rate);
    void update(float value, float seconds);
};

// ---- 2. EditorMailbox -------------------------------------------------------------------------

// The hand-over from the plug-in to its editor. The audio thread (metering, MIDI note) and
// whichever thread changes a parameter only post here; the editor takes the items in its idle on
// the GUI thread and applies them to its controls. The audio thread never touches a GUI object.
//
// Each item is a latest-value slot: posting stores the value, then raises the item's flag
// (release); taking lowers the flag (acquire) and reads the value. A value posted twice before
// the editor looks is seen once, with the newer value. Nothing blocks, nothing allocates.
//
// Editor side, in idle:
//   uint64_t changed = mailbox.takeChangedParameters();   // bit i: parameter i changed;
//       read the value with getParameter(i) (what the editor's setParameter(i, v) would do)
//   float v; int n;
//   if (mailbox.takePitchClass(v)) ... setPitchClass(v)   // 0..11, -100 = no pitch
//   if (mailbox.takeCents(v)) ... setCents(v)             // -50..50, -100 = no pitch
//   if (mailbox.takeMidiNote(n)) ... setMidiNote(n)       // MIDI target note, -1 = none
//   if (mailbox.takeRedraw()) ... postUpdate()            // redraw at this idle
class EditorMailbox {
public:
    // Any thread, real-time safe.
    void postParameter(int index) {
        if (index >= 0 && index < 64)
            changedParameters.fetch_or(uint64_t{1} << index, std::memory_order_acq_rel);
    }
    void postRedraw() { redraw.store(true, std::memory_order_release); }
    void postPitchClass(float value) { pitchClass.post(value); }
    void postCents(float value) { cents.post(value); }
    void postMidiNote(int note) { midiNote.post(note); }
    // Audio thread: whether the editor asked for the meter's values again (see below).
    bool takeMeterRequest() {
        return meterRequest.load(std::memory_order_relaxed) &&
               meterRequest.exchange(false, std::memory_order_acq_rel);
    }

    // GUI thread.
    uint64_t takeChangedParameters() {
        return changedParameters.exchange(0, std::memory_order_acq_rel);
    }
    bool takeRedraw() { return redraw.exchange(false, std::memory_order_acq_rel); }
    bool takePitchClass(float& value) { return pitchClass.take(value); }
    bool takeCents(float& value) { return cents.take(value); }
    bool takeMidiNote(int& note) { return midiNote.take(note); }
    // A panel that has just opened shows no pitch; this asks the audio thread to send the
    // pitch class and cents again after its next block, even if they have not changed since.
    void requestMeterValues() { meterRequest.store(true, std::memory_order_release); }

private:
    template <typename T>
    struct Slot {
        std::atomic<T> value{};
        std::atomic<bool> changed{false};
        void post(T v) {
            value.store(v, std::memory_order_relaxed);
            changed.store(true, std::memory_order_release);
        }
        bool take(T& v) {
            if (!changed.exchange(false, std::memory_order_acq_rel)) return false;
            v = value.load(std::memory_order_relaxed);
            return true;
        }
    };

    std::atomic<uint64_t> changedParameters{0};
    std::atomic<bool> redraw{false};
    std::atomic<bool> meterRequest{false};
    Slot<float> pitchClass;
    Slot<float> cents;
    Slot<int> midiNote;
};

// ---- 3. PitchCorrectorWithEditor ---------------------------------------------------------------

class PitchCorrectorWithEditor : public PitchCorrector, private TrackerReportListener {
public:
    // Any thread (the host's, in the entry point).
    explicit PitchCorrectorWithEditor(vst2::HostCallback audioMaster);
    ~PitchCorrectorWithEditor() override;

    // Any thread, real-time safe: routing as PitchCorrector, then the editor is told.
    void setParameter(int32_t index, float value) override;
    // Any thread: as PitchCorrector; the meter follows with the engine, on the audio thread.
    void setSampleRate(float rate) override;

    // The editor's side of the hand-over (GUI thread).
    EditorMailbox& editorMailbox() { return mailbox; }

    // What the panel shows, as the last block left it, for formats that carry it to a panel of
    // another instance (LV2 output ports): the meter's pitch class (0..11, -100 for no pitch)
    // and cents (-50..50, -100 for no pitch), and the MIDI target note (-1 for none, and always
    // -1 outside the MIDI scales). Audio thread, after a block; real-time safe.
    struct DisplayState {
        float pitchClass;
        float cents;
        int midiNote;
    };
    DisplayState displayState() const;

    // Host thread, before the first block (the entry that the other formats' adaptors use):
    // from now on the notes the plug-in hears (HeardNotes) go to the host after each block, as
    // MIDI events through kHostProcessEvents, on the channel of "Midi channel". Off by default:
    // the VST 2 binaries send nothing.
    void sendHeardNotes();

protected:
    // Audio thread, real-time safe.
    void processBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing) override;
    bool routeParameter(int index) override;
    void sampleRateApplied(float rate) override;

private:
    void updateEditorMeter();
    float calibrationFromProgram();
    void engineWasReset() override;
    void trackerReported(int at, bool unvoiced, float pitch) override;
    void flushHeardNotes();

    float calibrationOffset = 0.0f;  // semitones, subtracted from the tracked pitch
    float shownPitchClass = 1e10f;   // last values handed to the editor; 1e10 = never
    float shownCents = 1e10f;
    PitchMeter meter;
    EditorMailbox mailbox;

    // The heard notes and the event list they are sent in (only with sendHeardNotes).
    bool heardNotesOn = false;
    HeardNotes heardNotes;
    vst2::VstMidiEvent noteRecords[HeardNotes::kCapacity] = {};
    alignas(vst2::VstEvents) unsigned char noteList[offsetof(vst2::VstEvents, events) +
                                                    HeardNotes::kCapacity * sizeof(vst2::VstEvent*)] = {};
};
