// Fuzzer of the event list handed to processing: raw bytes as the VstEvents list and its event
// records (any type, size, position, flags and data; system-exclusive records get a real dump),
// a few parameter settings first (so that the MIDI modes and channels are reached), then blocks
// of processing, whose output must stay finite.
#include <array>
#include <memory>
#include <vector>

#include "tests/fuzz/fuzz_input.h"

namespace {

struct SysEx {  // the system-exclusive record's layout: its dump pointer is pointer-aligned
    int32_t type, byteSize, deltaFrames, flags, dumpBytes;
    intptr_t reserved1;
    char* dump;
    intptr_t reserved2;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    auto instance = std::make_unique<fuzz::Instance>();
    vst2::AEffect* e = instance->effect();
    for (int k = in.u8() % 6; k > 0; --k) e->setParameter(e, in.u8() % 36, (in.u8() % 17) / 16.0f);

    static char dump[64] = {'\xF0', 1, 2, 3, '\xF7'};
    for (int blocks = 0; blocks < 6 && !in.empty(); ++blocks) {
        const int count = in.u8() % 40;
        std::vector<std::array<uint8_t, 48>> records(static_cast<size_t>(count));
        std::vector<intptr_t> header(2 + static_cast<size_t>(count) + 2, 0);
        auto* list = reinterpret_cast<vst2::VstEvents*>(header.data());
        const int8_t countByte = static_cast<int8_t>(in.u8());
        list->numEvents = countByte < -100 ? countByte : count;  // now and then a negative count
        auto** slots = reinterpret_cast<vst2::VstEvent**>(header.data() + 2);
        for (int i = 0; i < count; ++i) {
            auto& r = records[static_cast<size_t>(i)];
            in.bytes(r.data(), 32);
            std::memset(r.data() + 32, 0, 16);
            int32_t type;
            std::memcpy(&type, r.data(), 4);
            if (type == vst2::kEventTypeSysEx) {
                SysEx s;
                std::memcpy(&s, r.data(), std::min(sizeof s, r.size()));
                s.dump = dump;
                s.dumpBytes = s.dumpBytes & 63;
                std::memcpy(r.data(), &s, sizeof s);
            }
            slots[i] = reinterpret_cast<vst2::VstEvent*>(r.data());
        }
        instance->dispatch(vst2::kEffProcessEvents, 0, 0, list, 0.0f);
        instance->block(in.u16() % 2049, (in.u8() & 3) != 0);
    }
    instance->block(128);
    return 0;
}
