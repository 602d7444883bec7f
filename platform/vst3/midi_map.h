// MIDI controllers through parameters. A host hands control changes and program changes to a
// VST 3 plug-in only as parameter changes, by the assignment the plug-in's MIDI mapping names.
// Each mapped controller gets one hidden parameter per MIDI channel; a change of such a
// parameter is turned back into the MIDI message it stands for, at its sample offset, so that
// the plug-in's own MIDI code sees what a VST 2 host would have sent. Pure functions: any
// thread, real-time safe.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/vst3/vst3_abi.h"

namespace vst3 {

class MidiControllerMap {
public:
    static constexpr int32_t kChannels = 16;
    static constexpr int32_t kMaxControllers = 8;
    // The first hidden parameter ID: far above any plug-in's own parameter indices.
    static constexpr ParamID kFirstId = 0x10000;

    // `controllers`: control change numbers 0..127; others are dropped (the mapping answers
    // only the controllers the format defines; program changes take the program list's route),
    // at most kMaxControllers are kept.
    MidiControllerMap(const int16_t* controllers, int32_t count) {
        for (int32_t i = 0; i < count && count_ < kMaxControllers; ++i) {
            const int16_t c = controllers[i];
            if (c >= 0 && c <= 127) controllers_[count_++] = c;
        }
    }

    // How many hidden parameters there are, and the ID of the n-th (0 <= n < idCount()).
    int32_t idCount() const { return count_ * kChannels; }
    ParamID idAt(int32_t n) const { return kFirstId + static_cast<ParamID>(n); }
    bool isMapped(ParamID id) const { return id >= kFirstId && id - kFirstId < ParamID(idCount()); }

    // The parameter of controller `controller` on `channel` (0..15); false when not mapped.
    bool assignment(int16_t channel, int16_t controller, ParamID& id) const {
        if (channel < 0 || channel >= kChannels) return false;
        for (int32_t k = 0; k < count_; ++k) {
            if (controllers_[k] == controller) {
                id = kFirstId + static_cast<ParamID>(k * kChannels + channel);
                return true;
            }
        }
        return false;
    }

    int16_t controllerOf(ParamID id) const { return controllers_[(id - kFirstId) / kChannels]; }
    int32_t channelOf(ParamID id) const { return static_cast<int32_t>((id - kFirstId) % kChannels); }

    // The MIDI message of a mapped parameter's normalised value (7-bit data = value * 127,
    // rounded); false for an ID that is not mapped or a value that is not finite.
    bool message(ParamID id, double value, uint8_t& status, uint8_t& data1, uint8_t& data2) const {
        if (!isMapped(id) || !std::isfinite(value)) return false;
        const double v = value < 0.0 ? 0.0 : value > 1.0 ? 1.0
                                                         : value;
        const auto data = static_cast<uint8_t>(std::floor(v * 127.0 + 0.5));
        status = uint8_t(0xB0 | channelOf(id));
        data1 = static_cast<uint8_t>(controllerOf(id));
        data2 = data;
        return true;
    }

private:
    int16_t controllers_[kMaxControllers] = {};
    int32_t count_ = 0;
};

}  // namespace vst3
