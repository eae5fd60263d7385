#pragma once

// The recognition thread of the Navigate Speech window: it runs the chosen
// engine over a document's sound, adds each recognised phrase to its phrase
// list as it arrives (in order of start), fills the gaps with "--" phrases
// and tells its listener on the main thread. The listener is cleared before
// its window goes, so later notices reach nobody.

#include "app/mainwindow/speech/speech_phrases.h"
#include "audio/storage/cut_list.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"

#include <atomic>
#include <memory>

class KRSpeechToTextListener
{
public:
    virtual ~KRSpeechToTextListener() = default;
    virtual void PhraseAdded(const char* /*text*/, int64_t /*startMs*/, int64_t /*lengthMs*/) {}
    virtual void Reserved() {}
    virtual void RecognitionFinished() {}
    virtual void RecognitionEnded() {}

    // Set by the worker when phrases arrived out of order or gaps were
    // filled: the next display pass shows all phrases again.
    std::atomic<bool> rebuild{false};
};

class KRSpeechToTextWorker : public LThread, public LThreadQueuedNotify
{
public:
    enum : int
    {
        kPendingNone = 0,
        kPendingPhrase = 1,
        kPendingFinished = 2,
        kPendingEnded = 3,
    };

    // Create the notifier on the main thread.
    KRSpeechToTextWorker();
    ~KRSpeechToTextWorker() override;

    // Stops a run in progress, waits for it, and starts a new one over sound
    // at the priority; the old phrases and both clipboards go.
    void Restart(const LCutListAudio* sound, KRSpeechToTextListener* listener, int priority);

    // The phrase list; read it under PhrasesLock (the worker adds to it).
    KRSpeechPhraseList* Phrases() { return phrases_.get(); }
    LLockObject& PhrasesLock() { return phrasesLock_; }

    // Called by the engines on this thread.
    void AddPhrase(const char* text, uint64_t length, int64_t startMs, int64_t lengthMs, bool skipRepeat);
    void PostPending(int code);

    std::atomic<KRSpeechToTextListener*> listener{nullptr};
    LCutListAudio audioClipboard;
    // The system engine stood in for the neural one in the last run (its
    // components cannot be installed).
    std::atomic<bool> systemStoodIn{false};

protected:
    void Run() override;
    void OnNotify() override;

private:
    LCutListAudio sound_;
    std::unique_ptr<KRSpeechPhraseList> phrases_;
    LLockObject phrasesLock_;
    std::atomic<int> pending_{kPendingNone};
};
