// The MIDI mapping: modulation wheel, CC 126 and program change on every channel map to hidden
// parameters, one each; other controllers, buses and channels map to nothing.
#include "tests/vst3/vst3_host.h"

namespace vst3check {

void checkMidiMapping(Instance& in) {
    IMidiMapping* m = query<IMidiMapping>(in.component, iid::IMidiMapping);
    check(m != nullptr, "IMidiMapping");
    if (m == nullptr) return;
    std::vector<ParamID> ids;
    for (int16_t ch = 0; ch < 16; ++ch) {
        for (int16_t ctrl : {int16_t(1), int16_t(126)}) {
            ParamID id = 0;
            check(m->getMidiControllerAssignment(0, ch, ctrl, id) == kResultOk, "mapped controller");
            check(id >= 35, "mapped to a hidden parameter");
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    check(std::unique(ids.begin(), ids.end()) == ids.end(), "one parameter per controller and channel");
    ParamID id = 77;
    // Only the controllers the format defines are answered (program changes take the program
    // list's route, kCtrlProgramChange is never a mapping's number).
    for (int16_t ctrl : {int16_t(0), int16_t(7), int16_t(64), int16_t(kPitchBend), int16_t(kCtrlProgramChange),
                         int16_t(kCountCtrlNumber), int16_t(-1), int16_t(500)})
        check(m->getMidiControllerAssignment(0, 0, ctrl, id) == kResultFalse, "unmapped controller");
    check(m->getMidiControllerAssignment(1, 0, 1, id) == kResultFalse, "second event bus");
    check(m->getMidiControllerAssignment(0, 16, 1, id) == kResultFalse && m->getMidiControllerAssignment(0, -1, 1, id) == kResultFalse,
          "channel out of range");
    m->release();
}

}  // namespace vst3check
