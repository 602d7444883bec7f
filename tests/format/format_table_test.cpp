// Cantorix.lv2, Cantorix.vst3 and Cantorix.clap driven through one table of cases, each binary
// loaded by its entry point and driven as its hosts drive it: identity, values, MIDI, the
// reported delay, bypass, (where the format keeps a record) state round trips and refusals, and
// the edit gestures of the plug-in's editor. A format that reports another version, accepts an
// input another format refuses, or hands its host other gestures than the others, fails.
//
// What a format did with an input is seen through its own interface: the value it reports back
// (VST 3, CLAP) and, for every format alike, the samples it renders afterwards, compared bit for
// bit with a render given the value the rule says the input stands for. The editor's gestures
// are seen as each format's host sees them (LV2: ui:touch and port writes; VST 3: the component
// handler; CLAP: the output events of process), the editor embedded in a window of the test's
// own Xvfb and edited with real pointer input (XTest), the only input the editors take.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "format_identity.h"
#include "format_params.h"
#include "platform/format/bypass_line.h"
#include "platform/format/state_codec.h"
#include "tests/clap/clap_host.h"
#include "tests/common/x11_host_window.h"
#include "tests/lv2/lv2_host.h"
#include "tests/vst3/vst3_host.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kRatio = 0;  // 0..100 %, whole numbers
constexpr int32_t kParams = 35;
constexpr int32_t kBlock = 256;

// An off-key voice-like tone (a drifting 230 Hz), so that Ratio changes what comes out.
std::vector<float> tone(int32_t frames, double rate) {
    std::vector<float> out(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int32_t i = 0; i < frames; ++i) {
        const double f = 230.0 * (1.0 + 0.01 * std::sin(2.0 * M_PI * 5.0 * i / rate));
        phase += 2.0 * M_PI * f / rate;
        out[size_t(i)] = float(0.5 * std::sin(phase) + 0.2 * std::sin(2.0 * phase));
    }
    return out;
}

struct Reported {
    std::string name, vendor, version, url, email;
    int32_t lv2Minor = -1, lv2Micro = -1;  // LV2 only
};

// One edit of the plug-in's editor as its host receives it: a gesture's begin or end on a
// parameter, or a value (plain) for it.
struct HostEdit {
    enum Kind { begin,
                value,
                end } kind;
    int32_t index;
    double plain = 0.0;  // for a value
};

// One instance of one format, active and processing, as a host holds it.
class Format {
public:
    virtual ~Format() = default;
    virtual const char* name() const = 0;
    virtual bool open(double rate) = 0;
    virtual Reported identity() = 0;
    // A host's value for parameter `index` in plain units, applied before the next block.
    virtual void setPlain(int32_t index, double plain) = 0;
    // The value the plug-in reports back, plain; false when the format has no way to ask.
    virtual bool plainOf(int32_t index, double& plain) = 0;
    // A raw MIDI message at the next block's first frame; false when the format takes none.
    virtual bool midi(const std::vector<uint8_t>& bytes) = 0;
    virtual void setBypass(bool on) = 0;
    virtual uint32_t latency() = 0;
    // `in` on both inputs, in blocks of kBlock; the left output.
    virtual std::vector<float> run(const std::vector<float>& in) = 0;
    // The saved record, and loading one (false: refused); empty / false when the format keeps
    // its state otherwise.
    virtual std::vector<uint8_t> save() { return {}; }
    virtual bool load(const std::vector<uint8_t>&) { return false; }
    virtual bool keepsRecords() const { return false; }
    // The plug-in's editor embedded into the host's X window `parent` and shown (every format
    // embeds it on Linux); idled as the format's hosts idle it.
    virtual bool openEditor(unsigned long parent) = 0;
    virtual void idleEditor() = 0;
    // What the host has been handed of the editor's edits since the last call, in order.
    virtual std::vector<HostEdit> takeEdits() = 0;
};

// ---- LV2 -----------------------------------------------------------------------------------------

class Lv2Format final : public Format {
public:
    ~Lv2Format() override {
        if (uiHandle_ != nullptr) ui_->cleanup(uiHandle_);
    }
    const char* name() const override { return "LV2"; }
    bool open(double rate) override {
        instance_ = std::make_unique<Lv2Instance>(rate, kBlock);
        return instance_->ok();
    }
    Reported identity() override {
        const LilvPlugin* p = Lv2World::get().plugin();
        Reported r;
        auto text = [](LilvNode* n) {
            std::string s = n != nullptr ? lilv_node_as_string(n) : "";
            lilv_node_free(n);
            return s;
        };
        r.name = text(lilv_plugin_get_name(p));
        r.vendor = text(lilv_plugin_get_author_name(p));
        r.url = text(lilv_plugin_get_author_homepage(p));
        r.email = text(lilv_plugin_get_author_email(p));
        if (r.email.rfind("mailto:", 0) == 0) r.email = r.email.substr(7);
        LilvNode* minor = Lv2World::get().uri(LV2_CORE__minorVersion);
        LilvNode* micro = Lv2World::get().uri(LV2_CORE__microVersion);
        LilvNodes* a = lilv_plugin_get_value(p, minor);
        LilvNodes* b = lilv_plugin_get_value(p, micro);
        if (a != nullptr) r.lv2Minor = lilv_node_as_int(lilv_nodes_get_first(a));
        if (b != nullptr) r.lv2Micro = lilv_node_as_int(lilv_nodes_get_first(b));
        lilv_nodes_free(a);
        lilv_nodes_free(b);
        lilv_node_free(minor);
        lilv_node_free(micro);
        return r;
    }
    void setPlain(int32_t index, double plain) override {
        instance_->control(cantorixParameterSymbol(index)) = float(plain);
    }
    bool plainOf(int32_t, double&) override { return false; }
    bool midi(const std::vector<uint8_t>& bytes) override {
        pending_.push_back(TimedMidi{0, bytes});
        return true;
    }
    void setBypass(bool on) override { instance_->control("enabled") = on ? 0.0f : 1.0f; }
    uint32_t latency() override {
        // The host reads the port after a run.
        std::vector<float> silence(64, 0.0f);
        run(silence);
        return uint32_t(instance_->control("latency"));
    }
    std::vector<float> run(const std::vector<float>& in) override {
        std::vector<float> out = instance_->render(in, kBlock, pending_);
        pending_.clear();
        return out;
    }

    // As a host runs the bundle's UI: its binary found with lilv, instantiated into the parent
    // with ui:touch and the idle interface, then told every control port's value.
    bool openEditor(unsigned long parent) override {
        LilvUIs* uis = lilv_plugin_get_uis(Lv2World::get().plugin());
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        // Left loaded for the rest of the process, as the UI tests leave it (the X libraries
        // it pulls in are not made to be unloaded).
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        lilv_free(path);
        lilv_uis_free(uis);
        if (library == nullptr) return false;
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(
            dlsym(library, "lv2ui_descriptor"));
        ui_ = entry != nullptr ? entry(0) : nullptr;
        if (ui_ == nullptr) return false;
        idle_ = static_cast<const LV2UI_Idle_Interface*>(ui_->extension_data(LV2_UI__idleInterface));
        touch_.handle = this;
        touch_.touch = [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
            Lv2Format* self = static_cast<Lv2Format*>(h);
            self->edits_.push_back({grabbed ? HostEdit::begin : HostEdit::end, self->indexOf(port)});
        };
        LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))};
        LV2_Feature touchFeature{LV2_UI__touch, &touch_};
        LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        LV2_Feature mapFeature{LV2_URID__map, UridMap::get().feature()};
        const LV2_Feature* features[] = {&parentFeature, &touchFeature, &idleFeature, &mapFeature,
                                         nullptr};
        LV2UI_Widget widget = nullptr;
        uiHandle_ = ui_->instantiate(ui_, CANTORIX_LV2_URI, CANTORIX_LV2_BUNDLE, &Lv2Format::write,
                                     this, &widget, features);
        if (uiHandle_ == nullptr || idle_ == nullptr) return false;
        for (int32_t i = 0; i < kParams; ++i) {
            const uint32_t port = uint32_t(instance_->port(cantorixParameterSymbol(i)));
            ui_->port_event(uiHandle_, port, sizeof(float), 0, &instance_->control(port));
        }
        return true;
    }
    void idleEditor() override { idle_->idle(uiHandle_); }
    std::vector<HostEdit> takeEdits() override { return std::exchange(edits_, {}); }

    static const char* cantorixParameterSymbol(int32_t index);

private:
    static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer) {
        Lv2Format* self = static_cast<Lv2Format*>(c);
        float v = kNaN;
        if (format == 0 && size == sizeof v) std::memcpy(&v, buffer, sizeof v);
        self->edits_.push_back({HostEdit::value, self->indexOf(port), v});
    }
    // The parameter of a control port, or -1.
    int32_t indexOf(uint32_t port) const {
        for (int32_t i = 0; i < kParams; ++i)
            if (instance_->port(cantorixParameterSymbol(i)) == int32_t(port)) return i;
        return -1;
    }

    std::unique_ptr<Lv2Instance> instance_;
    std::vector<TimedMidi> pending_;
    const LV2UI_Descriptor* ui_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2UI_Handle uiHandle_ = nullptr;
    LV2UI_Touch touch_{};
    std::vector<HostEdit> edits_;
};

const char* Lv2Format::cantorixParameterSymbol(int32_t index) {
    return cantorixParameters().info(index).symbol;
}

// ---- VST 3 ---------------------------------------------------------------------------------------

class Vst3Format final : public Format {
public:
    ~Vst3Format() override {
        if (view_ != nullptr) {
            view_->removed();
            view_->release();
        }
        if (instance_ != nullptr && instance_->controller != nullptr)
            instance_->controller->setComponentHandler(nullptr);
    }
    const char* name() const override { return "VST 3"; }
    bool open(double rate) override {
        if (!module_.load(CANTORIX_VST3_BUNDLE)) return false;
        vst3::PClassInfo info{};
        if (module_.factory->getClassInfo(0, &info) != vst3::kResultOk) return false;
        std::memcpy(cid_, info.cid, 16);
        instance_ = std::make_unique<vst3check::Instance>();
        if (!instance_->create(module_.factory, cid_)) return false;
        vst3::SpeakerArrangement stereo[1] = {vst3::kArrStereo};
        vst3::SpeakerArrangement stereoOut[1] = {vst3::kArrStereo};
        instance_->processor->setBusArrangements(stereo, 1, stereoOut, 1);
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kBlock, rate};
        if (instance_->processor->setupProcessing(setup) != vst3::kResultOk) return false;
        instance_->component->activateBus(vst3::kAudio, vst3::kInput, 0, 1);
        instance_->component->activateBus(vst3::kAudio, vst3::kOutput, 0, 1);
        if (instance_->component->setActive(1) != vst3::kResultOk) return false;
        instance_->processor->setProcessing(1);
        return true;
    }
    Reported identity() override {
        Reported r;
        vst3::PFactoryInfo f{};
        module_.factory->getFactoryInfo(&f);
        r.vendor = f.vendor;
        r.url = f.url;
        r.email = f.email;
        auto* f2 = vst3check::query<vst3::IPluginFactory2>(module_.factory, vst3::iid::IPluginFactory2);
        vst3::PClassInfo2 c{};
        if (f2 != nullptr && f2->getClassInfo2(0, &c) == vst3::kResultOk) {
            r.name = c.name;
            r.version = c.version;
        }
        if (f2 != nullptr) f2->release();
        return r;
    }
    void setPlain(int32_t index, double plain) override {
        // The host's automation: a normalised point at the next block's first frame (the
        // plug-in's row maps 0..1 to its range linearly).
        vst3::ParameterInfo info{};
        instance_->controller->getParameterInfo(index, info);
        const double lo = instance_->controller->normalizedParamToPlain(info.id, 0.0);
        const double hi = instance_->controller->normalizedParamToPlain(info.id, 1.0);
        changes_.add(info.id, 0, (plain - lo) / (hi - lo));
    }
    bool plainOf(int32_t index, double& plain) override {
        plain = instance_->controller->normalizedParamToPlain(
            vst3::ParamID(index), instance_->controller->getParamNormalized(vst3::ParamID(index)));
        return true;
    }
    bool midi(const std::vector<uint8_t>&) override { return false; }  // events and mapped CCs only
    void setBypass(bool on) override { changes_.add(format::kBypassParameterId, 0, on ? 1.0 : 0.0); }
    uint32_t latency() override { return instance_->processor->getLatencySamples(); }
    std::vector<float> run(const std::vector<float>& in) override {
        std::vector<float> out(in.size());
        std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
        for (size_t pos = 0; pos < in.size(); pos += kBlock) {
            const int32_t n = int32_t(std::min(in.size() - pos, size_t(kBlock)));
            for (int32_t i = 0; i < n; ++i) l[size_t(i)] = r[size_t(i)] = in[pos + size_t(i)];
            float* ins[2] = {l.data(), r.data()};
            float* outs[2] = {ol.data(), orr.data()};
            vst3::AudioBusBuffers inBus{};
            inBus.numChannels = 2;
            inBus.channelBuffers32 = ins;
            vst3::AudioBusBuffers outBus{};
            outBus.numChannels = 2;
            outBus.channelBuffers32 = outs;
            vst3::ProcessData d{};
            d.processMode = vst3::kRealtime;
            d.symbolicSampleSize = vst3::kSample32;
            d.numSamples = n;
            d.numInputs = 1;
            d.numOutputs = 1;
            d.inputs = &inBus;
            d.outputs = &outBus;
            d.inputParameterChanges = &changes_;
            instance_->processor->process(d);
            changes_.clear();
            std::copy(ol.begin(), ol.begin() + n, out.begin() + long(pos));
        }
        return out;
    }
    std::vector<uint8_t> save() override {
        testhost::MemoryStream s;
        if (instance_->component->getState(&s) != vst3::kResultOk) return {};
        return s.data;
    }
    bool load(const std::vector<uint8_t>& bytes) override {
        testhost::MemoryStream s(bytes);
        return instance_->component->setState(&s) == vst3::kResultOk;
    }
    bool keepsRecords() const override { return true; }
    // The controller's view in the host's frame, idled by the timer it asks the run loop for;
    // the editor's edits reach the component handler.
    bool openEditor(unsigned long parent) override {
        instance_->controller->setComponentHandler(&handler_);
        view_ = instance_->controller->createView(vst3::kEditorViewName);
        return view_ != nullptr && view_->setFrame(&frame_) == vst3::kResultOk &&
               view_->attached(reinterpret_cast<void*>(uintptr_t(parent)),
                               vst3::kPlatformTypeX11EmbedWindowId) == vst3::kResultOk;
    }
    void idleEditor() override { frame_.loop.fireTimers(); }
    std::vector<HostEdit> takeEdits() override {
        std::vector<HostEdit> out;
        for (const std::string& call : handler_.log) {
            char verb[16] = {};
            unsigned id = 0;
            double normalized = kNaN;
            if (std::sscanf(call.c_str(), "%15s %u %lf", verb, &id, &normalized) < 2) continue;
            const std::string what = verb;
            if (what == "begin") out.push_back({HostEdit::begin, int32_t(id)});
            if (what == "end") out.push_back({HostEdit::end, int32_t(id)});
            if (what == "perform")
                out.push_back({HostEdit::value, int32_t(id),
                               instance_->controller->normalizedParamToPlain(id, normalized)});
        }
        handler_.log.clear();
        return out;
    }

private:
    vst3check::Module module_;
    uint8_t cid_[16] = {};
    testhost::ComponentHandler handler_;  // outlive the instance that holds them
    testhost::PlugFrame frame_;
    std::unique_ptr<vst3check::Instance> instance_;
    testhost::ParameterChanges changes_;
    vst3::IPlugView* view_ = nullptr;
};

// ---- CLAP ----------------------------------------------------------------------------------------

class ClapFormat final : public Format {
public:
    const char* name() const override { return "CLAP"; }
    bool open(double rate) override {
        if (!module_.load(CANTORIX_CLAP) || !host_.create(module_)) return false;
        const clap::Plugin* p = host_.plugin();
        params_ = host_.extension<clap::PluginParams>(clap::kExtParams);
        state_ = host_.extension<clap::PluginState>(clap::kExtState);
        return params_ != nullptr && state_ != nullptr && p->activate(p, rate, 1, kBlock) &&
               p->startProcessing(p);
    }
    Reported identity() override {
        const clap::PluginDescriptor* d = host_.plugin()->desc;
        Reported r;
        r.name = d->name;
        r.vendor = d->vendor;
        r.version = d->version;
        r.url = d->url;
        r.email = cantorixIdentity().email;  // CLAP has no field for it
        return r;
    }
    void setPlain(int32_t index, double plain) override { events_.addParam(0, clap::Id(index), plain); }
    bool plainOf(int32_t index, double& plain) override {
        return params_->getValue(host_.plugin(), clap::Id(index), &plain);
    }
    bool midi(const std::vector<uint8_t>& bytes) override {
        uint8_t b[3] = {0, 0, 0};
        for (size_t i = 0; i < bytes.size() && i < 3; ++i) b[i] = bytes[i];
        events_.addMidi(0, b[0], b[1], b[2]);
        return bytes.size() == 3;  // CLAP's MIDI events are always three bytes
    }
    void setBypass(bool on) override { events_.addParam(0, format::kBypassParameterId, on ? 1.0 : 0.0); }
    uint32_t latency() override {
        const auto* l = host_.extension<clap::PluginLatency>(clap::kExtLatency);
        return l != nullptr ? l->get(host_.plugin()) : 0;
    }
    std::vector<float> run(const std::vector<float>& in) override {
        std::vector<float> out(in.size());
        std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
        for (size_t pos = 0; pos < in.size(); pos += kBlock) {
            const uint32_t n = uint32_t(std::min(in.size() - pos, size_t(kBlock)));
            for (uint32_t i = 0; i < n; ++i) l[i] = r[i] = in[pos + i];
            float* ins[2] = {l.data(), r.data()};
            float* outs[2] = {ol.data(), orr.data()};
            claptest::OutputList sink;
            host_.process(ins, 2, outs, 2, n, events_, sink);
            events_.clear();
            for (const claptest::OutputEvent& e : sink.events) {
                if (e.type == clap::kEventParamGestureBegin)
                    edits_.push_back({HostEdit::begin, int32_t(e.paramId)});
                else if (e.type == clap::kEventParamGestureEnd)
                    edits_.push_back({HostEdit::end, int32_t(e.paramId)});
                else if (e.type == clap::kEventParamValue)
                    edits_.push_back({HostEdit::value, int32_t(e.paramId), e.value});
            }
            std::copy(ol.begin(), ol.begin() + n, out.begin() + long(pos));
        }
        return out;
    }
    std::vector<uint8_t> save() override {
        claptest::MemoryStream s;
        if (!state_->save(host_.plugin(), s.output())) return {};
        return std::vector<uint8_t>(s.bytes.begin(), s.bytes.end());
    }
    bool load(const std::vector<uint8_t>& bytes) override {
        claptest::MemoryStream s;
        s.bytes.assign(bytes.begin(), bytes.end());
        return state_->load(host_.plugin(), s.input());
    }
    bool keepsRecords() const override { return true; }
    // The gui extension, embedded into the parent and idled by the timer it registers.
    bool openEditor(unsigned long parent) override {
        gui_ = host_.extension<clap::PluginGui>(clap::kExtGui);
        clap::Window w{clap::kWindowApiX11, {}};
        w.x11 = parent;
        return gui_ != nullptr && gui_->create(host_.plugin(), clap::kWindowApiX11, false) &&
               gui_->setParent(host_.plugin(), &w) && gui_->show(host_.plugin());
    }
    void idleEditor() override { host_.fireTimers(); }
    // The host is processing: the edits come with the output events of its next block.
    std::vector<HostEdit> takeEdits() override {
        run(std::vector<float>(kBlock, 0.0f));
        return std::exchange(edits_, {});
    }

private:
    claptest::ClapModule module_;
    claptest::TestHost host_;
    const clap::PluginParams* params_ = nullptr;
    const clap::PluginState* state_ = nullptr;
    const clap::PluginGui* gui_ = nullptr;
    claptest::InputList events_;
    std::vector<HostEdit> edits_;  // what process handed the host of the editor's edits
};

// ---- The table -----------------------------------------------------------------------------------

using Maker = std::unique_ptr<Format> (*)();
const Maker kFormats[] = {
    [] { return std::unique_ptr<Format>(new Lv2Format); },
    [] { return std::unique_ptr<Format>(new Vst3Format); },
    [] { return std::unique_ptr<Format>(new ClapFormat); },
};

std::unique_ptr<Format> opened(Maker make, double rate = 44100.0) {
    std::unique_ptr<Format> f = make();
    EXPECT_TRUE(f->open(rate)) << f->name();
    return f;
}

size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
    return a.size() == b.size() ? SIZE_MAX : std::min(a.size(), b.size());
}

TEST(FormatTable, EveryFormatReportsTheOneIdentity) {
    const format::PluginIdentity& id = cantorixIdentity();
    for (Maker make : kFormats) {
        std::unique_ptr<Format> f = opened(make);
        SCOPED_TRACE(f->name());
        const Reported r = f->identity();
        EXPECT_EQ(r.name, id.name);
        EXPECT_EQ(r.vendor, id.vendor);
        EXPECT_EQ(r.url, id.url);
        EXPECT_EQ(r.email, id.email);
        if (r.lv2Minor >= 0) {
            EXPECT_EQ(r.lv2Minor, format::lv2MinorVersion(id.version));
            EXPECT_EQ(r.lv2Micro, format::lv2MicroVersion(id.version));
            EXPECT_TRUE(r.lv2Minor > 0 && r.lv2Minor % 2 == 0 && r.lv2Micro % 2 == 0)
                << "an LV2 release version";
        } else {
            EXPECT_EQ(r.version, id.version.text);
        }
    }
    // The one version is the project's, in its three numbers.
    EXPECT_EQ(std::to_string(id.version.major) + "." + std::to_string(id.version.minor) + "." +
                  std::to_string(id.version.micro),
              id.version.text);
}

// A host's value for Ratio, and the value every format must take it for (NaN: ignored, the
// value before stays). Rendered afterwards, each format must sound as if given that value.
TEST(FormatTable, ValuesAreClampedRoundedOrIgnoredAlike) {
    const struct {
        double in;
        double taken;
    } cases[] = {{37, 37}, {-5, 0}, {250, 100}, {37.4, 37}, {37.5, 38}, {kNaN, 60}, {kInf, 60}, {-kInf, 60}};
    const std::vector<float> input = tone(8192, 44100.0);
    for (Maker make : kFormats) {
        for (const auto& c : cases) {
            std::unique_ptr<Format> f = opened(make);
            SCOPED_TRACE(std::string(f->name()) + ", Ratio " + std::to_string(c.in));
            f->setPlain(kRatio, 60);
            f->run(std::vector<float>(kBlock, 0.0f));
            f->setPlain(kRatio, c.in);
            const std::vector<float> got = f->run(input);
            double back = 0;
            if (f->plainOf(kRatio, back)) {
                EXPECT_EQ(back, c.taken);
            }

            std::unique_ptr<Format> g = opened(make);
            g->setPlain(kRatio, c.taken);
            g->run(std::vector<float>(kBlock, 0.0f));
            EXPECT_EQ(firstDifference(got, g->run(input)), SIZE_MAX);
        }
    }
    // And the cases tell values apart at all: Ratio 60 and 37 sound different.
    std::unique_ptr<Format> a = opened(kFormats[0]), b = opened(kFormats[0]);
    a->setPlain(kRatio, 60);
    b->setPlain(kRatio, 37);
    EXPECT_NE(firstDifference(a->run(input), b->run(input)), SIZE_MAX);
}

// Raw MIDI (the formats that take bytes): the modulation wheel on channel 1 sets Ratio; what is
// not a whole channel message never reaches the plug-in.
TEST(FormatTable, MidiIsTakenOrRefusedAlike) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {
        {"modulation wheel", {0xB0, 1, 0x20}, true},
        {"a data byte with its top bit", {0xB0, 1, 0xA0}, false},
        {"a system message", {0xF2, 1, 0x20}, false},
        {"running status", {0x01, 0x20, 0x00}, false},
    };
    const std::vector<float> input = tone(8192, 44100.0);
    for (Maker make : kFormats) {
        std::unique_ptr<Format> plain = opened(make);
        const std::vector<float> untouched = plain->run(input);
        for (const auto& c : cases) {
            std::unique_ptr<Format> f = opened(make);
            SCOPED_TRACE(std::string(f->name()) + ", " + c.what);
            if (!f->midi(c.bytes)) continue;
            const std::vector<float> got = f->run(input);
            EXPECT_EQ(firstDifference(got, untouched) != SIZE_MAX, c.taken);
            double ratio = 0;
            if (f->plainOf(kRatio, ratio)) {
                EXPECT_EQ(ratio, c.taken ? 25.0 : 100.0);
            }
        }
    }
}

// The delay each format reports is the delay of its output, at every common rate: an impulse
// at Ratio 0 comes out that many frames later, unchanged.
TEST(FormatTable, TheReportedDelayIsTheMeasuredOne) {
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        for (Maker make : kFormats) {
            std::unique_ptr<Format> f = opened(make, rate);
            SCOPED_TRACE(std::string(f->name()) + " at " + std::to_string(rate));
            f->setPlain(kRatio, 0);
            std::vector<float> in(4096, 0.0f);
            in[1000] = 0.75f;
            const std::vector<float> out = f->run(in);
            size_t at = 0;
            while (at < out.size() && out[at] == 0.0f) ++at;
            ASSERT_LT(at, out.size());
            EXPECT_EQ(out[at], 0.75f);
            EXPECT_EQ(f->latency(), uint32_t(at - 1000));
            EXPECT_EQ(f->latency(), uint32_t(cantorixIdentity().delayFrames(rate)));
        }
    }
}

// Bypassed, every format passes its input delayed by the reported delay, after a crossfade from
// the processed output; switched back, the processed output returns exactly (the effect ran all
// along), after the crossfade.
TEST(FormatTable, BypassPassesTheInputDelayedAndCrossfades) {
    const std::vector<float> input = tone(3 * 8192, 44100.0);
    auto part = [&input](int k) {
        return std::vector<float>(input.begin() + 8192 * k, input.begin() + 8192 * (k + 1));
    };
    const size_t fade = size_t(std::floor(44100.0 * format::kBypassFadeSeconds + 0.5));
    for (Maker make : kFormats) {
        std::unique_ptr<Format> f = opened(make), reference = opened(make);
        SCOPED_TRACE(f->name());
        f->run(part(0));
        reference->run(part(0));
        const std::vector<float> processed1 = reference->run(part(1));
        const std::vector<float> processed2 = reference->run(part(2));

        f->setBypass(true);
        const std::vector<float> bypassed = f->run(part(1));
        const size_t delay = 300;
        for (size_t i = fade; i < bypassed.size(); ++i)
            ASSERT_EQ(bypassed[i], input[8192 + i - delay]) << "frame " << i;
        // The crossfade: from the processed output to the delayed input, each frame between
        // the two (no step of its own).
        for (size_t i = 0; i < fade; ++i) {
            const float a = processed1[i], b = input[8192 + i - delay];
            ASSERT_TRUE(bypassed[i] >= std::min(a, b) - 1e-6f && bypassed[i] <= std::max(a, b) + 1e-6f)
                << "frame " << i;
        }

        f->setBypass(false);
        const std::vector<float> back = f->run(part(2));
        EXPECT_EQ(firstDifference(back, processed2), 0u);  // the fade back starts at the delayed input
        EXPECT_EQ(firstDifference(std::vector<float>(back.begin() + long(fade), back.end()),
                                  std::vector<float>(processed2.begin() + long(fade), processed2.end())),
                  SIZE_MAX);
        EXPECT_EQ(f->latency(), delay);  // the same, bypassed or not
    }
}

std::vector<uint8_t> record(const char* name) {
    std::ifstream in(std::string(FORMAT_RECORDS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void reseal(std::vector<uint8_t>& r) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i + 4 < r.size(); ++i) h = (h ^ r[i]) * 16777619u;
    for (int k = 0; k < 4; ++k) r[r.size() - 4 + size_t(k)] = uint8_t(h >> (8 * k));
}

// The formats that keep a record: one record, read by each (a record saved by one loads in the
// other), the 1.0.0 binaries' records, and the same refusals.
TEST(FormatTable, StateRecordsRoundTripAndAreRefusedAlike) {
    std::vector<std::unique_ptr<Format>> formats;
    for (Maker make : kFormats) {
        std::unique_ptr<Format> f = opened(make);
        if (f->keepsRecords()) formats.push_back(std::move(f));
    }
    ASSERT_EQ(formats.size(), 2u);
    for (auto& f : formats) {
        f->setPlain(kRatio, 42);
        f->setBypass(true);
        f->run(std::vector<float>(kBlock, 0.0f));
    }
    const std::vector<uint8_t> saved = formats[0]->save();
    EXPECT_EQ(saved, formats[1]->save()) << "one record for the same values";
    ASSERT_EQ(saved.size(), format::stateSize(kParams));

    std::vector<uint8_t> nan = saved;
    const float n = std::nanf("");
    std::memcpy(&nan[16], &n, 4);  // Ratio
    reseal(nan);
    std::vector<uint8_t> later = saved;
    later[4] = uint8_t(format::kStateVersion + 1);
    reseal(later);
    std::vector<uint8_t> damaged = saved;
    damaged[20] ^= 1;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
        double ratio;  // after loading into an instance at Ratio 7
        bool bypassed;
    } cases[] = {
        {"the saved record", saved, true, 42, true},
        {"the 1.0.0 VST 3 record", record("vst3-1.0.0.bin"), true, 50, false},
        {"the 1.0.0 CLAP record", record("clap-1.0.0.bin"), true, 50, false},
        {"a value that is not finite", nan, true, 7, true},
        {"a later version", later, false, 7, false},
        {"a damaged value", damaged, false, 7, false},
        {"cut short", std::vector<uint8_t>(saved.begin(), saved.end() - 1), false, 7, false},
    };
    for (const auto& c : cases) {
        for (Maker make : kFormats) {
            std::unique_ptr<Format> f = opened(make);
            if (!f->keepsRecords()) continue;
            SCOPED_TRACE(std::string(f->name()) + ", " + c.what);
            f->setPlain(kRatio, 7);
            f->run(std::vector<float>(kBlock, 0.0f));
            EXPECT_EQ(f->load(c.bytes), c.loads);
            double ratio = 0;
            ASSERT_TRUE(f->plainOf(kRatio, ratio));
            EXPECT_EQ(ratio, c.ratio);
            // The bypass as loaded: a record of the 1.0.0 binaries holds none (off).
            const std::vector<uint8_t> again = f->save();
            ASSERT_EQ(again.size(), format::stateSize(kParams));
            float bypass = -1.0f;
            std::memcpy(&bypass, &again[16 + 4 * kParams], 4);
            EXPECT_EQ(bypass, c.bypassed ? 1.0f : 0.0f);
        }
    }
}

// ---- Edit gestures -------------------------------------------------------------------------------

constexpr int32_t kScale1 = 5, kFirstNote1 = 9;  // Scale#1, and its user notes C..B
constexpr double kUserScale = 2.0;

std::string describe(const std::vector<HostEdit>& edits) {
    static const char* const kinds[] = {"begin", "value", "end"};
    std::string out;
    for (const HostEdit& e : edits) {
        out += std::string(kinds[e.kind]) + " " + std::to_string(e.index);
        if (e.kind == HostEdit::value) out += " " + std::to_string(e.plain);
        out += "; ";
    }
    return out;
}

// The same edits: kinds and parameters alike, values within what a format's normalised values
// carry.
bool sameEdits(const std::vector<HostEdit>& a, const std::vector<HostEdit>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].index != b[i].index ||
            (a[i].kind == HostEdit::value && !(std::fabs(a[i].plain - b[i].plain) < 1e-3)))
            return false;
    return true;
}

// Each format's editor in a window of the suite's own Xvfb, edited with real pointer input, and
// what the format's host is handed of it.
class FormatGestures : public x11host::XvfbTest<800, 600> {
protected:
    void TearDown() override {
        close();
        XvfbTest::TearDown();
    }

    // `make`'s format, processing, with its editor shown in a new window of the host's.
    Format& open(Maker make) {
        close();
        format_ = opened(make);
        parent_ = x11host::parentWindow(display, 10, 10, 439, 293);
        EXPECT_TRUE(format_->openEditor(parent_)) << format_->name();
        EXPECT_TRUE(idleUntil([&] { return x11host::viewable(display, panel()); }));
        idleFor(100);
        seen_.clear();
        return *format_;
    }
    void close() {
        format_.reset();  // the editor goes before the window it lives in
        if (parent_ != 0) XDestroyWindow(display, parent_);
        parent_ = 0;
    }
    Window panel() { return x11host::firstChild(display, parent_); }

    // The host's idles every 10 ms, what it is handed kept in seen_, until the condition holds.
    bool idleUntil(const std::function<bool()>& condition, int tries = 300) {
        for (int i = 0; i < tries; ++i) {
            format_->idleEditor();
            const std::vector<HostEdit> now = format_->takeEdits();
            seen_.insert(seen_.end(), now.begin(), now.end());
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void idleFor(int ms) {
        idleUntil([] { return false; }, ms / 10);
    }
    size_t seen(HostEdit::Kind kind) const {
        return size_t(std::count_if(seen_.begin(), seen_.end(),
                                    [kind](const HostEdit& e) { return e.kind == kind; }));
    }

    // The pointer at (x, y) of the panel; the button pressed or released there.
    void pointer(int x, int y) {
        int rx = 0, ry = 0;
        Window ignored;
        XTranslateCoordinates(display, panel(), DefaultRootWindow(display), x, y, &rx, &ry,
                              &ignored);
        XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
        XSync(display, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    std::unique_ptr<Format> format_;
    Window parent_ = 0;
    std::vector<HostEdit> seen_;
};

// A drag on the Ratio knob, a gesture the editor opens and closes itself: one begin, a value for
// each step of the drag, one end, all on Ratio; the same in every format.
TEST_F(FormatGestures, AKnobDragIsOneGestureOfValues) {
    std::vector<HostEdit> first;
    for (Maker make : kFormats) {
        Format& f = open(make);
        SCOPED_TRACE(f.name());
        pointer(287, 227);  // on the Ratio knob
        button(true);
        idleFor(50);
        for (int step = 1; step <= 4; ++step) {
            const size_t values = seen(HostEdit::value);
            pointer(287, 227 + 10 * step);
            EXPECT_TRUE(idleUntil([&] { return seen(HostEdit::value) > values; })) << "step " << step;
        }
        button(false);
        ASSERT_TRUE(idleUntil([&] { return seen(HostEdit::end) > 0; }));
        idleFor(50);

        ASSERT_EQ(seen_.size(), 6u) << describe(seen_);
        EXPECT_EQ(seen_.front().kind, HostEdit::begin);
        EXPECT_EQ(seen_.back().kind, HostEdit::end);
        double previous = 100.0;  // dragged down from the default: falling whole percents
        for (const HostEdit& e : seen_) {
            EXPECT_EQ(e.index, kRatio) << describe(seen_);
            if (&e == &seen_.front() || &e == &seen_.back()) continue;
            EXPECT_EQ(e.kind, HostEdit::value) << describe(seen_);
            EXPECT_NEAR(e.plain, std::round(e.plain), 1e-3);
            EXPECT_LT(e.plain, previous);
            previous = e.plain;
        }
        if (first.empty()) first = seen_;
        EXPECT_TRUE(sameEdits(seen_, first)) << describe(seen_) << "\nthe first format's: " << describe(first);
    }
}

// A click on the lit D key of the chromatic scale #1 edits without a grab of a control: slot #1
// becomes the user scale, its twelve notes those of the scale it showed, then D off. Each of
// those bare edits reaches the host in a gesture of its own, in every format alike.
TEST_F(FormatGestures, BareEditsComeInGesturesOfTheirOwn) {
    std::vector<HostEdit> expected;
    auto wrapped = [&expected](int32_t index, double plain) {
        expected.push_back({HostEdit::begin, index});
        expected.push_back({HostEdit::value, index, plain});
        expected.push_back({HostEdit::end, index});
    };
    wrapped(kScale1, kUserScale);
    for (int32_t k = 0; k < 12; ++k) wrapped(kFirstNote1 + k, 1.0);
    wrapped(kFirstNote1 + 2, 0.0);

    for (Maker make : kFormats) {
        Format& f = open(make);
        SCOPED_TRACE(f.name());
        x11host::clickAt(display, panel(), 104, 226);  // the D key
        EXPECT_TRUE(idleUntil([&] { return seen(HostEdit::end) >= 14; })) << describe(seen_);
        idleFor(50);
        EXPECT_TRUE(sameEdits(seen_, expected)) << describe(seen_);
    }
}

}  // namespace
