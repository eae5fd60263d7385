#pragma once

// The background analyzer that stores every file's musical key, tuning and
// confidence as chunk 192 of its side file.

#include "audio/analysis/analyzer_thread.h"

class LKeyAnalyzer : public LAnalyzerThread
{
public:
    // Wakes with mask 1 (audio ready).
    explicit LKeyAnalyzer(LAnalyzerManager* manager);
    ~LKeyAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

// Appends chunk 192 {193 text, 194 tuning, 195 confidence}; false when the
// side file could not be written.
bool WriteKeyChunk(uint16_t id, const char* text, double tuning, double confidence);
