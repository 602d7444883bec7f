// The files a run reads and writes, checked before it starts.
#include "tools/cli/distinct_files.h"

#include "tools/cli/args.h"
#include "tools/media/audio_file.h"
#include "tools/media/file_identity.h"

namespace cantorix::tools {

void DistinctFiles::check() const {
    for (size_t i = 0; i < outputs_.size(); ++i) {
        const Output& out = outputs_[i];
        if (out.path == "-") continue;
        const auto id = fileIdentity(out.path);
        if (!id || !id->regular) continue;
        for (const std::string& in : inputs_) {
            const auto other = fileIdentity(in);
            if (other && *other == *id) {
                throw UsageError(out.path + ": " + out.what + " would overwrite the input " + displayName(in));
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (outputs_[j].path == "-") continue;
            const auto other = fileIdentity(outputs_[j].path);
            if (other && *other == *id) {
                throw UsageError(out.path + ": " + out.what + " would overwrite " + outputs_[j].what + " " +
                                 outputs_[j].path);
            }
        }
    }
}

}  // namespace cantorix::tools
