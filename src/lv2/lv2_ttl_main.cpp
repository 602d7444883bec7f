// Build tool: writes Cantorix.lv2's manifest.ttl, cantorix.ttl and cantorix-mono.ttl from the
// plug-in's own parameter table.  Usage: cantorix_lv2_ttl BUNDLE_DIR
#include <cstdio>
#include <string>

#include "platform/lv2/lv2_ttl.h"
#include "src/lv2/cantorix_lv2.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!lv2::writeBundleDescription({&cantorixLv2Binding(), &cantorixMonoLv2Binding()}, argv[1],
                                     error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
