// NoteNumber: a pitch as a real note number on the equal-tempered scale, 69 being A4 at 440 Hz
// and one unit one semitone. The conversions the engine and the plug-in share; pure, any thread.
#pragma once

#include <cmath>

namespace NoteNumber {

// ln 2 / 12: the natural logarithm of one semitone.
constexpr double kLnSemitone = 0.05776226504666211;
// 69 - 12 log2 440: the note number of 1 Hz.
constexpr double kNoteOfOneHertz = -36.37631656229591;

// The note number of a period of `period` samples at a sample rate whose natural logarithm is
// `logRate`: (ln R - ln P) / (ln 2 / 12) + the note of 1 Hz.
inline double fromPeriod(double logRate, double period) {
    return (logRate - std::log(period)) / kLnSemitone + kNoteOfOneHertz;
}

// The calibration: how many semitones a reference A4 of `hz` lies above 440 Hz,
// 12 log2(hz / 440) (+0.9939 at 466 Hz, -1.0127 at 415 Hz).
inline double semitonesAbove440(double hz) {
    return std::log(hz / 440.0) / std::log(std::pow(2.0, 1.0 / 12.0));
}

}  // namespace NoteNumber
