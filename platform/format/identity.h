// What a plug-in says of itself in every format: one record per plug-in, which each format's
// adaptor reads (LV2's description, VST 3's factory and class info, CLAP's descriptor), so that
// no format reports another name, version or address. The plug-in fills it in its own sources,
// with the version from its build. Texts are constant and outlive every module and instance.
#pragma once

#include <cstdint>
#include <string>

namespace format {

// The product's one version, e.g. 1.0.0.
struct Version {
    int32_t major;
    int32_t minor;
    int32_t micro;
    const char* text;  // "1.0.0": the same numbers as text, for the formats that show text
};

struct PluginIdentity {
    const char* name;  // as hosts list it
    const char* vendor;
    const char* description;  // one line
    Version version;
    const char* url;  // the product's home page
    const char* manualUrl;
    const char* supportUrl;
    const char* email;        // the vendor's contact address (no "mailto:")
    const char* licenseName;  // e.g. "Proprietary"
    const char* licenseUri;   // doap:license

    // The IDs hosts store in their sessions: once released, none of them may change.
    uint32_t vst2UniqueId;  // the VST 2 binary's, from which VST 3 derives its class ID
    const char* lv2Uri;
    const char* lv2UiUri;
    const char* clapId;   // reverse-domain
    uint32_t stateMagic;  // the first four bytes of a saved state record (state_codec.h)

    // The plug-in's processing delay in frames at `sampleRate` (what the formats that can tell
    // a host report; 0 when the plug-in has none). Any thread, a pure function.
    int32_t (*delayFrames)(double sampleRate);
};

// The plug-in's delay in frames at `sampleRate`, never negative (0 without delayFrames).
inline int32_t delayAt(const PluginIdentity& id, double sampleRate) {
    const int32_t frames = id.delayFrames != nullptr ? id.delayFrames(sampleRate) : 0;
    return frames > 0 ? frames : 0;
}

// LV2's pair of version numbers for `v`. LV2 keeps the major version in the URI, marks a minor
// version of 0 or an odd minor or micro version as a development version, and compares
// versions by (minor, micro); so a release's numbers are both even and grow with the product's:
// minor = 100 x major + 2 x minor, micro = 2 x micro (1.0.0 gives 100 and 0; minor versions
// below 50 keep the order).
inline int32_t lv2MinorVersion(const Version& v) { return 100 * v.major + 2 * v.minor; }
inline int32_t lv2MicroVersion(const Version& v) { return 2 * v.micro; }

// The "mailto:" URI of the identity's e-mail address ("" when it has none).
inline std::string mailtoUri(const PluginIdentity& id) {
    return id.email != nullptr && id.email[0] != 0 ? std::string("mailto:") + id.email
                                                   : std::string();
}

}  // namespace format
