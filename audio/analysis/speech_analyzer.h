#pragma once

// The background analyzer that transcribes voice recordings: words stored in
// batches while recognition runs, resumed after the last stored word, closed
// by chunk 53 once the whole sound is done.

#include "audio/analysis/analyzer_thread.h"

class LSpeechAnalyzer : public LAnalyzerThread
{
public:
    // Wakes with mask 8 (content class known).
    explicit LSpeechAnalyzer(LAnalyzerManager* manager);
    ~LSpeechAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

// The feature-flag code that picks the neural engine after a successful
// component installation.
extern const char* const kSpeechAIVariant; // "YOhg"
