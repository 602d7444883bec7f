// Command-line arguments of every program of the tools (cantorix's verbs, cantorix-validate,
// cantorix-soak): options with and without values, repeated options, positional arguments, and
// strict number parsing. Errors are one-line UsageErrors.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cantorix::tools {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CliArgs {
public:
    // `withValue`: options that take a value ("--set", "--block"); `flags`: options without.
    CliArgs(const std::vector<std::string>& args, const std::set<std::string>& withValue,
            const std::set<std::string>& flags);

    bool has(const std::string& option) const { return values_.count(option) || flags_.count(option); }
    std::string value(const std::string& option, const std::string& fallback = "") const;
    const std::vector<std::string>& values(const std::string& option) const;
    const std::vector<std::string>& positional() const { return positional_; }

    // Whole number within min..max; `fallback` when absent.
    long long integer(const std::string& option, long long fallback, long long min, long long max) const;
    // Number (decimal or with exponent) within min..max; `fallback` when absent.
    double real(const std::string& option, double fallback, double min, double max) const;

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::set<std::string> flags_;
    std::vector<std::string> positional_;
};

// `path` when its name ends in ".EXT" (any case), or has no extension and is "-" or an existing
// device or FIFO; otherwise a UsageError "PATH: WHAT; name it .EXT" (or "name it PATH.EXT"),
// e.g. for a report written as SVG.
std::string checkedOutputName(const std::string& path, const char* ext, const char* what);

}  // namespace cantorix::tools
