// The one function that creates a Cantorix plug-in object. Every binary calls it: the VST 2
// entry points directly, the other formats' adaptors through their in-process VST 2 host, so
// that every format runs the same object.
#pragma once

#include "platform/vst2/vst2_abi.h"

// Host thread (whichever loads the plug-in). Asks the host for its VST version first and serves
// no host that answers 0; returns null as well when the plug-in cannot be created.
vst2::AEffect* VST2_CALL createCantorixEffect(vst2::HostCallback audioMaster);

// The same for the other formats' adaptors (LV2, VST 3, CLAP): the plug-in also sends the notes
// it hears to its host after each block (PitchCorrectorWithEditor::sendHeardNotes), which the
// adaptor puts on its format's event output. The VST 2 binaries never use it.
vst2::AEffect* VST2_CALL createCantorixFormatEffect(vst2::HostCallback audioMaster);
