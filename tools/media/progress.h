// A progress bar on stderr, drawn only when stderr is a terminal (and not asked to be quiet).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cantorix::tools {

class ProgressBar {
public:
    ProgressBar(std::string label, int64_t total, bool enabled);
    ~ProgressBar();
    void update(int64_t done);
    // Clears the bar's line.
    void finish();
    // True when stderr is a terminal.
    static bool stderrIsTerminal();

private:
    void draw(int64_t done);
    std::string label_;
    int64_t total_;
    bool enabled_;
    bool drawn_ = false;
    int lastPermille_ = -1;
    std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace cantorix::tools
