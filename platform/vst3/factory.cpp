// The module's factory: one audio-effect class, created as an EffectComponent.
#include <cstring>
#include <new>

#include "platform/vst3/effect_component.h"
#include "platform/vst3/vst3_module.h"

namespace vst3 {

namespace {

void copyText(char* out, size_t size, const char* in) {
    std::memset(out, 0, size);
    if (in == nullptr) return;
    size_t n = 0;
    for (; n + 1 < size && in[n] != 0; ++n) out[n] = in[n];
}

// The version of the interface this module is written to, as hosts read it from class info.
constexpr const char* kInterfaceVersion = "VST 3.7.0";

class Factory final : public IPluginFactory2 {
public:
    explicit Factory(const PluginDescription& d) : d_(d), classId_(classIdOf(d)) {}

    // Any thread. The factory lives as long as the module: counting does not free it.
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        if (obj == nullptr) return kInvalidArgument;
        *obj = nullptr;
        if (sameUid(id, iid::FUnknown) || sameUid(id, iid::IPluginFactory) ||
            sameUid(id, iid::IPluginFactory2)) {
            *obj = static_cast<IPluginFactory2*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32_t VST3_CALL addRef() override { return 1; }
    uint32_t VST3_CALL release() override { return 1; }

    // Host thread that loads the module.
    tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) override {
        if (info == nullptr) return kInvalidArgument;
        copyText(info->vendor, sizeof info->vendor, d_.plugin->vendor);
        copyText(info->url, sizeof info->url, d_.plugin->url);
        copyText(info->email, sizeof info->email, d_.plugin->email);
        info->flags = PFactoryInfo::kNoFlags;
        return kResultOk;
    }
    int32_t VST3_CALL countClasses() override { return 1; }
    tresult VST3_CALL getClassInfo(int32_t index, PClassInfo* info) override {
        if (info == nullptr || index != 0) return kInvalidArgument;
        std::memcpy(info->cid, classId_.bytes, 16);
        info->cardinality = kManyInstances;
        copyText(info->category, sizeof info->category, kAudioEffectClass);
        copyText(info->name, sizeof info->name, d_.plugin->name);
        return kResultOk;
    }
    tresult VST3_CALL getClassInfo2(int32_t index, PClassInfo2* info) override {
        if (info == nullptr || index != 0) return kInvalidArgument;
        std::memcpy(info->cid, classId_.bytes, 16);
        info->cardinality = kManyInstances;
        copyText(info->category, sizeof info->category, kAudioEffectClass);
        copyText(info->name, sizeof info->name, d_.plugin->name);
        info->classFlags = 0;  // processing and editing share one object: not distributable
        copyText(info->subCategories, sizeof info->subCategories, d_.subCategories);
        copyText(info->vendor, sizeof info->vendor, d_.plugin->vendor);
        copyText(info->version, sizeof info->version, d_.plugin->version.text);
        copyText(info->sdkVersion, sizeof info->sdkVersion, kInterfaceVersion);
        return kResultOk;
    }
    // Main thread. A new, uninitialised instance, asked for by interface.
    tresult VST3_CALL createInstance(FIDString cid, FIDString id, void** obj) override {
        if (obj == nullptr) return kInvalidArgument;
        *obj = nullptr;
        if (!sameUid(cid, classId_)) return kNoInterface;
        auto* component = new (std::nothrow) EffectComponent(d_);
        if (component == nullptr) return kOutOfMemory;
        const tresult r = static_cast<IComponent*>(component)->queryInterface(id, obj);
        static_cast<IComponent*>(component)->release();
        return r;
    }

private:
    const PluginDescription& d_;
    const Uid classId_;
};

}  // namespace

IPluginFactory* pluginFactory(const PluginDescription& description) {
    static Factory factory(description);
    return &factory;
}

}  // namespace vst3
