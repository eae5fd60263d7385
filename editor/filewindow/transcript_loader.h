#pragma once

// Reads the transcript words the speech analysis stored in a sound's
// ".audinfo" on a thread of its own, converts their times to the view's
// rate, splits each stored phrase into words with estimated times and hands
// the sorted result to its listener on the main thread. Each run reads only
// what is new since the previous one.

#include "audio/analysis/transcript.h"
#include "audio/storage/cut_list.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"

#include <atomic>
#include <cstdint>

// One stored phrase with the words it was split into.
struct TranscriptSegment
{
    TranscriptSegment* next = nullptr;
    int64_t start = 0;
    int64_t length = 0;
    LStringLongTemplate<char> text;
    TranscriptWordList words;
};

// Frees every node with its text and words; the list is left empty.
void FreeTranscriptSegments(TranscriptSegment** list);
// Fills the node's word list: a word is a run of bytes above 32; with T the
// text's length, L the segment length and c a word's bytes, a word with
// T > L * c gets no time and passes its share on to the next word.
void SplitTranscriptSegment(TranscriptSegment* node);
// Before the first node that starts later, or at the same start and is
// longer; otherwise at the end.
void InsertTranscriptSegment(TranscriptSegment** list, TranscriptSegment* node);
// A time in frames at fromRate to frames at toRate through whole milliseconds.
int64_t ConvertTranscriptTime(int64_t value, int32_t fromRate, int32_t toRate);

class TranscriptLoaderListener
{
public:
    // Main thread, after a run has finished.
    virtual void OnJobResult() = 0;

protected:
    ~TranscriptLoaderListener() = default;
};

enum TranscriptLoaderState : int32_t
{
    kTranscriptIdle = 0,
    kTranscriptRunning = 1,
    kTranscriptNothingNew = 2,
    kTranscriptDone = 3,
    kTranscriptComplete = 4, // the analysis has finished, or the sound cannot have words
    kTranscriptStopped = 5,
};

class TranscriptLoader : public LThread, private LThreadQueuedNotify
{
public:
    // Main thread: the notifier is created here.
    TranscriptLoader();
    // Stops a running thread (stop signal, then its finished signal) before
    // anything it uses is freed.
    ~TranscriptLoader() override;

    // Main thread, while the thread is not running.
    void SetSound(const LCutListAudio& sound) { sound_ = sound; }
    void SetRate(int32_t rate) { rate_ = rate; }
    void SetListener(TranscriptLoaderListener* listener) { listener_ = listener; }

    // Starts a run once the previous one has ended (its thread joined).
    void Begin(int priority);
    // From Begin until the run has posted its result.
    bool IsBusy() const { return busy_.load(); }
    int32_t State() const { return state_.load(); }
    bool IsSpeech() const { return isSpeech_ == 1; }
    int64_t ReadUpTo() const { return readUpTo_; }
    // The result; the caller takes the nodes (the loader's list is empty after).
    TranscriptSegment* TakeSegments();
    const TranscriptSegment* Segments() const { return segments_; }

protected:
    void Run() override;

private:
    void OnNotify() override;
    void Finish(int32_t state);

    std::atomic<int32_t> state_{kTranscriptIdle};
    std::atomic<bool> busy_{false};
    TranscriptSegment* segments_ = nullptr;
    TranscriptLoaderListener* listener_ = nullptr;
    LCutListAudio sound_;
    int8_t isSpeech_ = -1;
    int32_t rate_ = 44100;
    int64_t readUpTo_ = 0;
};
