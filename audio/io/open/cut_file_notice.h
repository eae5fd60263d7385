#pragma once

// A media file cut short opens at the frames it delivers; the open says so
// instead of passing the missing part off as silence.

#include "audio/stream/sound_source.h"

#include <string>

// Query code answered by the streams over MP4 and QuickTime files (every
// road): LDeclaredLength out.
constexpr uint32_t kQueryDeclaredLength = 0x4b434454;

struct LDeclaredLength
{
    LSoundTime frames = -1;    // the length the container declares
    LSoundTime codecFrame = 1; // frames of one codec frame: a shortfall up to it is no cut
};

// "The file ends early: only 0:04.899 of its 0:10.000 could be read." where
// delivered falls more than one codec frame short of declared; "" otherwise.
std::string CutFileNotice(LSoundTime delivered, const LDeclaredLength& declared, int32_t rate);
// The same for a stream read to its end (its length is what it delivered).
std::string CutFileNotice(const LSoundSource& s);
