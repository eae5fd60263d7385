#pragma once

// Note names such as C#4/Db4 from a pitch class and an octave.

#include <cstdint>

struct NotePitch
{
    uint32_t pitchClass = 0; // 0 = C ... 11 = B
    uint32_t octave = 0;
    float frequency = 0.0f; // not used for the name
};

// Writes at most 8 characters and the terminator into out; returns out. A
// pitch class of 12 or more writes only the octave digit at position 1.
char* FormatNoteName(const NotePitch* pitch, char* out, bool sharp, bool both);
