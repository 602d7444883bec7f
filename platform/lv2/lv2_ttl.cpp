// Turtle text of the bundle: prefixes, the plug-in with its ports, the UI.
#include "platform/lv2/lv2_ttl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace lv2 {
namespace {

const char* kPrefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle string literal.
std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
        switch (*p) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += *p;
        }
    }
    return out + "\"";
}

// A number as a decimal literal (always with a point, so that it reads as a number and never
// as an integer of another range).
std::string number(float v) {
    char text[64];
    if (v == std::floor(v) && std::fabs(v) < 1e9f)
        std::snprintf(text, sizeof text, "%.1f", double(v));
    else
        std::snprintf(text, sizeof text, "%.9g", double(v));
    if (std::strchr(text, '.') == nullptr && std::strchr(text, 'e') == nullptr)
        std::strncat(text, ".0", sizeof text - std::strlen(text) - 1);
    return text;
}

std::string unitOf(const char* unit) {
    if (unit == nullptr) return "";
    if (std::strcmp(unit, "%") == 0) return "units:pc";
    if (std::strcmp(unit, "Hz") == 0) return "units:hz";
    return "";
}

std::string uri(const char* u) { return std::string("<") + u + ">"; }

// A port's opening: its classes, index, symbol and name; the caller adds the rest and the "]".
void openPort(std::string& out, const char* classes, uint32_t index, const char* symbol,
              const char* name) {
    out += std::string("    [\n        a ") + classes + " ;\n";
    out += "        lv2:index " + std::to_string(index) + " ;\n";
    out += "        lv2:symbol " + quoted(symbol) + " ;\n";
    out += "        lv2:name " + quoted(name) + " ;\n";
}

void audioPort(std::string& out, uint32_t index, const PortName& port, bool input) {
    openPort(out, input ? "lv2:AudioPort , lv2:InputPort" : "lv2:AudioPort , lv2:OutputPort",
             index, port.symbol, port.name);
    out += "    ]";
}

void controlPort(std::string& out, uint32_t index, const vst2::ParameterInfo& p) {
    openPort(out, "lv2:ControlPort , lv2:InputPort", index, p.symbol, p.name);
    out += "        lv2:default " + number(p.defaultValue) + " ;\n";
    out += "        lv2:minimum " + number(p.minimum) + " ;\n";
    out += "        lv2:maximum " + number(p.maximum) + " ;\n";
    std::string props;
    if (p.steps > 0 || p.toggle) props = "lv2:integer";
    if (p.toggle) props += " , lv2:toggled";
    else if (p.choices != nullptr) props += " , lv2:enumeration";
    if (!props.empty()) out += "        lv2:portProperty " + props + " ;\n";
    const std::string unit = unitOf(p.unit);
    if (!unit.empty()) out += "        units:unit " + unit + " ;\n";
    if (p.choices != nullptr && !p.toggle) {
        const int32_t n = p.steps + 1;
        for (int32_t k = 0; k < n; ++k) {
            out += k == 0 ? "        lv2:scalePoint [ " : "        ] , [ ";
            out += "rdfs:label " + quoted(p.choices[k]) + " ; rdf:value " +
                   number(p.minimum + float(k)) + " ;\n";
        }
        out += "        ] ;\n";
    }
    out += "    ]";
}

void displayPort(std::string& out, uint32_t index, const DisplayPortInfo& p) {
    openPort(out, "lv2:ControlPort , lv2:OutputPort", index, p.symbol, p.name);
    out += "        lv2:default " + number(p.defaultValue) + " ;\n";
    out += "        lv2:minimum " + number(p.minimum) + " ;\n";
    out += "        lv2:maximum " + number(p.maximum) + " ;\n";
    if (p.integer) out += "        lv2:portProperty lv2:integer ;\n";
    out += "    ]";
}

}  // namespace

std::string manifestTtl(const std::vector<const PluginBinding*>& bindings) {
    std::string out = kPrefixes;
    for (size_t i = 0; i < bindings.size(); ++i) {
        const Identity& id = *bindings[i]->identity;
        if (i > 0) out += "\n";
        out += uri(id.plugin->lv2Uri) + "\n    a lv2:Plugin ;\n";
        out += "    lv2:binary " + uri(id.dspBinary) + " ;\n";
        out += "    rdfs:seeAlso " + uri(id.descriptionFile) + " .\n\n";
        out += uri(id.plugin->lv2UiUri) + "\n    a ui:X11UI ;\n";
        out += "    ui:binary " + uri(id.uiBinary) + " ;\n";
        out += "    rdfs:seeAlso " + uri(id.descriptionFile) + " .\n";
    }
    return out;
}

std::string pluginTtl(const PluginBinding& b) {
    const Identity& id = *b.identity;
    std::string out = kPrefixes;
    out += uri(id.plugin->lv2Uri) + "\n    a lv2:Plugin , doap:Project";
    if (id.pluginClass != nullptr && id.pluginClass[0] != 0)
        out += std::string(" , lv2:") + id.pluginClass;
    const format::PluginIdentity& p = *id.plugin;
    out += " ;\n    doap:name " + quoted(p.name) + " ;\n";
    out += "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name " + quoted(p.vendor);
    if (p.url != nullptr && p.url[0] != 0) out += " ;\n        foaf:homepage " + uri(p.url);
    const std::string mbox = format::mailtoUri(p);
    if (!mbox.empty()) out += " ;\n        foaf:mbox " + uri(mbox.c_str());
    out += " ;\n    ] ;\n";
    if (p.licenseUri != nullptr && p.licenseUri[0] != 0)
        out += "    doap:license " + uri(p.licenseUri) + " ;\n";
    out += "    lv2:minorVersion " + std::to_string(format::lv2MinorVersion(p.version)) + " ;\n";
    out += "    lv2:microVersion " + std::to_string(format::lv2MicroVersion(p.version)) + " ;\n";
    out += "    lv2:requiredFeature urid:map ;\n";
    out += "    lv2:optionalFeature lv2:hardRTCapable , opts:options ;\n";
    out += "    lv2:extensionData state:interface ;\n";
    out += "    opts:supportedOption bufsz:maxBlockLength ;\n";
    out += "    ui:ui " + uri(id.plugin->lv2UiUri) + " ;\n";
    out += "    lv2:port\n";
    uint32_t index = 0;
    for (int32_t i = 0; i < id.numAudioInputs; ++i, ++index) {
        audioPort(out, index, id.audioInputs[i], true);
        out += " ,\n";
    }
    for (int32_t i = 0; i < id.numAudioOutputs; ++i, ++index) {
        audioPort(out, index, id.audioOutputs[i], false);
        out += " ,\n";
    }
    out += "    [\n        a atom:AtomPort , lv2:InputPort ;\n";
    out += "        atom:bufferType atom:Sequence ;\n";
    out += "        atom:supports midi:MidiEvent ;\n";
    out += "        lv2:designation lv2:control ;\n";
    out += "        lv2:index " + std::to_string(index++) + " ;\n";
    out += "        lv2:symbol " + quoted(id.midiInput.symbol) + " ;\n";
    out += "        lv2:name " + quoted(id.midiInput.name) + " ;\n    ]";
    for (int32_t i = 0; i < b.parameters->count(); ++i, ++index) {
        out += " ,\n";
        controlPort(out, index, b.parameters->info(i));
    }
    for (uint32_t i = 0; i < b.numDisplay(); ++i, ++index) {
        out += " ,\n";
        displayPort(out, index, b.display->info(int32_t(i)));
    }
    // The delay told to the host (its compensation lines the tracks up), and the host's bypass.
    out += " ,\n";
    openPort(out, "lv2:ControlPort , lv2:OutputPort", index++, kLatencyPort.symbol,
             kLatencyPort.name);
    out += "        lv2:designation lv2:latency ;\n";
    out += "        lv2:portProperty lv2:integer ;\n";
    out += "        units:unit units:frame ;\n";
    out += "        lv2:default 0.0 ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 65536.0 ;\n    ]";
    out += " ,\n";
    openPort(out, "lv2:ControlPort , lv2:InputPort", index++, kEnabledPort.symbol,
             kEnabledPort.name);
    out += "        lv2:designation lv2:enabled ;\n";
    out += "        lv2:portProperty lv2:integer , lv2:toggled ;\n";
    out += "        lv2:default 1.0 ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 1.0 ;\n    ]";
    if (b.hasMidiOutput()) {
        out += " ,\n    [\n        a atom:AtomPort , lv2:OutputPort ;\n";
        out += "        atom:bufferType atom:Sequence ;\n";
        out += "        atom:supports midi:MidiEvent ;\n";
        out += "        lv2:index " + std::to_string(index++) + " ;\n";
        out += "        lv2:symbol " + quoted(id.midiOutput.symbol) + " ;\n";
        out += "        lv2:name " + quoted(id.midiOutput.name) + " ;\n    ]";
    }
    out += " .\n\n";

    out += uri(id.plugin->lv2UiUri) + "\n    a ui:X11UI ;\n";
    out += "    lv2:requiredFeature ui:idleInterface , ui:parent ;\n";
    // The size is the editor window's own (with fixed size hints); no resize feature.
    out += "    lv2:optionalFeature ui:touch , ui:noUserResize , ui:fixedSize ;\n";
    out += "    lv2:extensionData ui:idleInterface";
    // The display outputs are what the UI is for: ask hosts to send every change of them.
    for (uint32_t i = 0; i < b.numDisplay(); ++i) {
        out += i == 0 ? " ;\n    ui:portNotification [\n" : " , [\n";
        out += "        ui:plugin " + uri(id.plugin->lv2Uri) + " ;\n";
        out += "        lv2:symbol " + quoted(b.display->info(int32_t(i)).symbol) + " ;\n";
        out += "        ui:protocol ui:floatProtocol ;\n    ]";
    }
    out += " .\n";
    return out;
}

bool writeBundleDescription(const std::vector<const PluginBinding*>& bindings,
                            const std::string& dir, std::string& error) {
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(dir + "/manifest.ttl", manifestTtl(bindings));
    for (const PluginBinding* b : bindings)
        files.emplace_back(dir + "/" + b->identity->descriptionFile, pluginTtl(*b));
    for (const auto& f : files) {
        const std::string temp = f.first + ".part";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << f.second;
        out.close();
        if (!out || std::rename(temp.c_str(), f.first.c_str()) != 0) {
            std::remove(temp.c_str());
            error = "cannot write " + f.first;
            return false;
        }
    }
    return true;
}

}  // namespace lv2
