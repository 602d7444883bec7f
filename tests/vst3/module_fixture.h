// The Linux module of the bundle opened as a host opens it (dlopen, ModuleEntry,
// GetPluginFactory), with its factory and its first class: the start of the gtest suites that
// drive Cantorix.vst3 directly (the test host has its own in vst3_host.h, for Windows too).
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/vst3/vst3_abi.h"

namespace testhost {

struct OpenedModule {
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
    PClassInfo info{};
};

// Fails the test (fatally: wrap the call in ASSERT_NO_FATAL_FAILURE) when any step fails.
inline void openModule(const char* path, OpenedModule& out) {
    out.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(out.handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(out.handle, "ModuleEntry"));
    auto get = reinterpret_cast<GetFactoryProc>(dlsym(out.handle, "GetPluginFactory"));
    ASSERT_TRUE(entry != nullptr && get != nullptr && entry(out.handle));
    out.factory = get();
    ASSERT_NE(out.factory, nullptr);
    ASSERT_EQ(out.factory->getClassInfo(0, &out.info), kResultOk);
}

}  // namespace testhost
