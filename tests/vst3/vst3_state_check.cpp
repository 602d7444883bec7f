// State: a saved record restores the values; shorter, damaged and later-version records are
// refused and change nothing; a new instance restored from the record sounds like the original.
#include "tests/vst3/vst3_host.h"

namespace vst3check {

static std::vector<uint8_t> saveState(IComponent* component) {
    MemoryStream s;
    check(component->getState(&s) == kResultOk, "getState");
    return s.data;
}

static std::vector<double> values(IEditController* c, int32_t count) {
    std::vector<double> v;
    for (int32_t i = 0; i < count; ++i) v.push_back(c->getParamNormalized(ParamID(i)));
    return v;
}

void checkState(IPluginFactory* factory, const Uid& cid, Instance& in, int32_t count) {
    // Some values away from the defaults, saved.
    in.controller->setParamNormalized(0, 0.37);
    in.controller->setParamNormalized(5, 6.0 / 15.0);
    in.controller->setParamNormalized(7, 5.0 / 11.0);
    in.controller->setParamNormalized(12, 1.0);
    const std::vector<uint8_t> saved = saveState(in.component);
    const std::vector<double> savedValues = values(in.controller, count);

    // Refused records leave the values as they are: every shorter stream, every one-byte
    // change, a later version with a right checksum, and a stream read in small pieces.
    in.controller->setParamNormalized(0, 0.9);
    const std::vector<double> current = values(in.controller, count);
    for (size_t n = 0; n < saved.size(); ++n) {
        MemoryStream s(std::vector<uint8_t>(saved.begin(), saved.begin() + long(n)));
        check(in.component->setState(&s) == kResultFalse, "short stream of " + std::to_string(n) + " bytes refused");
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        std::vector<uint8_t> damaged = saved;
        damaged[i] ^= 0x10;
        MemoryStream s(damaged);
        check(in.component->setState(&s) == kResultFalse, "damaged byte " + std::to_string(i) + " refused");
    }
    {
        std::vector<uint8_t> later = saved;
        later[4] = 3;  // the version after the current one (2)
        uint32_t h = 2166136261u;
        for (size_t i = 0; i + 4 < later.size(); ++i) h = (h ^ later[i]) * 16777619u;
        for (int k = 0; k < 4; ++k) later[later.size() - 4 + size_t(k)] = uint8_t(h >> (8 * k));
        MemoryStream s(later);
        check(in.component->setState(&s) == kResultFalse, "later version refused");
    }
    check(in.component->setState(nullptr) != kResultOk, "null stream refused");
    check(values(in.controller, count) == current, "refused records change nothing");

    MemoryStream pieces(saved);
    pieces.readLimit = 3;
    check(in.component->setState(&pieces) == kResultOk, "a stream read in pieces");
    check(values(in.controller, count) == savedValues, "restored values");

    // A new instance restored from the record (a reopened project) sounds like the original.
    Instance reopened;
    check(reopened.create(factory, cid.bytes), "second instance");
    MemoryStream s(saved);
    check(reopened.component->setState(&s) == kResultOk, "setState on a new instance");
    MemoryStream again(saved);
    check(reopened.controller->setComponentState(&again) == kResultOk, "setComponentState");
    check(values(reopened.controller, count) == savedValues, "reopened values");
    check(plainRender(reopened, 20000) == plainRender(in, 20000), "reopened instance sounds the same");
}

}  // namespace vst3check
