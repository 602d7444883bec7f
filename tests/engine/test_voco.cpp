// VoiceCorrector: the whole signal path. Block handling (empty blocks, in place, accumulate),
// silence and MIDI control without a note giving the plain delay, named parameters, a sung
// voice corrected onto its scale or onto a MIDI note at several rates, and non-finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/PCLOGIC.h"
#include "src/VOCO.h"
#include "tests/common/signals.h"
#include "vst/PITCHTRACK.h"

using namespace testsig;

namespace {

std::vector<float> run(VoiceCorrector& e, std::vector<float> v) {
    e.process(v.data(), static_cast<int>(v.size()), nullptr, false);
    return v;
}

// A voice 30 cents flat of A3 (57) at 44100 Hz, one second.
std::vector<float> flatVoice(float rate = 44100.0f, double note = 56.7, int n = 44100) {
    return voice(noteToHz(note), rate, n);
}

void expectDelayedBy300(const std::vector<float>& in, const std::vector<float>& out) {
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 300 ? 0.0f : in[i - 300]) << "sample " << i;
}

}  // namespace

TEST(VoiceCorrector, EmptyOrNegativeBlocksDoNothing) {
    VoiceCorrector e;
    e.init(44100.0f);
    float in[4] = {1, 2, 3, 4}, out[4] = {5, 6, 7, 8};
    e.process(in, 0, out, false);
    e.process(in, -3, out, true);
    e.process(nullptr, 4, out, false);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[3], 8.0f);
    EXPECT_EQ(in[0], 1.0f);
}

TEST(VoiceCorrector, InPlaceSeparateAndAccumulatingOutputsAgree) {
    const auto v = flatVoice();
    VoiceCorrector a, b, c;
    a.init(44100.0f);
    b.init(44100.0f);
    c.init(44100.0f);
    const auto inPlace = run(a, v);
    std::vector<float> input(v), separate(v.size(), 0.0f), added(v.size(), 0.25f);
    b.process(input.data(), static_cast<int>(v.size()), separate.data(), false);
    c.process(input.data(), static_cast<int>(v.size()), added.data(), true);
    EXPECT_EQ(input, v);  // a separate output leaves the input alone
    for (size_t i = 0; i < v.size(); ++i) {
        ASSERT_EQ(separate[i], inPlace[i]) << i;
        ASSERT_EQ(added[i], 0.25f + inPlace[i]) << i;
    }
}

TEST(VoiceCorrector, BlockSizeDoesNotChangeTheResult) {
    const auto v = flatVoice();
    VoiceCorrector whole, pieces;
    whole.init(44100.0f);
    pieces.init(44100.0f);
    const auto expected = run(whole, v);
    std::vector<float> out(v);
    const int sizes[] = {1, 7, 64, 300, 1023};
    for (size_t pos = 0, k = 0; pos < out.size(); ++k) {
        const int n = std::min<int>(sizes[k % 5], static_cast<int>(out.size() - pos));
        pieces.process(out.data() + pos, n, nullptr, false);
        pos += n;
    }
    EXPECT_EQ(out, expected);
}

TEST(VoiceCorrector, QuietInputIsOnlyDelayed) {
    // Too weak for the tracker: unvoiced, no pitch, ratio 1, the plain 300-sample delay.
    VoiceCorrector e;
    e.init(44100.0f);
    const auto in = sine(noteToHz(56.7), 44100.0, 20000, 0.004);
    const auto out = run(e, in);
    EXPECT_EQ(e.getPitch(), 0.0f);
    EXPECT_TRUE(e.getTracker()->unvoiced);
    expectDelayedBy300(in, out);
}

TEST(VoiceCorrector, MidiControlWithoutANoteOnlyDelays) {
    VoiceCorrector e;
    e.init(44100.0f);
    e.setParameter("midi_ctrl", 1.0f, 0.0f);
    const auto in = flatVoice();
    const auto out = run(e, in);
    EXPECT_NEAR(e.getPitch(), 56.7f, 0.01f);  // the tracker still follows the voice
    expectDelayedBy300(in, out);
}

TEST(VoiceCorrector, CorrectsAFlatVoiceOntoItsScale) {
    struct Case {
        float rate;
        double sung;
        double expected;
    };
    const Case cases[] = {
        {44100.0f, 56.7, 57.0},   // 30 cents flat of A: up to A
        {44100.0f, 64.72, 65.0},  // E + 72 cents: F is nearer
        {44100.0f, 69.7, 69.0},   // A sharp is not in C major: back down to A
        {8000.0f, 56.7, 57.0},
        {96000.0f, 59.7, 60.0},
        {384000.0f, 68.7, 69.0},  // at 384 kHz only pitches with periods below 1000 samples
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.rate);
        const auto in = voice(noteToHz(c.sung), c.rate, n);
        VoiceCorrector e;
        e.init(c.rate);
        const auto out = run(e, in);
        EXPECT_NEAR(trackedPitch(in, n / 2, n, c.rate), c.sung, 0.01) << c.rate;
        EXPECT_NEAR(trackedPitch(out, n / 2, n, c.rate), c.expected, 0.03)
            << c.rate << " Hz, sung " << c.sung;
        EXPECT_NEAR(e.getPitch(), c.sung, 0.01);  // the engine reports the input's pitch
    }
}

TEST(VoiceCorrector, FollowsAMidiTarget) {
    VoiceCorrector e;
    e.init(44100.0f);
    e.setParameter("midi_ctrl", 1.0f, 0.0f);
    e.setParameter("midipitch", 62.0f, 0.0f);
    const auto out = run(e, flatVoice());
    EXPECT_NEAR(trackedPitch(out, 22050, 44100, 44100.0f), 62.0, 0.03);
    // Switching MIDI control off goes back to the scale at the next report.
    e.setParameter("midi_ctrl", 0.0f, 0.0f);
    const auto back = run(e, flatVoice());
    EXPECT_NEAR(trackedPitch(back, 22050, 44100, 44100.0f), 57.0, 0.03);
}

TEST(VoiceCorrector, MidiPitchZeroKeepsTheLastRatioWithoutConsultingTheLogic) {
    VoiceCorrector e;
    e.init(44100.0f);
    e.setParameter("midi_ctrl", 1.0f, 0.0f);
    e.setParameter("midipitch", 60.0f, 0.0f);
    const auto v = flatVoice();
    std::vector<float> first(v.begin(), v.begin() + 22050), second(v.begin() + 22050, v.end());
    run(e, first);
    const float held = e.getLogic()->targetRatio;
    EXPECT_NEAR(held, std::pow(2.0, (60.0 - 56.7) / 12.0), 1e-3);
    e.setParameter("midipitch", 0.0f, 0.0f);
    run(e, second);
    EXPECT_EQ(e.getLogic()->targetRatio, held);
    EXPECT_EQ(e.getLastRatio(), e.getLogic()->ratio);
    e.setParameter("midipitch", -1.0f, 0.0f);  // released: ratio 1 at once
    float x = 0.1f;
    e.process(&x, 1, nullptr, false);
    EXPECT_EQ(e.getLastRatio(), 1.0f);
}

TEST(VoiceCorrector, GetParameterAnswersOnlyTheGlideTime) {
    VoiceCorrector before;
    EXPECT_EQ(before.getParameter("corrsmoothf"), 0.0f);  // not initialised yet
    VoiceCorrector e;
    e.init(44100.0f);
    EXPECT_EQ(e.getParameter("corrsmoothf"), 30.0f);
    e.setParameter("corrsmoothf", 12.5f, 0.0f);
    EXPECT_EQ(e.getParameter("corrsmoothf"), 12.5f);
    for (const char* name : {"calshift", "ratio", "nqpoffs", "allowed_notes", "note_offset_cent",
                             "tracksmooth", "midi_ctrl", "midipitch", "unknown", "CORRSMOOTHF"})
        EXPECT_EQ(e.getParameter(name), 0.0f) << name;
}

TEST(VoiceCorrector, ParametersReachTheirModules) {
    VoiceCorrector e;
    e.init(44100.0f);
    e.setParameter("tracksmooth", 80.0f, 0.0f);
    e.setParameter("calshift", 466.0f, 0.0f);
    e.setParameter("ratio", 50.0f, 0.0f);
    e.setParameter("nqpoffs", 10.0f, 0.0f);
    e.setParameter("allowed_notes", 4095.0f + 4096.0f, 0.0f);
    e.setParameter("note_offset_cent", 2.0f, 25.0f);
    e.setParameter("Ratio", 0.0f, 0.0f);  // names are case-sensitive: ignored
    e.setParameter(nullptr, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(e.getTracker()->smoothCoef, 0.5f);
    const PitchCorrectionLogic& l = *e.getLogic();
    EXPECT_NEAR(l.calShift, 0.9939f, 1e-4);
    EXPECT_EQ(l.amount, 0.5f);
    EXPECT_EQ(l.releaseSamples, 441);
    EXPECT_EQ(l.allowedNotes->mask, 4095);
    EXPECT_EQ(l.noteOffset[2], 0.25f);
    // The rate change re-derives the times; reset keeps the parameters.
    e.setSampleRate(88200.0f);
    EXPECT_EQ(l.releaseSamples, 882);
    EXPECT_EQ(e.getTracker()->holdSamples, 4410);
    e.reset();
    EXPECT_EQ(l.amount, 0.5f);
    EXPECT_EQ(l.allowedNotes->mask, 4095);
    EXPECT_EQ(e.getLastRatio(), 0.0f);
}

TEST(VoiceCorrector, NoteOffsetOfAnUnknownClassChangesNothing) {
    VoiceCorrector a, b;
    a.init(44100.0f);
    b.init(44100.0f);
    b.setParameter("note_offset_cent", 12.0f, 50.0f);
    EXPECT_EQ(run(a, flatVoice()), run(b, flatVoice()));
}

TEST(VoiceCorrector, NonFiniteSamplesAreSilence) {
    auto broken = flatVoice();
    auto zeroed = broken;
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (int k = 0; k < 30; ++k) {
        const size_t at = 5000 + 997 * k;
        broken[at] = bad[k % 3];
        zeroed[at] = 0.0f;
    }
    VoiceCorrector a, b;
    a.init(44100.0f);
    b.init(44100.0f);
    const auto out = run(a, broken);
    EXPECT_EQ(out, run(b, zeroed));
    for (float y : out) ASSERT_TRUE(std::isfinite(y));
    EXPECT_TRUE(std::isfinite(a.getLogic()->ratio));
    EXPECT_TRUE(std::isfinite(a.getTracker()->filterB.y1));
    EXPECT_NEAR(trackedPitch(out, 38000, 44100, 44100.0f), 57.0, 0.03);  // still correcting
}

TEST(VoiceCorrector, UnusableSampleRatesAreRefused) {
    VoiceCorrector e;
    e.init(0.0f);  // falls back to 44100 Hz
    EXPECT_EQ(e.getTracker()->holdSamples, 2205);
    for (float rate : {-44100.0f, NAN, INFINITY, 100.0f, 1.0e9f}) {
        e.setSampleRate(rate);
        EXPECT_EQ(e.getTracker()->holdSamples, 2205) << rate;
    }
    const auto out = run(e, flatVoice());
    EXPECT_NEAR(trackedPitch(out, 22050, 44100, 44100.0f), 57.0, 0.03);
}

TEST(VoiceCorrector, UninitialisedEngineIsSilentAndSafe) {
    VoiceCorrector e;
    e.setParameter("ratio", 50.0f, 0.0f);
    e.setSampleRate(48000.0f);
    e.reset();
    float buffer[3] = {1.0f, 2.0f, 3.0f};
    e.process(buffer, 3, nullptr, false);
    EXPECT_EQ(buffer[1], 0.0f);
    EXPECT_EQ(e.getPitch(), 0.0f);
}
