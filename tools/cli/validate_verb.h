// The `validate` command: its options, parsed from the words after the verb, and the run.
//   validate [--plugin PATH] [--strictness 1..10] [--seed N] [--test NAME]... [--no-fork]
//            [--timeout SECONDS] [--list]
// Exit status: 0 when every test passed, 1 when one failed or the binary could not be loaded,
// 2 for bad usage.
#pragma once

#include <string>
#include <vector>

namespace cantorix::validate {

// `program` names the command in the usage and the messages: "cantorix validate" for the verb,
// the program's own name for cantorix-validate (programName()).
int verbValidate(const std::vector<std::string>& args, const std::string& program = "cantorix validate");
std::string validateUsage(const std::string& program = "cantorix validate");
// The standalone validator's name: cantorix-validate on Linux, cantorix-validate.exe or
// cantorix-validate64.exe (by the build's width) on Windows.
std::string programName();

}  // namespace cantorix::validate
