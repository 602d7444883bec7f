// The UI binary of Cantorix.lv2: the LV2 UI entry point over the adaptor.
#include <lv2/ui/ui.h>

#include "platform/lv2/lv2_ui.h"
#include "src/lv2/cantorix_lv2.h"

// Discovery thread: the host lists the binary's UIs; there is one.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? lv2::uiDescriptor(cantorixLv2Binding()) : nullptr;
}
