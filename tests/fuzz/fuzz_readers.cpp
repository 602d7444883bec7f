// Fuzzer of the command-line host's file readers: the first byte chooses the Standard MIDI File
// parser (bytes in memory, then placed on the sample clock) or the audio-file reader (the bytes
// written to a temporary file, opened and read to the end). A reader may refuse an input with
// its one-line error; it may not crash, hang or read out of bounds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/media/audio_file.h"
#include "tools/media/midi_file.h"

namespace {

std::string scratchPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir ? dir : "/tmp") + "/cantorix-fuzz-" +
           std::to_string(::getpid()) + ".audio";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        try {
            const cantorix::tools::MidiFile file = cantorix::tools::parseMidiFile(bytes, "fuzz.mid");
            (void)cantorix::tools::toFrames(file, 44100.0);
        } catch (const std::runtime_error&) {
        }
        return 0;
    }
    static const std::string path = scratchPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    try {
        cantorix::tools::AudioReader reader(path);
        std::vector<float> buffer(4096 * static_cast<size_t>(reader.channels()));
        int64_t total = 0;
        while (total < (int64_t{1} << 22)) {
            const int64_t n = reader.read(buffer.data(), 4096);
            if (n <= 0) break;
            total += n;
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
