// The LV2 plug-in (DSP) side of the adaptor: an LV2_Descriptor whose instances each drive one
// effect object in-process (vst2::InProcessEffect). The plug-in's binary exports lv2_descriptor
// and returns dspDescriptor(its binding) for index 0.
//
// What an instance does with the host's input:
//   - Control input ports carry plain values. A port's value is applied to the effect only when
//     it differs from the value the port had at the previous run (the first run applies every
//     connected port). So a parameter that the effect changes itself (from MIDI) keeps that value
//     until the host really moves the port, instead of being undone by a stale port value at
//     every block. Values are clamped to the parameter's range and rounded to its steps; a value
//     that is not finite is passed over (the port keeps its last finite value). Ports left
//     unconnected are not read.
//   - The atom input is read as a sequence of MIDI events with frame time stamps: note, control,
//     program and other channel messages of 1 to 3 bytes reach the effect at their frame (before
//     0 counts as 0, at or past the block's end as its last frame). Everything else (other event
//     types, system messages, running-status fragments, events whose sizes run past the
//     sequence, a sequence of another type or time unit) is passed over; nothing is read beyond
//     the sequence's own size.
//   - Audio ports left unconnected read silence and write to scratch; a block of 0 frames runs
//     no audio but applies control changes and updates the display outputs. A plug-in with
//     fewer audio ports than its effect has channels feeds its last input port to the effect's
//     remaining inputs and drops the effect's remaining outputs (the mono plug-in over the
//     stereo effect: its one input reaches both inputs, at full level).
//   - State (the state extension): the parameters' values as the effect holds them, so that a
//     change the effect made itself (from MIDI) is saved, though the host's ports never saw it.
//     Restoring sets them and takes the ports' values at the save as already applied: the
//     host's restoring of those stale port values does not undo the state.
#pragma once

#include <lv2/core/lv2.h>

#include "platform/lv2/lv2_binding.h"

namespace lv2 {

// Discovery thread (the host's, while it loads the binary). `binding` must live as long as the
// binary is loaded (a static record); each binding gets one descriptor for the process (up to
// four plug-ins per binary; null beyond).
const LV2_Descriptor* dspDescriptor(const PluginBinding& binding);

}  // namespace lv2
