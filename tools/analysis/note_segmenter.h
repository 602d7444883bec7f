// The sung notes of a pitch track: where each note starts and ends, the note it is on and how
// loud it is. Frames come in as the pitch estimate makes them (PitchStream); notes come out when
// the voiced stretch that holds them has ended, so memory is that of one stretch.
//
// A voiced stretch is a run of voiced frames in which no unvoiced gap is longer than
// `maxGapSeconds` (a breath or a rest ends it; a dropout of the tracker does not). Within a
// stretch the notes are the path through the semitones that costs least (Viterbi): each frame
// costs the squared distance of its pitch from the semitone (capped, so that an octave error is
// one bad frame and no more), and each change of note costs `switchCost`. A vibrato or a scoop
// costs less where it is than two changes of note, so it stays one note; a new note held for a
// few tens of milliseconds pays for its change. Notes shorter than `minNoteSeconds` are given to
// the neighbour nearer in pitch (at the edges of a stretch, where scoops and fall-offs are, the
// limit is longer), neighbours that end up on the same note are joined, and a change of note
// inside a stretch is placed where the glide into the new note begins.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tools/analysis/pitch_estimate.h"

namespace cantorix::tools {

struct SegmenterOptions {
    double maxGapSeconds = 0.03;   // unvoiced gaps up to this long stay inside a note
    double minNoteSeconds = 0.06;  // shorter notes join a neighbour
    double minEdgeNoteSeconds = 0.12;  // at the start or end of a stretch (a scoop, a fall-off)
    double maxGlideBackSeconds = 0.08;  // how far a note's start may move back into its glide
    double minRunSeconds = 0.05;   // shorter voiced stretches are dropped (noise, clicks)
    double sigma = 0.5;            // semitones: the distance that costs as much as one unit
    double switchCost = 0.15;      // a change of note, in units times seconds
    double maxRunSeconds = 300;    // a longer stretch is cut there, to bound memory
    bool keepCurve = true;         // fill each note's pitch curve (for pitch bends)
};

struct TranscribedNote {
    double onset = 0;    // seconds
    double offset = 0;   // seconds
    double pitch = 0;    // the median note number of its frames (fractional)
    int note = 0;        // the whole note it is taken for: the nearest, or as snapNotes() sets it
    float level = 0;     // the highest RMS level of its frames
    // The pitch of each voiced frame of the note (seconds, note number), for pitch bends; empty
    // unless the segmenter keeps curves.
    std::vector<std::pair<double, float>> curve;
};

class NoteSegmenter {
public:
    using Sink = std::function<void(TranscribedNote&&)>;
    NoteSegmenter(double hopSeconds, const SegmenterOptions& options, Sink sink);

    void add(const PitchFrame& frame);
    // Ends the last stretch.
    void finish();

private:
    struct Voiced {
        double seconds;
        float note;
        float level;
    };
    void endRun();
    void segment(const std::vector<Voiced>& run);

    double hop_;
    SegmenterOptions o_;
    Sink sink_;
    std::vector<Voiced> run_;
    double lastVoiced_ = -1e9;
};

// Sets each note's `note` to the nearest note allowed by `mask` (bit k = pitch class k; 0 = all
// twelve) and joins notes that touch and end up on the same note.
void snapNotes(std::vector<TranscribedNote>& notes, int mask);

// The whole list of notes of a pitch track.
std::vector<TranscribedNote> segmentNotes(const std::vector<PitchFrame>& frames, double hopSeconds,
                                          const SegmenterOptions& options = {});

}  // namespace cantorix::tools
