#pragma once

// The gain-level analyzer (the peak from the peak files, chunk 112) and the
// clipping analyzer (plateaus of equal peak samples in the audio, chunk 224).

#include "audio/analysis/analyzer_thread.h"

#include <cstdint>

class LGainLevelAnalyzer : public LAnalyzerThread
{
public:
    explicit LGainLevelAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LGainLevelAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

class LClippingAnalyzer : public LAnalyzerThread
{
public:
    explicit LClippingAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LClippingAnalyzer() override;

    // Needs no source record: caches of processed audio are checked too.
    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

// Event masks the two post (their own status bits).
enum : uint32_t
{
    kAnalysisEventGainLevel = 32,
    kAnalysisEventClipping = 2048,
};
