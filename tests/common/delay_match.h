// Whether an output is its input delayed: the lag (in frames, up to a bound) at which the output
// matches the input best, the largest difference there, and the level of the output against
// the input's over the same frames. For the tests of a plug-in that passes its input unchanged
// (no correction) through a delay line.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testsig {

struct DelayMatch {
    int lag = -1;            // frames; -1 when nothing was compared
    double maxError = 1e30;  // the largest |output[n] - input[n - lag]| from `from` on
    double gain = 0.0;       // rms(output) / rms(input delayed), over the same frames
};

inline DelayMatch matchDelay(const std::vector<float>& input, const std::vector<float>& output,
                             int maxLag, size_t from) {
    DelayMatch best;
    const size_t n = std::min(input.size(), output.size());
    for (int lag = 0; lag <= maxLag; ++lag) {
        if (from < size_t(lag) || from >= n) break;
        double err = 0.0, out2 = 0.0, in2 = 0.0;
        for (size_t i = from; i < n; ++i) {
            const double o = output[i], x = input[i - size_t(lag)];
            err = std::max(err, std::fabs(o - x));
            out2 += o * o;
            in2 += x * x;
        }
        if (err < best.maxError) {
            best.lag = lag;
            best.maxError = err;
            best.gain = in2 > 0.0 ? std::sqrt(out2 / in2) : 0.0;
        }
    }
    return best;
}

}  // namespace testsig
