#pragma once

// Content class from the waveform peak file alone: window votes on the
// level histogram and, when they are unsure, a periodicity check of the
// level envelope.

#include <cstdint>
#include <vector>

enum : uint32_t
{
    kAudioTypeNone = 0,
    kAudioTypeVoice = 1,
    kAudioTypeMusic = 2,
    kAudioTypeMixed = 3,
    kAudioTypeOther = 4,
    kAudioTypePercussion = 6,
};

// One level 0..255 per 256-frame record of a ".grf" file of the given
// channel count; leading silent records are skipped. False when the file
// cannot be opened or channels is 0.
bool ReadTypeLevels(const char* grfPath, uint32_t channels, std::vector<uint8_t>* levels);

struct LTypeVotes
{
    uint32_t continuous = 0; // A
    uint32_t pausing = 0;    // B
    uint32_t symmetric = 0;  // C
    uint32_t skewed = 0;     // D
    uint32_t silent = 0;     // S
};

// Votes of the windows of about 15 seconds over the first n levels.
LTypeVotes CountTypeVotes(const uint8_t* levels, uint64_t n, uint32_t rate);
// The class the votes give and its confidence.
uint32_t DecideTypeFromVotes(const LTypeVotes& votes, float* confidence);
// The periodicity check over n >= 6 levels: voice, music, mixed, or none
// for a flat envelope or when memory is refused.
uint32_t TypeFromPeriodicity(const uint8_t* levels, uint64_t n);

// Levels of 256-frame records at a rate, read on the step of 256 frames at
// 22,050 Hz: each step the loudest of the records it overlaps.
std::vector<uint8_t> LevelsOnCommonStep(const std::vector<uint8_t>& levels, uint32_t rate);
// The whole decision over the kept levels (leading silence already gone),
// read on that common step.
uint32_t ClassifyTypeLevels(std::vector<uint8_t> levels, uint32_t rate);
