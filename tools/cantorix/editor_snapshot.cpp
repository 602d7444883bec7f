#include "tools/cantorix/editor_snapshot.h"

#include <algorithm>

#include "CORVANE_E.h"
#include "CORVANE_EDITOR.h"
#include "par_enum.h"
#include "platform/gui/png_writer.h"

namespace cantorix::tools {

namespace {

constexpr int kBlockFrames = 512;

intptr_t VST2_CALL snapshotHost(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::kHostVersion ? host::kHostVstVersion : 0;
}

}  // namespace

void writeEditorSnapshot(host::PluginInstance& plugin, std::vector<std::vector<float>> input,
                         int sampleRate, const std::string& path, int& width, int& height) {
    if (plugin.effect()->uniqueID != kCorrectorDescriptor.uniqueID ||
        plugin.numParams() != kNumCorrectorParams)
        throw host::HostError("--snapshot draws Cantorix's editor; " + plugin.effectName() + " is another plug-in");

    PitchCorrectorWithEditor twin(&snapshotHost);
    for (int i = 0; i < kNumCorrectorParams; ++i) twin.setParameter(i, plugin.getParameter(i));
    auto* editor = static_cast<CorrectorEditor*>(twin.getEditor());
    editor->open(nullptr);
    if (!input.empty()) {
        // Played through once, offline; the meter then shows the pitch of the file's end.
        twin.setSampleRate(float(sampleRate));
        twin.resume();
        std::vector<std::vector<float>>& channels = input;
        std::vector<float> outL(kBlockFrames), outR(kBlockFrames);
        for (size_t at = 0; at < channels[0].size(); at += kBlockFrames) {
            const int n = int(std::min<size_t>(kBlockFrames, channels[0].size() - at));
            float* in[2] = {channels[0].data() + at, channels[1].data() + at};
            float* out[2] = {outL.data(), outR.data()};
            twin.getAeffect()->processReplacing(twin.getAeffect(), in, out, n);
        }
    }
    editor->idle();
    const CFrame* frame = editor->getFrame();
    width = frame->getWidth();
    height = frame->getHeight();
    std::string error;
    const bool written = writePng(path, frame->getPixels(), width, height, &error);
    editor->close();
    if (!written) throw host::HostError(path + ": " + error);
}

}  // namespace cantorix::tools
