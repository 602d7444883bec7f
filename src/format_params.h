// Cantorix's parameters as the other plug-in formats describe them: the 35 rows of the plug-in's
// table in plain units, with port symbols that never change (hosts store them in sessions) and
// text conversion by the plug-in's own display code.
#pragma once

#include "platform/vst2/effect_host.h"

// The model of the 35 parameters (index = the VST 2 parameter index). Any thread.
const vst2::ParameterModel& cantorixParameters();
