// A session saved and reopened: the instance's state as a host saves it with lilv (the control
// ports' values and the plug-in's own state, Turtle text), read back and restored into a fresh
// instance, gives the same values and the same samples; what MIDI changed behind the ports
// (the modulation wheel's Ratio, a program change's scale slot) comes back too.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "../plugin/plugin_host.h"
#include "lv2_host.h"

namespace {

const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
    auto* fx = static_cast<Lv2Instance*>(user);
    *size = sizeof(float);
    *type = UridMap::get().map(LV2_ATOM__Float);
    return &fx->control(symbol);
}

void setPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
    ASSERT_EQ(size, sizeof(float));
    ASSERT_EQ(type, UridMap::get().map(LV2_ATOM__Float));
    std::memcpy(&static_cast<Lv2Instance*>(user)->control(symbol), value, sizeof(float));
}

TEST(Lv2State, SavedSessionReopensWithTheSameValuesAndSound) {
    const std::map<std::string, float> changed = {
        {"scale1", 6.0f}, {"key", 3.0f}, {"ratio", 70.0f}, {"calibration", 442.0f}, {"smoothing", 35.0f}, {"scale2", 2.0f}, {"scale2_d", 0.0f}, {"midi_channel", 5.0f}};
    Lv2Instance original;
    for (const auto& [symbol, value] : changed) original.control(symbol.c_str()) = value;

    LilvWorld* world = Lv2World::get().world();
    LV2_URID_Map* map = UridMap::get().feature();
    LV2_URID_Unmap* unmap = UridMap::get().unmapFeature();
    LilvState* saved = lilv_state_new_from_instance(
        Lv2World::get().plugin(), original.instance(), map, nullptr, nullptr, nullptr, nullptr,
        portValue, &original, 0, nullptr);
    ASSERT_NE(saved, nullptr);
    char* text = lilv_state_to_string(world, map, unmap, saved, "urn:cantorix:test#session", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::strstr(text, "scale2_d"), nullptr);

    LilvState* reopened = lilv_state_new_from_string(world, map, text);
    ASSERT_NE(reopened, nullptr);
    Lv2Instance restored;
    lilv_state_restore(reopened, restored.instance(), setPortValue, &restored, 0, nullptr);
    for (const auto& [symbol, value] : changed)
        EXPECT_EQ(restored.control(symbol.c_str()), value) << symbol;

    const std::vector<float> input = voicedTone(247.0f, 44100);
    const std::vector<float> a = original.render(input, 512);
    const std::vector<float> b = restored.render(input, 512);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    Lv2Instance fresh;
    EXPECT_NE(std::memcmp(fresh.render(input, 512).data(), a.data(), a.size() * sizeof(float)), 0);

    lilv_state_free(reopened);
    lilv_state_free(saved);
    lilv_free(text);
}

// Saves `fx` as a host does and reopens the text into `into` (the state, then the ports' stale
// values, as lilv restores them); the Turtle text is returned.
std::string saveAndRestore(Lv2Instance& fx, Lv2Instance& into) {
    LilvWorld* world = Lv2World::get().world();
    LV2_URID_Map* map = UridMap::get().feature();
    LilvState* saved = lilv_state_new_from_instance(Lv2World::get().plugin(), fx.instance(), map,
                                                    nullptr, nullptr, nullptr, nullptr,
                                                    portValue, &fx, 0, nullptr);
    EXPECT_NE(saved, nullptr);
    char* text = lilv_state_to_string(world, map, UridMap::get().unmapFeature(), saved,
                                      "urn:cantorix:test#midi", nullptr);
    std::string result = text != nullptr ? text : "";
    LilvState* reopened = lilv_state_new_from_string(world, map, result.c_str());
    EXPECT_NE(reopened, nullptr);
    if (reopened != nullptr) lilv_state_restore(reopened, into.instance(), setPortValue, &into, 0, nullptr);
    lilv_state_free(reopened);
    lilv_state_free(saved);
    lilv_free(text);
    return result;
}

TEST(Lv2State, MidiChangesSurviveSaveAndReopen) {
    const std::vector<float> input = voicedTone(247.0f, 44100);
    // Slot #2 holds MAJOR in D: a program change 1 and the wheel at 64 (Ratio 50 %) arrive as
    // MIDI; the ports still say Ratio 100, slot #1.
    Lv2Instance original;
    original.control("scale2") = 4.0f;
    original.control("key") = 2.0f;
    original.render(input, 512, {{100, {0xB0, 1, 64}}, {200, {0xC0, 1}}});
    EXPECT_EQ(original.control("ratio"), 100.0f);

    // What the session should sound like: the same values set on the ports of a fresh instance.
    auto reference = [&] {
        Lv2Instance fx;
        fx.control("scale2") = 4.0f;
        fx.control("key") = 2.0f;
        fx.control("ratio") = 50.0f;
        fx.control("select_scale") = 1.0f;
        return fx.render(input, 512);
    }();

    Lv2Instance restored;
    const std::string text = saveAndRestore(original, restored);
    EXPECT_NE(text.find("#state"), std::string::npos) << text;
    EXPECT_EQ(restored.control("ratio"), 100.0f);  // the host's stale port value is back...
    const std::vector<float> out = restored.render(input, 512);
    ASSERT_EQ(out.size(), reference.size());
    // ...and is not applied: the saved 50 % and slot #2 are.
    EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0);

    // A port the user moves after the reopening is applied as ever.
    Lv2Instance moved;
    saveAndRestore(original, moved);
    moved.control("ratio") = 0.0f;
    moved.control("select_scale") = 0.0f;
    Lv2Instance plain;
    plain.control("scale2") = 4.0f;
    plain.control("key") = 2.0f;
    plain.control("ratio") = 0.0f;
    const std::vector<float> a = moved.render(input, 512);
    const std::vector<float> b = plain.render(input, 512);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

// A state of another shape is refused and changes nothing (the ports rule as before); the
// record itself is the state codec's, whose own tests cover its damaged forms.
TEST(Lv2State, ForeignStateIsRefused) {
    Lv2Instance fx;
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(fx.instance(), LV2_STATE__interface));
    ASSERT_NE(iface, nullptr);
    const std::string key = std::string(CANTORIX_LV2_URI) + "#state";
    struct Stored {
        LV2_URID key, type;
        std::vector<uint8_t> bytes;
    } stored{UridMap::get().map(key.c_str()), UridMap::get().map(LV2_ATOM__Chunk), {}};
    auto retrieve = [](LV2_State_Handle h, uint32_t k, size_t* size, uint32_t* type,
                       uint32_t* flags) -> const void* {
        auto* s = static_cast<Stored*>(h);
        if (k != s->key) return nullptr;
        *size = s->bytes.size();
        *type = s->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return s->bytes.data();
    };
    // Empty, a bare header, and records of every size up to a full one of zeros (no magic).
    for (const size_t size : {size_t(0), size_t(16), size_t(100), size_t(16 + 4 * 36),
                              size_t(16 + 4 * 36 + 4)}) {
        stored.bytes.assign(size, 0);
        EXPECT_NE(iface->restore(lilv_instance_get_handle(fx.instance()), retrieve, &stored, 0,
                                 nullptr),
                  LV2_STATE_SUCCESS)
            << size;
    }
    stored.key = 0;
    EXPECT_EQ(iface->restore(lilv_instance_get_handle(fx.instance()), retrieve, &stored, 0, nullptr),
              LV2_STATE_ERR_NO_PROPERTY);
    // Nothing changed: the defaults still sound.
    const std::vector<float> input = voicedTone(247.0f, 22050);
    Lv2Instance fresh;
    const std::vector<float> a = fx.render(input, 512);
    const std::vector<float> b = fresh.render(input, 512);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
