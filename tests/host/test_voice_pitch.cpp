// The demo voice and the host's pitch estimate together: the estimate finds pure tones to a
// fraction of a cent, and finds in the synthesised phrase the notes it was asked to sing,
// 20 to 40 cents off the scale.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/analysis/pitch_estimate.h"
#include "tools/analysis/voice_synth.h"

using namespace cantorix::tools;

TEST(VoicePitch, EstimateFindsPureTones) {
    for (double rate : {22050.0, 44100.0, 96000.0}) {
        for (double hz : {82.4, 110.0, 261.63, 440.0, 880.0}) {
            std::vector<float> x(static_cast<size_t>(rate / 2));
            for (size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
            const auto frames = estimatePitch(x.data(), x.size(), rate);
            ASSERT_FALSE(frames.empty());
            for (const PitchFrame& f : frames) {
                ASSERT_TRUE(f.voiced()) << hz << " Hz at " << rate;
                ASSERT_NEAR(1200 * std::log2(f.hz / hz), 0.0, 0.5) << hz << " Hz at " << rate;
            }
        }
    }
    std::vector<float> silence(22050, 0.0f);
    for (const PitchFrame& f : estimatePitch(silence.data(), silence.size(), 44100)) EXPECT_FALSE(f.voiced());
}

TEST(VoicePitch, SynthesisedPhraseSingsItsNotesOffTheScale) {
    const double rate = 44100;
    const int key = 9;  // A natural minor
    const int mask = ((0x5AD << key) | (0x5AD >> (12 - key))) & 0xFFF;
    std::vector<int> intended;
    const std::vector<SungNote> notes = demoPhrase(key, mask, &intended);
    VoiceOptions options;
    const std::vector<float> voice = synthesizeVoice(notes, rate, options);
    const auto frames = estimatePitch(voice.data(), voice.size(), rate);

    double start = options.leadSeconds;
    for (size_t i = 0; i < notes.size(); ++i) {
        const SungNote& n = notes[i];
        EXPECT_TRUE(mask & (1 << (intended[i] % 12))) << "note " << i << " is in the scale";
        const double offset = (n.note - intended[i]) * 100;
        EXPECT_GE(std::fabs(offset), 20.0);
        EXPECT_LE(std::fabs(offset), 40.0);
        // The middle half of the note, past the glide: its median pitch is the sung note.
        std::vector<double> cents;
        for (const PitchFrame& f : frames) {
            if (f.voiced() && f.seconds > start + 0.25 * n.seconds && f.seconds < start + 0.75 * n.seconds) {
                cents.push_back((hzToNote(f.hz) - n.note) * 100);
            }
        }
        ASSERT_GT(cents.size(), 10u) << "note " << i;
        std::nth_element(cents.begin(), cents.begin() + cents.size() / 2, cents.end());
        EXPECT_NEAR(cents[cents.size() / 2], 0.0, 8.0) << "note " << i;
        start += n.seconds + n.restAfter;
    }
    // Over the whole phrase the voice sits 20 to 40 cents from the scale's notes.
    const DeviationStats s = deviationFromNotes(frames, mask);
    EXPECT_GT(s.voicedFrames, 800u);
    EXPECT_GT(s.medianCents, 20.0);
    EXPECT_LT(s.medianCents, 40.0);
}

TEST(VoicePitch, DistanceFromTheNearestAllowedNote) {
    EXPECT_NEAR(centsFromNearest(60.3, 0xFFF), 30, 1e-9);
    EXPECT_NEAR(centsFromNearest(60.7, 0xFFF), -30, 1e-9);
    EXPECT_NEAR(centsFromNearest(61.2, 0xAB5), -80, 1e-9);  // above C#: nearest of C major is D
    EXPECT_NEAR(centsFromNearest(60.9, 0xAB5), 90, 1e-9);   // below C#: C
    EXPECT_NEAR(centsFromNearest(70.9, 0xAB5), -10, 1e-9);  // B
    EXPECT_NEAR(centsFromNearest(59.9, 0), -10, 1e-9);      // no scale: all twelve
}

// The FFT correlation against the direct sums it replaced, on a table of signals: the same
// voicing on every frame and the same pitch within 1 cent on voiced frames.
TEST(VoicePitch, FftEstimateMatchesTheDirectSums) {
    struct Signal {
        const char* name;
        double rate;
        std::vector<float> samples;
    };
    std::vector<Signal> signals;
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0}) {
        signals.push_back({"demo phrase", rate, synthesizeVoice(demoPhrase(9, 0xAD5, nullptr), rate)});
    }
    VoiceOptions wide;
    wide.vibratoCents = 80;
    wide.driftCents = 30;
    wide.seed = 7;
    signals.push_back({"wide vibrato", 44100.0, synthesizeVoice(demoPhrase(2, 0xAB5, nullptr), 44100.0, wide)});
    {
        // A low and a high tone with strong harmonics, a glide, and a quiet tone near the silence level.
        const double rate = 44100;
        std::vector<float> x(static_cast<size_t>(rate * 4));
        double phase = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = i / rate;
            const double hz = t < 1 ? 75 : t < 2 ? 950
                                       : t < 3   ? 100 * std::pow(8.0, t - 2)
                                                 : 330;
            phase += 2 * M_PI * hz / rate;
            const double amp = t < 3 ? 0.4 : 0.005;
            x[i] = static_cast<float>(amp * (std::sin(phase) + 0.8 * std::sin(2 * phase) + 0.5 * std::sin(3 * phase)));
        }
        signals.push_back({"tones and glide", rate, x});
    }
    for (const Signal& s : signals) {
        PitchOptions direct;
        direct.direct = true;
        const auto want = estimatePitch(s.samples.data(), s.samples.size(), s.rate, direct);
        const auto got = estimatePitch(s.samples.data(), s.samples.size(), s.rate);
        ASSERT_EQ(got.size(), want.size()) << s.name;
        size_t voiced = 0, differ = 0;
        double worst = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].level, want[i].level);
            if (got[i].voiced() != want[i].voiced()) {
                ++differ;
                continue;
            }
            if (!got[i].voiced()) continue;
            ++voiced;
            worst = std::max(worst, std::fabs(1200 * std::log2(got[i].hz / want[i].hz)));
        }
        EXPECT_EQ(differ, 0u) << s.name << " at " << s.rate;
        EXPECT_GT(voiced, got.size() / 4) << s.name << " at " << s.rate;
        EXPECT_LT(worst, 1.0) << s.name << " at " << s.rate;
        std::printf("%s at %.0f Hz: %zu voiced frames, worst %.4f cents\n", s.name, s.rate, voiced, worst);
    }
}

// The streamed estimate gives the frames of the whole-buffer estimate whatever the pieces and
// the threads, and starts no more threads than the process may run on.
TEST(VoicePitch, StreamMatchesTheWholeBufferInAnyPiecesAndThreads) {
    const double rate = 44100;
    std::vector<float> x = synthesizeVoice(demoPhrase(2, 0xAD5), rate);
    PitchOptions one;
    one.threads = 1;
    const auto want = estimatePitch(x.data(), x.size(), rate, one);
    ASSERT_EQ(want.size(), PitchStream::framesFor(x.size(), rate, one));
    for (const auto& [piece, threads] : std::vector<std::pair<size_t, int>>{{1, 2}, {777, 3}, {100000, 0}, {x.size(), 5}}) {
        PitchOptions o;
        o.threads = threads;
        std::vector<PitchFrame> got;
        PitchStream stream(rate, o, [&](const PitchFrame& f) { got.push_back(f); });
        for (size_t at = 0; at < x.size(); at += piece) stream.push(x.data() + at, std::min(piece, x.size() - at));
        stream.finish();
        ASSERT_EQ(got.size(), want.size()) << piece << " " << threads;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].seconds, want[i].seconds) << i;
            ASSERT_EQ(got[i].hz, want[i].hz) << i;
            ASSERT_EQ(got[i].level, want[i].level) << i;
        }
    }
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t single;
    CPU_ZERO(&single);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &saved)) {
            CPU_SET(c, &single);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
    EXPECT_EQ(usableCores(), 1u);
    EXPECT_EQ(PitchStream(rate, {}, [](const PitchFrame&) {}).threads(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(PitchStream(rate, {}, [](const PitchFrame&) {}).threads(),
              std::min(static_cast<size_t>(CPU_COUNT(&saved)), kMaxThreads));
}
