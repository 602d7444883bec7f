// Note names in the spellings musicians type.
#include "tools/host/note_names.h"

#include <cctype>

namespace cantorix::host {

int pitchClassOfName(const std::string& name) {
    // A letter, then sharps ("#", "♯") and flats ("b", "♭"): "Bb", "bb", "C#", "E#", "Cb".
    size_t at = 0;
    while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at]))) ++at;
    if (at >= name.size()) return -1;
    static const int kNatural[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[at])));
    if (letter < 'A' || letter > 'G') return -1;
    int pc = kNatural[letter - 'A'];
    ++at;
    int accidentals = 0;
    while (at < name.size() && !std::isspace(static_cast<unsigned char>(name[at]))) {
        if (name[at] == '#') {
            ++pc;
            ++at;
        } else if (name[at] == 'b' || name[at] == 'B') {
            --pc;
            ++at;
        } else if (name.compare(at, 3, "\u266f") == 0) {
            ++pc;
            at += 3;
        } else if (name.compare(at, 3, "\u266d") == 0) {
            --pc;
            at += 3;
        } else {
            return -1;
        }
        if (++accidentals > 2) return -1;
    }
    while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at]))) ++at;
    if (at != name.size()) return -1;
    return ((pc % 12) + 12) % 12;
}

}  // namespace cantorix::host
