#pragma once

// Two quick checks for common recording faults, answered yes/no in the side
// file: left and right of opposite polarity (chunk 144) and an offset from
// zero in the first second (chunk 176).

#include "audio/analysis/analyzer_thread.h"

#include <cstdint>

class LInvertedLRChannelAnalyzer : public LAnalyzerThread
{
public:
    explicit LInvertedLRChannelAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LInvertedLRChannelAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

class LDCOffsetAnalyzer : public LAnalyzerThread
{
public:
    explicit LDCOffsetAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LDCOffsetAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

// Event masks the two post (their own status bits).
enum : uint32_t
{
    kAnalysisEventInverted = 64,
    kAnalysisEventDCOffset = 256,
};

// The inverted-channel test reads 5 stretches of kInvertedStretchFrames at
// steps of length / 6 and answers "inverted" only for a strong normalised
// anti-correlation of two non-silent channels: sum L x R below
// -kInvertedCorrelation x sqrt(sum L^2 x sum R^2). Fewer than
// kInvertedMinFrames frames answer "not inverted".
constexpr int64_t kInvertedMinFrames = 200;
constexpr int64_t kInvertedStretchFrames = 4096;
constexpr double kInvertedCorrelation = 0.9;
