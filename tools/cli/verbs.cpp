// The usage text of the cantorix verbs. Each verb is a file of its own (render_verb.cpp,
// info_verb.cpp, analyze_verb.cpp, demo_verb.cpp, edit_verb.cpp); what they share is in
// plugin_options.h and report_files.h.
#include "tools/cli/verbs.h"

namespace cantorix::tools {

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

}  // namespace cantorix::tools
