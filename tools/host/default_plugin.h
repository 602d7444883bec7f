// The plug-in a tool loads when it is given none: Cantorix's binary beside the tool's executable
// (Cantorix.so on Linux, else the installed one: cantorixDefaultPlugin; on Windows the DLL of the
// build's width, Cantorix.dll or Cantorix64.dll), as the products' folder of a build holds them.
#pragma once

#include <string>

namespace cantorix::host {

std::string defaultPluginPath();

}  // namespace cantorix::host
