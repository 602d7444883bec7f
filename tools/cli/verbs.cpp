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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/media/audio_file.h"
#include "tools/cli/args.h"
#include "tools/host/plugin_host.h"
#include "tools/media/midi_effects.h"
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

#include "cantorix_version.h"

namespace cantorix::tools {

// ---- 1. Usage and shared options -----------------------------------------------------------------

namespace {

const char* const kRenderHelp =
    "  render IN OUT     process an audio file through the plug-in; - is standard input or\n"
    "                    output (a WAV stream has its sizes left open)\n"
    "      --set NAME=VALUE   set a parameter by its name and display text (repeatable),\n"
    "                         e.g. --set \"Scale#1=HARMONIC MINOR\" --set Key=Eb --set Ratio=80\n"
    "      --program N        select program N first\n"
    "      --midi FILE.mid    play a Standard MIDI File into the plug-in, sample-accurately;\n"
    "                         each kind of message that changed a setting is told on\n"
    "                         standard error (\"MIDI: modulation wheel set Ratio to 0 % ...\")\n"
    "      --midi-notes-only  pass only the file's note-on and note-off messages\n"
    "      --block N          frames per block (default 512)\n"
    "      --rate HZ          run the plug-in at this rate; the input is converted to it\n"
    "                         and the output written at it (default: the input's rate)\n"
    "      --channels N       output channels (default: as many as the input has)\n"
    "      --channel N        take only channel N (1 = the first) of the input, as mono\n"
    "      --report FILE.svg  draw the pitch before and after over the scale's notes\n"
    "      --csv FILE.csv     the same pitch curves as numbers\n"
    "      --type EXT         the output's type when its name does not say (e.g. for -);\n"
    "                         by default the extension's, else the input's\n"
    "      --quality 0..10    quality of Ogg Vorbis, Opus and MP3 outputs (default 7)\n";
const char* const kInfoHelp = "  info              identity, capabilities, parameters with their values, programs\n";
const char* const kAnalyzeHelp =
    "  analyze IN        the pitch of a file over time (- is standard input)\n"
    "      --csv FILE.csv, --report FILE.svg (CSV on standard output when neither is given)\n"
    "      --key K --scale NAME   the notes to highlight and measure against\n";
const char* const kDemoHelp =
    "  demo [IN]         synthesise a sung phrase (or take IN), correct it, and report\n"
    "      --out DIR          folder for demo-input.wav, demo-output.wav, demo-report.svg\n"
    "                         (default ./cantorix-demo)\n"
    "      --key K --scale NAME   key and scale of the correction (default A MINOR)\n"
    "      --rate HZ          sample rate of the phrase and the correction (default 44100,\n"
    "                         or IN's rate)\n";
const char* const kValidateHelp =
    "  validate          the validation battery on the plug-in binary (validate --help)\n"
    "      --strictness 1..10, --seed N, --test NAME\n";
// The edit verb itself lives apart (tools/edit_verb.cpp); its help is kept with the others.
const char* const kEditHelp =
    "  edit              open the plug-in's editor in a window of its own (X11)\n"
    "      --input FILE       play an audio file through the plug-in in a loop, in real\n"
    "                         time (no audio device), so that the meter moves\n"
    "      --seconds S        close the window after S seconds (default: when closed)\n"
    "      --snapshot FILE.png  draw Cantorix's editor headless into a PNG file instead\n"
    "                         (after --program and --set; with --input, after the file\n"
    "                         was played through once)\n"
    "      --set NAME=VALUE, --program N, --plugin PATH, --quiet as for render\n";
const char* const kCommonHelp =
    "  --version         the version of cantorix and its licence\n"
    "\n"
    "  common: --plugin PATH (default: Cantorix.so beside cantorix or installed), --quiet, --help\n"
    "  render and demo also take --set, --program and --block. A key is written as the\n"
    "  plug-in shows it or in another spelling (C#, Db, bb, f#).\n";

}  // namespace

std::string usageText() {
    return std::string("usage: cantorix VERB [options]\n\n") + kRenderHelp + kInfoHelp + kAnalyzeHelp + kDemoHelp +
           kValidateHelp + kEditHelp + "\n" + kCommonHelp;
}

std::string verbUsageText(const std::string& verb) {
    const char* section = verb == "render"    ? kRenderHelp
                          : verb == "info"    ? kInfoHelp
                          : verb == "analyze" ? kAnalyzeHelp
                          : verb == "demo"    ? kDemoHelp
                          : verb == "edit"    ? kEditHelp
                                              : nullptr;
    if (section == nullptr) return usageText();
    return "usage: cantorix " + verb + " [options]\n\n" + section + "\n" + kCommonHelp;
}

std::string defaultPluginPath() {
    char exe[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0) return "Cantorix.so";
    exe[n] = '\0';
    std::string dir(exe);
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return cantorixDefaultPlugin(dir, "Cantorix.so");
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

// A number the user gave that the parameter shows otherwise ("442.5" shown as "442"): the
// value it took, for the message.
std::string roundedNote(const std::string& assignment, const std::string& display) {
    const std::string given = assignment.substr(assignment.find('=') + 1);
    char* end = nullptr;
    const double asked = std::strtod(given.c_str(), &end);
    if (end == given.c_str()) return "";
    char* dend = nullptr;
    const double shown = std::strtod(display.c_str(), &dend);
    if (dend == display.c_str() || shown == asked) return "";
    size_t first = given.find_first_not_of(' ');
    return " (" + given.substr(first == std::string::npos ? 0 : first, static_cast<size_t>(end - given.c_str())) +
           " is not a value it takes; set to " + display + ")";
}

// Program first, then the --set values in the order given. `verbose`: each value as the plug-in
// shows it; otherwise only the values that were rounded (unless quiet).
void applyPluginSettings(host::PluginInstance& plugin, const CliArgs& args, bool verbose) {
    if (args.has("--program")) {
        plugin.setProgram(static_cast<int32_t>(args.integer("--program", 0, 0, INT32_MAX)));
    }
    for (const std::string& s : args.values("--set")) {
        const ParameterSetting set = applySetting(plugin, s);
        std::string shown = set.display;
        const std::string label = plugin.paramLabel(set.index);
        if (!label.empty()) shown += " " + label;
        const std::string note = roundedNote(s, set.display);
        if (verbose || (!note.empty() && !quiet(args))) {
            std::fprintf(stderr, "%s = %s%s\n", plugin.paramName(set.index).c_str(), shown.c_str(), note.c_str());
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
        const std::string svgName =
            args.has("--report") ? checkedOutputName(args.value("--report"), "svg", "the report is written as SVG") : "";
        const std::string csvName =
            args.has("--csv") ? checkedOutputName(args.value("--csv"), "csv", "the curves are written as CSV") : "";
        if (!svgName.empty()) svg = std::make_unique<OutputFile>(svgName);
        if (!csvName.empty()) csv = std::make_unique<OutputFile>(csvName);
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

// The pitch estimate with a progress bar on a terminal; stops at once when interrupted.
std::vector<PitchFrame> analysePitch(const std::vector<float>& mono, double rate, const std::string& label,
                                     bool showBar) {
    ProgressBar bar(label, static_cast<int64_t>(mono.size()), showBar);
    PitchOptions options;
    const double n = static_cast<double>(mono.size());
    options.progress = [&](size_t done, size_t total) {
        throwIfInterrupted();
        bar.update(total == 0 ? 0 : static_cast<int64_t>(n * done / total));
    };
    std::vector<PitchFrame> frames = estimatePitch(mono.data(), mono.size(), rate, options);
    bar.finish();
    throwIfInterrupted();
    return frames;
}

const char* const kInputColor = "#e8743b";
const char* const kOutputColor = "#1a6fc4";

}  // namespace

namespace {
std::string outputName(const std::string& path) { return path == "-" ? "standard output" : path; }
}  // namespace

// ---- 2. render -----------------------------------------------------------------------------------

int verbRender(const std::vector<std::string>& raw) {
    const CliArgs args(raw,
                       join({"--set", "--program", "--midi", "--block", "--rate", "--channels", "--report", "--csv", "--type",
                             "--quality", "--channel"},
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
    requireOutputDiffers(job.input, job.output);

    // Inputs are checked before the plug-in runs, so that bad input fails fast.
    const AudioReader probe(job.input);
    if (isBlockCodec(probe.format().sndfileFormat) && !quiet(args)) {
        std::fprintf(stderr, "%s: ADPCM input; the output is written as 16-bit PCM, at the input's length "
                             "(ADPCM would pad it to whole blocks)\n", outputName(job.output).c_str());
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

// ---- 3. info -------------------------------------------------------------------------------------

int verbInfo(const std::vector<std::string>& raw) {
    const CliArgs args(raw, kCommonValues, kCommonFlags);
    if (args.has("--help") || args.has("-h")) {
        std::fputs(verbUsageText("info").c_str(), stdout);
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
        std::fputs(verbUsageText("analyze").c_str(), stdout);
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

// ---- 5. demo -------------------------------------------------------------------------------------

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
        std::printf("%s, %.1f s: no voiced frame found in the input (silence, noise, or a pitch outside 70 "
                    "to 1000 Hz)\n", description.c_str(), info.seconds);
    } else {
        std::printf("%s, %.1f s: off the nearest note before: median %.1f cents, 90%% %.1f cents; "
                    "after: median %.1f cents, 90%% %.1f cents\n",
                    description.c_str(), info.seconds, a.medianCents, a.p90Cents, b.medianCents, b.p90Cents);
    }
    if (!quiet(args)) {
        std::printf("wrote %s, %s and %s\n", inPath.c_str(), outPath.c_str(), svgPath.c_str());
    }
    return 0;
}

}  // namespace cantorix::tools
