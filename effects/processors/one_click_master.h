#pragma once

// One Click Master: measure a finished track, run it through a fixed chain
// whose settings follow from a style, an intensity and the measurements
// (high pass, gentle equaliser curve, compressor, make-up gain, -1 dB
// limiter), render the chain into a new cache and let the track take it.

#include <cstdint>

class LCutListAudio;
class LTaskContext;

enum OneClickMasterStyle : uint32_t
{
    kMasterMusic = 0,
    kMasterVoice = 1,
    kMasterPodcast = 2,
};

struct OneClickMasterRequest
{
    LCutListAudio* sound = nullptr; // replaced by the result on success
    uint32_t style = kMasterMusic;
    uint32_t strength = 0; // percent, 0 to 100
};

// What the chain is built from, before the loudness of the chain is known.
struct OneClickMasterPlan
{
    int32_t highPassHz = 1;
    float lowGainDb = 0.0f;  // at 250 Hz
    float highHz = 6000.0f;  // where the high gain sits
    float highGainDb = 0.0f;
    signed char thresholdDb = -6; // from the average RMS, held in -48..-6
    double ratio = 0.0;           // the compressor's Ratio: 1 - 1/R dB per dB
    int64_t attackMs = 20;
    int64_t releaseMs = 200;
};

// The plan for a style (0 to 2), a strength (0 to 100) and the average RMS
// level of the sound (linear, above 0).
OneClickMasterPlan PlanOneClickMaster(uint32_t style, uint32_t strength, float rmsLevel);

// The loudness target in dB: Music -14, Voice -16, Podcast -16 (-19 mono).
float OneClickMasterTargetDb(uint32_t style, bool mono);

// Make-up gain in dB: the chain's change (in - out) undone, then the
// strength's share of the way to the target with at most 12 dB of boost.
double OneClickMasterGainDb(double strength, double targetDb, double inDb, double outDb);

// 0 done (or nothing to do: strength 0, an empty or silent sound), 1
// cancelled, 2 refused (style above 2, strength above 100, rate 0) or failed.
// The sound changes only when the result is 0 and the work was done.
uint32_t OneClickMaster(LTaskContext* task, const OneClickMasterRequest& request);
