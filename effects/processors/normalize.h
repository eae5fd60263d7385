#pragma once

// Normalisation: measure a stream's level by a method and scale it so that the
// level becomes a target. The editor's Normalize command takes only the gain;
// command lists and the enhancer render the scaled stream.

#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

struct NormalizeSettings
{
    float target = 1.0f;      // "NormalizeTargetPeak": linear; method 4 relative to -23 dB
    int32_t method = 0;       // "NormalizeMethod": a LevelMethod
    int32_t preset = 0;       // "NormalizePreset": the dialog's preset entry, 0 none
    float percentile = 95.0f; // "NormalizePercentile": percent, method 2 only

    // Reads "NormalizePreset", "NormalizeTargetPeak", "NormalizeMethod" and
    // "NormalizePercentile" under section, in that order; absent values keep
    // the defaults above.
    void Read(const char* section);
};

struct NormalizeJob : NormalizeSettings
{
    LSoundSource* stream = nullptr; // replaced by the scaled stream when a gain is applied
    float measured = 0.0f;          // out: the measured level
    float gain = 1.0f;              // out: target / measured when a gain is applied
};

// 0 done (also when nothing had to change: silence, or a level already at the
// target), 1 cancelled, 2 the stream was missing or failed, or the target is
// not a positive number (the stream is then left as it is).
uint32_t NormalizeStream(LTaskContext* task, NormalizeJob* job);

// Normalises the stream in the handle to an absolute level in whole dB by the
// method; for method 4 the level is a loudness.
uint32_t NormalizeToDb(LTaskContext* task, int method, const signed char* levelDb, LSoundSource* stream);

// A compressor over input: threshold in dB, ratio 0.5 dB per dB, attack 20 ms,
// release 500 ms, limit 0 dB.
void MakeCompressorStream(LSoundSource* out, LSoundSource* input, signed char thresholdDb);
