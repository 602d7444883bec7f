// Fuzzer of the plug-in's dispatcher: a sequence of host calls taken from the input (opcode,
// index, value, opt and a host buffer of the size the interface gives that opcode), with
// parameter changes and a block of processing between them, against one live instance. The
// editor is opened without a parent window (so it draws headless) and then gets key events,
// idles and the parameter changes; the events call is left to its own fuzzer. Every other
// opcode, known or not, is sent with any arguments.
#include <memory>
#include <vector>

#include "tests/fuzz/fuzz_input.h"

namespace {

// The host buffer for an opcode: texts the plug-in writes get exactly the interface's size
// (a write past it is caught by the address sanitizer), texts it reads are given as the host
// gives them, and records get their own size.
std::vector<uint8_t> hostBuffer(fuzz::Input& in, int32_t opcode, intptr_t& value) {
    size_t size = 512;
    switch (opcode) {
        case vst2::kEffGetProgramName:
        case vst2::kEffGetProgramNameIndexed: size = vst2::kProgramNameSize; break;
        case vst2::kEffGetParamLabel:
        case vst2::kEffGetParamDisplay:
        case vst2::kEffGetParamName: size = vst2::kParamTextSize; break;
        case vst2::kEffGetEffectName: size = vst2::kEffectNameSize; break;
        case vst2::kEffGetVendorString:
        case vst2::kEffGetProductString: size = vst2::kVendorTextSize; break;
        case vst2::kEffGetInputProperties:
        case vst2::kEffGetOutputProperties: size = sizeof(vst2::VstPinProperties); break;
        case vst2::kEffEditGetRect:
        case vst2::kEffGetChunk: size = sizeof(void*); break;
        case vst2::kEffSetProgramName: {
            // Up to 24 bytes are read: a shorter text is terminated, 24 bytes need not be.
            const size_t n = in.u8() % 41;
            std::vector<uint8_t> text(n < 24 ? n + 1 : 24, 0);
            in.bytes(text.data(), n < 24 ? n : 24);
            return text;
        }
        case vst2::kEffCanDo: {
            const size_t n = in.u8() % 80;
            std::vector<uint8_t> text(n + 1, 0);
            in.bytes(text.data(), n);
            return text;
        }
        case 24: {  // set chunk: value is the size of the data at ptr
            const size_t n = in.u8();
            std::vector<uint8_t> data(n, 0);
            in.bytes(data.data(), n);
            value = static_cast<intptr_t>(n);
            return data;
        }
        default: break;
    }
    std::vector<uint8_t> buffer(size, 0);
    if (in.u8() & 1) in.bytes(buffer.data(), std::min<size_t>(size, in.u8()));
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    auto instance = std::make_unique<fuzz::Instance>();
    vst2::AEffect* e = instance->effect();
    for (int step = 0; step < 48 && !in.empty(); ++step) {
        const uint8_t kind = in.u8();
        if (kind < 24) {
            e->setParameter(e, in.u8() % 40 - 2, in.f32());
            const float v = e->getParameter(e, in.u8() % 40 - 2);
            if (!(v >= 0.0f && v <= 1.0f) && v != 0.0f) fuzz::finding("parameter value outside 0..1");
            continue;
        }
        if (kind < 40) {
            instance->block(in.u16() % 2049, (kind & 1) != 0);
            continue;
        }
        // A host call: the opcode from a list of the interesting ones or any number at all.
        static const int32_t kOpcodes[] = {0, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 19, 23, 24,
                                           26, 29, 30, 33, 34, 35, 45, 47, 48, 49, 51, 58, 59, 60,
                                           61, 53, 71, 72, 14, 59, 60, 19};
        int32_t opcode = (kind & 0x80) ? in.i32()
                                       : kOpcodes[kind % (sizeof kOpcodes / sizeof kOpcodes[0])];
        if (opcode == vst2::kEffProcessEvents || opcode == vst2::kEffClose) continue;
        const int32_t index = (in.u8() & 1) ? in.i32() : in.u8() % 40 - 2;
        intptr_t value = (in.u8() & 1) ? static_cast<intptr_t>(in.i32()) : in.u8() % 40 - 2;
        const float opt = in.f32();
        std::vector<uint8_t> buffer = hostBuffer(in, opcode, value);
        const bool nullPtr = opcode == vst2::kEffEditOpen || (buffer.size() == 512 && in.u8() % 8 == 0);
        instance->dispatch(opcode, index, value, nullPtr ? nullptr : buffer.data(), opt);
        instance->block(64);
    }
    instance->block(256);
    return 0;
}
