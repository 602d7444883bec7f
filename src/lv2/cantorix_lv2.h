// Cantorix as an LV2 plug-in: its identity (URIs, binaries, port symbols) and the display values
// carried from the processing instance to the panel over control output ports. The URIs and
// every port symbol are stored by hosts in their sessions and never change.
//
//   plug-in  https://velmora.example/plugins/cantorix
//   UI       https://velmora.example/plugins/cantorix#ui
//   ports    in_l in_r out_l out_r midi_in, the 35 parameters by the symbols of
//            cantorixParameters() (ratio ... toggle_hotkey), then the outputs
//            pitch_class, cents, midi_note, the latency output and the enabled input, and
//            last the atom output midi_out (the notes the plug-in hears, as MIDI)
//
// "Cantorix Mono", the same plug-in for mono tracks, in the same bundle:
//   plug-in  https://velmora.example/plugins/cantorix-mono
//   UI       https://velmora.example/plugins/cantorix-mono#ui
//   ports    in out midi_in, then the same controls and outputs as above
// Its one input feeds both of the plug-in object's inputs (so the voice keeps its level) and
// its one output is the object's left output (both carry the same signal).
#pragma once

#include "platform/lv2/lv2_binding.h"

// Any thread: the bindings of Cantorix's DSP and UI binaries and of the description tool, in
// the order of the binaries' descriptor indices.
const lv2::PluginBinding& cantorixLv2Binding();
const lv2::PluginBinding& cantorixMonoLv2Binding();
