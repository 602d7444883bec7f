// A progress bar on stderr.
#include "tools/media/progress.h"

#include <unistd.h>

#include <cstdio>

namespace cantorix::tools {

bool ProgressBar::stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(std::string label, int64_t total, bool enabled)
    : label_(std::move(label)), total_(total > 0 ? total : 1), enabled_(enabled),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t done) {
    if (!enabled_) return;
    const int permille = static_cast<int>(done * 1000 / total_);
    const auto now = std::chrono::steady_clock::now();
    if (permille == lastPermille_ || (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100) && permille < 1000)) {
        return;
    }
    lastPermille_ = permille;
    lastDraw_ = now;
    draw(done);
}

void ProgressBar::draw(int64_t done) {
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(done * kWidth / total_);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "\r%s [%s] %3d%%  %.1f s", label_.c_str(), bar,
                 static_cast<int>(done * 100 / total_), elapsed);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace cantorix::tools
