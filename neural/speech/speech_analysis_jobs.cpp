/*
 * Adapts the two speech recognizers to the analyzer's transcription jobs. Each adapter is a
 * recognizer built from the job's stream that catches results while the run is going on and passes
 * them to the job. System text goes on piece by piece through OnMinute, while the neural side
 * overrides DecodeTokens and delivers the segments of a call as one batch. The Run functions keep
 * the recognizer on the stack for a single run, and InstallSpeechEngines enters them in the
 * analyzer's table.
 */
#include "neural/speech/speech_analysis_jobs.h"

#include <algorithm>
#include <string>
#include <vector>

LSystemSpeechAnalysisJob::LSystemSpeechAnalysisJob(LSystemTranscriptionJob* job)
    : LSystemSpeechRecognizer(job->stream, job->textOutput), job_(job)
{
    snprintf(audioFilePath, sizeof audioFilePath, "%s", job->audioFilePath);
    snprintf(speaker, sizeof speaker, "%s", job->speaker);
    snprintf(locale, sizeof locale, "%s", job->language);
    engine = job->engine;
    reportMinutes = job->deliverWords;
}

void LSystemSpeechAnalysisJob::OnMinute(const char* text, int64_t startMs, int64_t durationMs)
{
    job_->AddWord(text, startMs, durationMs);
}

LNeuralSpeechAnalysisJob::LNeuralSpeechAnalysisJob(LNeuralTranscriptionJob* job)
    : LNeuralSpeechModel(job->stream), job_(job)
{
}

int LNeuralSpeechAnalysisJob::DecodeTokens(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end,
                                           uint64_t& position)
{
    return TakeSegments(task, tokens, first, end, position);
}

int LNeuralSpeechAnalysisJob::TakeSegments(LTaskContext* task, const int32_t* tokens, uint64_t first, uint64_t end,
                                           uint64_t& position)
{
    // The qualified name runs the base decoder; an unqualified call would reach the override above
    // and recurse without end.
    const int result = LNeuralSpeechModel::DecodeTokens(task, tokens, first, end, position);
    const uint64_t n = SegmentCount();
    std::vector<std::string> texts;
    std::vector<LRecognizedWord> words;
    texts.reserve(n);
    words.reserve(n);
    while (LSpeechSegment* s = TakeFirstSegment()) {
        // Both ends of the slice are clamped to the text: with 10 bytes of text, offset 8 and
        // length 5 yield 2 bytes, and offset 12 yields an empty word.
        const uint64_t length = text.Length();
        const uint64_t offset = std::min(s->textOffset, length);
        texts.emplace_back(text.Text() + offset, std::min(s->textLength, length - offset));
        words.push_back({nullptr, s->startMs, s->endMs - s->startMs});
        delete s;
    }
    // Pointers are taken once texts is complete, because a growing vector may move its strings.
    // They stay valid until this function returns.
    for (size_t i = 0; i < words.size(); ++i)
        words[i].text = texts[i].c_str();
    // The window's words flush together.
    if (!words.empty())
        job_->DeliverGroup(words.data(), words.size());
    // The segments are all taken and their slices copied, so no offset into the old text remains.
    // This happens whatever result says: words found before a cancel or failure are delivered too.
    text.Clear();
    return result;
}

int RunSystemAnalysisJob(LTaskContext* task, LSystemTranscriptionJob* job)
{
    LSystemSpeechAnalysisJob recognizer(job);
    return recognizer.Recognize(task);
}

int RunNeuralAnalysisJob(LNeuralTranscriptionJob* job, LTaskContext* task)
{
    LNeuralSpeechAnalysisJob recognizer(job);
    return recognizer.Recognize(task);
}

void InstallSpeechEngines()
{
    LSpeechEngines engines;
    engines.downloadComponents = InstallSpeechComponents;
    engines.runSystem = RunSystemAnalysisJob;
    engines.runNeural = RunNeuralAnalysisJob;
    SetSpeechEngines(engines);
}
