// The bundle as a host reads it: every port of the description against the parameter table
// (symbols, names, ranges, defaults, integer/toggled/enumeration, scale points, units), the
// audio, MIDI and display ports, and the UI.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <cstring>
#include <string>

#include "format_params.h"
#include "lv2_host.h"
#include "src/lv2/cantorix_lv2.h"

namespace {

struct Node {
    LilvNode* n;
    explicit Node(LilvNode* node) : n(node) {}
    ~Node() { lilv_node_free(n); }
};

bool hasProperty(const LilvPlugin* plugin, const LilvPort* port, const char* uri) {
    Node prop(Lv2World::get().uri(uri));
    return lilv_port_has_property(plugin, port, prop.n);
}

std::string symbolOf(const LilvPlugin* plugin, uint32_t index) {
    return lilv_node_as_string(
        lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, index)));
}

TEST(Lv2Description, PluginIdentityAndPortLayout) {
    const LilvPlugin* plugin = Lv2World::get().plugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(lilv_plugin_verify(plugin));
    Node name(lilv_plugin_get_name(plugin));
    EXPECT_STREQ(lilv_node_as_string(name.n), "Cantorix");
    Node author(lilv_plugin_get_author_name(plugin));
    ASSERT_NE(author.n, nullptr);
    EXPECT_STREQ(lilv_node_as_string(author.n), "Velmora Professional");

    const lv2::PluginBinding& b = cantorixLv2Binding();
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), b.numPorts());
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 2u + 2u + 1u + 35u + 3u + 2u + 1u);

    const char* fixed[] = {"in_l", "in_r", "out_l", "out_r", "midi_in"};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(symbolOf(plugin, i), fixed[i]);
    const char* display[] = {"pitch_class", "cents", "midi_note"};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(symbolOf(plugin, b.firstDisplay() + i), display[i]);
    // The MIDI output came later than the ports above: it is the last, so sessions saved before
    // it keep their port indices.
    EXPECT_EQ(b.midiOutputPort(), 45u);
    EXPECT_EQ(symbolOf(plugin, 45), "midi_out");

    Node audio(Lv2World::get().uri(LV2_CORE__AudioPort));
    Node input(Lv2World::get().uri(LV2_CORE__InputPort));
    Node output(Lv2World::get().uri(LV2_CORE__OutputPort));
    Node control(Lv2World::get().uri(LV2_CORE__ControlPort));
    Node atom(Lv2World::get().uri(LV2_ATOM__AtomPort));
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audio.n, input.n, nullptr), 2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audio.n, output.n, nullptr), 2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, control.n, input.n, nullptr), 36u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, control.n, output.n, nullptr), 4u);

    // After the display outputs: the delay as the host's latency port, and the host's bypass.
    EXPECT_EQ(symbolOf(plugin, b.latencyPort()), "latency");
    EXPECT_EQ(symbolOf(plugin, b.enabledPort()), "enabled");
    EXPECT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), b.latencyPort());
    Node latency(Lv2World::get().uri(LV2_CORE__latency));
    Node enabled(Lv2World::get().uri(LV2_CORE_PREFIX "enabled"));
    const LilvPort* latencyPort = lilv_plugin_get_port_by_designation(plugin, output.n, latency.n);
    const LilvPort* enabledPort = lilv_plugin_get_port_by_designation(plugin, input.n, enabled.n);
    ASSERT_TRUE(latencyPort != nullptr && enabledPort != nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin, latencyPort), b.latencyPort());
    EXPECT_EQ(lilv_port_get_index(plugin, enabledPort), b.enabledPort());
    EXPECT_TRUE(hasProperty(plugin, enabledPort, LV2_CORE__toggled));
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, enabledPort, &def, &min, &max);
    ASSERT_TRUE(def && min && max);
    EXPECT_EQ(lilv_node_as_float(def), 1.0f);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, atom.n, input.n, nullptr), 1u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, atom.n, output.n, nullptr), 1u);

    const LilvPort* midi = lilv_plugin_get_port_by_index(plugin, b.midiPort());
    Node midiEvent(Lv2World::get().uri(LV2_MIDI__MidiEvent));
    EXPECT_TRUE(lilv_port_supports_event(plugin, midi, midiEvent.n));
    EXPECT_TRUE(lilv_port_is_a(plugin, midi, atom.n));
    const LilvPort* midiOut = lilv_plugin_get_port_by_index(plugin, b.midiOutputPort());
    EXPECT_TRUE(lilv_port_supports_event(plugin, midiOut, midiEvent.n));
    EXPECT_TRUE(lilv_port_is_a(plugin, midiOut, output.n));

    // urid:map is the only feature a host must offer.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    ASSERT_EQ(lilv_nodes_size(required), 1u);
    EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get(required, lilv_nodes_begin(required))),
                 LV2_URID__map);
    lilv_nodes_free(required);
}

TEST(Lv2Description, ControlPortsFollowTheParameterTable) {
    const LilvPlugin* plugin = Lv2World::get().plugin();
    ASSERT_NE(plugin, nullptr);
    const lv2::PluginBinding& b = cantorixLv2Binding();
    const vst2::ParameterModel& model = cantorixParameters();
    ASSERT_EQ(model.count(), 35);
    Node control(Lv2World::get().uri(LV2_CORE__ControlPort));
    Node input(Lv2World::get().uri(LV2_CORE__InputPort));
    Node unitNode(Lv2World::get().uri(LV2_UNITS__unit));
    for (int32_t i = 0; i < model.count(); ++i) {
        const vst2::ParameterInfo& info = model.info(i);
        SCOPED_TRACE(info.name);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, b.firstParameter() + uint32_t(i));
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control.n));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, input.n));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), info.symbol);
        Node name(lilv_port_get_name(plugin, port));
        EXPECT_STREQ(lilv_node_as_string(name.n), info.name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        ASSERT_TRUE(def && min && max);
        EXPECT_EQ(lilv_node_as_float(def), info.defaultValue);
        EXPECT_EQ(lilv_node_as_float(min), info.minimum);
        EXPECT_EQ(lilv_node_as_float(max), info.maximum);
        // Every parameter's default is a plain value the plug-in itself reports.
        EXPECT_EQ(model.toPlain(i, model.toNormalized(i, info.defaultValue)), info.defaultValue);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);

        EXPECT_TRUE(hasProperty(plugin, port, LV2_CORE__integer));
        EXPECT_EQ(hasProperty(plugin, port, LV2_CORE__toggled), info.toggle);
        const bool choices = info.choices != nullptr && !info.toggle;
        EXPECT_EQ(hasProperty(plugin, port, LV2_CORE__enumeration), choices);

        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        if (choices) {
            ASSERT_NE(points, nullptr);
            ASSERT_EQ(lilv_scale_points_size(points), unsigned(info.steps + 1));
            int found = 0;
            LILV_FOREACH(scale_points, it, points) {
                const LilvScalePoint* p = lilv_scale_points_get(points, it);
                const float value = lilv_node_as_float(lilv_scale_point_get_value(p));
                const int k = int(value - info.minimum);
                ASSERT_GE(k, 0);
                ASSERT_LE(k, info.steps);
                EXPECT_EQ(value, info.minimum + float(k));
                EXPECT_STREQ(lilv_node_as_string(lilv_scale_point_get_label(p)), info.choices[k]);
                ++found;
            }
            EXPECT_EQ(found, info.steps + 1);
        } else {
            EXPECT_EQ(points, nullptr);
        }
        lilv_scale_points_free(points);

        LilvNodes* units = lilv_port_get_value(plugin, port, unitNode.n);
        const std::string unit = units != nullptr
                                     ? lilv_node_as_uri(lilv_nodes_get(units, lilv_nodes_begin(units)))
                                     : "";
        lilv_nodes_free(units);
        if (std::strcmp(info.unit, "%") == 0) EXPECT_EQ(unit, LV2_UNITS__pc);
        else if (std::strcmp(info.unit, "Hz") == 0) EXPECT_EQ(unit, LV2_UNITS__hz);
        else EXPECT_EQ(unit, "");
    }
}

TEST(Lv2Description, ChoiceNamesAreScalePoints) {
    // A few names as users know them, looked up the way a host shows an enumeration.
    const LilvPlugin* plugin = Lv2World::get().plugin();
    ASSERT_NE(plugin, nullptr);
    struct Case {
        const char* symbol;
        const char* label;
    };
    for (const Case c : {Case{"scale1", "HARMONIC MINOR"}, Case{"key", "C#"},
                         Case{"toggle_hotkey", "NUM 1"}, Case{"inhibit_hotkey", "CTRL"}, Case{"scale2", "MIDI EFFECT"}}) {
        SCOPED_TRACE(c.label);
        Node sym(lilv_new_string(Lv2World::get().world(), c.symbol));
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, sym.n);
        ASSERT_NE(port, nullptr);
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        bool found = false;
        LILV_FOREACH(scale_points, it, points)
        found = found || std::strcmp(lilv_node_as_string(lilv_scale_point_get_label(
                                         lilv_scale_points_get(points, it))),
                                     c.label) == 0;
        lilv_scale_points_free(points);
        EXPECT_TRUE(found);
    }
}

TEST(Lv2Description, X11UiInItsOwnBinary) {
    const LilvPlugin* plugin = Lv2World::get().plugin();
    ASSERT_NE(plugin, nullptr);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), cantorixLv2Binding().identity->plugin->lv2UiUri);
    Node x11(Lv2World::get().uri(LV2_UI__X11UI));
    EXPECT_TRUE(lilv_ui_is_a(ui, x11.n));
    char* uiPath = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    char* dspPath = lilv_file_uri_parse(
        lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    EXPECT_STRNE(uiPath, dspPath);
    EXPECT_NE(std::strstr(uiPath, "cantorix_ui.so"), nullptr);
    EXPECT_NE(std::strstr(dspPath, "cantorix_dsp.so"), nullptr);
    lilv_free(uiPath);
    lilv_free(dspPath);

    // Only current UI features: the size comes from the UI's window (no deprecated ui:resize).
    LilvWorld* w = Lv2World::get().world();
    Node uiNode(lilv_node_duplicate(lilv_ui_get_uri(ui)));
    for (const char* predicate : {LV2_CORE__optionalFeature, LV2_CORE__requiredFeature}) {
        Node p(Lv2World::get().uri(predicate));
        LilvNodes* features = lilv_world_find_nodes(w, uiNode.n, p.n, nullptr);
        LILV_FOREACH(nodes, i, features) {
            const LilvNode* f = lilv_nodes_get(features, i);
            EXPECT_STRNE(lilv_node_as_uri(f), LV2_UI__resize);
        }
        lilv_nodes_free(features);
    }
    lilv_uis_free(uis);
}

}  // namespace
