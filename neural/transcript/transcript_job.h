#pragma once

// The transcription job of one sound: a thread that runs a speech recognizer
// over it (the neural one when its components are installed, else the
// system engine), takes the words into the current transcript version
// as they arrive (the recognizer's listener is the job's word sink), fills
// the pauses with "(Silence)" entries and stores the transcript once in the
// sound's ".audinfo" (chunks 48 to 53, times in frames at the file's rate).
// The editor reads and edits the versions on the main thread; the job's
// recursive mutex (Versions().Lock()) guards them and the text buffer.

#include "audio/stream/sound_source.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"
#include "neural/speech/neural_speech_model.h"
#include "neural/transcript/transcript_versions.h"

#include <atomic>
#include <cstdint>
#include <memory>

class LAnalyzerManager;
struct LCutListSegment;

namespace transcript {

// The cache id of a sound whose transcript is not stored.
constexpr uint16_t kTranscriptNotStored = 65534;

// The transcript editor's side of a job; called on the main thread.
class LTranscriptJobListener
{
public:
    virtual ~LTranscriptJobListener() = default;
    virtual void OnTranscriptIdle() {}
    // A status the recognizer reported (line 0 or 1).
    virtual void OnTranscriptProgress(const char* text, int line) = 0;
    // The words or the progress changed.
    virtual void OnTranscriptChanged() = 0;
};

class LSndTranscriptDlgData : public LThread, public LThreadQueuedNotify, public SpeechModelListener
{
public:
    // Create the notifier on the main thread (constructor) and destroy it
    // there (destructor).
    explicit LSndTranscriptDlgData(const LSoundSource& audio, uint16_t fileId = kTranscriptNotStored);
    ~LSndTranscriptDlgData() override;

    LSndTranscriptDlgData* next = nullptr; // the owner's list

    void SetProgress(double fraction) override;
    void SetStatusText(const char* text, int line) override;

    // Moves the recognizer's new words to the end of the current version and
    // takes its text buffer; posts the change.
    void TakeWords();
    double GetProgress() const { return progress_.load(); }
    int64_t GetRangeStart() const { return 0; }
    int64_t GetLengthMs();

    void PushTranscriptVersion() { versions_.PushTranscriptVersion(); }
    // "(Silence)" entries for the pauses of 500 ms and more after the word
    // (from the first word when null); a last word that ends less than
    // 500 ms before the end is stretched to it.
    void FillSilenceGaps(KRTranscriptWord* after);
    // Chunks 48 to 53 of the ".audinfo" when the file has no transcript yet;
    // true when written.
    bool StoreTranscript();
    // The words the speech analyzer stored for the sound that starts with
    // first (its cache id becomes the job's), when its side file holds a
    // finished analysis (chunks 53 and 48): frames at rate become ms, the
    // texts are appended without separators, the view is told every 16
    // words, and the pauses get "(Silence)" words. False when there is
    // nothing to load; the job then recognises the sound itself.
    bool LoadFromSideFile(int32_t rate, const LCutListSegment* first);

    KRTranscriptVersions& Versions() { return versions_; }

    LTranscriptJobListener* listener = nullptr; // set before Start
    void* document = nullptr;                   // the owner's document
    uint64_t ownerValue = 0;
    LAnalyzerManager* manager = nullptr; // null: the process-wide one
    uint16_t FileId() const { return fileId_; }
    // 0 done, 1 cancelled, 2 failed, -1 while not finished.
    int Result() const { return result_.load(); }
    // The engine of the last run: "neural engine", "system engine", or
    // empty before one ran.
    const char* EngineName() const;
    // The system engine ran because the neural components cannot be had.
    bool RanSystemEngine() const { return engine_.load() == kEngineSystem; }

protected:
    void Run() override;
    void OnNotify() override;
    // SpeechModelListener: the word sink.
    void OnTextDecoded() override { TakeWords(); }
    void OnCancelled() override {}
    // The neural recognizer when its components are installed (installed
    // now if missing), the system engine when they cannot be; null on a
    // cancel.
    virtual std::unique_ptr<LSpeechRecognizer> CreateRecognizer(const LSoundSource& audio);

private:
    enum { kEngineNone, kEngineNeural, kEngineSystem };
    LSoundSource audio_;
    KRTranscriptVersions versions_;
    std::unique_ptr<LSpeechRecognizer> recognizer_; // job thread only
    // The version text before the run: an engine with its own buffer counts
    // its offsets after it.
    LStringLongTemplate<char> textBefore_;
    std::atomic<int> engine_{kEngineNone};
    uint16_t fileId_;
    std::atomic<double> progress_{0.0};
    std::atomic<int> result_{-1};
};

// The system recognizer's locale whose own display name is languageName,
// else "en-US". Writes nothing when the recognizer component cannot be
// loaded or the task was cancelled after it was.
void FindRecognizerLocale(LTaskContext* task, char out[260], const char* languageName);

} // namespace transcript
