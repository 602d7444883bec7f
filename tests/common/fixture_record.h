// What the fixture effects share (fixture_plugin.cpp, faulty_plugin.cpp): a bounded text copy
// into a host's buffer and the set-up of the record an entry point returns.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/vst2/vst2_abi.h"

namespace fixtures {

using namespace vst2;

// Copies at most size - 1 characters of text (stopping at its end) and terminates.
inline void copyOut(void* ptr, const char* text, size_t size) {
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memcpy(ptr, text, n);
    static_cast<char*>(ptr)[n] = '\0';
}

struct Entries {
    DispatcherProc dispatcher;
    ProcessProc process;  // the accumulating call; null where the effect has none
    ProcessProc processReplacing;
    SetParameterProc setParameter;
    GetParameterProc getParameter;
};

// Fills the record an entry returns: a replacing effect with `params` parameters, `programs`
// programs, `inputs` inputs and two outputs.
inline void setUpRecord(AEffect& e, void* object, const Entries& entries, int32_t params, int32_t programs,
                        int32_t inputs, int32_t uniqueID) {
    std::memset(&e, 0, sizeof e);
    e.magic = kEffectMagic;
    e.dispatcher = entries.dispatcher;
    e.process = entries.process;
    e.processReplacing = entries.processReplacing;
    e.setParameter = entries.setParameter;
    e.getParameter = entries.getParameter;
    e.numPrograms = programs;
    e.numParams = params;
    e.numInputs = inputs;
    e.numOutputs = 2;
    e.flags = kEffectFlagCanReplacing;
    e.object = object;
    e.uniqueID = uniqueID;
    e.version = 1;
}

}  // namespace fixtures
