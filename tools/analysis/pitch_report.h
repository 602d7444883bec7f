// Pitch reports: the pitch over time of one or more signals (e.g. a voice before and after
// correction) drawn over a grid of notes with the scale's notes highlighted, as SVG; and the
// same curves as CSV.
#pragma once

#include <string>
#include <vector>

#include "tools/analysis/pitch_estimate.h"

namespace cantorix::tools {

struct ReportCurve {
    std::string name;   // legend and CSV column prefix, e.g. "input"
    std::string color;  // SVG colour
    std::vector<PitchFrame> frames;
};

struct ReportInfo {
    std::string title;
    std::string subtitle;  // e.g. the key and scale
    int scaleMask = 0;     // notes to highlight (bit 0 = C); 0 = no scale known
    double seconds = 0;    // length of the time axis
};

std::string pitchReportSvg(const std::vector<ReportCurve>& curves, const ReportInfo& info);
// Columns: seconds, then for each curve NAME_hz, NAME_note, NAME_cents (from the nearest note
// of the scale, or of all twelve when none is known); empty fields where a curve is unvoiced.
std::string pitchReportCsv(const std::vector<ReportCurve>& curves, int scaleMask);
// The same piece by piece, for a CSV written as the frames come: the header line for curves of
// these names, and one row (null for a curve that has no frame there).
std::string pitchCsvHeader(const std::vector<std::string>& names);
std::string pitchCsvRow(double seconds, const std::vector<const PitchFrame*>& frames, int scaleMask);

// "C4", "F#3": the name of a whole note number.
std::string noteName(int note);

}  // namespace cantorix::tools
