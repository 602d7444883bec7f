#include "probe_fixture.h"

#include <cstdio>

std::string describe(const ProbeCall& c) {
    char text[96];
    switch (c.kind) {
        case kProbeInit: std::snprintf(text, sizeof text, "init %g", c.value); break;
        case kProbeSampleRate: std::snprintf(text, sizeof text, "rate %g", c.value); break;
        case kProbeReset: std::snprintf(text, sizeof text, "reset"); break;
        case kProbeProcess: std::snprintf(text, sizeof text, "process %d", c.count); break;
        default: std::snprintf(text, sizeof text, "%s %g", c.name, c.value); break;
    }
    return text;
}
