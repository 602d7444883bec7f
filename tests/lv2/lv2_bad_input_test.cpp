// A host that misbehaves gets a defined result: control values out of range or not finite,
// ports connected late or never, malformed atom sequences, blocks of 0 frames. Buffers are
// allocated at their exact sizes so that the sanitizer build sees any read beyond them.
#include <gtest/gtest.h>
#include <lv2/midi/midi.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../plugin/plugin_host.h"
#include "lv2_host.h"

namespace {

constexpr int kBlock = 256;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::vector<float> tone() { return voicedTone(233.0f, 44100, 44100.0f); }

bool same(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct PortValue {
    const char* symbol;
    float value;
};

std::vector<float> renderWith(const std::vector<PortValue>& values) {
    Lv2Instance fx;
    for (const PortValue& v : values) fx.control(v.symbol) = v.value;
    return fx.render(tone(), kBlock);
}

TEST(Lv2BadInput, ControlValuesAreClampedAndRounded) {
    struct Case {
        std::vector<PortValue> sent;
        std::vector<PortValue> meant;
    };
    const Case cases[] = {
        {{{"ratio", 1e9f}, {"scale1", 99.7f}, {"key", 2.4f}},
         {{"ratio", 100.0f}, {"scale1", 15.0f}, {"key", 2.0f}}},
        {{{"ratio", -5.0f}, {"calibration", 1.0f}, {"scale1", 4.6f}},
         {{"ratio", 0.0f}, {"calibration", 415.0f}, {"scale1", 5.0f}}},
        {{{"scale1", 4.0f}, {"inhibit", 0.7f}, {"midi_channel", 40.0f}},
         {{"scale1", 4.0f}, {"inhibit", 1.0f}, {"midi_channel", 16.0f}}},
        // Not finite: passed over, the parameter keeps its value (the defaults here).
        {{{"ratio", kNaN}, {"key", kInf}, {"scale1", -kInf}}, {}},
    };
    for (const Case& c : cases) EXPECT_TRUE(same(renderWith(c.sent), renderWith(c.meant)));
    EXPECT_FALSE(same(renderWith({{"ratio", 0.0f}}), renderWith({})));  // the check can fail
}

TEST(Lv2BadInput, NonFiniteValueKeepsTheLastFiniteOne) {
    Lv2Instance a, b;
    a.control("scale1") = 5.0f;
    b.control("scale1") = 5.0f;
    const std::vector<float> input = tone();
    const std::vector<float> first(input.begin(), input.begin() + 22050);
    const std::vector<float> second(input.begin() + 22050, input.end());
    EXPECT_TRUE(same(a.render(first, kBlock), b.render(first, kBlock)));
    a.control("scale1") = kNaN;
    EXPECT_TRUE(same(a.render(second, kBlock), b.render(second, kBlock)));
}

TEST(Lv2BadInput, UnconnectedAndLateConnectedPorts) {
    const LilvPlugin* plugin = Lv2World::get().plugin();
    ASSERT_NE(plugin, nullptr);
    LV2_Feature map{LV2_URID__map, UridMap::get().feature()};
    const LV2_Feature* features[] = {&map, nullptr};
    LilvInstance* fx = lilv_plugin_instantiate(plugin, 44100.0, features);
    ASSERT_NE(fx, nullptr);
    lilv_instance_activate(fx);
    lilv_instance_run(fx, 512);  // nothing connected
    std::vector<float> out(512, 1.0f);
    lilv_instance_connect_port(fx, 2, out.data());  // only out_l, late
    lilv_instance_run(fx, 512);
    for (float v : out) EXPECT_EQ(v, 0.0f);      // silence in, silence out
    lilv_instance_connect_port(fx, 2, nullptr);  // disconnected again
    lilv_instance_run(fx, 100000);               // longer than any block the host announced
    lilv_instance_deactivate(fx);
    lilv_instance_free(fx);

    // Without urid:map (a required feature) there is no instance.
    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ(lilv_plugin_instantiate(plugin, 44100.0, none), nullptr);
    EXPECT_EQ(lilv_plugin_instantiate(plugin, 0.0, features), nullptr);
}

TEST(Lv2BadInput, ZeroFrameBlocksApplyPortChanges) {
    Lv2Instance a, b;
    a.control("scale1") = 4.0f;
    a.run(nullptr, nullptr, nullptr, nullptr, 0);
    a.control("scale1") = kNaN;  // not finite: the 0-frame block's value stays
    b.control("scale1") = 4.0f;
    EXPECT_TRUE(same(a.render(tone(), kBlock), b.render(tone(), kBlock)));
}

// One block with a MIDI EFFECT note at frame 10 in a well-formed sequence, followed by whatever
// `spoil` appends: the result must be the plain note's, and nothing is read past the buffer.
TEST(Lv2BadInput, MalformedAtomSequences) {
    const LV2_URID midiType = UridMap::get().map(LV2_MIDI__MidiEvent);
    const LV2_URID other = UridMap::get().map("urn:cantorix:test#unknown");
    const uint8_t note[3] = {0x90, 60, 100};
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>& seq, LV2_URID midi, LV2_URID other);
    };
    auto event = [](std::vector<uint8_t>& s, int64_t frame, LV2_URID type, uint32_t size,
                    const std::vector<uint8_t>& body) {
        LV2_Atom_Event ev{};
        ev.time.frames = frame;
        ev.body.type = type;
        ev.body.size = size;
        const size_t at = s.size();
        s.resize(at + sizeof ev);
        std::memcpy(s.data() + at, &ev, sizeof ev);
        s.insert(s.end(), body.begin(), body.end());
        while (s.size() % 8 != 0) s.push_back(0);
    };
    static decltype(event)* ev;
    ev = &event;
    const Case cases[] = {
        {"nothing more", [](std::vector<uint8_t>&, LV2_URID, LV2_URID) {}},
        {"size past the sequence",
         [](std::vector<uint8_t>& s, LV2_URID m, LV2_URID) { (*ev)(s, 20, m, 4000, {0x90, 64, 9}); }},
        {"huge size", [](std::vector<uint8_t>& s, LV2_URID m, LV2_URID) { (*ev)(s, 20, m, 0xFFFFFFF0u, {0x90, 64, 9}); }},
        {"unknown type", [](std::vector<uint8_t>& s, LV2_URID, LV2_URID o) { (*ev)(s, 20, o, 3, {0x90, 64, 9}); }},
        {"empty and long MIDI", [](std::vector<uint8_t>& s, LV2_URID m, LV2_URID) {
             (*ev)(s, 20, m, 0, {});
             (*ev)(s, 21, m, 6, {0x90, 64, 9, 0x90, 65, 9}); }},
        {"truncated and data-only", [](std::vector<uint8_t>& s, LV2_URID m, LV2_URID) {
             (*ev)(s, 20, m, 2, {0x90, 64});
             (*ev)(s, 21, m, 2, {64, 9});
             (*ev)(s, 22, m, 3, {0xF8, 0, 0}); }},
        {"half an event header", [](std::vector<uint8_t>& s, LV2_URID, LV2_URID) { s.insert(s.end(), 8, 0xEE); }},
    };
    std::vector<float> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> seq(sizeof(LV2_Atom_Sequence), 0);
        event(seq, 10, midiType, 3, {note[0], note[1], note[2]});
        c.spoil(seq, midiType, other);
        auto* header = reinterpret_cast<LV2_Atom_Sequence*>(seq.data());
        header->atom.type = UridMap::get().map(LV2_ATOM__Sequence);
        header->atom.size = uint32_t(seq.size() - sizeof(LV2_Atom));
        // An exactly sized, aligned copy.
        std::vector<uint64_t> exact(seq.size() / 8);
        std::memcpy(exact.data(), seq.data(), seq.size());

        Lv2Instance fx;
        fx.control("scale1") = 0.0f;  // MIDI EFFECT
        const std::vector<float> input = tone();
        std::vector<float> out(kBlock), outR(kBlock), result;
        for (size_t pos = 0; pos + kBlock <= 8192; pos += kBlock) {
            lilv_instance_connect_port(fx.instance(), 4, pos == 0 ? static_cast<void*>(exact.data()) : fx.midi().sequence());
            fx.midi().clear();
            fx.run(input.data() + pos, input.data() + pos, out.data(), outR.data(), kBlock);
            result.insert(result.end(), out.begin(), out.end());
        }
        if (reference.empty()) reference = result;
        else EXPECT_TRUE(same(result, reference));
    }
}

TEST(Lv2BadInput, SequenceOfAnotherTypeOrTimeUnitIsPassedOver) {
    const std::vector<float> plain = [] {
        Lv2Instance fx;
        fx.control("scale1") = 0.0f;
        return fx.render(tone(), kBlock);
    }();
    for (int variant = 0; variant < 2; ++variant) {
        Lv2Instance fx;
        fx.control("scale1") = 0.0f;
        std::vector<float> result;
        const std::vector<float> input = tone();
        std::vector<float> out(kBlock), outR(kBlock);
        for (size_t pos = 0; pos + kBlock <= input.size(); pos += kBlock) {
            fx.midi().clear();
            fx.midi().addMidi(TimedMidi{5, {0x90, 61, 100}});
            LV2_Atom_Sequence* s = fx.midi().sequence();
            if (variant == 0) s->atom.type = UridMap::get().map(LV2_ATOM__Tuple);
            else s->body.unit = UridMap::get().map(LV2_ATOM__beatTime);
            fx.run(input.data() + pos, input.data() + pos, out.data(), outR.data(), kBlock);
            result.insert(result.end(), out.begin(), out.end());
        }
        result.resize(plain.size() - plain.size() % kBlock);
        EXPECT_TRUE(same(result, std::vector<float>(plain.begin(), plain.begin() + std::ptrdiff_t(result.size()))))
            << "variant " << variant;
    }
}

TEST(Lv2BadInput, EventsOutsideTheBlockLandOnItsEdges) {
    // Frames before 0 count as 0, at or past the block's end as its last frame.
    auto oneBlock = [](int64_t frame) {
        Lv2Instance fx;
        fx.control("scale1") = 0.0f;
        const std::vector<float> input = tone();
        std::vector<float> out(kBlock), outR(kBlock), result;
        for (size_t pos = 0; pos + kBlock <= input.size(); pos += kBlock) {
            fx.midi().clear();
            if (pos == 2560) fx.midi().addMidi(TimedMidi{frame, {0x90, 64, 100}});
            fx.run(input.data() + pos, input.data() + pos, out.data(), outR.data(), kBlock);
            result.insert(result.end(), out.begin(), out.end());
        }
        return result;
    };
    EXPECT_TRUE(same(oneBlock(-50), oneBlock(0)));
    EXPECT_TRUE(same(oneBlock(kBlock), oneBlock(kBlock - 1)));
    EXPECT_TRUE(same(oneBlock(int64_t(1) << 40), oneBlock(kBlock - 1)));
    EXPECT_FALSE(same(oneBlock(0), oneBlock(kBlock - 1)));
}

}  // namespace
