// The files a run reads and writes, checked before it starts: no output may be one of the
// inputs or another output, compared by the file each name reaches (links, "./", hard links).
// Standard output and outputs written through (devices, FIFOs) are not compared.
#pragma once

#include <string>
#include <vector>

namespace cantorix::tools {

class DistinctFiles {
public:
    void input(const std::string& path) { inputs_.push_back(path); }
    // `what` names the output in the message ("the report").
    void output(const std::string& path, const std::string& what) { outputs_.push_back({path, what}); }
    // Throws UsageError "PATH: WHAT would overwrite ..." for the first clash.
    void check() const;

private:
    struct Output {
        std::string path, what;
    };
    std::vector<std::string> inputs_;
    std::vector<Output> outputs_;
};

}  // namespace cantorix::tools
