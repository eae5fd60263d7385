#pragma once

// The silent head and tail of every cached sound (chunk 128, tail range
// first) and the silences inside it that do not touch those (chunk 208).

#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/silence_detect.h"

#include <cstdint>

class LTaskContext;

class LTrimAnalyzer : public LAnalyzerThread
{
public:
    explicit LTrimAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LTrimAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

class LMiddleSilenceAnalyzer : public LAnalyzerThread
{
public:
    explicit LMiddleSilenceAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LMiddleSilenceAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

enum : uint32_t
{
    kAnalysisEventMiddleSilence = 1024,
};

bool WriteTrimRanges(uint16_t id, const SilenceRangeList& ranges);
// Each range read is prepended. False when chunk 128 is missing, the file
// cannot be read, or a child other than a range is met.
bool ReadTrimRanges(uint16_t id, SilenceRangeList* ranges);
bool WriteMiddleSilences(uint16_t id, const SilenceRangeList& ranges);
// The silences of chunk 208 in file order (one container 209 per silence,
// 210 start and 211 end; other children skipped). The side file is read
// under a shared lock waited for up to 3000 ms; a missing, locked or foreign
// file or a missing chunk gives false and no silences.
bool ReadMiddleSilences(uint16_t id, SilenceRangeList* ranges);

// The two analyses of one cache run at once with the task's cancel test (the
// automatic trim command does not wait for the analyzer threads): the result
// is stored and the manager's status bit set. A result stored before is
// kept. False when cancelled or failed, or the cache has no side file.
bool AnalyzeTrimNow(uint16_t id, LTaskContext* task, LAnalyzerManager* manager = &TheAnalyzerManager());
bool AnalyzeMiddleSilencesNow(uint16_t id, LTaskContext* task,
                              LAnalyzerManager* manager = &TheAnalyzerManager());
