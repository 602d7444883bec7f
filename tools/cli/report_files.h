// The pitch reports of render and analyze: the SVG and CSV files asked for, and their colours.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
        if (args.has("--report")) svg = std::make_unique<OutputFile>(args.value("--report"));
        if (args.has("--csv")) csv = std::make_unique<OutputFile>(args.value("--csv"));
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

inline const char* const kInputColor = "#e8743b";
inline const char* const kOutputColor = "#1a6fc4";

}  // namespace cantorix::tools
