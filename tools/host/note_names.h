// Note names in the spellings musicians type: a letter A to G in either case, then up to two
// sharps ("#", "♯") or flats ("b", "♭"): "C", "c#", "Db", "bb", "E#", "Cb".
#pragma once

#include <string>

namespace cantorix::host {

// Pitch class 0..11 (0 = C) of a note name, or -1.
int pitchClassOfName(const std::string& name);

}  // namespace cantorix::host
