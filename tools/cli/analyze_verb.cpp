// cantorix analyze IN: the tracked pitch of a file as CSV and SVG.
#include "tools/cli/verbs.h"

#include <cstdio>

#include "tools/cantorix/scales.h"
#include "tools/cli/distinct_files.h"
#include "tools/cli/plugin_options.h"
#include "tools/cli/report_files.h"
#include "tools/media/audio_file.h"
#include "tools/media/interrupt.h"
#include "tools/media/progress.h"

namespace cantorix::tools {

namespace {

int maskFromOptions(const CliArgs& args, std::string* description) {
    if (!args.has("--scale") && !args.has("--key")) return 0;
    const std::string keyName = args.value("--key", "C");
    const int key = keyFromName(keyName);
    if (key < 0) throw UsageError("--key " + keyName + ": expected a note name such as C, F#, Bb");
    const std::string scaleName = args.value("--scale", "CHROMATIC");
    const int inC = scaleMaskInC(scaleName);
    if (inC <= 0) {
        throw UsageError("--scale " + scaleName +
                         ": expected CHROMATIC, MAJOR, MINOR, HARMONIC MINOR, MELODIC MINOR, WHOLE TONE, "
                         "BLUES, ARABIAN, DORIAN, PHRYGIAN, LYDIAN, MIXOLYDIAN or LOCRIAN");
    }
    if (description) *description = keyName + " " + scaleName;
    return transposeMask(inC, key);
}

}  // namespace

int verbAnalyze(const std::vector<std::string>& raw) {
    const CliArgs args(raw, {"--csv", "--report", "--key", "--scale"}, kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(verbUsageText("analyze").c_str(), stdout);
        return 0;
    }
    if (args.positional().size() != 1) throw UsageError("analyze needs one input file: analyze IN");
    const std::string in = args.positional()[0];
    std::string scale;
    const int mask = maskFromOptions(args, &scale);
    DistinctFiles files;
    files.input(in);
    if (args.has("--report")) files.output(args.value("--report"), "the report");
    if (args.has("--csv")) files.output(args.value("--csv"), "the table");
    files.check();
    const AudioData data = readAudioFile(in);
    std::vector<float> mono(static_cast<size_t>(data.frames()), 0.0f);
    for (const auto& ch : data.channels) {
        for (size_t i = 0; i < mono.size(); ++i) mono[i] += ch[i] / static_cast<float>(data.channels.size());
    }
    const std::vector<ReportCurve> curves = {
        {"pitch", kOutputColor,
         analysePitch(mono, data.format.sampleRate, "analysing", !quiet(args) && ProgressBar::stderrIsTerminal())}};
    ReportInfo info;
    info.title = "Pitch of " + baseName(in);
    info.subtitle = scale;
    info.scaleMask = mask;
    info.seconds = static_cast<double>(mono.size()) / data.format.sampleRate;
    if (!args.has("--csv") && !args.has("--report")) {
        std::fputs(pitchReportCsv(curves, mask).c_str(), stdout);
        return 0;
    }
    ReportFiles reports(args);
    reports.write(curves, info);
    throwIfInterrupted();
    reports.commit();
    if (!quiet(args)) {
        const DeviationStats s = deviationFromNotes(curves[0].frames, mask);
        if (s.voicedFrames == 0) {
            std::fprintf(stderr, "%s: no voiced frame found (silence, noise, or a pitch outside 70 to 1000 Hz)\n",
                         displayName(in).c_str());
            return 0;
        }
        std::fprintf(stderr, "%s: %zu voiced frames, median %.1f cents and 90%% within %.1f cents of the nearest %s\n",
                     in.c_str(), s.voicedFrames, s.medianCents, s.p90Cents, mask ? "scale note" : "note");
    }
    return 0;
}

}  // namespace cantorix::tools
