// cantorix edit: the plug-in's editor in a window of its own, as a host shows it, or drawn
// headless into a PNG file.
#pragma once

#include <string>
#include <vector>

namespace cantorix::tools {

// The verb; the arguments after "edit". Returns the exit status; failures are thrown as
// one-line errors (UsageError for bad usage).
int verbEdit(const std::vector<std::string>& args);

// Its usage text is verbUsageText("edit") (tools/cli/verbs.h).

}  // namespace cantorix::tools
