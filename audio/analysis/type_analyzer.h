#pragma once

// The content-class analyzer: reads only a cache's peak file, decides voice,
// music, mixed or none (type_classifier.h) and stores it as chunk 64. Its
// result wakes the analyzers that wait for the class (mask 8).

#include "audio/analysis/analyzer_thread.h"

#include <cstdint>

class LTypeAnalyzer : public LAnalyzerThread
{
public:
    explicit LTypeAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LTypeAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

// Writes the class as chunk 64 of the id's side file (replacing an earlier
// one, so a user's choice overrides the analyzer) and wakes mask 8.
bool WriteAudioTypeClass(uint16_t id, uint32_t typeClass);
// The chunk alone, without the wake-up.
bool WriteAudioTypeClassChunk(uint16_t id, uint32_t typeClass);
