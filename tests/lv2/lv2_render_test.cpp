// The LV2 bundle sounds exactly as Cantorix.so: the same input, parameter values, port changes
// and MIDI events at the same frames give the same samples, bit for bit. The VST 2 side is the
// binary loaded through its exported entry point; the LV2 side is the bundle loaded with lilv.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../plugin/plugin_host.h"
#include "format_params.h"
#include "lv2_host.h"

namespace {

// A parameter value by its display text, set before the block that starts at `frame`.
struct Setting {
    int64_t frame;
    const char* symbol;
    const char* text;
};

struct RenderCase {
    const char* name;
    float rate;
    int block;
    float hz;
    std::vector<Setting> settings;
    std::vector<TimedMidi> midi;
};

int32_t indexOf(const char* symbol) {
    const vst2::ParameterModel& m = cantorixParameters();
    for (int32_t i = 0; i < m.count(); ++i)
        if (std::strcmp(m.info(i).symbol, symbol) == 0) return i;
    ADD_FAILURE() << "no parameter " << symbol;
    return 0;
}

float normalizedOf(const Setting& s) {
    float v = 0.0f;
    EXPECT_TRUE(cantorixParameters().parse(indexOf(s.symbol), s.text, v)) << s.text;
    return v;
}

std::vector<float> renderVst2(const RenderCase& c, const std::vector<float>& input) {
    PluginInstance fx(PluginLibrary::load(CANTORIX_SO), c.rate, c.block);
    std::vector<float> result(input.size());
    const size_t size = size_t(c.block);
    std::vector<float> l(size), r(size), ol(size), orr(size);
    for (size_t pos = 0; pos < input.size(); pos += size_t(c.block)) {
        const int n = int(std::min(input.size() - pos, size_t(c.block)));
        for (const Setting& s : c.settings)
            if (s.frame >= int64_t(pos) && s.frame < int64_t(pos) + n)
                fx.set(indexOf(s.symbol), normalizedOf(s));
        std::vector<vst2::VstMidiEvent> events;
        for (const TimedMidi& m : c.midi)
            if (m.frame >= int64_t(pos) && m.frame < int64_t(pos) + n)
                events.push_back(midiEvent(int32_t(m.frame - int64_t(pos)), m.bytes[0],
                                           m.bytes.size() > 1 ? m.bytes[1] : 0,
                                           m.bytes.size() > 2 ? m.bytes[2] : 0));
        fx.sendEvents(events);
        for (int i = 0; i < n; ++i) l[size_t(i)] = r[size_t(i)] = input[pos + size_t(i)];
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        fx.process(in, out, n);
        std::copy(ol.begin(), ol.begin() + n, result.begin() + std::ptrdiff_t(pos));
    }
    return result;
}

std::vector<float> renderLv2(const RenderCase& c, const std::vector<float>& input) {
    Lv2Instance fx(c.rate, c.block);
    if (!fx.ok()) return {};
    std::vector<float> result;
    // Port values change only between runs: render block by block, setting each port (plain
    // value) before the block its change falls in.
    for (size_t pos = 0; pos < input.size(); pos += size_t(c.block)) {
        const size_t n = std::min(input.size() - pos, size_t(c.block));
        for (const Setting& s : c.settings)
            if (s.frame >= int64_t(pos) && s.frame < int64_t(pos + n))
                fx.control(s.symbol) = cantorixParameters().toPlain(indexOf(s.symbol), normalizedOf(s));
        std::vector<TimedMidi> midi;
        for (const TimedMidi& m : c.midi)
            if (m.frame >= int64_t(pos) && m.frame < int64_t(pos + n))
                midi.push_back(TimedMidi{m.frame - int64_t(pos), m.bytes});
        const std::vector<float> piece(input.begin() + std::ptrdiff_t(pos),
                                       input.begin() + std::ptrdiff_t(pos + n));
        const std::vector<float> out = fx.render(piece, int(n), midi);
        result.insert(result.end(), out.begin(), out.end());
    }
    return result;
}

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class Lv2Render : public ::testing::TestWithParam<RenderCase> {};

TEST_P(Lv2Render, EqualsTheVst2BinarySampleForSample) {
    const RenderCase& c = GetParam();
    const std::vector<float> input = voicedTone(c.hz, int(c.rate * 1.5f), c.rate);
    const std::vector<float> vst2 = renderVst2(c, input);
    const std::vector<float> lv2 = renderLv2(c, input);
    ASSERT_EQ(lv2.size(), vst2.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < vst2.size(); ++i)
        if (std::memcmp(&vst2[i], &lv2[i], sizeof(float)) != 0 && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at frame " << first << ": vst2 " << vst2[first] << " lv2 "
                          << lv2[first];
    // The plug-in did correct something: the output is not the input.
    EXPECT_NE(std::memcmp(vst2.data(), input.data(), input.size() * sizeof(float)), 0);
}

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b) { return b; }

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2Render,
    ::testing::Values(
        RenderCase{"defaults", 44100.0f, 512, 227.0f, {}, {}},
        RenderCase{"d_major", 48000.0f, 300, 301.0f, {{0, "scale1", "MAJOR"}, {0, "key", "D"}, {0, "ratio", "80"}, {0, "smoothing", "40"}, {36000, "key", "E"}}, {}},
        // MIDI EFFECT with notes; the modulation wheel changes Ratio (and the port, unchanged at
        // 100, must not undo it), a note on channel 2 is passed over, CC 126 releases the note,
        // program change 1 selects slot #2 (MAJOR), then the host moves the Ratio port.
        RenderCase{"midi_scale", 44100.0f, 256, 250.0f, {{0, "scale1", "MIDI EFFECT"}, {50000, "ratio", "90"}}, {{1000, bytes({0x90, 57, 100})}, {9000, bytes({0x90, 60, 90})}, {9100, bytes({0x91, 40, 90})}, {17000, bytes({0xB0, 1, 64})}, {25000, bytes({0x90, 55, 70})}, {25000, bytes({0x80, 55, 0})}, {33000, bytes({0xB0, 126, 0})}, {40000, bytes({0xC0, 1})}, {45000, bytes({0x90, 62, 80})}}}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

}  // namespace
