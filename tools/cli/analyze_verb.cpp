// cantorix analyze IN: the tracked pitch of a file as CSV and SVG, its notes as a Standard MIDI
// File, and its key and scale among the plug-in's. The file is streamed: memory stays flat in
// its length, apart from the curve an SVG report draws and the notes a MIDI file holds.
#include "tools/cli/verbs.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "tools/analysis/note_segmenter.h"
#include "tools/analysis/notes_to_midi.h"
#include "tools/analysis/pitch_class_profile.h"
#include "tools/cantorix/key_finder.h"
#include "tools/cantorix/scales.h"
#include "tools/cli/distinct_files.h"
#include "tools/cli/plugin_options.h"
#include "tools/cli/report_files.h"
#include "tools/cli/take_analysis.h"
#include "tools/media/audio_file.h"
#include "tools/media/interrupt.h"
#include "tools/media/midi_writer.h"
#include "tools/media/progress.h"

namespace cantorix::tools {

namespace {

const char* const kScaleList =
    "CHROMATIC, MAJOR, MINOR, HARMONIC MINOR, MELODIC MINOR, WHOLE TONE, BLUES, ARABIAN, DORIAN, PHRYGIAN, "
    "LYDIAN, MIXOLYDIAN or LOCRIAN";

// The notes to measure against and snap to, from --key and --scale (neither "auto").
int maskFromOptions(const std::string& keyName, const std::string& scaleName, std::string* description) {
    const int key = keyFromName(keyName);
    if (key < 0) throw UsageError("--key " + keyName + ": expected a note name such as C, F#, Bb, or auto");
    const int inC = scaleMaskInC(scaleName);
    if (inC <= 0) throw UsageError("--scale " + scaleName + ": expected " + kScaleList + ", or auto");
    if (description) *description = keyName + " " + scaleName;
    return transposeMask(inC, key);
}

// The CSV, written row by row as the frames come.
class CsvStream {
public:
    CsvStream(OutputFile* file, int mask) : file_(file), mask_(mask) { put(pitchCsvHeader({"pitch"})); }
    void add(const PitchFrame& f) {
        pending_ += pitchCsvRow(f.seconds, {&f}, mask_);
        if (pending_.size() > (1 << 16)) flush();
    }
    void flush() {
        put(pending_);
        pending_.clear();
    }

private:
    void put(const std::string& s) {
        if (file_) {
            file_->write(s);
        } else if (!s.empty() && std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) {
            throw std::runtime_error("standard output: write error");
        }
    }
    OutputFile* file_;
    int mask_;
    std::string pending_;
};

}  // namespace

int verbAnalyze(const std::vector<std::string>& raw) {
    const CliArgs args(raw, {"--csv", "--report", "--key", "--scale", "--midi", "--bend-range", "--tempo", "--midi-channel"},
                       join({"--bend", "--find-key"}, kCommonFlags));
    if (args.has("--help") || args.has("-h")) {
        std::fputs(verbUsageText("analyze").c_str(), stdout);
        return 0;
    }
    if (args.positional().size() != 1) throw UsageError("analyze needs one input file: analyze IN");
    const std::string in = args.positional()[0];
    const bool given = args.has("--key") || args.has("--scale");
    const std::string keyArg = args.value("--key", args.has("--scale") && args.value("--scale") == "auto" ? "auto" : "C");
    const std::string scaleArg = args.value("--scale", keyArg == "auto" ? "auto" : "CHROMATIC");
    const bool autoKey = keyArg == "auto" || scaleArg == "auto";
    const bool findKey = args.has("--find-key") || autoKey;
    std::string scaleText;
    int mask = 0;
    if (given && !autoKey) mask = maskFromOptions(keyArg, scaleArg, &scaleText);
    if (autoKey) {
        if (keyArg != "auto" && keyFromName(keyArg) < 0) throw UsageError("--key " + keyArg + ": expected a note name such as C, F#, Bb, or auto");
        if (scaleArg != "auto" && (scaleMaskInC(scaleArg) <= 0 || scaleMaskInC(scaleArg) == 0xFFF)) {
            throw UsageError("--scale " + scaleArg + ": with auto, expected a scale with a key (MAJOR, MINOR, ...)");
        }
    }
    const bool wantMidi = args.has("--midi");
    const bool bend = args.has("--bend");
    if ((bend || args.has("--bend-range") || args.has("--tempo") || args.has("--midi-channel")) && !wantMidi) {
        throw UsageError("--bend, --bend-range, --tempo and --midi-channel go with --midi FILE.mid");
    }
    NotesToMidiOptions midiOptions;
    midiOptions.bend = bend || args.has("--bend-range");
    midiOptions.bendRange = static_cast<int>(args.integer("--bend-range", 2, 1, 24));
    midiOptions.channel = static_cast<int>(args.integer("--midi-channel", 1, 1, 16));
    MidiWriteOptions writeOptions;
    writeOptions.bpm = args.real("--tempo", 120, 20, 300);
    writeOptions.trackName = baseName(in);
    DistinctFiles files;
    files.input(in);
    if (args.has("--report")) files.output(args.value("--report"), "the report");
    if (args.has("--csv")) files.output(args.value("--csv"), "the table");
    if (wantMidi) files.output(args.value("--midi"), "the MIDI file");
    files.check();
    std::unique_ptr<OutputFile> midiOut;
    if (wantMidi) {
        midiOut = std::make_unique<OutputFile>(
            checkedOutputName(args.value("--midi"), "mid", "the notes are written as a Standard MIDI File"));
    }
    ReportFiles reports(args);
    const bool csvToStdout = !args.has("--csv") && !args.has("--report") && !wantMidi && !findKey;

    // One pass over the file; each frame goes to whatever was asked for.
    std::vector<PitchFrame> curve;  // for the SVG only
    std::unique_ptr<CsvStream> csv;
    if (reports.csv || csvToStdout) csv = std::make_unique<CsvStream>(reports.csv.get(), mask);
    DeviationCounter deviation(mask);
    PitchClassProfile profile;
    std::vector<TranscribedNote> notes;
    std::unique_ptr<NoteSegmenter> segmenter;
    double hop = 0;
    const bool bar = !quiet(args) && ProgressBar::stderrIsTerminal();
    const StreamedTake take = streamPitch(
        in, "analysing", bar,
        [&](const StreamedTake& t) {
            hop = t.hopSeconds;
            if (wantMidi) {
                SegmenterOptions so;
                so.keepCurve = midiOptions.bend;
                segmenter = std::make_unique<NoteSegmenter>(
                    hop, so, [&](TranscribedNote&& n) { notes.push_back(std::move(n)); });
            }
        },
        [&](const PitchFrame& f) {
            if (reports.svg) curve.push_back(f);
            if (csv) csv->add(f);
            deviation.add(f);
            if (findKey) profile.add(f, hop);
            if (segmenter) segmenter->add(f);
        });
    if (csv) csv->flush();
    if (segmenter) segmenter->finish();
    const DeviationStats stats = deviation.stats();

    if (findKey && stats.voicedFrames > 0) {
        // A key or scale given (not auto) keeps the ranking to it; CHROMATIC keeps nothing.
        const int onlyKey = args.has("--key") && keyArg != "auto" ? keyFromName(keyArg) : -1;
        std::string onlyScale = args.has("--scale") && scaleArg != "auto" ? scaleChoiceName(scaleArg) : "";
        if (onlyScale == "CHROMATIC") onlyScale.clear();
        const std::vector<KeyCandidate> ranked = rankKeys(profile, onlyKey, onlyScale);
        const double tuning = profile.tuningCents();
        std::string tuned;
        if (std::fabs(tuning) >= 5) {
            tuned = ", the voice sitting " + std::to_string(std::lround(std::fabs(tuning))) +
                    (tuning > 0 ? " cents sharp" : " cents flat") + " of A = 440 Hz";
        }
        std::printf("%s: the keys and scales whose notes hold the most of the voiced time (weighted by level and "
                    "duration)%s\n",
                    displayName(in).c_str(), tuned.c_str());
        for (const std::string& line : keyReport(ranked, profile)) std::printf("  %s\n", line.c_str());
        if (autoKey) {
            mask = ranked[0].mask;
            scaleText = ranked[0].name();
        }
    }
    if (reports.svg) {
        ReportInfo info;
        info.title = "Pitch of " + baseName(in);
        info.subtitle = scaleText;
        info.scaleMask = mask;
        info.seconds = static_cast<double>(take.frames) / take.sampleRate;
        reports.svg->write(pitchReportSvg({{"pitch", kOutputColor, std::move(curve)}}, info));
    }
    if (midiOut) {
        snapNotes(notes, mask);
        const std::vector<uint8_t> bytes = encodeMidiFile(notesToMidi(notes, midiOptions), writeOptions);
        midiOut->write(std::string(bytes.begin(), bytes.end()));
    }
    throwIfInterrupted();
    if (midiOut) midiOut->commit();
    reports.commit();
    if (quiet(args)) return 0;
    if (stats.voicedFrames == 0) {
        std::fprintf(stderr, "%s: no voiced frame found (silence, noise, or a pitch outside 70 to 1000 Hz)\n",
                     displayName(in).c_str());
        return 0;
    }
    if (midiOut) {
        char span[64] = "";
        if (!notes.empty()) std::snprintf(span, sizeof span, " from %.2f s to %.2f s", notes.front().onset, notes.back().offset);
        const std::string bends = midiOptions.bend ? ", pitch bends with a range of " + std::to_string(midiOptions.bendRange) +
                                                         " semitones (stated at the start, RPN 0)"
                                                   : "";
        std::fprintf(stderr, "%s: %zu notes%s, at %g bpm with %d ticks per quarter note%s\n", midiOut->path().c_str(),
                     notes.size(), span, writeOptions.bpm, ticksPerQuarterFor(writeOptions.bpm), bends.c_str());
        if (mask != 0) std::fprintf(stderr, "  notes snapped to %s\n", scaleText.c_str());
    }
    if (!csvToStdout && !findKey) {
        std::fprintf(stderr, "%s: %zu voiced frames, median %.1f cents and 90%% within %.1f cents of the nearest %s\n",
                     in.c_str(), stats.voicedFrames, stats.medianCents, stats.p90Cents, mask ? "scale note" : "note");
    }
    return 0;
}

}  // namespace cantorix::tools
