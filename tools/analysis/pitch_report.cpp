// Pitch reports as SVG and CSV.
//
// Sections:
//   1. Helpers: note names, XML escaping, number formatting
//   2. SVG: note grid, time axis, curves, legend
//   3. CSV
#include "tools/analysis/pitch_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace cantorix::tools {

namespace {

// ---- 1. Helpers ----------------------------------------------------------------------------------

const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

// Fixed-point text of a number, as printf's "%.*f" writes it (to_chars is the faster of the two,
// which counts in a CSV of a long file).
std::string num(double v, int decimals = 1) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return buf;
    }
    return std::string(buf, r.ptr);
}

}  // namespace

std::string noteName(int note) {
    const int pc = ((note % 12) + 12) % 12;
    const int octave = (note - pc) / 12 - 1;
    return std::string(kNoteNames[pc]) + std::to_string(octave);
}

// ---- 2. SVG --------------------------------------------------------------------------------------

std::string pitchReportSvg(const std::vector<ReportCurve>& curves, const ReportInfo& info) {
    const double width = 1000, height = 540;
    const double left = 64, right = 24, top = 70, bottom = 48;
    const double plotW = width - left - right, plotH = height - top - bottom;

    // Note range: the voiced pitches without the extreme 1 % at either end, plus a margin.
    std::vector<double> notes;
    double seconds = info.seconds;
    for (const ReportCurve& c : curves) {
        for (const PitchFrame& f : c.frames) {
            if (f.voiced()) notes.push_back(hzToNote(f.hz));
            seconds = std::max(seconds, f.seconds);
        }
    }
    if (seconds <= 0) seconds = 1;
    double lo = 57, hi = 69;
    if (!notes.empty()) {
        std::sort(notes.begin(), notes.end());
        lo = std::floor(notes[notes.size() / 100]) - 1;
        hi = std::ceil(notes[notes.size() - 1 - notes.size() / 100]) + 1;
    }
    if (hi - lo < 8) {
        const double mid = std::round(0.5 * (lo + hi));
        lo = mid - 4;
        hi = mid + 4;
    }
    auto xOf = [&](double t) { return left + plotW * t / seconds; };
    auto yOf = [&](double n) { return top + plotH * (hi - n) / (hi - lo); };

    std::string s;
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width, 0) + "\" height=\"" +
         num(height, 0) + "\" viewBox=\"0 0 " + num(width, 0) + " " + num(height, 0) +
         "\" font-family=\"sans-serif\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    s += "<text x=\"" + num(left, 0) + "\" y=\"26\" font-size=\"17\" font-weight=\"bold\" fill=\"#222\">" +
         xmlEscape(info.title) + "</text>\n";
    if (!info.subtitle.empty()) {
        s += "<text x=\"" + num(left, 0) + "\" y=\"46\" font-size=\"13\" fill=\"#555\">" +
             xmlEscape(info.subtitle) + "</text>\n";
    }
    s += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(plotW) + "\" height=\"" +
         num(plotH) + "\" fill=\"#fbfbfb\" stroke=\"#bbb\"/>\n";

    // Note grid: one line per semitone; the scale's notes as strong lines with bold labels.
    const int first = static_cast<int>(std::ceil(lo)), last = static_cast<int>(std::floor(hi));
    const int labelEvery = (last - first) > 30 ? 2 : 1;
    s += "<g id=\"note-grid\">\n";
    for (int n = first; n <= last; ++n) {
        const bool inScale = info.scaleMask != 0 && (info.scaleMask & (1 << (((n % 12) + 12) % 12)));
        const double y = yOf(n);
        if (inScale) {
            s += "<line class=\"scale-note\" x1=\"" + num(left) + "\" x2=\"" + num(left + plotW) +
                 "\" y1=\"" + num(y) + "\" y2=\"" + num(y) + "\" stroke=\"#8fbf8f\" stroke-width=\"1.4\"/>\n";
        } else {
            s += "<line class=\"other-note\" x1=\"" + num(left) + "\" x2=\"" + num(left + plotW) +
                 "\" y1=\"" + num(y) + "\" y2=\"" + num(y) + "\" stroke=\"#e2e2e2\" stroke-width=\"1\"" +
                 (info.scaleMask != 0 ? " stroke-dasharray=\"3,3\"" : "") + "/>\n";
        }
        if (inScale || info.scaleMask == 0 || (n - first) % labelEvery == 0) {
            s += "<text x=\"" + num(left - 8) + "\" y=\"" + num(y + 4) + "\" font-size=\"11\" text-anchor=\"end\"" +
                 (inScale ? " font-weight=\"bold\" fill=\"#2e6b2e\"" : " fill=\"#999\"") + ">" +
                 xmlEscape(noteName(n)) + "</text>\n";
        }
    }
    s += "</g>\n";

    // Time axis with a tick every "nice" step, at most about twelve.
    const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    double step = steps[0];
    for (double st : steps) {
        step = st;
        if (seconds / st <= 12) break;
    }
    s += "<g id=\"time-axis\" font-size=\"11\" fill=\"#444\">\n";
    for (double t = 0; t <= seconds + 1e-9; t += step) {
        const double x = xOf(t);
        s += "<line x1=\"" + num(x) + "\" x2=\"" + num(x) + "\" y1=\"" + num(top + plotH) + "\" y2=\"" +
             num(top + plotH + 5) + "\" stroke=\"#666\"/>\n";
        s += "<text x=\"" + num(x) + "\" y=\"" + num(top + plotH + 18) + "\" text-anchor=\"middle\">" +
             num(t, step < 1 ? 1 : 0) + "</text>\n";
    }
    s += "<text x=\"" + num(left + plotW / 2) + "\" y=\"" + num(height - 8) +
         "\" text-anchor=\"middle\" font-size=\"12\">time (s)</text>\n</g>\n";

    // Curves: one path per voiced stretch, broken at unvoiced frames and at jumps of more than
    // two semitones (an octave error or a new phrase).
    s += "<clipPath id=\"plot\"><rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(plotW) +
         "\" height=\"" + num(plotH) + "\"/></clipPath>\n";
    for (const ReportCurve& c : curves) {
        std::string d;
        double prev = -1000;
        for (const PitchFrame& f : c.frames) {
            if (!f.voiced()) {
                prev = -1000;
                continue;
            }
            const double n = hzToNote(f.hz);
            d += (std::fabs(n - prev) > 2 ? "M" : "L") + num(xOf(f.seconds)) + " " + num(yOf(n)) + " ";
            prev = n;
        }
        s += "<path class=\"curve\" data-name=\"" + xmlEscape(c.name) + "\" d=\"" + d +
             "\" fill=\"none\" stroke=\"" + xmlEscape(c.color) +
             "\" stroke-width=\"1.8\" stroke-linejoin=\"round\" clip-path=\"url(#plot)\"/>\n";
    }

    // Legend, top right.
    double lx = left + plotW - 150.0 * curves.size();
    for (const ReportCurve& c : curves) {
        s += "<line x1=\"" + num(lx) + "\" x2=\"" + num(lx + 26) + "\" y1=\"40\" y2=\"40\" stroke=\"" +
             xmlEscape(c.color) + "\" stroke-width=\"3\"/>\n";
        s += "<text x=\"" + num(lx + 32) + "\" y=\"44\" font-size=\"13\" fill=\"#222\">" + xmlEscape(c.name) + "</text>\n";
        lx += 150;
    }
    s += "</svg>\n";
    return s;
}

// ---- 3. CSV --------------------------------------------------------------------------------------

std::string pitchCsvHeader(const std::vector<std::string>& names) {
    std::string s = "seconds";
    for (const std::string& n : names) s += "," + n + "_hz," + n + "_note," + n + "_cents";
    return s + "\n";
}

std::string pitchCsvRow(double seconds, const std::vector<const PitchFrame*>& frames, int scaleMask) {
    std::string s = num(seconds, 4);
    for (const PitchFrame* f : frames) {
        if (f != nullptr && f->voiced()) {
            const double n = hzToNote(f->hz);
            s += "," + num(f->hz, 2) + "," + num(n, 3) + "," + num(centsFromNearest(n, scaleMask), 1);
        } else {
            s += ",,,";
        }
    }
    return s + "\n";
}

std::string pitchReportCsv(const std::vector<ReportCurve>& curves, int scaleMask) {
    std::vector<std::string> names;
    size_t rows = 0;
    for (const ReportCurve& c : curves) {
        names.push_back(c.name);
        rows = std::max(rows, c.frames.size());
    }
    std::string s = pitchCsvHeader(names);
    std::vector<const PitchFrame*> row(curves.size());
    for (size_t i = 0; i < rows; ++i) {
        double t = 0;
        for (size_t k = 0; k < curves.size(); ++k) {
            row[k] = i < curves[k].frames.size() ? &curves[k].frames[i] : nullptr;
            if (row[k]) t = row[k]->seconds;
        }
        s += pitchCsvRow(t, row, scaleMask);
    }
    return s;
}

}  // namespace cantorix::tools
