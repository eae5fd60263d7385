#pragma once

// The speech analyzer's jobs on the real engines: the system job hands each
// minute's text to its word sink (flushed every 10 words), the neural job
// hands each decoded window's segments over as one batch.

#include "audio/analysis/speech_engines.h"
#include "neural/speech/neural_speech_model.h"
#include "neural/speech/system_speech_recognizer.h"

class LSystemSpeechAnalysisJob : public LSystemSpeechRecognizer
{
public:
    explicit LSystemSpeechAnalysisJob(LSystemTranscriptionJob* job);
    void OnMinute(const char* text, int64_t startMs, int64_t durationMs) override;

private:
    LSystemTranscriptionJob* job_;
};

class LNeuralSpeechAnalysisJob : public LNeuralSpeechModel
{
public:
    explicit LNeuralSpeechAnalysisJob(LNeuralTranscriptionJob* job);
    // DecodeTokens, then every new segment becomes a word of one batch and the
    // running text starts afresh.
    int DecodeTokens(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end,
                     uint64_t& position) override;
    int TakeSegments(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end, uint64_t& position);

private:
    LNeuralTranscriptionJob* job_;
};

// The engine table the analyzer runs: component installation, the system
// job and the neural job.
int RunSystemAnalysisJob(LTaskContext* task, LSystemTranscriptionJob* job);
int RunNeuralAnalysisJob(LNeuralTranscriptionJob* job, LTaskContext* task);
void InstallSpeechEngines();
