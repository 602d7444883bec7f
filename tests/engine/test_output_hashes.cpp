// The engine's output, to the bit: a hash of every output sample (and of the pitch and ratio left
// at the end) for every combination of sample rate, signal and setting in the tables below, run
// in blocks of 512, of 1 and of irregular sizes, compared with tests/engine/golden/output_hashes.txt.
// A speed-up or a refactoring must leave every line of that file as it is. To accept a deliberate
// change of the engine's arithmetic, rerun with CANTORIX_BLESS_GOLDEN=1 in the environment: it
// rewrites the file, and its diff is the review.
//
// How much a render changed: a hash cannot say, so a failure names the largest difference and the
// first differing frame against reference samples where there are any. Between the three block
// sizes the reference is the render in blocks of 512, always at hand. Against the recorded hashes
// it is a folder of the committed engine's renders: CANTORIX_GOLDEN_DUMP=DIR writes every row's
// render in blocks of 512 (32-bit floats, the pitch and ratio after the samples) into DIR, and
// CANTORIX_GOLDEN_REFERENCE=DIR compares a changed row with its file there.
// tests/engine/golden_reference.sh builds the committed tree's engine tests, dumps, and reruns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "src/VOCO.h"
#include "tests/common/signals.h"

using namespace testsig;

namespace {

const int kRates[] = {8000, 22050, 44100, 48000, 96000, 192000, 384000};

// ---- Signals -----------------------------------------------------------------------------------

// A sung phrase: notes off the scale with glides and vibrato, hard onsets, gaps of true silence
// long enough for the tracker's filters to decay through the denormal range (the input too: the
// formant ringing fades through denormal floats into zeros), a stretch of noise, and a few
// non-finite samples.
std::vector<float> phrase(double rate) {
    struct Segment {
        double seconds, fromNote, toNote, vibrato, amp;  // amp 0: silence
    };
    const Segment segments[] = {
        {0.05, 0, 0, 0, 0},
        {0.30, 57.3, 57.3, 0, 0.5},
        {0.02, 0, 0, 0, 0},
        {0.35, 62.6, 64.2, 0.3, 0.4},
        {0.40, 0, 0, 0, 0},
        {0.25, 59.9, 59.9, 0.6, 0.3},
        {0.15, 66.5, 66.5, 0, 0.45},
        {0.08, 0, 0, 0, 0},
        {0.20, 48.4, 71.0, 0, 0.35},
    };
    std::vector<double> source;
    double phase = 0.0, previous = 0.0;
    for (const Segment& s : segments) {
        const int n = static_cast<int>(s.seconds * rate);
        for (int i = 0; i < n; ++i) {
            double g = 0.0;
            if (s.amp > 0.0) {
                const double t = static_cast<double>(i) / n;
                const double note = s.fromNote + (s.toNote - s.fromNote) * t +
                                    s.vibrato * std::sin(2.0 * kPi * 5.5 * i / rate);
                phase += noteToHz(note) / rate;
                if (phase >= 1.0) phase -= 1.0;
                g = phase < 0.6    ? 0.5 * (1.0 - std::cos(kPi * phase / 0.6))
                    : phase < 0.85 ? std::cos(0.5 * kPi * (phase - 0.6) / 0.25)
                                   : 0.0;
                g *= s.amp;
            } else {
                phase = 0.0;
            }
            source.push_back(g - previous);
            previous = g;
        }
    }
    for (double formant : {700.0, 1200.0}) {
        const double r = std::exp(-kPi * 110.0 / rate);
        const double c1 = 2.0 * r * std::cos(2.0 * kPi * formant / rate), c2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (double& x : source) {
            const double y = (1.0 - r) * x + c1 * y1 + c2 * y2;
            y2 = y1;
            y1 = y;
            x = y;
        }
    }
    std::vector<float> v(source.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(source[i] * 6.0);
    // Noise in the middle of the long gap.
    uint32_t seed = 12345;
    const size_t noiseAt = static_cast<size_t>(0.85 * rate), noiseLength = static_cast<size_t>(0.1 * rate);
    for (size_t i = noiseAt; i < noiseAt + noiseLength && i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = static_cast<float>((static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.1);
    }
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (int k = 0; k < 6; ++k) v[static_cast<size_t>((0.1 + 0.2 * k) * rate)] = bad[k % 3];
    return v;
}

struct SignalRow {
    const char* name;
    std::vector<float> (*make)(double rate);
};
const SignalRow kSignals[] = {
    {"phrase", phrase},
    {"sawtooth", [](double rate) { return sawtooth(220.0, rate, static_cast<int>(0.5 * rate)); }},
    // Too weak to be voiced: crossings without evaluations.
    {"quiet", [](double rate) { return sine(noteToHz(56.7), rate, static_cast<int>(0.3 * rate), 0.004); }},
    {"silence", [](double rate) { return std::vector<float>(static_cast<size_t>(0.3 * rate), 0.0f); }},
};

// ---- Settings ----------------------------------------------------------------------------------

// A change at a fraction of the signal: a named parameter, or "reset", or "rate" (a new sample
// rate of value times the signal's rate).
struct Change {
    double at;
    const char* name;
    float value, value2;
};
struct SettingRow {
    const char* name;
    std::vector<Change> changes;  // those at 0 come before the first sample
};
const SettingRow kSettings[] = {
    {"default", {}},
    {"chromatic-ratio60", {{0, "allowed_notes", 4095, 0}, {0, "ratio", 60, 0}, {0, "tracksmooth", 80, 0}}},
    {"calibrated",
     {{0, "calshift", 432, 0}, {0, "allowed_notes", 0x295, 0},  // A minor pentatonic
      {0, "note_offset_cent", 9, 30},
      {0, "note_offset_cent", 4, -20},
      {0.5, "calshift", 446, 0}}},
    {"immediate", {{0, "corrsmoothf", 0, 0}, {0, "nqpoffs", 0, 0}}},
    {"midi",
     {{0, "midi_ctrl", 1, 0}, {0.1, "midipitch", 60, 0}, {0.35, "midipitch", 64.5f, 0}, {0.55, "midipitch", -1, 0}, {0.6, "midipitch", 0, 0}, {0.7, "midipitch", 67, 0}, {0.85, "midi_ctrl", 0, 0}, {0.9, "midi_ctrl", 1, 0}, {0.92, "midipitch", 41, 0}}},
    {"midi-immediate",
     {{0, "corrsmoothf", 0.5f, 0}, {0, "ratio", 75, 0}, {0, "midi_ctrl", 1, 0}, {0.1, "midipitch", 58, 0}, {0.4, "midipitch", 63, 0}, {0.7, "midipitch", 86, 0}}},
    {"empty-mask", {{0, "allowed_notes", 0, 0}}},
    {"retimed",
     {{0, "ratio", 80, 0}, {0, "nqpoffs", 100, 0}, {0, "corrsmoothf", 5, 0}, {0.4, "rate", 1.5f, 0}, {0.7, "reset", 0, 0}, {0.75, "rate", 1, 0}, {0.8, "allowed_notes", 1, 0}}},
};

// ---- Running and hashing ----------------------------------------------------------------------

void fnv(uint64_t& h, float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int k = 0; k < 4; ++k) {
        h ^= (bits >> (8 * k)) & 0xffu;
        h *= 1099511628211ull;
    }
}

// The output samples, then the pitch and the ratio left at the end. Block sizes: 0 stands for the
// irregular sequence 1, 7, 64, 300, 1023, ...
std::vector<float> render(int rate, const std::vector<float>& input, const SettingRow& setting, int block) {
    VoiceCorrector e;
    e.init(static_cast<float>(rate));
    std::vector<float> buffer(input);
    const int n = static_cast<int>(buffer.size());
    const int irregular[] = {1, 7, 64, 300, 1023};
    size_t next = 0;
    int pos = 0;
    for (int k = 0; pos < n || next < setting.changes.size(); ++k) {
        while (next < setting.changes.size() &&
               static_cast<int>(setting.changes[next].at * n) <= pos) {
            const Change& c = setting.changes[next++];
            if (std::strcmp(c.name, "reset") == 0)
                e.reset();
            else if (std::strcmp(c.name, "rate") == 0)
                e.setSampleRate(static_cast<float>(rate * static_cast<double>(c.value)));
            else
                e.setParameter(c.name, c.value, c.value2);
        }
        if (pos >= n) break;
        int count = block > 0 ? block : irregular[k % 5];
        if (count > n - pos) count = n - pos;
        if (next < setting.changes.size()) {
            const int until = static_cast<int>(setting.changes[next].at * n);
            if (until > pos && until - pos < count) count = until - pos;
        }
        e.process(buffer.data() + pos, count, nullptr, false);
        pos += count;
    }
    buffer.push_back(e.getPitch());
    buffer.push_back(e.getLastRatio());
    return buffer;
}

uint64_t hashOf(const std::vector<float>& render) {
    uint64_t h = 14695981039346656037ull;
    for (float y : render) fnv(h, y);
    return h;
}

// Where `now` departs from `before` (both renders as render() returns them): the first frame
// whose bits differ, the largest difference of finite samples and where it is, and how many
// frames differ; non-finite samples that differ count as differing but not in the largest.
std::string difference(const std::vector<float>& now, const std::vector<float>& before) {
    if (now.size() != before.size())
        return std::to_string(now.size() - 2) + " frames against " + std::to_string(before.size() - 2);
    const size_t frames = now.size() - 2;
    size_t first = frames, largestAt = frames, differing = 0;
    double largest = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        if (std::memcmp(&now[i], &before[i], sizeof(float)) == 0) continue;
        ++differing;
        if (first == frames) first = i;
        const double d = std::fabs(static_cast<double>(now[i]) - before[i]);
        if (std::isfinite(d) && d > largest) largest = d, largestAt = i;
    }
    std::ostringstream s;
    if (differing == 0) {
        s << "samples equal; end state pitch " << now[frames] << " (was " << before[frames] << "), ratio "
          << now[frames + 1] << " (was " << before[frames + 1] << ")";
        return s.str();
    }
    s << differing << " of " << frames << " frames differ, the first at frame " << first;
    if (largestAt < frames) s << ", the largest by " << largest << " at frame " << largestAt;
    return s.str();
}

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::string sampleFile(const std::string& folder, const std::string& k) {
    std::string name = k;
    for (char& c : name)
        if (c == ' ') c = '_';
    return folder + "/" + name + ".f32";
}

void writeSamples(const std::string& path, const std::vector<float>& v) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}

// The reference render of a row from CANTORIX_GOLDEN_REFERENCE, or why there is none.
std::string againstReference(const std::string& k, const std::vector<float>& now) {
    const std::string folder = variable("CANTORIX_GOLDEN_REFERENCE");
    if (folder.empty())
        return "no reference samples (tests/engine/golden_reference.sh shows how much it changed)";
    std::ifstream in(sampleFile(folder, k), std::ios::binary);
    if (!in) return "no reference samples in " + folder;
    std::vector<float> before;
    float x;
    while (in.read(reinterpret_cast<char*>(&x), sizeof x)) before.push_back(x);
    if (before.size() < 2) return "reference samples too short";
    return difference(now, before) + " (against " + folder + ")";
}

std::string key(int rate, const char* signal, const char* setting) {
    return std::to_string(rate) + " " + signal + " " + setting;
}

std::string hex(uint64_t h) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

const std::string kGoldenFile = std::string(CANTORIX_ENGINE_GOLDEN_DIR) + "/output_hashes.txt";

std::map<std::string, std::string> readGolden() {
    std::map<std::string, std::string> golden;
    std::ifstream in(kGoldenFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.rfind(' ');
        golden[line.substr(0, space)] = line.substr(space + 1);
    }
    return golden;
}

bool blessing() {
    const char* v = std::getenv("CANTORIX_BLESS_GOLDEN");
    return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
}

}  // namespace

TEST(EngineOutputHashes, EveryRateSignalAndSettingGivesTheRecordedSamples) {
    const std::map<std::string, std::string> golden = readGolden();
    if (!blessing()) {
        ASSERT_FALSE(golden.empty()) << "no hashes in " << kGoldenFile;
    }
    const std::string dump = variable("CANTORIX_GOLDEN_DUMP");
    std::ostringstream file;
    file << "# rate signal setting hash: FNV-1a 64 of the output sample bits, then the pitch and\n"
            "# ratio left at the end (tests/engine/test_output_hashes.cpp). Rewritten only with\n"
            "# CANTORIX_BLESS_GOLDEN=1; its diff is the review.\n";
    for (int rate : kRates) {
        for (const SignalRow& signal : kSignals) {
            const std::vector<float> input = signal.make(rate);
            for (const SettingRow& setting : kSettings) {
                const std::string k = key(rate, signal.name, setting.name);
                const std::vector<float> out = render(rate, input, setting, 512);
                const std::string h = hex(hashOf(out));
                file << k << " " << h << "\n";
                if (!dump.empty()) writeSamples(sampleFile(dump, k), out);
                if (blessing()) continue;
                const auto found = golden.find(k);
                const bool same = found != golden.end() && found->second == h;
                EXPECT_TRUE(same) << k << ": " << h << ", recorded "
                                  << (found == golden.end() ? std::string("nothing") : found->second)
                                  << (same ? "" : "; " + againstReference(k, out));
                // The way the signal is cut into blocks never matters.
                for (int block : {0, 1}) {
                    const std::vector<float> other = render(rate, input, setting, block);
                    EXPECT_EQ(hex(hashOf(other)), h)
                        << k << (block == 0 ? ", irregular blocks" : ", blocks of 1") << ": "
                        << difference(other, out) << " against blocks of 512";
                }
            }
        }
    }
    if (blessing()) {
        std::ofstream out(kGoldenFile);
        out << file.str();
        ASSERT_TRUE(out.good()) << "cannot write " << kGoldenFile;
    }
}
