#include "tools/cli/report_files.h"

#include "tools/media/interrupt.h"
#include "tools/media/progress.h"

namespace cantorix::tools {

std::vector<PitchFrame> analysePitch(const std::vector<float>& mono, double rate, const std::string& label,
                                     bool showBar) {
    ProgressBar bar(label, static_cast<int64_t>(mono.size()), showBar);
    PitchOptions options;
    const double n = static_cast<double>(mono.size());
    options.progress = [&](size_t done, size_t total) {
        throwIfInterrupted();
        bar.update(total == 0 ? 0 : static_cast<int64_t>(n * done / total));
    };
    std::vector<PitchFrame> frames = estimatePitch(mono.data(), mono.size(), rate, options);
    bar.finish();
    throwIfInterrupted();
    return frames;
}

}  // namespace cantorix::tools
