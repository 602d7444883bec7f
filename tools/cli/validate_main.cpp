// cantorix-validate: the validation battery as a program of its own, for the Windows builds (run
// under Wine against the DLLs) and for runs without the command-line host. Same options as
// `cantorix validate`.
#include <string>
#include <vector>

#include "tools/cli/validate_verb.h"

int main(int argc, char** argv) {
    return cantorix::validate::verbValidate(std::vector<std::string>(argv + 1, argv + argc),
                                            cantorix::validate::programName());
}
