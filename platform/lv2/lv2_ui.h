// The LV2 UI side of the adaptor: an X11 UI (LV2UI_Descriptor) whose instances each create an
// effect object of their own through the binding's entry function and open its editor, through
// vst2::InProcessEffect, into the window the host passes (ui:parent). The UI never touches the
// DSP instance, so it works when the host runs it in another process:
//   - host -> panel: a control input port's value (plain) is set on the UI's effect, which
//     brings its editor into line at the next idle; a display port's value is posted into the
//     editor by the binding's DisplayPorts.
//   - panel -> host: an edit in the editor becomes a port write (plain value), grabbing and
//     releasing a control become ui:touch gestures when the host offers them.
//   - the host idles the UI through ui:idleInterface; the editor pumps its X11 events there.
// Fixed size (the editor's): the host reads it from the editor's window and its size hints.
#pragma once

#include <lv2/ui/ui.h>

#include "platform/lv2/lv2_binding.h"

namespace lv2 {

// Discovery thread. `binding` must live as long as the binary is loaded.
const LV2UI_Descriptor* uiDescriptor(const PluginBinding& binding);

}  // namespace lv2
