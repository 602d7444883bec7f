// cantorix demo [IN]: a synthesised (or given) sung phrase corrected, with its report and a
// one-line summary of how far the voice sat from the notes before and after.
#include "tools/cli/verbs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sndfile.h>

#include "tools/analysis/voice_synth.h"
#include "tools/cantorix/scales.h"
#include "tools/cli/distinct_files.h"
#include "tools/cli/plugin_options.h"
#include "tools/cli/report_files.h"
#include "tools/media/audio_file.h"
#include "tools/media/progress.h"
#include "tools/media/renderer.h"

namespace cantorix::tools {

int verbDemo(const std::vector<std::string>& raw) {
    const CliArgs args(raw, join({"--set", "--program", "--block", "--out", "--key", "--scale", "--rate"}, kCommonValues),
                       kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(verbUsageText("demo").c_str(), stdout);
        return 0;
    }
    if (args.positional().size() > 1) throw UsageError("demo takes at most one input file: demo [IN]");
    const std::string dir = args.value("--out", "cantorix-demo");
    const std::string keyName = args.value("--key", "A");
    const std::string scaleName = args.value("--scale", "MINOR");
    const int key = keyFromName(keyName);
    if (key < 0) throw UsageError("--key " + keyName + ": expected a note name such as C, F#, Bb");
    const int rate = static_cast<int>(args.integer("--rate", 44100, 8000, 384000));
    const std::string inPath = dir + "/demo-input.wav";
    const std::string outPath = dir + "/demo-output.wav";
    const std::string svgPath = dir + "/demo-report.svg";
    DistinctFiles files;
    if (!args.positional().empty()) files.input(args.positional()[0]);
    files.output(inPath, "the demo's input copy");
    files.output(outPath, "the demo's output");
    files.output(svgPath, "the demo's report");
    files.check();

    LoadedPlugin loaded;
    loadPlugin(loaded, args);
    host::PluginInstance& plugin = *loaded.plugin;
    applyPluginSettings(plugin, args, false);
    selectScale(plugin, keyName, scaleName);
    std::string description;
    int mask = activeScaleMask(plugin, &description);

    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        throw std::runtime_error(dir + ": " + std::strerror(errno));
    }
    if (args.positional().empty()) {
        const int inC = scaleMaskInC(scaleName);
        const std::vector<float> voice =
            synthesizeVoice(demoPhrase(key, inC > 0 ? transposeMask(inC, key) : mask), rate);
        writeAudioFile(inPath, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, rate}, {voice});
    } else {
        const AudioData given = readAudioFile(args.positional()[0]);
        checkChannels(plugin, static_cast<int>(given.channels.size()), 0);
        writeAudioFile(inPath, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, static_cast<int>(given.channels.size()), given.format.sampleRate},
                       given.channels);
    }

    RenderJob job;
    job.input = inPath;
    job.output = outPath;
    job.blockSize = blockSizeOf(args);
    job.sampleRate = args.has("--rate") ? rate : 0;
    job.keepMono = true;
    job.progress = !quiet(args) && ProgressBar::stderrIsTerminal();
    const RenderResult result = renderFile(plugin, job);

    const double sr = result.sampleRate;
    ReportCurve before{"before", kInputColor, analysePitch(result.inputMono, sr, "analysing input ", job.progress)};
    ReportCurve after{"after", kOutputColor, analysePitch(result.outputMono, sr, "analysing output", job.progress)};
    const DeviationStats a = deviationFromNotes(before.frames, mask);
    const DeviationStats b = deviationFromNotes(after.frames, mask);
    ReportInfo info;
    info.title = "cantorix demo: a sung phrase before and after " + plugin.effectName();
    info.subtitle = "correcting to " + description + "; distance from the nearest note: median " +
                    std::to_string(static_cast<int>(std::lround(a.medianCents))) + " -> " +
                    std::to_string(static_cast<int>(std::lround(b.medianCents))) + " cents";
    info.scaleMask = mask;
    info.seconds = static_cast<double>(result.frames) / sr;
    OutputFile::writeText(svgPath, pitchReportSvg({before, after}, info));

    if (a.voicedFrames == 0) {
        std::printf(
            "%s, %.1f s: no voiced frame found in the input (silence, noise, or a pitch outside 70 "
            "to 1000 Hz)\n",
            description.c_str(), info.seconds);
    } else {
        std::printf(
            "%s, %.1f s: off the nearest note before: median %.1f cents, 90%% %.1f cents; "
            "after: median %.1f cents, 90%% %.1f cents\n",
            description.c_str(), info.seconds, a.medianCents, a.p90Cents, b.medianCents, b.p90Cents);
    }
    if (!quiet(args)) {
        std::printf("wrote %s, %s and %s\n", inPath.c_str(), outPath.c_str(), svgPath.c_str());
    }
    return 0;
}

}  // namespace cantorix::tools
