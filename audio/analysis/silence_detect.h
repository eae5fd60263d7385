#pragma once

// Silence found from the waveform peak files alone: the sound's own level
// statistics give a threshold, then either the silent head and tail (trim
// mode, refined against the decoded audio) or the silences inside it.

#include <cstdint>
#include <list>

class LTaskContext;
class LCutListAudio;

struct SilenceRange
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t extra = 0;
};
using SilenceRangeList = std::list<SilenceRange>;

enum : uint8_t
{
    kSilenceMiddleMode = 0,
    kSilenceTrimMode = 1,
};

// Callers zero it (value-initialise) and fill mode, sound and hop.
struct SilenceDetectRequest
{
    uint8_t mode = kSilenceMiddleMode;
    const LCutListAudio* sound = nullptr; // borrowed
    SilenceRangeList ranges;
    int32_t blocks = 0;
    int64_t hop = 0; // trim refinement window: rate / 25 frames
    uint64_t histogram[26] = {};
    int8_t floorDb = 0;
    int8_t thresholdDb = 0;
    float threshold = 0.0f;
    uint16_t minLevel = 0;
    int64_t headStart = 0, headEnd = 0, headExtra = 0;
    int64_t tailStart = 0, tailEnd = 0, tailExtra = 0;
    int64_t headFloorEnd = 0;
    int64_t tailFloorStart = 0;
};

enum : int
{
    kSilenceDone = 0,
    kSilenceCancelled = 1,
    kSilenceFailed = 2,
};

// Peak levels of the bins, loudest first (-1 dB ... -72 dB, then 0).
extern const uint16_t kSilenceLevelTable[26];

// Histogram bin of a block level.
int SilenceLevelBin(uint16_t level);
// floorDb/thresholdDb/threshold/minLevel from a finished histogram.
void ComputeSilenceThreshold(SilenceDetectRequest* request);
// The integer peak-file threshold for a linear threshold.
uint16_t SilencePeakThreshold(float threshold);

// 0 done, 1 cancelled, 2 failed (rate 0, no channels, a refinement with a
// hop below 2 frames).
int DetectSilence(SilenceDetectRequest* request, LTaskContext* task);

// Removes every silence whose start or end lies inside a trim range.
void RemoveTrimmedSilences(SilenceDetectRequest* request, const SilenceRangeList& trim);
