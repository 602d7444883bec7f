#include "format_identity.h"

#include "PITCHSHIFT.h"
#include "cantorix_version.h"

namespace {

// The output is the input delayed by the shifter's initial delay, a whole number of samples at
// every rate (the ring starts that many slots ahead of the reader); it moves while correcting,
// so this is the delay at ratio 1, where a host's compensation lines the tracks up.
int32_t cantorixDelay(double) { return PitchShifter::kInitialDelay; }

constexpr format::PluginIdentity kIdentity{
    "Cantorix",
    "Velmora Professional",
    "Cantorix Auto Pitch Corrector: real-time pitch correction of a monophonic voice",
    {CANTORIX_VERSION_MAJOR, CANTORIX_VERSION_MINOR, CANTORIX_VERSION_PATCH, CANTORIX_VERSION},
    "https://velmora.example/plugins/cantorix",
    "https://velmora.example/plugins/cantorix/manual",
    "https://velmora.example/support",
    "cantorix@velmora.example",
    CANTORIX_LICENSE,
    "http://spdx.org/licenses/MIT",
    0x71376d32,  // 'q7m2', the VST 2 binary's unique ID
    "https://velmora.example/plugins/cantorix",
    "https://velmora.example/plugins/cantorix#ui",
    "com.velmora-professional.cantorix",
    0x43585443u,  // "CTXC" in the record's byte order
    &cantorixDelay,
};

}  // namespace

const format::PluginIdentity& cantorixIdentity() { return kIdentity; }
