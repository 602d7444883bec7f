#include "tools/cli/take_analysis.h"

#include <vector>

#include "tools/cantorix/key_finder.h"
#include "tools/cantorix/scales.h"
#include "tools/cli/args.h"
#include "tools/media/audio_file.h"
#include "tools/media/interrupt.h"
#include "tools/media/progress.h"

namespace cantorix::tools {

StreamedTake streamPitch(const std::string& path, const std::string& label, bool showBar,
                         const std::function<void(const StreamedTake&)>& opened,
                         const std::function<void(const PitchFrame&)>& sink) {
    AudioReader reader(path);
    StreamedTake take;
    take.sampleRate = reader.sampleRate();
    take.frames = reader.frames();
    const PitchOptions options;
    take.hopSeconds = static_cast<double>(PitchStream::hopFor(take.sampleRate, options)) / take.sampleRate;
    if (opened) opened(take);
    PitchStream stream(take.sampleRate, options, sink);
    ProgressBar bar(label, take.frames, showBar);
    const int channels = reader.channels();
    constexpr int64_t kBlock = 16384;
    std::vector<float> interleaved(static_cast<size_t>(kBlock * channels)), mono(kBlock);
    int64_t done = 0;
    for (;;) {
        throwIfInterrupted();
        const int64_t got = reader.read(interleaved.data(), kBlock);
        if (got <= 0) break;
        if (channels == 1) {
            stream.push(interleaved.data(), static_cast<size_t>(got));
            done += got;
            bar.update(done);
            continue;
        }
        // Each channel's share added in channel order, as the whole-file mix does.
        for (int64_t i = 0; i < got; ++i) {
            float m = 0;
            for (int c = 0; c < channels; ++c) m += interleaved[static_cast<size_t>(i * channels + c)] / static_cast<float>(channels);
            mono[static_cast<size_t>(i)] = m;
        }
        stream.push(mono.data(), static_cast<size_t>(got));
        done += got;
        bar.update(done);
    }
    stream.finish();
    bar.finish();
    throwIfInterrupted();
    return take;
}

KeyChoice chooseKey(const std::string& path, const std::string& key, const std::string& scale, bool showBar) {
    const int onlyKey = key == "auto" ? -1 : keyFromName(key);
    if (key != "auto" && onlyKey < 0) throw UsageError("--key " + key + ": expected a note name such as C, F#, Bb, or auto");
    std::string onlyScale;
    if (scale != "auto") {
        if (scaleMaskInC(scale) <= 0 || scaleMaskInC(scale) == 0xFFF) {
            throw UsageError("--scale " + scale + ": with --key auto, expected a scale with a key (MAJOR, MINOR, ...)");
        }
        onlyScale = scaleChoiceName(scale);
    }
    PitchClassProfile profile;
    double hop = 0;
    streamPitch(
        path, "finding the key", showBar, [&](const StreamedTake& t) { hop = t.hopSeconds; },
        [&](const PitchFrame& f) { profile.add(f, hop); });
    if (profile.totalWeight() <= 0) throw UsageError(displayName(path) + ": no voiced frame to find the key from");
    const std::vector<KeyCandidate> ranked = rankKeys(profile, onlyKey, onlyScale);
    KeyChoice choice;
    choice.key = keyName(ranked[0].key);
    choice.scale = ranked[0].scale;
    choice.share = ranked[0].share;
    choice.report = keyReport(ranked, profile, 3);
    return choice;
}

}  // namespace cantorix::tools
