// The DSP binary of Cantorix.lv2: the LV2 entry point over the adaptor.
#include <lv2/core/lv2.h>

#include "platform/lv2/lv2_dsp.h"
#include "src/lv2/cantorix_lv2.h"

// Discovery thread: the host lists the binary's plug-ins; there is one.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? lv2::dspDescriptor(cantorixLv2Binding()) : nullptr;
}
