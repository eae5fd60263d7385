#pragma once

// ".moh" recordings: parts of a small adaptive predictive code, each decoded
// into 16-bit samples and played one after another at 11025 Hz mono.

#include "audio/stream/sound_source.h"

#include <cstdint>

constexpr int32_t kMohRate = 11025;

// One part's decoder. Residuals of k bits arrive in groups of up to 8 behind
// a 4-bit width, most significant bit first.
struct MohPartDecoder
{
    int32_t A = 0;
    int32_t B = 0;
    int32_t X1 = 0;
    int32_t X2 = 0;

    // The output sample of residual r; variant 8 cuts the value to 8 bits.
    int16_t Decode(int32_t r, bool variant8);
};

// The ".moh" stage of the open: status 4 when the file cannot be opened or
// locked; otherwise the parts decoded up to the first truncated part or bad
// checksum (that part included).
void OpenMohFile(LSoundSource& out, const char* path);
