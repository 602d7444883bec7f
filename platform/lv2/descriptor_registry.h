// The descriptors an LV2 binary hands its host (LV2_Descriptor, LV2UI_Descriptor): one per
// binding, made on the first request for it and kept for the life of the binary. The host's
// descriptor pointer leads back to its binding (the descriptor is the record's first member).
#pragma once

#include <mutex>

#include "platform/lv2/lv2_binding.h"

namespace lv2 {

template <typename Descriptor, int kCapacity>
class DescriptorRegistry {
public:
    // Discovery: any thread, concurrently too (hosts may scan from more than one thread). The
    // descriptor of `binding`, filled by `fill` on its first request; null when the registry
    // is full.
    const Descriptor* get(const PluginBinding& binding,
                          void (*fill)(Descriptor& descriptor, const PluginBinding& binding)) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < count_; ++i)
            if (records_[i].binding == &binding) return &records_[i].descriptor;
        if (count_ == kCapacity) return nullptr;
        Record& r = records_[count_];
        r.binding = &binding;
        fill(r.descriptor, binding);
        ++count_;
        return &r.descriptor;
    }

    // The binding of a descriptor this registry handed out.
    static const PluginBinding* bindingOf(const Descriptor* descriptor) {
        return reinterpret_cast<const Record*>(descriptor)->binding;
    }

private:
    struct Record {
        Descriptor descriptor;
        const PluginBinding* binding;
    };
    std::mutex mutex_;
    Record records_[kCapacity] = {};
    int count_ = 0;
};

}  // namespace lv2
