// The demo voice and the host's pitch estimate together: the estimate finds pure tones to a
// fraction of a cent, and finds in the synthesised phrase the notes it was asked to sing,
// 20 to 40 cents off the scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
