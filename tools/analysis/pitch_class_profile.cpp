// The level- and duration-weighted pitch-class profile of a take.
#include "tools/analysis/pitch_class_profile.h"

#include <cmath>

namespace cantorix::tools {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void PitchClassProfile::add(const PitchFrame& f, double seconds) {
    if (!f.voiced() || !(f.level > 0)) return;
    const double cents = std::fmod(hzToNote(f.hz) * 100.0, 1200.0);
    int bin = static_cast<int>(std::lround(cents < 0 ? cents + 1200 : cents)) % 1200;
    const double w = static_cast<double>(f.level) * seconds;
    bins_[static_cast<size_t>(bin)] += w;
    total_ += w;
}

double PitchClassProfile::tuningCents() const {
    double x = 0, y = 0;
    for (size_t c = 0; c < bins_.size(); ++c) {
        const double a = 2 * kPi * static_cast<double>(c % 100) / 100.0;
        x += bins_[c] * std::cos(a);
        y += bins_[c] * std::sin(a);
    }
    // Only a tuning the notes agree on: notes sung sharp and flat in turn have none.
    if (total_ <= 0 || std::hypot(x, y) < kAgreement * total_) return 0;
    return std::atan2(y, x) * 100.0 / (2 * kPi);
}

std::array<double, 12> PitchClassProfile::classShares() const {
    std::array<double, 12> shares{};
    if (total_ <= 0) return shares;
    const double tuning = tuningCents();
    for (size_t c = 0; c < bins_.size(); ++c) {
        if (bins_[c] == 0) continue;
        const long pc = std::lround((static_cast<double>(c) - tuning) / 100.0);
        shares[static_cast<size_t>(((pc % 12) + 12) % 12)] += bins_[c] / total_;
    }
    return shares;
}

double PitchClassProfile::share(int mask, double toleranceCents) const {
    if (total_ <= 0) return 0;
    const double tuning = tuningCents();
    double s = 0;
    for (size_t c = 0; c < bins_.size(); ++c) {
        if (bins_[c] == 0) continue;
        const double at = static_cast<double>(c) - tuning;
        const long below = static_cast<long>(std::floor(at / 100.0));
        for (long n : {below, below + 1}) {
            const int pc = static_cast<int>(((n % 12) + 12) % 12);
            if ((mask & (1 << pc)) && std::fabs(at - 100.0 * static_cast<double>(n)) <= toleranceCents) {
                s += bins_[c];
                break;
            }
        }
    }
    return s / total_;
}

}  // namespace cantorix::tools
