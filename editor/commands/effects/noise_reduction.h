#pragma once

// Steady noise taken out by spectral subtraction: with the profile the user
// captured from a stretch of pure noise ("Get Noise Sample"), or with one
// estimated from the selection itself as a percentile of each bin's level
// over time. Levels are dB relative to the magnitude 0.70710677.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "effects/framework/effect_operation.h"
#include "effects/processors/spectral_subtraction.h"

#include <cstdint>
#include <memory>
#include <vector>

class LTaskContext;

// The reference magnitude of the noise levels (a full-scale sine's bin).
constexpr double kNoiseLevelReference = double(0.70710677f);

extern const char* const kNoiseSampleMismatchMessage;

// The one captured noise profile of the process: the frame size it was
// measured with (0 until a sample was taken), its channel count and N/2
// magnitudes per channel. Main thread only.
struct CapturedNoiseProfile
{
    int32_t frameSize = 0;
    uint8_t channels = 1;
    std::vector<std::vector<double>> profiles;
};
CapturedNoiseProfile& TheCapturedNoiseProfile();
bool HasCapturedNoiseProfile();

// 256 zeroed u32 counters per bin; null when the allocation fails, or when it
// is over 1,000,000 bytes and more than half of what the process may still
// allocate.
std::unique_ptr<uint32_t[]> AllocateLevelHistogram(uint64_t bins, uint64_t availableMemory);
std::unique_ptr<uint32_t[]> AllocateLevelHistogram(uint64_t bins);

// The whole-dB level of a bin magnitude, halves away from zero, held to
// -127..127; -127 for 0.
int NoiseLevelOf(double magnitude);

// Fills the state's profile from the input's remaining frames, read in
// non-overlapping N-frame blocks (the last completed with zeros): per bin the
// level the running count reaches blocks x percentile / 100 at, one dB up.
// 0 done, 1 cancelled, 2 when N is over 8192 or a histogram is refused.
int EstimateNoiseProfile(LTaskContext* task, LSoundSource& input, uint32_t percentile,
                         SpectralSubtractionState& state);

// Subtracts the state's profile (times the bin gains) from the input into
// the sink: exactly as many frames as the input has left are written.
// 0 done, 1 cancelled.
int SpectralSubtraction(LTaskContext* task, LSoundSource& input, LSoundSink& sink,
                        SpectralSubtractionState& state);

class SampleNoiseReductionOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Noise Reduction"; }
    // A captured profile of another frame size or channel count shows the
    // mismatch message and is 2, the copy unchanged.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
};

class AutoNoiseReductionOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Noise Reduction"; }
    // Estimate over the first half of the progress, subtraction over the second.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    uint8_t percentile = 30;
    uint16_t strength = 0;
};

// "Get Noise Sample": estimates the profile of [start, end) of sound at the
// percentile 90 and makes it the captured one; the status (0 also for an
// empty selection, which captures nothing). Anything but 0 keeps the old
// profile.
int TakeNoiseSample(LTaskContext* task, const LCutListAudio& sound, LSoundTime start, LSoundTime end);
