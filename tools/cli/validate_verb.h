// The `validate` command: its options, parsed from the words after the verb, and the run.
//   validate [--plugin PATH] [--strictness 1..10] [--seed N] [--test NAME]... [--no-fork]
//            [--timeout SECONDS] [--list]
// Exit status: 0 when every test passed, 1 when one failed or the binary could not be loaded,
// 2 for bad usage.
#pragma once

#include <string>
#include <vector>

namespace cantorix::validate {

int verbValidate(const std::vector<std::string>& args);
const char* validateUsage();

}  // namespace cantorix::validate
