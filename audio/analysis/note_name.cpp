/*
 * Builds a note name from a natural letter, or from a sharp or flat spelling, followed by the
 * octave digit.
 */
#include "audio/analysis/note_name.h"

namespace {

// Pitch class - 1: the first ten give the sharp letters, the last ten the flat ones.
constexpr char kAccidentalLetters[] = "CCDCCFCGCADDEDDGDADB";
constexpr char kNaturalLetters[12] = {'C', 0, 'D', 0, 'E', 'F', 0, 'G', 0, 'A', 0, 'B'};

// Takes only the pitch classes without a natural letter, as 0 would index before the table. Class
// 3 gives D# from index 2 and Eb from index 12. Returns the position after the digit.
char* PutAccidental(char* p, uint32_t pitchClass, bool sharp, char digit)
{
    if (sharp) {
        *p++ = kAccidentalLetters[pitchClass - 1];
        *p++ = '#';
    } else {
        *p++ = kAccidentalLetters[10 + pitchClass - 1];
        *p++ = 'b';
    }
    *p++ = digit;
    return p;
}

} // namespace

char* FormatNoteName(const NotePitch* pitch, char* out, bool sharp, bool both)
{
    // One character holds the octave, so it must be 0 … 9.
    const char digit = static_cast<char>('0' + pitch->octave);
    const uint32_t pc = pitch->pitchClass;
    if (pc >= 12) {
        out[1] = digit;
        out[2] = '\0';
        return out;
    }
    char* p = out;
    if (kNaturalLetters[pc]) {
        *p++ = kNaturalLetters[pc];
        *p++ = digit;
    } else {
        p = PutAccidental(p, pc, sharp, digit);
        if (both) {
            *p++ = '/';
            p = PutAccidental(p, pc, !sharp, digit);
        }
    }
    *p = '\0';
    return out;
}
