// The pitch reports of render, analyze and demo: the SVG and CSV files asked for, the pitch
// estimate with its progress bar, and the report's colours.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/analysis/pitch_estimate.h"
#include "tools/analysis/pitch_report.h"
#include "tools/cli/args.h"
#include "tools/media/output_file.h"

namespace cantorix::tools {

inline std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Report files are created (under temporary names) before the render starts, so that a folder
// that cannot be written fails at once, and are completed after it.
struct ReportFiles {
    std::unique_ptr<OutputFile> svg, csv;
    explicit ReportFiles(const CliArgs& args) {
        const std::string svgName =
            args.has("--report") ? checkedOutputName(args.value("--report"), "svg", "the report is written as SVG") : "";
        const std::string csvName =
            args.has("--csv") ? checkedOutputName(args.value("--csv"), "csv", "the curves are written as CSV") : "";
        if (!svgName.empty()) svg = std::make_unique<OutputFile>(svgName);
        if (!csvName.empty()) csv = std::make_unique<OutputFile>(csvName);
    }
    void write(const std::vector<ReportCurve>& curves, const ReportInfo& info) {
        if (svg) svg->write(pitchReportSvg(curves, info));
        if (csv) csv->write(pitchReportCsv(curves, info.scaleMask));
    }
    void commit() {
        if (svg) svg->commit();
        if (csv) csv->commit();
    }
};

// The pitch estimate with a progress bar on a terminal; stops at once when interrupted.
std::vector<PitchFrame> analysePitch(const std::vector<float>& mono, double rate, const std::string& label,
                                     bool showBar);

inline const char* const kInputColor = "#e8743b";
inline const char* const kOutputColor = "#1a6fc4";

}  // namespace cantorix::tools
