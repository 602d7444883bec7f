// The verbs of the cantorix command-line host.
//
// Sections:
//   1. Usage and shared option handling (plug-in, parameters, program, block size)
//   2. render
//   3. info
//   4. analyze
//   5. demo
#include "tools/cli/verbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/media/audio_file.h"
#include "tools/cli/args.h"
#include "tools/host/plugin_host.h"
#include "tools/media/midi_file.h"
#include "tools/media/output_file.h"
#include "tools/host/param_values.h"
#include "tools/analysis/pitch_estimate.h"
#include "tools/analysis/pitch_report.h"
#include "tools/media/progress.h"
#include "tools/media/renderer.h"
#include "tools/analysis/scales.h"
#include "tools/analysis/voice_synth.h"

#include <sndfile.h>

namespace cantorix::tools {

// ---- 1. Usage and shared options -----------------------------------------------------------------

const char* usageText() {
    return "usage: cantorix VERB [options]\n"
           "\n"
           "  render IN OUT     process an audio file (WAV, FLAC, AIFF) through the plug-in\n"
           "      --set NAME=VALUE   set a parameter by its name and display text (repeatable),\n"
           "                         e.g. --set \"Scale#1=HARMONIC MINOR\" --set Key=D# --set Ratio=80\n"
           "      --program N        select program N first\n"
           "      --midi FILE.mid    play a Standard MIDI File into the plug-in, sample-accurately\n"
           "      --block N          frames per block (default 512)\n"
           "      --rate HZ          run the plug-in at this rate; the input is converted to it\n"
           "                         and the output written at it (default: the input's rate)\n"
           "      --channels N       output channels (default: as many as the input has)\n"
           "      --report FILE.svg  draw the pitch before and after over the scale's notes\n"
           "      --csv FILE.csv     the same pitch curves as numbers\n"
           "  info              identity, capabilities, parameters with their values, programs\n"
           "  analyze IN        the pitch of a file over time\n"
           "      --csv FILE.csv, --report FILE.svg (CSV on standard output when neither is given)\n"
           "      --key K --scale NAME   the notes to highlight and measure against\n"
           "  demo [IN]         synthesise a sung phrase (or take IN), correct it, and report\n"
           "      --out DIR          folder for demo-input.wav, demo-output.wav, demo-report.svg\n"
           "                         (default ./cantorix-demo)\n"
           "      --key K --scale NAME   key and scale of the correction (default A MINOR)\n"
           "      --rate HZ          sample rate of the phrase and the correction (default 44100,\n"
           "                         or IN's rate)\n"
           "  validate          the validation battery on the plug-in binary (validate --help)\n"
           "      --strictness 1..10, --seed N, --test NAME\n"
           "\n"
           "  common: --plugin PATH (default: Cantorix.so beside cantorix), --quiet, --help\n"
           "  render and demo also take --set, --program and --block.\n";
}

std::string defaultPluginPath() {
    char exe[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0) return "Cantorix.so";
    exe[n] = '\0';
    std::string dir(exe);
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + "/Cantorix.so";
}

namespace {

const std::set<std::string> kCommonValues = {"--plugin"};
const std::set<std::string> kCommonFlags = {"--quiet", "-q", "--help", "-h"};

std::set<std::string> join(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

bool quiet(const CliArgs& a) { return a.has("--quiet") || a.has("-q"); }

// A loaded plug-in and its instance, in the order they must be destroyed.
struct LoadedPlugin {
    std::unique_ptr<host::PluginModule> module;
    std::unique_ptr<host::PluginInstance> plugin;
    ~LoadedPlugin() {
        plugin.reset();
        module.reset();
    }
};

void loadPlugin(LoadedPlugin& out, const CliArgs& args) {
    const bool given = args.has("--plugin");
    const std::string path = given ? args.value("--plugin") : defaultPluginPath();
    struct stat st {};
    if (!given && ::stat(path.c_str(), &st) != 0) {
        throw host::HostError(path + ": the plug-in is not built beside cantorix; give --plugin PATH");
    }
    out.module = host::PluginModule::load(path);
    out.plugin = host::PluginInstance::create(*out.module);
}

// Program first, then the --set values in the order given.
void applyPluginSettings(host::PluginInstance& plugin, const CliArgs& args, bool verbose) {
    if (args.has("--program")) {
        plugin.setProgram(static_cast<int32_t>(args.integer("--program", 0, 0, INT32_MAX)));
    }
    for (const std::string& s : args.values("--set")) {
        const ParameterSetting set = applySetting(plugin, s);
        if (verbose) {
            std::fprintf(stderr, "%s = %s\n", plugin.paramName(set.index).c_str(), set.display.c_str());
        }
    }
}

int blockSizeOf(const CliArgs& args) { return static_cast<int>(args.integer("--block", 512, 1, 16384)); }

void requireOutputDiffers(const std::string& in, const std::string& out) {
    struct stat a {}, b {};
    if (::stat(in.c_str(), &a) == 0 && ::stat(out.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
        throw UsageError(out + ": the output would overwrite the input");
    }
}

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

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Report files are created (under temporary names) before the render starts, so that a folder
// that cannot be written fails at once, and are completed after it.
struct ReportFiles {
    std::unique_ptr<OutputFile> svg, csv;
    explicit ReportFiles(const CliArgs& args) {
        if (args.has("--report")) svg = std::make_unique<OutputFile>(args.value("--report"));
        if (args.has("--csv")) csv = std::make_unique<OutputFile>(args.value("--csv"));
    }
    void write(const std::vector<ReportCurve>& curves, const ReportInfo& info) {
        if (svg) svg->write(pitchReportSvg(curves, info));
        if (csv) csv->write(pitchReportCsv(curves, info.scaleMask));
    }
    void commit() {
        if (svg) svg->commit();
        if (csv) csv->commit();
    }
};

const char* const kInputColor = "#e8743b";
const char* const kOutputColor = "#1a6fc4";

}  // namespace

// ---- 2. render -----------------------------------------------------------------------------------

int verbRender(const std::vector<std::string>& raw) {
    const CliArgs args(raw,
                       join({"--set", "--program", "--midi", "--block", "--rate", "--channels", "--report", "--csv"},
                            kCommonValues),
                       kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (args.positional().size() != 2) throw UsageError("render needs an input and an output file: render IN OUT");
    RenderJob job;
    job.input = args.positional()[0];
    job.output = args.positional()[1];
    job.blockSize = blockSizeOf(args);
    job.outputChannels = static_cast<int>(args.integer("--channels", 0, 1, 64));
    job.sampleRate = static_cast<int>(args.integer("--rate", 0, 8000, 384000));
    job.keepMono = args.has("--report") || args.has("--csv");
    job.progress = !quiet(args) && ProgressBar::stderrIsTerminal();
    requireOutputDiffers(job.input, job.output);

    // Inputs are checked before the plug-in runs, so that bad input fails fast.
    const AudioReader probe(job.input);
    MidiFile midi;
    if (args.has("--midi")) midi = readMidiFile(args.value("--midi"));

    LoadedPlugin loaded;
    loadPlugin(loaded, args);
    host::PluginInstance& plugin = *loaded.plugin;
    checkChannels(plugin, probe.channels(), job.outputChannels);
    applyPluginSettings(plugin, args, !quiet(args));
    if (args.has("--midi")) job.midi = toFrames(midi, job.sampleRate > 0 ? job.sampleRate : probe.sampleRate());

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
        const std::vector<ReportCurve> curves = {
            {"input", kInputColor, estimatePitch(result.inputMono.data(), result.inputMono.size(), result.sampleRate)},
            {"output", kOutputColor, estimatePitch(result.outputMono.data(), result.outputMono.size(), result.sampleRate)},
        };
        reports.write(curves, info);
    }
    result.writer->commit();
    reports.commit();
    if (!quiet(args)) {
        std::string midiNote;
        if (args.has("--midi")) {
            midiNote = ", " + std::to_string(result.midiEvents) + " MIDI events";
            if (result.midiAfterEnd > 0) {
                midiNote += " (" + std::to_string(result.midiAfterEnd) + " after the end of the audio, not played)";
            }
        }
        std::fprintf(stderr, "%s: %lld frames at %d Hz%s\n", job.output.c_str(),
                     static_cast<long long>(result.frames), result.sampleRate, midiNote.c_str());
    }
    return 0;
}

// ---- 3. info -------------------------------------------------------------------------------------

int verbInfo(const std::vector<std::string>& raw) {
    const CliArgs args(raw, kCommonValues, kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (!args.positional().empty()) throw UsageError("info takes no file; the plug-in is given by --plugin");
    LoadedPlugin loaded;
    loadPlugin(loaded, args);
    host::PluginInstance& p = *loaded.plugin;
    vst2::AEffect* e = p.effect();

    char id[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((e->uniqueID >> (24 - 8 * i)) & 0xFF);
        id[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    std::printf("Plug-in      %s (entry %s)\n", loaded.module->path().c_str(), loaded.module->entryName());
    std::printf("Effect       %s\n", p.effectName().c_str());
    std::printf("Vendor       %s\n", p.vendorString().c_str());
    std::printf("Product      %s\n", p.productString().c_str());
    std::printf("Version      %d (plug-in), VST %d\n", p.vendorVersion(), p.vstVersion());
    std::printf("Unique ID    '%s' (0x%08x)\n", id, static_cast<unsigned>(e->uniqueID));
    const int cat = p.category();
    std::printf("Category     %d%s\n", cat, cat == vst2::kPlugCategoryEffect ? " (effect)" : "");
    std::printf("Audio        %d inputs, %d outputs, latency %d frames\n", e->numInputs, e->numOutputs,
                e->initialDelay);
    std::string flags;
    const struct {
        int bit;
        const char* name;
    } kFlags[] = {{vst2::kEffectFlagHasEditor, "editor"},       {vst2::kEffectFlagCanMono, "mono"},
                  {vst2::kEffectFlagCanReplacing, "replacing"}, {vst2::kEffectFlagProgramChunks, "chunks"},
                  {vst2::kEffectFlagIsSynth, "synth"},          {vst2::kEffectFlagNoSoundInStop, "no sound in stop"}};
    for (const auto& f : kFlags) {
        if (e->flags & f.bit) flags += (flags.empty() ? "" : ", ") + std::string(f.name);
    }
    std::printf("Flags        %s\n", flags.empty() ? "none" : flags.c_str());
    std::string cando;
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent",
                             "plugAsChannelInsert", "plugAsSend"}) {
        const int r = p.canDo(what);
        cando += (cando.empty() ? "" : ", ") + std::string(what) + (r > 0 ? " yes" : r < 0 ? " no" : " ?");
    }
    std::printf("Can do       %s\n", cando.c_str());
    for (int dir = 0; dir < 2; ++dir) {
        const int count = dir == 0 ? e->numInputs : e->numOutputs;
        std::string pins;
        for (int i = 0; i < count; ++i) {
            vst2::VstPinProperties pin;
            if (p.pinProperties(dir == 0, i, pin)) {
                pins += (pins.empty() ? "\"" : ", \"") + std::string(pin.label) + "\"" +
                        ((pin.flags & vst2::kPinIsStereo) ? " (stereo)" : "");
            }
        }
        if (!pins.empty()) std::printf("%s %s\n", dir == 0 ? "Input pins  " : "Output pins ", pins.c_str());
    }

    std::printf("\nParameters (%d)\n", p.numParams());
    for (int i = 0; i < p.numParams(); ++i) {
        ParameterValues values(p, i);
        std::string now = p.paramDisplay(i);
        const std::string label = p.paramLabel(i);
        if (!label.empty()) now += " " + label;
        std::printf("  %3d  %-22s %-18s %s\n", i, p.paramName(i).c_str(), now.c_str(), values.describe().c_str());
    }
    std::printf("\nPrograms (%d)\n", p.numPrograms());
    for (int i = 0; i < p.numPrograms(); ++i) std::printf("  %3d  %s\n", i, p.programName(i).c_str());
    return 0;
}

// ---- 4. analyze ----------------------------------------------------------------------------------

int verbAnalyze(const std::vector<std::string>& raw) {
    const CliArgs args(raw, {"--csv", "--report", "--key", "--scale"}, kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (args.positional().size() != 1) throw UsageError("analyze needs one input file: analyze IN");
    const std::string in = args.positional()[0];
    std::string scale;
    const int mask = maskFromOptions(args, &scale);
    const AudioData data = readAudioFile(in);
    std::vector<float> mono(static_cast<size_t>(data.frames()), 0.0f);
    for (const auto& ch : data.channels) {
        for (size_t i = 0; i < mono.size(); ++i) mono[i] += ch[i] / static_cast<float>(data.channels.size());
    }
    const std::vector<ReportCurve> curves = {
        {"pitch", kOutputColor, estimatePitch(mono.data(), mono.size(), data.format.sampleRate)}};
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
    reports.commit();
    if (!quiet(args)) {
        const DeviationStats s = deviationFromNotes(curves[0].frames, mask);
        std::fprintf(stderr, "%s: %zu voiced frames, median %.1f cents and 90%% within %.1f cents of the nearest %s\n",
                     in.c_str(), s.voicedFrames, s.medianCents, s.p90Cents, mask ? "scale note" : "note");
    }
    return 0;
}

// ---- 5. demo -------------------------------------------------------------------------------------

int verbDemo(const std::vector<std::string>& raw) {
    const CliArgs args(raw, join({"--set", "--program", "--block", "--out", "--key", "--scale", "--rate"}, kCommonValues),
                       kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (args.positional().size() > 1) throw UsageError("demo takes at most one input file: demo [IN]");
    const std::string dir = args.value("--out", "cantorix-demo");
    const std::string keyName = args.value("--key", "A");
    const std::string scaleName = args.value("--scale", "MINOR");
    const int key = keyFromName(keyName);
    if (key < 0) throw UsageError("--key " + keyName + ": expected a note name such as C, F#, Bb");
    const int rate = static_cast<int>(args.integer("--rate", 44100, 8000, 384000));

    LoadedPlugin loaded;
    loadPlugin(loaded, args);
    host::PluginInstance& plugin = *loaded.plugin;
    applyPluginSettings(plugin, args, false);
    // The key and scale go through the plug-in's own names, so a wrong one is reported by it.
    applySetting(plugin, "Select scale=#1");
    applySetting(plugin, "Scale#1=" + scaleName);
    applySetting(plugin, "Key=" + keyName);
    std::string description;
    int mask = activeScaleMask(plugin, &description);

    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        throw std::runtime_error(dir + ": " + std::strerror(errno));
    }
    const std::string inPath = dir + "/demo-input.wav";
    const std::string outPath = dir + "/demo-output.wav";
    const std::string svgPath = dir + "/demo-report.svg";
    if (args.positional().empty()) {
        const int inC = scaleMaskInC(scaleName);
        const std::vector<float> voice =
            synthesizeVoice(demoPhrase(key, inC > 0 ? transposeMask(inC, key) : mask), rate);
        writeAudioFile(inPath, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, rate}, {voice});
    } else {
        const AudioData given = readAudioFile(args.positional()[0]);
        checkChannels(plugin, static_cast<int>(given.channels.size()), 0);
        writeAudioFile(inPath, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, static_cast<int>(given.channels.size()),
                                given.format.sampleRate},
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
    ReportCurve before{"before", kInputColor, estimatePitch(result.inputMono.data(), result.inputMono.size(), sr)};
    ReportCurve after{"after", kOutputColor, estimatePitch(result.outputMono.data(), result.outputMono.size(), sr)};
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

    std::printf("%s, %.1f s: off the nearest note before: median %.1f cents, 90%% %.1f cents; "
                "after: median %.1f cents, 90%% %.1f cents\n",
                description.c_str(), info.seconds, a.medianCents, a.p90Cents, b.medianCents, b.p90Cents);
    if (!quiet(args)) {
        std::printf("wrote %s, %s and %s\n", inPath.c_str(), outPath.c_str(), svgPath.c_str());
    }
    return 0;
}

}  // namespace cantorix::tools
