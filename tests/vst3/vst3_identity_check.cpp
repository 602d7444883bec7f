// Identity and parameters: the factory, the class and its ID, the interfaces an instance
// answers, parameter infos, defaults and texts, all against the VST 2 binary.
#include "tests/vst3/vst3_host.h"

namespace vst3check {

// The class ID by the format's rule for VST 2 compatible plug-ins, worked from its hex text.
static Uid expectedClassId(uint32_t uniqueId, const char* name) {
    char hex[40];
    std::snprintf(hex, sizeof hex, "%06X%08X", ('V' << 16) | ('S' << 8) | 'T', uniqueId);
    std::string text = hex;
    for (int i = 0; i < 9; ++i) {
        const size_t len = std::strlen(name);
        const int c = i < int(len) ? std::tolower(static_cast<unsigned char>(name[i])) : 0;
        std::snprintf(hex, sizeof hex, "%02X", c);
        text += hex;
    }
    uint32_t l[4];
    for (int k = 0; k < 4; ++k) l[k] = uint32_t(std::strtoul(text.substr(size_t(k) * 8, 8).c_str(), nullptr, 16));
    return makeUid(l[0], l[1], l[2], l[3]);
}

void checkIdentity(IPluginFactory* factory, Vst2& v2, Uid& cid) {
    PFactoryInfo fi{};
    check(factory->getFactoryInfo(&fi) == kResultOk, "factory info");
    check(std::string(fi.vendor) == v2.text(vst2::kEffGetVendorString), "factory vendor = VST 2 vendor");
    check(factory->countClasses() == 1, "one class");
    PClassInfo ci{};
    check(factory->getClassInfo(0, &ci) == kResultOk, "class info");
    check(factory->getClassInfo(1, &ci) != kResultOk && factory->getClassInfo(-1, &ci) != kResultOk,
          "class info out of range refused");
    factory->getClassInfo(0, &ci);
    check(std::string(ci.category) == kAudioEffectClass, "category Audio Module Class");
    check(std::string(ci.name) == v2.text(vst2::kEffGetEffectName), "class name = VST 2 effect name");
    const Uid expected = expectedClassId(uint32_t(v2.e->uniqueID), v2.text(vst2::kEffGetEffectName).c_str());
    check(std::memcmp(ci.cid, expected.bytes, 16) == 0, "class ID by the VST 2 compatible rule");
    std::memcpy(cid.bytes, ci.cid, 16);
    std::printf("class ID:");
    for (uint8_t b : expected.bytes) std::printf(" %02X", b);
    std::printf("\n");

    IPluginFactory2* f2 = query<IPluginFactory2>(factory, iid::IPluginFactory2);
    check(f2 != nullptr, "IPluginFactory2");
    if (f2 != nullptr) {
        PClassInfo2 c2{};
        check(f2->getClassInfo2(0, &c2) == kResultOk, "class info 2");
        check(std::string(c2.vendor) == v2.text(vst2::kEffGetVendorString), "class vendor");
        // The product's version as text (major.minor.micro), whose major number is the VST 2
        // binary's vendor version.
        const std::string major = std::to_string(v2.dispatch(vst2::kEffGetVendorVersion));
        check(std::string(c2.version).rfind(major + ".", 0) == 0 &&
                  std::count(c2.version, c2.version + std::strlen(c2.version), '.') == 2,
              "class version major.minor.micro, major = VST 2 vendor version");
        check(v2.dispatch(vst2::kEffGetPlugCategory) == 1 && std::string(c2.subCategories) == "Fx",
              "category: a VST 2 effect is Fx");
        f2->release();
    }
    void* p = reinterpret_cast<void*>(1);
    const Uid wrong = makeUid(1, 2, 3, 4);
    check(factory->createInstance(asId(wrong), asId(iid::IComponent), &p) != kResultOk && p == nullptr,
          "another class ID creates nothing");
    check(factory->createInstance(asId(expected), asId(iid::IComponent), nullptr) != kResultOk,
          "null result pointer refused");
    check(factory->createInstance(asId(expected), asId(wrong), &p) != kResultOk && p == nullptr,
          "unknown interface creates nothing");
}

void checkInterfaces(Instance& in) {
    void* p = reinterpret_cast<void*>(1);
    check(in.component->queryInterface(nullptr, &p) == kNoInterface && p == nullptr, "null iid");
    check(in.component->queryInterface(asId(iid::IComponent), nullptr) == kInvalidArgument, "null obj");
    const Uid unknown = makeUid(0xDEADBEEF, 1, 2, 3);
    p = reinterpret_cast<void*>(1);
    check(in.component->queryInterface(asId(unknown), &p) == kNoInterface && p == nullptr, "unknown iid");
    for (const Uid* id : {&iid::FUnknown, &iid::IPluginBase, &iid::IComponent, &iid::IAudioProcessor,
                          &iid::IEditController, &iid::IMidiMapping}) {
        FUnknown* u = query<FUnknown>(in.component, *id);
        check(u != nullptr, "interface answered");
        if (u) u->release();
    }
    check(query<FUnknown>(in.component, iid::IPlugView) == nullptr, "the component is no view");
}

void checkParameters(Instance& in, Vst2& v2) {
    IEditController* c = in.controller;
    const int32_t count = c->getParameterCount();
    int32_t visible = 0;
    int32_t bypasses = 0;
    for (int32_t i = 0; i < count; ++i) {
        ParameterInfo info{};
        check(c->getParameterInfo(i, info) == kResultOk, "parameter info " + std::to_string(i));
        if (info.flags & ParameterInfo::kIsHidden) {
            check(!(info.flags & ParameterInfo::kCanAutomate), "hidden MIDI parameters not automatable");
            continue;
        }
        if (info.flags & ParameterInfo::kIsBypass) {
            // The format's own bypass, beside the VST 2 parameters: an automatable switch.
            ++bypasses;
            check(narrow(info.title) == "Bypass" && info.stepCount == 1 &&
                      info.defaultNormalizedValue == 0.0 &&
                      (info.flags & ParameterInfo::kCanAutomate) && info.id >= ParamID(v2.e->numParams),
                  "the bypass parameter");
            continue;
        }
        const int32_t index = visible++;
        check(info.id == ParamID(index), "visible parameter IDs are the VST 2 indices");
        check(narrow(info.title) == v2.text(vst2::kEffGetParamName, index), "name of " + std::to_string(index));
        check(narrow(info.units) == v2.text(vst2::kEffGetParamLabel, index), "unit of " + std::to_string(index));
        check(info.flags & ParameterInfo::kCanAutomate, "automatable " + std::to_string(index));
        // The defaults are the VST 2 binary's.
        check(float(info.defaultNormalizedValue) == v2.e->getParameter(v2.e, index),
              "default of " + std::to_string(index));
        // Texts in both directions, against the VST 2 binary's display of the same value; a
        // stepped row shows as many distinct texts as its step count says.
        std::vector<std::string> seen;
        const int32_t probes = info.stepCount > 0 && info.stepCount <= 16 ? info.stepCount : 8;
        for (int32_t k = 0; k <= probes; ++k) {
            const double v = double(float(double(k) / probes));
            TChar text[128];
            check(c->getParamStringByValue(info.id, v, text) == kResultOk, "text of value");
            v2.e->setParameter(v2.e, index, float(v));
            check(narrow(text) == v2.text(vst2::kEffGetParamDisplay, index),
                  "display of " + std::to_string(index) + " at " + std::to_string(v) + ": " + narrow(text) +
                      " vs " + v2.text(vst2::kEffGetParamDisplay, index));
            ParamValue back = -1.0;
            check(c->getParamValueByString(info.id, text, back) == kResultOk, "value of text " + narrow(text));
            TChar again[128];
            c->getParamStringByValue(info.id, back, again);
            check(narrow(again) == narrow(text), "text round trip " + narrow(text));
            if (std::find(seen.begin(), seen.end(), narrow(text)) == seen.end()) seen.push_back(narrow(text));
        }
        if (info.stepCount > 0 && info.stepCount <= 16)
            check(int32_t(seen.size()) == info.stepCount + 1, "step count of " + std::to_string(index));
        v2.e->setParameter(v2.e, index, float(info.defaultNormalizedValue));
    }
    check(visible == v2.e->numParams, "as many visible parameters as the VST 2 binary has");
    check(bypasses == 1, "one bypass parameter");
    TChar junk[128];
    widen("no such value", junk);
    ParamValue v = 0.25;
    check(c->getParamValueByString(5, junk, v) == kResultFalse && v == 0.25, "unknown text refused");
}

}  // namespace vst3check
