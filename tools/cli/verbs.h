// The verbs of the cantorix command-line host. Each takes the arguments after the verb and
// returns the exit status; failures are thrown as one-line errors and reported by main.
#pragma once

#include <string>
#include <vector>

namespace cantorix::tools {

int verbRender(const std::vector<std::string>& args);
int verbInfo(const std::vector<std::string>& args);
int verbAnalyze(const std::vector<std::string>& args);
int verbDemo(const std::vector<std::string>& args);

// The usage text of all verbs (every verb before the common options), and of one verb.
std::string usageText();
std::string verbUsageText(const std::string& verb);

}  // namespace cantorix::tools
