// Rendering an audio file through a plug-in, block by block, as a host's audio thread does:
// the block's MIDI events through effProcessEvents, then processReplacing.
//
// Rate: the plug-in runs at the file's rate, or at the rate asked for, to which the input is
// converted (the output is then written at that rate).
//
// Channels: a mono file feeds every input of the plug-in; otherwise the file must have as many
// channels as the plug-in has inputs. The output has the input's channel count (the first
// outputs of the plug-in) unless another count is asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/media/audio_file.h"
#include "tools/host/plugin_host.h"
#include "tools/media/interrupt.h"
#include "tools/media/midi_file.h"

namespace cantorix::tools {

struct RenderJob {
    std::string input;
    std::string output;
    std::string outputType;                         // an extension naming the output's type; empty: from its name
    double quality = AudioWriter::kDefaultQuality;  // VBR quality of lossy codecs, 0 to 1
    int blockSize = 512;
    int sampleRate = 0;           // 0: the file's; otherwise the input is converted to it
    int outputChannels = 0;       // 0: as many as the input has
    int inputChannel = 0;         // 1..: only this channel of the input, rendered as mono
    std::vector<TimedMidi> midi;  // on the render's sample clock, in time order
    bool keepMono = false;        // keep mono mixes of input and output (for reports)
    bool progress = false;        // draw a progress bar on stderr
    bool commitOutput = true;     // false: the caller commits result.writer when all is done
};

struct RenderResult {
    int sampleRate = 0;
    int64_t frames = 0;
    int64_t midiEvents = 0;                 // events delivered
    int64_t midiAfterEnd = 0;               // events later than the audio, not delivered
    std::vector<std::string> midiEffects;   // the settings MIDI events changed (MidiEffects::report)
    std::vector<std::string> midiWarnings;  // what is likely a mistake (MidiEffects::warnings)
    std::vector<float> inputMono;           // filled when keepMono
    std::vector<float> outputMono;
    std::unique_ptr<AudioWriter> writer;  // the finished, uncommitted output (commitOutput false)
};


// Checks the channel layout against the plug-in (throws host::HostError with the reason).
void checkChannels(const host::PluginInstance& plugin, int fileChannels, int outputChannels);

// Sets rate and block size, resumes, renders the whole file, suspends. Parameters and program
// are set by the caller beforehand. Throws std::runtime_error / host::HostError on failure;
// the output file then does not exist.
RenderResult renderFile(host::PluginInstance& plugin, const RenderJob& job);

}  // namespace cantorix::tools
