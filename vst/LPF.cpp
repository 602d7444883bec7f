// LowPassFilter: coefficient design (double precision, stored as floats).
#include "vst/LPF.h"

void LowPassFilter::setSampleRate(float sampleRate) {
    const double pi = 3.14159265358979323846;
    const double b = 500.0 / static_cast<double>(sampleRate);
    a1 = static_cast<float>(2.0 * std::cos(2.0 * pi * b) * std::exp(-pi * b / 0.8));
    a2 = static_cast<float>(std::exp(-2.0 * pi * b / 0.8));
    // From the stored floats, so that gain / (1 - a1 + a2) is exactly 1 at zero frequency.
    gain = static_cast<float>(static_cast<double>(a2) + (1.0 - static_cast<double>(a1)));
}
