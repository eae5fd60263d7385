/*
 * Runs a recognizer on the job's thread and turns its segments into the word list of the current
 * transcript version. During a run the recognizer reaches TakeWords through the listener, and what
 * is left is taken once it returns. Run then stores the words and only after that fills the
 * pauses. LoadFromSideFile is the other way in: it rebuilds the list from stored words and ends in
 * the same FillSilenceGaps. Word lists and text are touched under the versions' lock, and Post
 * tells the editor to look again.
 */
#include "neural/transcript/transcript_job.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/speech_engines.h"
#include "audio/analysis/transcript.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/stream_time.h"
#include "neural/speech/system_speech_recognizer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace transcript {

namespace {

// A gap of 499 ms is closed by stretching a word over it; one of 500 ms gets its own entry.
constexpr int64_t kShortPauseMs = 500;
constexpr uint64_t kCancelTestWords = 50;

// Compares addresses and never follows word, so a pointer whose word has since been freed may be
// passed.
bool InList(const KRTranscriptWord* first, const KRTranscriptWord* word)
{
    for (; first; first = first->next)
        if (first == word)
            return true;
    return false;
}

} // namespace

LSndTranscriptDlgData::LSndTranscriptDlgData(const LSoundSource& audio, uint16_t fileId)
    : audio_(audio), fileId_(fileId)
{
    Create();
}

LSndTranscriptDlgData::~LSndTranscriptDlgData()
{
    // The thread uses recognizer_, versions_ and the notifier, so it has to end before any of them
    // goes.
    StopAndWait();
    recognizer_.reset();
    Destroy();
}

std::unique_ptr<LSpeechRecognizer> LSndTranscriptDlgData::CreateRecognizer(const LSoundSource& audio)
{
    // 1 means cancelled and 0 that the neural components are in place; any other answer falls back
    // to the system engine.
    const int installed = DownloadSpeechComponents(this);
    if (installed == 1)
        return nullptr;
    if (installed == 0)
        return std::make_unique<LNeuralSpeechRecognizer>(audio);
    auto system = std::make_unique<LSystemSpeechRecognizer>(audio, nullptr);
    // This engine writes into a buffer of its own, so its offsets begin at 0; Run keeps the
    // earlier text in textBefore_ to make up for that.
    system->textOutput = &system->ownedText;
    return system;
}

const char* LSndTranscriptDlgData::EngineName() const
{
    switch (engine_.load()) {
    case kEngineNeural: return "neural engine";
    case kEngineSystem: return "system engine";
    default: return "";
    }
}

// Kept as a percentage, 0.25 becoming 25.0. Nothing is posted here, so the editor sees the value
// at the next notice.
void LSndTranscriptDlgData::SetProgress(double fraction)
{
    progress_.store(fraction * 100.0);
}

void LSndTranscriptDlgData::SetStatusText(const char*, int)
{
    // The editor reads the progress and the words when it is told.
    Post();
}

void LSndTranscriptDlgData::OnNotify()
{
    if (listener)
        listener->OnTranscriptChanged();
}

int64_t LSndTranscriptDlgData::GetLengthMs()
{
    if (audio_.IsEmpty())
        return 0;
    const int64_t rate = audio_->GetRate();
    if (rate < 1)
        return 0;
    const int64_t frames = std::max<int64_t>(0, audio_->GetLength());
    // Whole seconds and the rest are converted apart, which keeps the products small. 100,000
    // frames at 44,100 give 2 * 1000 + 11,800 * 1000 / 44,100 = 2,267 ms, rounded down.
    return (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
}

void LSndTranscriptDlgData::TakeWords()
{
    if (!recognizer_ || !recognizer_->segments)
        return;
    {
        LLockGuard guard(versions_.Lock());
        // Version and tail are looked up afresh for each batch, because an edit or an undo between
        // two calls may have changed both.
        KRTranscriptVersion* version = versions_.EnsureCurrentVersion();
        KRTranscriptWord** tail = &version->words;
        while (*tail)
            tail = &(*tail)->next;
        // Zero for the neural engine, whose offsets already continue the text. For the system
        // engine it is the length of the earlier text: with 120 bytes before, a segment at offset
        // 5 becomes a word at 125.
        const uint64_t base = textBefore_.Length();
        while (LSpeechSegment* s = recognizer_->TakeFirstSegment()) {
            *tail = new KRTranscriptWord{nullptr, base + s->textOffset, s->textLength, s->startMs, s->endMs};
            tail = &(*tail)->next;
            delete s;
        }
        LStringLongTemplate<char>& text = versions_.Text();
        recognizer_->GetText(text);
        // The engine's text lacks what stood there before the run. Putting it back in front makes
        // the shifted offsets fit and keeps older words pointing at their own text.
        if (base != 0) {
            LStringLongTemplate<char> own;
            own.AppendBytes(text.Text(), text.Length());
            text.Clear();
            text.AppendBytes(textBefore_.Text(), base);
            text.AppendBytes(own.Text(), own.Length());
        }
    }
    Post();
}

// Walks the words with a cursor at the end of what is covered so far. With words at 700-1200 and
// 1500-2000 in a sound of 5000 ms, it adds silence 0-700, moves the second start to 1200 and adds
// silence 2000-5000.
void LSndTranscriptDlgData::FillSilenceGaps(KRTranscriptWord* after)
{
    {
        LLockGuard guard(versions_.Lock());
        LStringLongTemplate<char>& text = versions_.Text();
        // All silence entries share one copy of the text, so it is appended only when the buffer
        // does not hold it yet.
        const void* found = text.Length() ? memmem(text.Text(), text.Length(), kTranscriptSilenceText,
                                                   kTranscriptSilenceLength)
                                          : nullptr;
        uint64_t silenceOffset;
        if (found) {
            silenceOffset = uint64_t(static_cast<const char*>(found) - text.Text());
        } else {
            silenceOffset = text.Length();
            text.Append(kTranscriptSilenceText);
        }
        KRTranscriptVersion* version = versions_.EnsureCurrentVersion();
        // The editor may have replaced the version the word belonged to.
        if (after && !InList(version->words, after))
            after = nullptr;
        // New words are measured from where the earlier ones end, not from
        // the start of the sound.
        int64_t cursor = after ? std::max(GetRangeStart(), after->end) : GetRangeStart();
        auto insertSilence = [&](int64_t start, int64_t end) {
            // Entries with an equal start are passed too, so the silence lands behind a word of no
            // length at the same time. It goes in before the word being looked at, and the walk
            // below does not meet it.
            KRTranscriptWord** at = &version->words;
            while (*at && (*at)->start <= start)
                at = &(*at)->next;
            *at = new KRTranscriptWord{*at, silenceOffset, kTranscriptSilenceLength, start, end};
        };
        uint64_t seen = 0;
        for (KRTranscriptWord* w = after ? after->next : version->words; w; w = w->next) {
            if (++seen % kCancelTestWords == 0 && IsCancelled())
                return; // a half-filled end would cover words not yet looked at
            // Negative when words overlap; such a word keeps its start.
            const int64_t gap = w->start - cursor;
            if (gap >= kShortPauseMs)
                insertSilence(cursor, w->start);
            else if (gap >= 0)
                w->start = cursor;
            // A short word inside a longer one must not pull the cursor back: after 1000-3000, a
            // word at 1500-2000 leaves it at 3000.
            cursor = std::max(cursor, w->end);
        }
        const int64_t total = GetLengthMs();
        // A last word that runs past the sound gives a negative difference and is cut back to
        // total here as well.
        if (total - cursor < kShortPauseMs) {
            if (KRTranscriptWord* last = LastTranscriptWord(version->words))
                last->end = total;
        } else {
            KRTranscriptWord** tail = &version->words;
            while (*tail)
                tail = &(*tail)->next;
            *tail = new KRTranscriptWord{nullptr, silenceOffset, kTranscriptSilenceLength, cursor, total};
        }
    }
    Post();
}

bool LSndTranscriptDlgData::StoreTranscript()
{
    if (fileId_ == kTranscriptNotStored)
        return false;
    // Any one of these signs of an earlier transcript stops the write, so stored words are never
    // doubled.
    if (AudInfoHasChunk(fileId_, kAudInfoTranscriptDone) || AudInfoHasChunk(fileId_, kAudInfoTranscript) ||
        ReadTranscriptEnd(fileId_) > 0)
        return false;
    uint32_t rate = 0, channels = 0;
    // A rate of 0 would store every word at frame 0 with no length.
    if (!ReadAudInfoUInt32(fileId_, kAudInfoRate, &rate) || !ReadAudInfoUInt32(fileId_, kAudInfoChannels, &channels) ||
        rate == 0 || rate > uint32_t(INT32_MAX) || channels == 0)
        return false;
    TranscriptWordList list;
    {
        // Only the copying happens under the lock; the file is written after it is released, so
        // the editor does not wait for the disk.
        LLockGuard guard(versions_.Lock());
        KRTranscriptVersion* version = versions_.Current();
        for (const KRTranscriptWord* w = version ? version->words : nullptr; w; w = w->next) {
            // Silences are left out because LoadFromSideFile works them out again from the gaps.
            if (IsTranscriptSilence(*w, versions_.Text()))
                continue;
            auto* stored = new TranscriptWord;
            const std::string t = TranscriptWordText(*w, versions_.Text());
            stored->text.Assign(t.c_str());
            stored->start = MillisecondsToFrames(w->start, int32_t(rate));
            // A word whose end lies before its start has no length, not a huge one.
            stored->length = MillisecondsToFrames(std::max<int64_t>(0, w->end - w->start), int32_t(rate));
            InsertTranscriptWord(&list, stored);
        }
    }
    // The finish is written only after the words went in, so a failed append is not marked as
    // complete.
    if (!AppendTranscriptBatch(fileId_, list) || !WriteTranscriptFinished(fileId_, manager))
        return false;
    PostAnalysisEvent(manager ? manager : &TheAnalyzerManager(), fileId_, kAnalysisTranscript);
    return true;
}

bool LSndTranscriptDlgData::LoadFromSideFile(int32_t rate, const LCutListSegment* first)
{
    if (!first)
        return false;
    // Changed even when the load fails below, so a recognition that follows stores its transcript
    // under this id.
    fileId_ = first->id;
    if (!AudInfoHasChunk(fileId_, kAudInfoTranscriptDone) || !AudInfoHasChunk(fileId_, kAudInfoTranscript))
        return false;
    TranscriptWordList stored;
    if (!ReadTranscriptWords(fileId_, &stored, 0))
        return false;
    constexpr int kWordsPerNotice = 16;
    int batch = 0;
    for (const TranscriptWord* w = stored.first; w; w = w->next) {
        {
            // Taken per word, so the editor can get in between; the version is therefore fetched
            // again each time.
            LLockGuard guard(versions_.Lock());
            KRTranscriptVersion* version = versions_.EnsureCurrentVersion();
            // The offset is the buffer's length before the text is appended. The end is converted
            // from the frame sum, so words that touch in frames also touch in ms.
            auto* word = new KRTranscriptWord{nullptr, versions_.Text().Length(), w->text.Length(),
                                              FramesToMilliseconds(w->start, rate),
                                              FramesToMilliseconds(w->start + w->length, rate)};
            versions_.Text().AppendBytes(w->text.Text(), w->text.Length());
            KRTranscriptWord** at = &version->words;
            while (*at && (*at)->start <= word->start)
                at = &(*at)->next;
            word->next = *at;
            *at = word;
        }
        if (++batch == kWordsPerNotice) {
            Post();
            batch = 0;
        }
    }
    // Tells of the last incomplete batch: 40 words give notices after 16, 32 and 40. An empty
    // transcript gets one as well.
    if (batch != 0 || !stored.first)
        Post();
    FillSilenceGaps(nullptr);
    return true;
}

void LSndTranscriptDlgData::Run()
{
    // Marks where the new words will begin. It may be stale by the end of the run, which
    // FillSilenceGaps checks before using it.
    KRTranscriptWord* after;
    {
        LLockGuard guard(versions_.Lock());
        after = LastTranscriptWord(versions_.EnsureCurrentVersion()->words);
    }
    std::unique_ptr<LSpeechRecognizer> recognizer = CreateRecognizer(audio_);
    if (!recognizer) {
        result_.store(1);
        Post();
        return;
    }
    auto* neural = dynamic_cast<LNeuralSpeechModel*>(recognizer.get());
    engine_.store(neural ? kEngineNeural : kEngineSystem);
    {
        LLockGuard guard(versions_.Lock());
        textBefore_.Clear();
        if (neural)
            neural->text = versions_.Text(); // its offsets continue the text
        else
            textBefore_.AppendBytes(versions_.Text().Text(), versions_.Text().Length());
    }
    if (neural)
        neural->listener = this;
    // Set before Recognize, because TakeWords, called from inside it, reads recognizer_.
    recognizer_ = std::move(recognizer);
    const int r = recognizer_->Recognize(this);
    if (r == 0)
        TakeWords();
    recognizer_.reset();
    // Words taken before a failure or cancel stay in the version, but are neither stored nor given
    // silences.
    if (r != 0) {
        result_.store(r);
        Post();
        return;
    }
    // Stored before the gaps are filled, since filling moves starts back and stretches the last
    // end; the file thus keeps the recognizer's own times.
    StoreTranscript();
    FillSilenceGaps(after);
    result_.store(IsCancelled() ? 1 : 0);
    Post();
}

// The early returns leave out untouched, so the caller has to set it beforehand. A null
// languageName counts as an empty one.
void FindRecognizerLocale(LTaskContext* task, char out[260], const char* languageName)
{
    const LSystemRecognizerClass* cls = nullptr;
    if (LoadSystemRecognizerClass(task, &cls) != 0 || !cls)
        return;
    if (task && task->IsCancelled())
        return;
    ChooseSystemLocale(cls, languageName ? languageName : "", out);
}

} // namespace transcript
