// cantorix render IN OUT: an audio file through the plug-in, with its pitch report on request.
#include "tools/cli/verbs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/cantorix/scales.h"
#include "tools/cli/distinct_files.h"
#include "tools/cli/plugin_options.h"
#include "tools/cli/report_files.h"
#include "tools/cli/take_analysis.h"
#include "tools/host/param_values.h"
#include "tools/media/audio_file.h"
#include "tools/media/interrupt.h"
#include "tools/media/midi_effects.h"
#include "tools/media/midi_file.h"
#include "tools/media/progress.h"
#include "tools/media/renderer.h"

namespace cantorix::tools {

namespace {

std::string outputName(const std::string& path) { return path == "-" ? "standard output" : path; }

// The rate a render runs at when none is asked for: the input's, where the output's codec takes
// it (writableRate).
int renderRateFor(const RenderJob& job, const AudioReader& input) {
    return writableRate(
        outputFormatFor(job.output, input.format(), input.channels(), input.sampleRate(), job.outputType));
}

}  // namespace

int verbRender(const std::vector<std::string>& raw) {
    const CliArgs args(raw,
                       join({"--set", "--program", "--midi", "--block", "--rate", "--channels", "--report", "--csv", "--type",
                             "--quality", "--channel", "--key", "--scale"},
                            kCommonValues),
                       join({"--midi-notes-only"}, kCommonFlags));
    if (args.has("--help") || args.has("-h")) {
        std::fputs(verbUsageText("render").c_str(), stdout);
        return 0;
    }
    if (args.positional().size() != 2) throw UsageError("render needs an input and an output file: render IN OUT");
    RenderJob job;
    job.input = args.positional()[0];
    job.output = args.positional()[1];
    job.outputType = args.value("--type");
    job.quality = static_cast<double>(args.integer("--quality", 7, 0, 10)) / 10.0;
    job.blockSize = blockSizeOf(args);
    job.outputChannels = static_cast<int>(args.integer("--channels", 0, 1, 64));
    job.inputChannel = static_cast<int>(args.integer("--channel", 0, 1, 64));
    job.sampleRate = static_cast<int>(args.integer("--rate", 0, 8000, 384000));
    job.keepMono = args.has("--report") || args.has("--csv");
    job.progress = !quiet(args) && ProgressBar::stderrIsTerminal();
    DistinctFiles files;
    files.input(job.input);
    if (args.has("--midi")) files.input(args.value("--midi"));
    files.output(job.output, "the output");
    if (args.has("--report")) files.output(args.value("--report"), "the report");
    if (args.has("--csv")) files.output(args.value("--csv"), "the table");
    files.check();
    if (job.input == "-" && (args.value("--key") == "auto" || args.value("--scale") == "auto")) {
        throw UsageError("--key auto and --scale auto need an input file, not standard input");
    }

    // Inputs are checked before the plug-in runs, so that bad input fails fast.
    const AudioReader probe(job.input);
    if (isBlockCodec(probe.format().sndfileFormat) && !quiet(args)) {
        std::fprintf(stderr,
                     "%s: ADPCM input; the output is written as 16-bit PCM, at the input's length "
                     "(ADPCM would pad it to whole blocks)\n",
                     outputName(job.output).c_str());
    }
    if (job.sampleRate == 0) {
        const int rate = renderRateFor(job, probe);
        if (rate != probe.sampleRate()) {
            job.sampleRate = rate;
            if (!quiet(args)) {
                std::fprintf(stderr, "%s: Opus takes 8, 12, 16, 24 or 48 kHz; the %d Hz input is converted to %d Hz\n",
                             outputName(job.output).c_str(), probe.sampleRate(), job.sampleRate);
            }
        }
    }
    MidiFile midi;
    if (args.has("--midi")) midi = readMidiFile(args.value("--midi"));

    LoadedPlugin loaded;
    loadPlugin(loaded, args);
    host::PluginInstance& plugin = *loaded.plugin;
    if (job.inputChannel > probe.channels()) {
        throw UsageError("--channel " + std::to_string(job.inputChannel) + ": the input has " +
                         std::to_string(probe.channels()) + (probe.channels() == 1 ? " channel" : " channels"));
    }
    checkChannels(plugin, job.inputChannel > 0 ? 1 : probe.channels(), job.outputChannels);
    applyPluginSettings(plugin, args, !quiet(args));
    if (args.has("--key") || args.has("--scale")) {
        // Slot #1 gets the scale, Key the key; "auto" (or the one of them not given, beside an
        // auto) is found in the input first.
        std::string key = args.value("--key"), scale = args.value("--scale");
        if (key == "auto" || scale == "auto") {
            if (key.empty()) key = "auto";
            if (scale.empty()) scale = "auto";
            const KeyChoice choice = chooseKey(job.input, key, scale, job.progress);
            key = choice.key;
            scale = choice.scale;
            if (!quiet(args)) {
                std::fprintf(stderr, "found in %s: %s %s, %ld %% of the voiced time on its notes\n",
                             baseName(job.input).c_str(), key.c_str(), scale.c_str(), std::lround(choice.share * 100));
                for (const std::string& line : choice.report) std::fprintf(stderr, "  %s\n", line.c_str());
            }
        }
        if (!scale.empty()) {
            applySetting(plugin, "Select scale=#1");
            applySetting(plugin, "Scale#1=" + scale);
        }
        if (!key.empty()) applySetting(plugin, "Key=" + key);
    }
    size_t leftOut = 0;
    if (args.has("--midi")) {
        job.midi = toFrames(midi, job.sampleRate > 0 ? job.sampleRate : probe.sampleRate());
        if (args.has("--midi-notes-only")) {
            const size_t all = job.midi.size();
            job.midi.erase(std::remove_if(job.midi.begin(), job.midi.end(),
                                          [](const TimedMidi& m) { return !isNoteMessage(m.status); }),
                           job.midi.end());
            leftOut = all - job.midi.size();
        }
    }

    ReportFiles reports(args);
    // The audio file is completed last, so that a failure anywhere leaves no output at all.
    job.commitOutput = false;
    RenderResult result = renderFile(plugin, job);
    if (job.keepMono) {
        std::string scale;
        const int mask = activeScaleMask(plugin, &scale);
        ReportInfo info;
        info.title = "Pitch of " + baseName(job.input) + " before and after " + plugin.effectName();
        info.subtitle = scale.empty() ? "" : "correcting to " + scale;
        info.scaleMask = mask;
        info.seconds = static_cast<double>(result.frames) / result.sampleRate;
        const bool bar = job.progress;
        const std::vector<ReportCurve> curves = {
            {"input", kInputColor, analysePitch(result.inputMono, result.sampleRate, "analysing input ", bar)},
            {"output", kOutputColor, analysePitch(result.outputMono, result.sampleRate, "analysing output", bar)},
        };
        reports.write(curves, info);
    }
    throwIfInterrupted();
    result.writer->commit();
    reports.commit();
    if (!quiet(args)) {
        for (const std::string& line : result.midiEffects) std::fprintf(stderr, "%s\n", line.c_str());
    }
    // Said even when quiet: the output is most likely not what was wanted.
    for (const std::string& line : result.midiWarnings) std::fprintf(stderr, "%s\n", line.c_str());
    if (!quiet(args)) {
        std::string midiNote;
        if (args.has("--midi")) {
            midiNote = ", " + std::to_string(result.midiEvents) + " MIDI events";
            if (result.midiAfterEnd > 0) {
                midiNote += " (" + std::to_string(result.midiAfterEnd) + " after the end of the audio, not played)";
            }
            if (args.has("--midi-notes-only")) {
                midiNote += ", " + std::to_string(leftOut) + " other than notes left out";
            }
        }
        std::fprintf(stderr, "%s: %lld frames at %d Hz%s\n", outputName(job.output).c_str(),
                     static_cast<long long>(result.frames), result.sampleRate, midiNote.c_str());
    }
    return 0;
}

}  // namespace cantorix::tools
