/*
 * Connects the transcription jobs to whichever recognizer entry points are installed and passes
 * the words they deliver on to the job's word sink. The entry points share one table behind a
 * mutex, while the feature-flag test is a separate atomic pointer. An entry point that is not set
 * answers 2 and a test that is not set answers false, so callers need no check of their own before
 * anything is installed.
 */
#include "audio/analysis/speech_engines.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex gEnginesLock;
LSpeechEngines gEngines;
std::atomic<LFeatureVariantTest> gVariantTest{nullptr};

LSpeechEngines Current()
{
    // Returning a copy releases the lock before an engine is called. A long recognition therefore
    // does not hold up SetSpeechEngines, and a table exchanged meanwhile counts only from the next
    // call on.
    std::lock_guard<std::mutex> guard(gEnginesLock);
    return gEngines;
}

} // namespace

LSystemTranscriptionJob::LSystemTranscriptionJob(const LSoundSource& input, LTranscriptWordSink* wordSink)
    : stream(input), sink(wordSink)
{
}

void LSystemTranscriptionJob::AddWord(const char* text, int64_t startMs, int64_t durationMs)
{
    if (deliverWords && sink)
        sink->AddWord(text, startMs, durationMs, 10);
}

LNeuralTranscriptionJob::LNeuralTranscriptionJob(const LSoundSource& input, LTranscriptWordSink* wordSink)
    : stream(input), sink(wordSink)
{
}

void LNeuralTranscriptionJob::DeliverGroup(const LRecognizedWord* words, uint64_t count)
{
    if (!sink || !words)
        return;
    // The group's size as flush count: the group becomes one batch.
    for (uint64_t i = 0; i < count; ++i)
        sink->AddWord(words[i].text, words[i].startMs, words[i].durationMs, static_cast<int64_t>(count));
}

void SetSpeechEngines(const LSpeechEngines& engines)
{
    std::lock_guard<std::mutex> guard(gEnginesLock);
    gEngines = engines;
}

int DownloadSpeechComponents(LTaskContext* task)
{
    const LSpeechEngines e = Current();
    return e.downloadComponents ? e.downloadComponents(task) : 2;
}

int RunSystemSpeechRecognizer(LTaskContext* task, LSystemTranscriptionJob* job)
{
    const LSpeechEngines e = Current();
    return e.runSystem ? e.runSystem(task, job) : 2;
}

int RunNeuralSpeechRecognizer(LNeuralTranscriptionJob* job, LTaskContext* task)
{
    const LSpeechEngines e = Current();
    return e.runNeural ? e.runNeural(job, task) : 2;
}

void SetSpeechFeatureVariantTest(LFeatureVariantTest test)
{
    gVariantTest.store(test);
}

bool IsSpeechFeatureVariantOn(const char* code)
{
    const LFeatureVariantTest test = gVariantTest.load();
    return test ? test(code) : false;
}
