// A session saved and reopened: the instance's state as a host saves it with lilv (the control
// ports' values, Turtle text), read back and restored into a fresh instance, gives the same
// values and the same samples.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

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
        {"scale1", 6.0f}, {"key", 3.0f}, {"ratio", 70.0f}, {"calibration", 442.0f},
        {"smoothing", 35.0f}, {"scale2", 2.0f}, {"scale2_d", 0.0f}, {"midi_channel", 5.0f}};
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

}  // namespace
