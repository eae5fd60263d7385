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

// Frames of a stream the inverted-channel test reads: 5 x 20 frames at steps
// of length / 6. Fewer than this many frames answer "not inverted".
constexpr int64_t kInvertedMinFrames = 200;
