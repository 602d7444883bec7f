// The DSP binary of Cantorix.lv2: the LV2 entry point over the adaptor.
#include <lv2/core/lv2.h>

#include "platform/lv2/lv2_dsp.h"
#include "src/lv2/cantorix_lv2.h"

// Discovery thread: the host lists the binary's plug-ins; the stereo plug-in, then the mono one.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    switch (index) {
        case 0: return lv2::dspDescriptor(cantorixLv2Binding());
        case 1: return lv2::dspDescriptor(cantorixMonoLv2Binding());
        default: return nullptr;
    }
}
