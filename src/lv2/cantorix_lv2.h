// Cantorix as an LV2 plug-in: its identity (URIs, binaries, port symbols) and the display values
// carried from the processing instance to the panel over control output ports. The URIs and
// every port symbol are stored by hosts in their sessions and never change.
//
//   plug-in  https://velmora.example/plugins/cantorix
//   UI       https://velmora.example/plugins/cantorix#ui
//   ports    in_l in_r out_l out_r midi_in, the 35 parameters by the symbols of
//            cantorixParameters() (ratio ... toggle_hotkey), then the outputs
//            pitch_class, cents, midi_note, and the atom output midi_out (the notes the
//            plug-in hears, as MIDI)
#pragma once

#include "platform/lv2/lv2_binding.h"

// Any thread: the one binding of Cantorix's DSP and UI binaries and of the description tool.
const lv2::PluginBinding& cantorixLv2Binding();
