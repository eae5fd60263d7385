#pragma once

// Silence as the editor treats it: the stretches of sound between silences
// (for splitting files along them), and Trim Silences, which shortens or
// removes the silences of a sound by deleting ranges of its edit list, with
// the cut points moved onto shared upward zero crossings so the joins do not
// click. No audio is rendered.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>
#include <vector>

class LCutListAudio;
class LTaskContext;

struct SilenceSplitParams
{
    signed char thresholdDb = -48; // a block is loud when its peak is above this
    int64_t minimumSilenceMs = 0;  // a quieter stretch this long ends a region
};

struct SoundRegion
{
    LSoundTime start = 0;
    LSoundTime end = 0; // exclusive
};

// Appends the regions of sound found from the stream's position to its end.
// Blocks are 50 ms (8192 frames above 163839 Hz, 20 frames below 420 Hz); a
// region starts half a block before its first loud block and ends two blocks
// after the start of its last one. 0 done (also without a stream), 1 cancelled.
uint32_t FindSoundRegions(LTaskContext* task, const SilenceSplitParams* params, LSoundSource* stream,
                          std::vector<SoundRegion>* regions);

struct SilenceRegion
{
    LSoundTime start = 0;
    LSoundTime end = 0;       // exclusive
    LSoundTime newLength = 0; // frames of this silence that remain
};

struct AutoTrimSettings
{
    signed char threshold = -20; // dB below the reference level
    uint8_t thresholdIsAbsolute = 0;
    float referencePercentile = 90.0f;
    int64_t shortestSilence = 200; // ms; shorter inner silences stay whole
    int64_t newFixedLength = 400;  // ms kept of every treated silence
    int64_t startMargin = 0;       // ms of silence kept after the sound before it
    int64_t endPad = 0;            // ms of silence kept before the sound after it
    double newLengthFraction = 0.0;
    uint8_t startAndEndOnly = 0;
    uint8_t trimLeading = 1;
    uint8_t trimTrailing = 1;
    std::vector<SilenceRegion> regions; // filled by TrimSilences
};

// "Settings"/"AutoTrimThreshold" (default -20) as its low byte, a signed dB
// value, held to -48..-12 (-128 is silence, so -48).
signed char ReadAutoTrimThreshold();
// The fixed settings of Auto Trim: the stored threshold taken as absolute,
// only the start and the end looked at, nothing of a silence kept.
AutoTrimSettings AutoTrimEdgeSettings(bool trimLeading, bool trimTrailing);

// Fills the record from "Settings" ("AutoTrim..." values) and "AutoTrim"
// ("StartMargin", "PadEnd") with the limits the dialog offers.
void ReadAutoTrimSettings(AutoTrimSettings* out);
// Stores the eight keys that ReadAutoTrimSettings reads, the fraction as
// thousandths (truncated), the flags as "1" or "0"; the dialog's OK.
void WriteAutoTrimSettings(const AutoTrimSettings& settings);

struct TrimSilencesRequest
{
    AutoTrimSettings* settings = nullptr;
    LCutListAudio* sound = nullptr;
};

// 0 done (also for an empty sound), 1 cancelled (ranges already deleted stay
// deleted), or the status of a failed reference measurement.
uint32_t TrimSilences(LTaskContext* task, const TrimSilencesRequest& request);

// Decides what becomes of one silence found by the scans: dropped, or moved
// in by the margins and onto zero crossings and appended to the settings'
// regions with the length that stays. The stream's position is kept.
void FinishSilenceRegion(AutoTrimSettings* settings, std::unique_ptr<SilenceRegion>& region,
                         LSoundTime shortestSilence, LSoundTime newFixedLength, LSoundSourceBase* stream);
