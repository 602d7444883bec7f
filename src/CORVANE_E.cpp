// PitchCorrectorWithEditor and its PitchMeter: editor hand-over and input-pitch metering.
#include "CORVANE_E.h"

#include <algorithm>
#include <cmath>

#ifdef CANTORIX_WITH_EDITOR
#include "CORVANE_EDITOR.h"
#endif
#include "vst/NoteNumber.h"

// ---- PitchMeter -------------------------------------------------------------------------------

void PitchMeter::setSampleRate(float rate) {
    coefficient = static_cast<float>(1.0 - std::pow(0.9, 32000.0 / rate));
}

void PitchMeter::update(float value, float seconds) {
    float t = elapsed + seconds;
    if (t > 0.0f) {
        while (t > 0.0f) {
            t = t - kStepSeconds;
            elapsed = t;
            if (!(value > 0.0f)) {  // no pitch (NaN included)
                valid = false;
            } else {
                const int n = static_cast<int>(std::floor(value + 0.5f));
                if (valid && n == note) {
                    smoothed = smoothed + (value - smoothed) * coefficient;
                } else {
                    smoothed = value;
                    note = n;
                    valid = true;
                }
            }
        }
    } else {
        elapsed = t;
    }
    if (valid) {
        cents = std::clamp((smoothed - float(note)) * 100.0f, -50.0f, 50.0f);
        pitchClass = ((note % 12) + 12) % 12;
    } else {
        pitchClass = -100;
        cents = -100.0f;
    }
}

// ---- PitchCorrectorWithEditor -------------------------------------------------------------------

PitchCorrectorWithEditor::PitchCorrectorWithEditor(vst2::HostCallback audioMaster)
    : PitchCorrector(audioMaster) {
    meter = PitchMeter();
    meter.setSampleRate(44100.0f);
#ifdef CANTORIX_WITH_EDITOR
    // Registers itself as this plug-in's editor (sets the has-editor flag); the base deletes it.
    new CorrectorEditor(this, &mailbox);
#endif
    shownPitchClass = shownCents = 1e10f;
    calibrationOffset = calibrationFromProgram();
}

PitchCorrectorWithEditor::~PitchCorrectorWithEditor() = default;

float PitchCorrectorWithEditor::calibrationFromProgram() {
    const double c = plainInt(kParamCalibration);
    return static_cast<float>(NoteNumber::semitonesAbove440(c));
}

void PitchCorrectorWithEditor::setParameter(int32_t index, float value) {
    PitchCorrector::setParameter(index, value);
    if (getEditor()) {
        mailbox.postParameter(index);
        mailbox.postRedraw();
    }
}

void PitchCorrectorWithEditor::setSampleRate(float rate) { PitchCorrector::setSampleRate(rate); }

void PitchCorrectorWithEditor::sampleRateApplied(float rate) { meter.setSampleRate(rate); }

bool PitchCorrectorWithEditor::routeParameter(int index) {
    const bool scale = PitchCorrector::routeParameter(index);
    if (index == kParamCalibration) calibrationOffset = calibrationFromProgram();
    return scale;
}

void PitchCorrectorWithEditor::processBlock(float** inputs, float** outputs, int32_t sampleFrames,
                                            bool replacing) {
    if (sampleFrames <= 0) return;
    heardNotes.beginBlock();
    applyHostRequests();  // a reset clears the MIDI note before it is compared below
    const int previousNote = midiNote;
    PitchCorrector::processBlock(inputs, outputs, sampleFrames, replacing);

    const float pitch = engine->getPitch();
    meter.update(pitch == 0.0f ? 0.0f : pitch - calibrationOffset,
                 static_cast<float>(sampleFrames) / engineRate);
    updateEditorMeter();
    if (midiMode && midiNote != previousNote && getEditor()) {
        mailbox.postMidiNote(midiNote);
        mailbox.postRedraw();
    }
    if (heardNotesOn) flushHeardNotes();
}

void PitchCorrectorWithEditor::sendHeardNotes() {
    heardNotesOn = true;
    engine->setReportListener(this);
}

void PitchCorrectorWithEditor::engineWasReset() {
    if (heardNotesOn) heardNotes.stop(0);
}

// The same value the meter is given: no pitch while unvoiced, else the pitch in the calibrated
// tuning.
void PitchCorrectorWithEditor::trackerReported(int at, bool unvoiced, float pitch) {
    const float shown = unvoiced || pitch == 0.0f ? 0.0f : pitch - calibrationOffset;
    heardNotes.report(engineRunFrame + at, shown, midiChannel);
}

void PitchCorrectorWithEditor::flushHeardNotes() {
    const int32_t n = heardNotes.count();
    if (n == 0) return;
    auto* list = reinterpret_cast<vst2::VstEvents*>(noteList);
    auto** pointers = reinterpret_cast<vst2::VstEvent**>(noteList + offsetof(vst2::VstEvents, events));
    list->numEvents = n;
    list->reserved = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HeardNotes::Event& e = heardNotes.event(i);
        vst2::VstMidiEvent& r = noteRecords[i];
        r = vst2::VstMidiEvent{};
        r.type = vst2::kEventTypeMidi;
        r.byteSize = static_cast<int32_t>(sizeof r);
        r.deltaFrames = e.frame;
        r.midiData[0] = e.status;
        r.midiData[1] = e.note;
        r.midiData[2] = e.velocity;
        pointers[i] = reinterpret_cast<vst2::VstEvent*>(&r);
    }
    sendVstEventsToHost(list);
}

PitchCorrectorWithEditor::DisplayState PitchCorrectorWithEditor::displayState() const {
    return DisplayState{static_cast<float>(meter.pitchClass), meter.cents,
                        midiMode ? midiNote : -1};
}

void PitchCorrectorWithEditor::updateEditorMeter() {
    if (!getEditor()) return;
    if (mailbox.takeMeterRequest()) shownPitchClass = shownCents = 1e10f;  // send both again
    const float pitchClass = static_cast<float>(meter.pitchClass);
    bool changed = false;
    if (shownPitchClass != pitchClass) {
        mailbox.postPitchClass(pitchClass);
        shownPitchClass = pitchClass;
        changed = true;
    }
    if (shownCents != meter.cents) {
        mailbox.postCents(meter.cents);
        shownCents = meter.cents;
        changed = true;
    }
    if (changed) mailbox.postRedraw();
}
