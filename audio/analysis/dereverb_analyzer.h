#pragma once

// The reverberation estimate of a cached sound: how window levels of the
// first ten minutes (high-passed at 300 Hz) fall after loud windows, and the
// spread of those levels. Stored as chunk 160 for the file window.

#include "audio/analysis/analyzer_thread.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

struct ReverbEstimate
{
    float reverb = 0.0f;      // 0.0 until the decay stage succeeds
    uint8_t dynamicRange = 0; // dB, 0 … 127; 0 until computed
    LSoundSource input;
};

enum : int
{
    kReverbDone = 0,
    kReverbCancelled = 1,
    kReverbNoDecayData = 2, // dynamicRange is still set when its stage was reached
};

int EstimateReverb(LTaskContext* context, ReverbEstimate* estimate);

// The whole-step level of a window power: round(20 log10(2 x)) within
// -127 … 127, -127 for x <= 0.
int ReverbWindowLevel(float meanSquare);

class LDereverbAnalyzer : public LAnalyzerThread
{
public:
    explicit LDereverbAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LDereverbAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

enum : uint32_t
{
    kAnalysisEventReverb = 128,
};
