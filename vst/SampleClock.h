// SampleClock: arithmetic of the engine's 18-bit sample counter.
//
// Time stamps count samples modulo 2^18 (262144). Time a is at or after time b when
// (a - b) mod 2^18 is below 2^17; every interval compared this way is far below 2^17 samples.
// All helpers are pure and real-time safe; any thread may call them.
#pragma once

namespace SampleClock {

constexpr int kModulus = 262144;  // 2^18: the clock wraps here
constexpr int kHalf = 131072;     // 2^17: the "at or after" window
constexpr unsigned kMask = 262143u;

// Reduces any whole number (negative ones included) into [0, 262144).
inline int wrap(long long t) { return static_cast<int>(static_cast<unsigned long long>(t) & kMask); }

// The clock value that follows t.
inline int next(int t) { return wrap(static_cast<long long>(t) + 1); }

// True when time a is at or after time b in clock order.
inline bool atOrAfter(int a, int b) {
    return ((static_cast<unsigned>(a) - static_cast<unsigned>(b)) & kMask) < static_cast<unsigned>(kHalf);
}

// Brings an interpolated (64-bit) time or interval into [0, 262144) by adding or subtracting
// one modulus; the inputs are never more than one modulus outside.
inline double wrapExact(double t) {
    if (t < 0.0) return t + kModulus;
    if (t >= kModulus) return t - kModulus;
    return t;
}

}  // namespace SampleClock
