// A synthetic sung voice: glottal source, vowel formants, melody with glides and vibrato.
#include "tools/analysis/voice_synth.h"

#include <algorithm>
#include <cmath>

namespace cantorix::tools {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vowel {
    char name;
    double f[5];
    double bw[5];
};

// Formant frequencies and bandwidths (Hz) of sung vowels.
const Vowel kVowels[] = {
    {'a', {730, 1090, 2440, 3400, 4500}, {80, 90, 120, 180, 250}},
    {'e', {530, 1840, 2480, 3500, 4500}, {70, 100, 120, 180, 250}},
    {'i', {300, 2250, 3000, 3600, 4500}, {60, 100, 130, 180, 250}},
    {'o', {570, 840, 2410, 3400, 4500}, {70, 80, 120, 180, 250}},
    {'u', {400, 900, 2240, 3400, 4500}, {60, 80, 120, 180, 250}},
};

const Vowel& vowelOf(char c) {
    for (const Vowel& v : kVowels) {
        if (v.name == c) return v;
    }
    return kVowels[0];
}

// Deterministic noise: a 32-bit xorshift generator.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    double next() {  // uniform in -1..1
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<double>(s_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t s_;
};

// Two-pole resonator with unity gain at 0 Hz (one stage of the formant cascade).
struct Resonator {
    double a = 1, b = 0, c = 0, y1 = 0, y2 = 0;
    void tune(double f, double bw, double rate) {
        const double r = std::exp(-kPi * bw / rate);
        c = -r * r;
        b = 2 * r * std::cos(2 * kPi * f / rate);
        a = 1 - b - c;
    }
    double run(double x) {
        const double y = a * x + b * y1 + c * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Rosenberg glottal flow over one period, phase 0..1: opening 40 %, closing 16 %, closed after.
double glottalFlow(double phase) {
    constexpr double kOpen = 0.40, kClose = 0.16;
    if (phase < kOpen) return 0.5 * (1 - std::cos(kPi * phase / kOpen));
    if (phase < kOpen + kClose) return std::cos(kPi * (phase - kOpen) / (2 * kClose));
    return 0;
}

double smoothStep(double x) {  // 0..1 raised cosine
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(kPi * x);
}

}  // namespace

std::vector<float> synthesizeVoice(const std::vector<SungNote>& notes, double rate,
                                   const VoiceOptions& o) {
    double total = o.leadSeconds + o.tailSeconds;
    for (const SungNote& n : notes) total += n.seconds + n.restAfter;
    const size_t count = static_cast<size_t>(total * rate);
    std::vector<float> out(count, 0.0f);
    if (notes.empty()) return out;

    Noise noise(o.seed);
    Resonator formants[5];
    double phase = 0, prevFlow = 0, tilt = 0;
    double drift = 0, driftTarget = 0;
    const size_t chunk = 32;  // formants retuned every 32 samples
    size_t index = 0;
    double noteStart = o.leadSeconds;
    double peak = 0;
    std::vector<double> raw(count, 0.0);

    for (size_t ni = 0; ni < notes.size(); ++ni) {
        const SungNote& n = notes[ni];
        const bool afterRest = ni == 0 || notes[ni - 1].restAfter > 0;
        const bool beforeRest = ni + 1 == notes.size() || n.restAfter > 0;
        const double prevNote = ni > 0 ? notes[ni - 1].note : n.note;
        const Vowel& from = ni > 0 && !afterRest ? vowelOf(notes[ni - 1].vowel) : vowelOf(n.vowel);
        const Vowel& to = vowelOf(n.vowel);
        const size_t begin = static_cast<size_t>(noteStart * rate);
        const size_t end = std::min(count, static_cast<size_t>((noteStart + n.seconds) * rate));
        for (index = begin; index < end; ++index) {
            const double t = (index - begin) / rate;  // seconds into the note
            // Pitch: glide or scoop, vibrato, drift.
            double pitch = n.note;
            if (afterRest) {
                pitch -= o.scoopCents / 100.0 * (1 - smoothStep(t / 0.12));
            } else {
                pitch = prevNote + (n.note - prevNote) * smoothStep(t / o.glideSeconds);
            }
            const double depth = o.vibratoCents / 100.0 * smoothStep((t - o.vibratoOnset) / 0.3);
            pitch += depth * std::sin(2 * kPi * o.vibratoHz * t);
            if (index % 2048 == 0) driftTarget = noise.next() * o.driftCents / 100.0;
            drift += (driftTarget - drift) * (1.0 / (0.05 * rate));
            pitch += drift;
            const double f0 = 440.0 * std::exp2((pitch - 69.0) / 12.0);

            // Formants follow the vowel, moving over the first 60 ms of the note.
            if ((index - begin) % chunk == 0) {
                const double mix = smoothStep(t / 0.06);
                for (int k = 0; k < 5; ++k) {
                    formants[k].tune(from.f[k] + (to.f[k] - from.f[k]) * mix,
                                     from.bw[k] + (to.bw[k] - from.bw[k]) * mix, rate);
                }
            }

            // Source: differentiated glottal flow plus breath noise in the open phase.
            phase += f0 / rate;
            if (phase >= 1) phase -= 1;
            const double flow = glottalFlow(phase);
            const double source = (flow - prevFlow) * rate / f0 * 0.1 + 0.02 * flow * noise.next();
            prevFlow = flow;
            tilt += 0.35 * (source - tilt);  // gentle spectral tilt
            double y = tilt;
            for (Resonator& r : formants) y = r.run(y);

            // Loudness: attack after a rest, release before one, a slight swell.
            double env = 0.85 + 0.15 * std::sin(kPi * std::min(1.0, t / n.seconds));
            if (afterRest) env *= smoothStep(t / 0.04);
            if (beforeRest) env *= smoothStep((n.seconds - t) / 0.08);
            raw[index] = y * env;
            peak = std::max(peak, std::fabs(raw[index]));
        }
        noteStart += n.seconds + n.restAfter;
        if (n.restAfter > 0) {
            prevFlow = 0;
            for (Resonator& r : formants) r.y1 = r.y2 = 0;
        }
    }
    const double gain = peak > 0 ? o.peak / peak : 0;
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(raw[i] * gain);
    return out;
}

std::vector<SungNote> demoPhrase(int key, int scaleMask, std::vector<int>* intended) {
    key = ((key % 12) + 12) % 12;
    if ((scaleMask & 0xFFF) == 0) scaleMask = 0xFFF;
    // The scale's notes upwards from the key's tonic, over two octaves.
    int tonic = 48 + key;
    if (tonic < 53) tonic += 12;
    std::vector<int> ladder;
    for (int n = tonic; n < tonic + 24; ++n) {
        if (scaleMask & (1 << (n % 12))) ladder.push_back(n);
    }
    if (ladder.empty()) ladder.push_back(tonic);
    auto degree = [&](int d) { return ladder[std::min<size_t>(static_cast<size_t>(d), ladder.size() - 1)]; };

    struct Step {
        int degree;
        double seconds;
        char vowel;
        double cents;
        double rest;
    };
    // Two phrases: up the scale and back, then a leap and a fall; every note off by 20-40 cents.
    const Step steps[] = {
        {0, 0.45, 'a', +32, 0},
        {1, 0.35, 'a', -24, 0},
        {2, 0.40, 'e', +38, 0},
        {3, 0.35, 'e', -29, 0},
        {4, 0.70, 'o', +22, 0},
        {3, 0.35, 'o', -36, 0},
        {2, 0.60, 'a', +27, 0.30},
        {4, 0.40, 'i', -21, 0},
        {6, 0.45, 'i', +34, 0},
        {5, 0.35, 'e', -39, 0},
        {4, 0.40, 'a', +25, 0},
        {2, 0.35, 'o', -31, 0},
        {0, 0.90, 'a', +29, 0},
    };
    std::vector<SungNote> notes;
    if (intended) intended->clear();
    for (const Step& s : steps) {
        const int target = degree(s.degree);
        notes.push_back({target + s.cents / 100.0, s.seconds, s.vowel, s.rest});
        if (intended) intended->push_back(target);
    }
    return notes;
}

}  // namespace cantorix::tools
