// A synthetic sung voice for the demo, the tests and the benchmarks: a glottal pulse train
// (Rosenberg pulse, differentiated for the radiation at the lips) with breath noise, through a
// cascade of vowel formant resonators, following a melody with glides between notes, an onset
// scoop after rests, vibrato that sets in during long notes, and slow pitch drift.
#pragma once

#include <cstdint>
#include <vector>

namespace cantorix::tools {

struct SungNote {
    double note = 60;      // note number, fractional for out-of-tune singing (69 = A4)
    double seconds = 0.5;  // duration, the glide into it included
    char vowel = 'a';      // 'a', 'e', 'i', 'o' or 'u'
    double restAfter = 0;  // silence after the note, in seconds
};

struct VoiceOptions {
    double vibratoHz = 5.5;
    double vibratoCents = 20;    // peak deviation once the vibrato has set in
    double vibratoOnset = 0.25;  // seconds into a note before the vibrato starts to grow
    double glideSeconds = 0.08;  // portamento between notes sung legato
    double scoopCents = 60;      // onset from below after a rest
    double driftCents = 4;       // slow random wander
    double leadSeconds = 0.25;   // silence before the first note
    double tailSeconds = 0.25;   // silence after the last note
    float peak = 0.7f;           // peak level of the result
    uint32_t seed = 1;
};

std::vector<float> synthesizeVoice(const std::vector<SungNote>& notes, double sampleRate,
                                   const VoiceOptions& options = {});

// The demo's phrase in a key (pitch class 0..11) and scale (12-bit mask of pitch classes,
// bit 0 = C; 0 means chromatic): two short phrases over the scale, each note sung 20 to 40
// cents sharp or flat. `intended` receives the in-tune note of each sung note when given.
std::vector<SungNote> demoPhrase(int key, int scaleMask, std::vector<int>* intended = nullptr);

}  // namespace cantorix::tools
