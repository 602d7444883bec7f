// The UI binary of Cantorix.lv2: the LV2 UI entry point over the adaptor.
#include <lv2/ui/ui.h>

#include "platform/lv2/lv2_ui.h"
#include "src/lv2/cantorix_lv2.h"

// Discovery thread: the host lists the binary's UIs; the stereo plug-in, then the mono one.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    switch (index) {
        case 0: return lv2::uiDescriptor(cantorixLv2Binding());
        case 1: return lv2::uiDescriptor(cantorixMonoLv2Binding());
        default: return nullptr;
    }
}
