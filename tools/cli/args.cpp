// Command-line arguments of the cantorix verbs.
#include "tools/cli/args.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace cantorix::tools {

CliArgs::CliArgs(const std::vector<std::string>& args, const std::set<std::string>& withValue,
                 const std::set<std::string>& flags) {
    bool onlyPositional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string inlineValue;
        bool hasInline = false;
        const size_t eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        if (withValue.count(a)) {
            if (!hasInline) {
                if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
                inlineValue = args[++i];
            }
            values_[a].push_back(inlineValue);
        } else if (flags.count(a) && !hasInline) {
            flags_.insert(a);
        } else {
            throw UsageError("unknown option " + a);
        }
    }
}

std::string CliArgs::value(const std::string& option, const std::string& fallback) const {
    auto it = values_.find(option);
    return it == values_.end() || it->second.empty() ? fallback : it->second.back();
}

const std::vector<std::string>& CliArgs::values(const std::string& option) const {
    static const std::vector<std::string> none;
    auto it = values_.find(option);
    return it == values_.end() ? none : it->second;
}

long long CliArgs::integer(const std::string& option, long long fallback, long long min,
                           long long max) const {
    if (!values_.count(option)) return fallback;
    const std::string text = value(option);
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || errno == ERANGE || v < min || v > max) {
        throw UsageError(option + " " + text + ": expected a whole number from " + std::to_string(min) +
                         " to " + std::to_string(max));
    }
    return v;
}

double CliArgs::real(const std::string& option, double fallback, double min, double max) const {
    if (!values_.count(option)) return fallback;
    const std::string text = value(option);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !(v >= min && v <= max)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", min, max);
        throw UsageError(option + " " + text + ": expected a number from " + range);
    }
    return v;
}

std::string checkedOutputName(const std::string& path, const char* ext, const char* what) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= nameStart) {
        // Without an extension only standard output or a target written through (a device, a
        // FIFO): a plain name may be the audio itself, and no name is made up for the user.
        struct stat st {};
        if (path == "-" || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
            return path;
        }
        throw UsageError(path + ": " + what + "; name it " + path + "." + ext);
    }
    std::string given = path.substr(dot + 1);
    for (char& c : given) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (given != ext) throw UsageError(path + ": " + what + "; name it ." + ext);
    return path;
}

}  // namespace cantorix::tools
