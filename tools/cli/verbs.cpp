// The usage text of the cantorix verbs. Each verb is a file of its own (render_verb.cpp,
// info_verb.cpp, analyze_verb.cpp, demo_verb.cpp, edit_verb.cpp, validate_verb.cpp); what they
// share is in plugin_options.h and report_files.h.
#include "tools/cli/verbs.h"

#include <string>
#include <utility>

namespace cantorix::tools {

// ---- Usage ---------------------------------------------------------------------------------------

namespace {

const char* const kRenderHelp =
    "  render IN OUT     process an audio file through the plug-in; - is standard input or\n"
    "                    output (a WAV stream has its sizes left open)\n"
    "      --set NAME=VALUE   set a parameter by its name and display text (repeatable),\n"
    "                         e.g. --set \"Scale#1=HARMONIC MINOR\" --set Key=Eb --set Ratio=80\n"
    "      --program N        select program N first\n"
    "      --key K|auto       set Key; auto finds the key in the input first (analyze\n"
    "                         --find-key) and says what it chose\n"
    "      --scale NAME|auto  select slot #1 and set Scale#1; auto finds it likewise\n"
    "                         (with --key auto and no --scale, both are found)\n"
    "      --midi FILE.mid    play a Standard MIDI File into the plug-in, sample-accurately;\n"
    "                         each kind of message that changed a setting is told on\n"
    "                         standard error (\"MIDI: modulation wheel set Ratio to 0 % ...\")\n"
    "      --midi-notes-only  pass only the file's note-on and note-off messages (a file\n"
    "                         that starts with modulation wheel 0 sets Ratio to 0 %)\n"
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
    "  analyze IN        the pitch of a file over time (- is standard input); the file is\n"
    "                    streamed, in memory that does not grow with its length\n"
    "      --csv FILE.csv, --report FILE.svg (CSV on standard output when no output is given)\n"
    "      --key K --scale NAME   the notes to highlight, measure against and snap to;\n"
    "                         auto for either finds it first (as --find-key)\n"
    "      --midi FILE.mid    the sung notes as a Standard MIDI File: one note per sung note\n"
    "                         (vibrato, scoops and short dropouts stay inside it; a note\n"
    "                         after a breath is a new one), velocity from the level, timed\n"
    "                         to the millisecond; on the nearest semitone, or on the nearest\n"
    "                         note of --key/--scale\n"
    "      --bend             add the pitch's deviation from each note as pitch bends\n"
    "      --bend-range N     the bend range in semitones, stated in the file (default 2)\n"
    "      --tempo BPM        the file's tempo, to match a session (default 120)\n"
    "      --midi-channel N   the notes' channel (default 1)\n"
    "      --find-key         rank the plug-in's keys and scales by the share of the voiced\n"
    "                         time (level and duration weighted) on their notes; print the\n"
    "                         best, naming those that fit the same notes together\n";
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
// The edit verb itself lives apart (edit_verb.cpp); its help is kept with the others.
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
    "Common options:\n"
    "  --plugin PATH     the VST 2 plug-in binary (default: Cantorix.so beside cantorix or\n"
    "                    installed)\n"
    "  --quiet, -q       no progress display and no notes on standard error\n"
    "  --help, -h        this text (VERB --help: one verb's)\n"
    "  --version         the version of cantorix and its licence\n"
    "\n"
    "render and demo also take --set, --program and --block. A key is written as the\n"
    "plug-in shows it or in another spelling (C#, Db, bb, f#).\n";

// A verb's help in two parts: its own line (with the lines that continue it) and its options
// (the lines from the first that starts with an indented "-").
void splitVerbHelp(const char* text, std::string& head, std::string& options) {
    const std::string all = text;
    size_t at = 0;
    bool inOptions = false;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string line = all.substr(at, end - at);
        inOptions = inOptions || line.rfind("      -", 0) == 0;
        (inOptions ? options : head) += line;
        at = end;
    }
}

}  // namespace

// The verbs first, then each verb's options under its own heading, then the common options:
// read as a man page too (help2man makes the headings its sub-sections).
std::string usageText() {
    const std::pair<const char*, const char*> verbs[] = {
        {"render", kRenderHelp}, {"info", kInfoHelp}, {"analyze", kAnalyzeHelp}, {"demo", kDemoHelp}, {"validate", kValidateHelp}, {"edit", kEditHelp}};
    std::string heads, options;
    for (const auto& [verb, text] : verbs) {
        std::string head, own;
        splitVerbHelp(text, head, own);
        heads += head;
        if (!own.empty()) options += std::string("Options of ") + verb + ":\n" + own + "\n";
    }
    return "Usage: cantorix VERB [options]\n\nVerbs:\n" + heads + "\n" + options + kCommonHelp;
}

std::string verbUsageText(const std::string& verb) {
    const char* section = verb == "render"    ? kRenderHelp
                          : verb == "info"    ? kInfoHelp
                          : verb == "analyze" ? kAnalyzeHelp
                          : verb == "demo"    ? kDemoHelp
                          : verb == "edit"    ? kEditHelp
                                              : nullptr;
    if (section == nullptr) return usageText();
    return "Usage: cantorix " + verb + " [options]\n\n" + section + "\n" + kCommonHelp;
}

}  // namespace cantorix::tools
