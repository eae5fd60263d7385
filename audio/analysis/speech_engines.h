#pragma once

// The speech analyzer's side of the recognizers: the two transcription jobs
// that carry the stream to an engine and its words back to a word sink, and
// the engines themselves as replaceable entry points. The real engines come
// with the neural-audio layer; until it installs them, and wherever no system
// recognizer exists (on Linux there is none), every engine answers 2
// (unavailable), so no word is ever made up.

#include "audio/analysis/transcript.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

// The job of the operating system's recognizer: one-minute pieces of the
// stream in the job's language; recognised stretches go to AddWord while
// delivery is on.
class LSystemTranscriptionJob
{
public:
    LSystemTranscriptionJob(const LSoundSource& stream, LTranscriptWordSink* sink);

    // Flush count 10.
    void AddWord(const char* text, int64_t startMs, int64_t durationMs);

    char audioFilePath[260] = {}; // empty: no WAV copy is written first
    LSoundSource stream;
    LStringLongTemplate<char>* textOutput = nullptr;
    char language[16] = "en-US";
    char speaker[260] = {}; // "SpeechCommand"/"Speaker"
    int32_t engine = 0;     // "SpeechCommand"/"Engine"; carried, not read by the engine
    bool deliverWords = true;
    LTranscriptWordSink* sink;
};

struct LRecognizedWord
{
    const char* text;
    int64_t startMs; // from the start of the stream
    int64_t durationMs;
};

// The job of the neural recognizer (16 kHz mono inside the engine): each
// group of words decoded together is one batch.
class LNeuralTranscriptionJob
{
public:
    LNeuralTranscriptionJob(const LSoundSource& stream, LTranscriptWordSink* sink);

    void DeliverGroup(const LRecognizedWord* words, uint64_t count);

    LSoundSource stream;
    LTranscriptWordSink* sink;
};

// The engines' entry points: 0 done, 1 cancelled, 2 failed or unavailable.
struct LSpeechEngines
{
    int (*downloadComponents)(LTaskContext* task) = nullptr;
    int (*runSystem)(LTaskContext* task, LSystemTranscriptionJob* job) = nullptr;
    int (*runNeural)(LNeuralTranscriptionJob* job, LTaskContext* task) = nullptr;
};

// Null members fall back to the unavailable answer.
void SetSpeechEngines(const LSpeechEngines& engines);

// The installation of the neural recognizer's components; 2 until an engine
// provides it.
int DownloadSpeechComponents(LTaskContext* task);
int RunSystemSpeechRecognizer(LTaskContext* task, LSystemTranscriptionJob* job);
int RunNeuralSpeechRecognizer(LNeuralTranscriptionJob* job, LTaskContext* task);

// The feature-flag test lives above the audio library; the shell installs it.
// Without one every variant reads as off.
using LFeatureVariantTest = bool (*)(const char* code);
void SetSpeechFeatureVariantTest(LFeatureVariantTest test);
bool IsSpeechFeatureVariantOn(const char* code);
