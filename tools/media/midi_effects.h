// What a render's MIDI events did to the plug-in's parameters. A plug-in may take some MIDI
// messages as settings (a modulation wheel as the amount of correction, a program change as
// the choice of scale), so a MIDI file can change what the user set on the command line without
// a word. The host compares the parameters before a block's events and after its processing
// and names each kind of message that changed a setting, for a line on standard error:
//   "MIDI: modulation wheel set Ratio to 0 % at 0.00 s"
//   "MIDI: program change set Select scale 2 times from 1.00 s to 3.00 s, last to #2"
// When a block holds messages of several kinds, each kind's first message is sent alone to a
// second instance of the plug-in, set to the block's starting values, to see which of them made
// the change; only when none does alone are they all named.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/host/plugin_host.h"
#include "tools/media/midi_file.h"

namespace cantorix::tools {

// The name of a MIDI message's kind: "note on", "modulation wheel", "controller 20",
// "program change", "pitch bend"...
std::string midiKindName(uint8_t status, uint8_t data1, uint8_t data2);
// Note on and note off (a note-on of velocity 0 included).
bool isNoteMessage(uint8_t status);

class MidiEffects {
public:
    explicit MidiEffects(host::PluginInstance& plugin);

    // Before a block with events: the parameters as they are.
    void before();
    // After the block's processing: the parameters that changed are put down to the kinds of
    // the block's events (notes only when nothing else was in the block).
    void after(const TimedMidi* events, size_t count, double sampleRate);

    struct Change {
        std::string kind;
        int param = 0;
        int64_t firstFrame = 0;
        double firstSeconds = 0, lastSeconds = 0;
        std::string display;  // of the parameter after the last change
        int times = 0;        // blocks in which the change happened
    };
    const std::vector<Change>& changes() const { return changes_; }
    // One line per kind and parameter, in order of the first change.
    std::vector<std::string> report() const;
    // Lines for what is most likely a mistake: MIDI setting Ratio to 0 % in the first block of
    // `blockFrames` frames and never changing it again, so that nothing is corrected.
    std::vector<std::string> warnings(int blockFrames) const;

private:
    // For each parameter, whether `m` alone, sent to the probe at the block's starting values,
    // changes it. Empty when the probe cannot be made.
    std::vector<bool> probe(const TimedMidi& m);

    host::PluginInstance& plugin_;
    std::vector<float> values_;
    std::vector<Change> changes_;
    std::vector<int> blocksChanged_;  // per parameter: blocks whose events changed it
    std::unique_ptr<host::PluginInstance> probe_;
    bool probeFailed_ = false;
};

}  // namespace cantorix::tools
