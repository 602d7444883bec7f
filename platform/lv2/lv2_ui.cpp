// The LV2 X11 UI adaptor: one in-process effect per UI instance, its editor in the host's window.
#include "platform/lv2/lv2_ui.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/format/edit_gestures.h"
#include "platform/lv2/descriptor_registry.h"
#include "platform/format/format_rules.h"

namespace lv2 {
namespace {

// One descriptor per UI of the binary.
DescriptorRegistry<LV2UI_Descriptor, 4> gDescriptors;

// The editor's own child window inside `parent`: the topmost child of the editor's size
// (the editor creates it on a display connection of its own and syncs before it returns).
// The host learns the UI's size from that window: its size hints say it is fixed (minimum =
// maximum = base = the editor's size), which the X11 embedding of hosts reads.
unsigned long findEditorWindow(unsigned long parent, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    Window root = 0, up = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, Window(parent), &root, &up, &children, &count) != 0) {
        for (unsigned int i = count; i-- > 0 && found == 0;) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) != 0 && a.width == width &&
                a.height == height)
                found = children[i];
        }
        if (children != nullptr) XFree(children);
    }
    if (found != 0) {
        XSizeHints hints{};
        hints.flags = PSize | PMinSize | PMaxSize | PBaseSize;
        hints.width = hints.min_width = hints.max_width = hints.base_width = width;
        hints.height = hints.min_height = hints.max_height = hints.base_height = height;
        XSetWMNormalHints(display, found, &hints);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return found;
}

class UiInstance final : public vst2::EffectHostListener, private format::EditSink {
public:
    explicit UiInstance(const PluginBinding& binding)
        : b_(binding), gestures_(binding.parameters->count()) {}
    ~UiInstance() {
        effect_.closeEditor();
        effect_.close();
    }

    bool init(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
              const LV2_Feature* const* features) {
        void* parent = nullptr;
        for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
            const char* uri = features[i]->URI;
            if (uri == nullptr) continue;
            if (std::strcmp(uri, LV2_UI__parent) == 0) parent = features[i]->data;
            else if (std::strcmp(uri, LV2_UI__touch) == 0)
                touch_ = static_cast<const LV2UI_Touch*>(features[i]->data);
        }
        if (parent == nullptr || write == nullptr || widget == nullptr) return false;
        write_ = write;
        controller_ = controller;
        display_.reset(new (std::nothrow) float[b_.numDisplay() + 1]);
        if (!display_) return false;
        for (uint32_t i = 0; i < b_.numDisplay(); ++i)
            display_[i] = b_.display->info(int32_t(i)).defaultValue;

        // This instance runs no audio: the rate and block size only satisfy the effect.
        if (!effect_.open(b_.entry, this, 44100.0f, 512)) return false;
        if (!effect_.openEditor(parent)) return false;
        int width = b_.identity->uiWidth, height = b_.identity->uiHeight;
        effect_.editorSize(width, height);
        const unsigned long window =
            findEditorWindow(reinterpret_cast<uintptr_t>(parent), width, height);
        *widget = reinterpret_cast<LV2UI_Widget>(
            uintptr_t(window != 0 ? window : reinterpret_cast<uintptr_t>(parent)));
        return true;
    }

    // UI thread: the host tells of a port's value (control ports: format 0, one float).
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
        float v;
        std::memcpy(&v, buffer, sizeof v);
        if (!std::isfinite(v)) return;
        if (port >= b_.firstParameter() && port < b_.firstDisplay()) {
            const int32_t index = int32_t(port - b_.firstParameter());
            float plain = 0.0f;
            format::acceptPlain(b_.parameters->info(index), v, plain);
            fromHost_ = true;
            effect_.setParameter(index, b_.parameters->toNormalized(index, plain));
            fromHost_ = false;
        } else if (port >= b_.firstDisplay() && port < b_.latencyPort()) {
            const int32_t index = int32_t(port - b_.firstDisplay());
            display_[index] = v;
            b_.display->show(effect_.effect(), index, v);
        }
    }

    // UI thread.
    int idle() {
        if (b_.display != nullptr) b_.display->idle(effect_.effect(), display_.get());
        effect_.idleEditor();
        return 0;
    }

    // From the editor, on the UI thread: an edit becomes a port write of the plain value.
    // The editor's edits reach the host as whole gestures (the format core's rule: a bare edit
    // gets a touch of its own where the host offers touch).
    void parameterEdited(int32_t index, float value) override {
        if (!fromHost_) gestures_.edit(index, value, *this);
    }
    void editBegun(int32_t index) override { gestures_.begin(index, *this); }
    void editEnded(int32_t index) override { gestures_.end(index, *this); }

private:
    void beginEdit(int32_t index) override { touch(index, true); }
    void performEdit(int32_t index, float value) override {
        float plain = 0.0f;
        if (!format::acceptPlain(b_.parameters->info(index), b_.parameters->toPlain(index, value),
                                 plain))
            return;
        write_(controller_, b_.firstParameter() + uint32_t(index), sizeof(float), 0, &plain);
    }
    void endEdit(int32_t index) override { touch(index, false); }
    void touch(int32_t index, bool grabbed) {
        if (touch_ == nullptr || touch_->touch == nullptr) return;
        touch_->touch(touch_->handle, b_.firstParameter() + uint32_t(index), grabbed);
    }

    const PluginBinding& b_;
    vst2::InProcessEffect effect_;
    LV2UI_Write_Function write_ = nullptr;
    LV2UI_Controller controller_ = nullptr;
    const LV2UI_Touch* touch_ = nullptr;
    std::unique_ptr<float[]> display_;  // the latest value of each display port
    bool fromHost_ = false;             // a host value is being applied: no echo back
    format::EditGestures gestures_;     // the editor's gestures
};

// Every entry of an LV2 UI runs on the host's UI thread (the one that instantiated it); none is
// real-time: they may allocate and talk to the X server.
LV2UI_Handle instantiate(const LV2UI_Descriptor* descriptor, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (descriptor == nullptr) return nullptr;
    const PluginBinding* binding = gDescriptors.bindingOf(descriptor);
    if (binding == nullptr || pluginUri == nullptr ||
        std::strcmp(pluginUri, binding->identity->plugin->lv2Uri) != 0)
        return nullptr;
    auto* ui = new (std::nothrow) UiInstance(*binding);
    if (ui == nullptr) return nullptr;
    if (!ui->init(write, controller, widget, features)) {
        delete ui;
        return nullptr;
    }
    return ui;
}

void cleanup(LV2UI_Handle h) { delete static_cast<UiInstance*>(h); }

void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    static_cast<UiInstance*>(h)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle h) { return static_cast<UiInstance*>(h)->idle(); }

const LV2UI_Idle_Interface kIdle{idle};

// Discovery: any thread, no state.
const void* extensionData(const char* uri) {
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

}  // namespace

const LV2UI_Descriptor* uiDescriptor(const PluginBinding& binding) {
    return gDescriptors.get(binding, [](LV2UI_Descriptor& d, const PluginBinding& b) {
        d.URI = b.identity->plugin->lv2UiUri;
        d.instantiate = instantiate;
        d.cleanup = cleanup;
        d.port_event = portEvent;
        d.extension_data = extensionData;
    });
}

}  // namespace lv2
