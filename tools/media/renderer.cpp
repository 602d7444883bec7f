// Rendering an audio file through a plug-in, block by block.
#include "tools/media/renderer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/media/audio_file.h"
#include "tools/host/event_list.h"
#include "tools/media/midi_effects.h"
#include "tools/media/progress.h"
#include "tools/media/resampler.h"

namespace cantorix::tools {

void checkChannels(const host::PluginInstance& plugin, int fileChannels, int outputChannels) {
    const int ins = plugin.numInputs(), outs = plugin.numOutputs();
    if (fileChannels != 1 && fileChannels != ins) {
        throw host::HostError("the input has " + std::to_string(fileChannels) +
                              " channels; the plug-in takes mono or " + std::to_string(ins) +
                              (ins == 1 ? " channel" : " channels") + " (--channel N takes one of them)");
    }
    if (outs < 1) throw host::HostError("the plug-in has no audio outputs");
    const int wanted = outputChannels > 0 ? outputChannels : fileChannels;
    if (wanted > outs) {
        throw host::HostError("cannot write " + std::to_string(wanted) +
                              " output channels; the plug-in has " + std::to_string(outs));
    }
}

RenderResult renderFile(host::PluginInstance& plugin, const RenderJob& job) {
    AudioReader reader(job.input);
    const int fileCh = reader.channels();
    if (job.inputChannel > fileCh) {
        throw std::runtime_error("--channel " + std::to_string(job.inputChannel) + ": the input has " +
                                 std::to_string(fileCh) + (fileCh == 1 ? " channel" : " channels"));
    }
    const int inCh = job.inputChannel > 0 ? 1 : fileCh;  // one channel taken: rendered as mono
    checkChannels(plugin, inCh, job.outputChannels);
    const int outCh = job.outputChannels > 0 ? job.outputChannels : std::min(inCh, plugin.numOutputs());
    const int block = job.blockSize;
    const int rate = job.sampleRate > 0 ? job.sampleRate : reader.sampleRate();
    std::unique_ptr<Resampler> resampler;
    if (rate != reader.sampleRate()) resampler = std::make_unique<Resampler>(reader, rate);
    const int64_t totalFrames = resampler ? resampler->frames() : reader.frames();
    const AudioFormat outFormat = outputFormatFor(job.output, reader.format(), outCh, rate, job.outputType);
    auto writer = std::make_unique<AudioWriter>(job.output, outFormat, job.quality, totalFrames);

    // Files are read and written in chunks of whole blocks (about 64k frames), so that the
    // plug-in's block size does not set the number of system calls.
    const int blocksPerChunk = std::max(1, 65536 / block);
    const int64_t chunk = static_cast<int64_t>(blocksPerChunk) * block;

    const int ins = std::max(1, plugin.numInputs());
    const int outs = plugin.numOutputs();
    std::vector<std::vector<float>> inBufs(static_cast<size_t>(ins), std::vector<float>(block));
    std::vector<std::vector<float>> outBufs(static_cast<size_t>(outs), std::vector<float>(block));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& b : inBufs) inPtrs.push_back(b.data());
    for (auto& b : outBufs) outPtrs.push_back(b.data());
    std::vector<float> chunkIn(static_cast<size_t>(chunk) * inCh);
    std::vector<float> chunkFile(job.inputChannel > 0 ? static_cast<size_t>(chunk) * fileCh : 0);
    std::vector<float> chunkOut(static_cast<size_t>(chunk) * outCh);

    RenderResult result;
    result.sampleRate = rate;
    if (job.keepMono && totalFrames > 0) {
        result.inputMono.reserve(static_cast<size_t>(totalFrames));
        result.outputMono.reserve(static_cast<size_t>(totalFrames));
    }

    plugin.setSampleRate(static_cast<float>(rate));
    plugin.setBlockSize(block);
    plugin.resume();

    host::EventList events;
    MidiEffects effects(plugin);
    size_t nextEvent = 0;
    ProgressBar bar("rendering", totalFrames, job.progress);
    int64_t position = 0;
    for (;;) {
        throwIfInterrupted();
        float* into = job.inputChannel > 0 ? chunkFile.data() : chunkIn.data();
        const int64_t got = resampler ? resampler->read(into, chunk) : reader.read(into, chunk);
        if (got <= 0) break;
        if (job.inputChannel > 0) {
            for (int64_t i = 0; i < got; ++i) chunkIn[static_cast<size_t>(i)] = chunkFile[static_cast<size_t>(i * fileCh + job.inputChannel - 1)];
        }
        for (int64_t at = 0; at < got; at += block) {
            throwIfInterrupted();
            const int frames = static_cast<int>(std::min<int64_t>(block, got - at));
            const float* src = chunkIn.data() + at * inCh;
            for (int c = 0; c < ins; ++c) {
                float* dst = inPtrs[static_cast<size_t>(c)];
                const int from = inCh == 1 ? 0 : c;
                if (inCh == 1)
                    std::copy(src, src + frames, dst);  // a mono file feeds every input
                else
                    for (int i = 0; i < frames; ++i) dst[i] = src[i * inCh + from];
            }
            // Events that fall into this block, at their offset in it.
            events.clear();
            const size_t firstEvent = nextEvent;
            while (nextEvent < job.midi.size() && job.midi[nextEvent].frame < position + frames) {
                const TimedMidi& m = job.midi[nextEvent++];
                const int64_t delta = std::max<int64_t>(0, m.frame - position);
                events.addMidi(static_cast<int32_t>(delta), m.status, m.data1, m.data2);
            }
            const size_t blockEvents = nextEvent - firstEvent;
            if (blockEvents > 0) {
                effects.before();
                plugin.processEvents(events.list());
                result.midiEvents += static_cast<int64_t>(events.size());
            }
            plugin.process(inPtrs.data(), outPtrs.data(), frames);
            if (blockEvents > 0) effects.after(job.midi.data() + firstEvent, blockEvents, rate);

            float* dst = chunkOut.data() + at * outCh;
            for (int c = 0; c < outCh; ++c) {
                const float* out = outPtrs[static_cast<size_t>(c)];
                if (outCh == 1)
                    std::copy(out, out + frames, dst);
                else
                    for (int i = 0; i < frames; ++i) dst[i * outCh + c] = out[i];
            }
            position += frames;
        }
        writer->write(chunkOut.data(), got);
        if (job.keepMono) {
            for (int64_t i = 0; i < got; ++i) {
                float a = 0, b = 0;
                for (int c = 0; c < inCh; ++c) a += chunkIn[static_cast<size_t>(i * inCh + c)];
                for (int c = 0; c < outCh; ++c) b += chunkOut[static_cast<size_t>(i * outCh + c)];
                result.inputMono.push_back(a / inCh);
                result.outputMono.push_back(b / outCh);
            }
        }
        bar.update(position);
    }
    bar.finish();
    plugin.suspend();
    result.midiAfterEnd = static_cast<int64_t>(job.midi.size() - nextEvent);
    writer->finish();
    if (job.commitOutput) writer->commit();
    else result.writer = std::move(writer);
    result.frames = position;
    result.midiEffects = effects.report();
    result.midiWarnings = effects.warnings(block);
    return result;
}

}  // namespace cantorix::tools
