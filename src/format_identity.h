// Cantorix's one identity record for the formats the in-process adaptors present (LV2, VST 3,
// CLAP): names, the build's version, the IDs hosts store, addresses, licence, and the delay the
// formats report. Every format's adaptor reads it; none spells any of it again.
#pragma once

#include "platform/format/identity.h"

// Any thread: the record of the stereo plug-in.
const format::PluginIdentity& cantorixIdentity();
