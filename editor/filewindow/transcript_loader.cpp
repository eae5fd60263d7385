/*
 * Runs one pass over a sound's stored transcript on the loader's thread and leaves a list of
 * phrases, each split into timed words, for the main thread. Begin joins the previous run and
 * starts Run, which leaves through Finish on every path; Finish publishes the state and posts, and
 * OnNotify then calls the listener. The list has no lock, so it should be taken only while no run
 * is busy. Phrases not taken stay in the list, and a later run adds to them.
 */
#include "editor/filewindow/transcript_loader.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/stream/stream_time.h"

#include <algorithm>

void FreeTranscriptSegments(TranscriptSegment** list)
{
    TranscriptSegment* node = *list;
    *list = nullptr;
    while (node) {
        TranscriptSegment* next = node->next;
        delete node;
        node = next;
    }
}

// Time is shared out by byte count. With "hi there" (T = 8) and L = 800, "hi" gets 800 * 2 / 8 =
// 200 frames and "there" gets 500, starting 200 in. The space's 100 frames go to no word, so the
// words end before the phrase does.
void SplitTranscriptSegment(TranscriptSegment* node)
{
    const char* text = node->text.Text();
    const int64_t T = int64_t(node->text.Length());
    const int64_t L = node->length;
    int64_t p = node->start;
    int64_t k = 0;
    TranscriptWord** tail = &node->words.first;
    while (*tail)
        tail = &(*tail)->next;
    int64_t i = 0;
    while (i < T) {
        while (i < T && uint8_t(text[i]) <= 32)
            ++i;
        const int64_t first = i;
        while (i < T && uint8_t(text[i]) > 32)
            ++i;
        const int64_t c = i - first;
        if (c == 0)
            break;
        if (T > L * c) {
            // Too short for one frame: its time goes to the next word.
            ++k;
            continue;
        }
        const int64_t d = L * c / T + L * k / T;
        auto* word = new TranscriptWord;
        word->start = p;
        word->length = d;
        word->text.SetMid(text, uint64_t(T), uint64_t(first), uint64_t(c));
        *tail = word;
        tail = &word->next;
        p += d;
        k = 0;
    }
}

void InsertTranscriptSegment(TranscriptSegment** list, TranscriptSegment* node)
{
    TranscriptSegment** link = list;
    while (*link) {
        const TranscriptSegment* at = *link;
        // A node equal in both start and length is passed over, so equal phrases keep their order
        // of insertion.
        if (at->start > node->start || (at->start == node->start && at->length > node->length))
            break;
        link = &(*link)->next;
    }
    node->next = *link;
    *link = node;
}

// For example, 22050 frames at 44100 are 500 ms, which is 24000 frames at 48000. Detail finer than
// a millisecond is lost.
int64_t ConvertTranscriptTime(int64_t value, int32_t fromRate, int32_t toRate)
{
    return MillisecondsToFrames(FramesToMilliseconds(value, fromRate), toRate);
}

TranscriptLoader::TranscriptLoader()
{
    LThreadQueuedNotify::Create();
}

TranscriptLoader::~TranscriptLoader()
{
    StopAndWait();
    FreeTranscriptSegments(&segments_);
    LThreadQueuedNotify::Destroy();
}

TranscriptSegment* TranscriptLoader::TakeSegments()
{
    TranscriptSegment* taken = segments_;
    segments_ = nullptr;
    return taken;
}

void TranscriptLoader::Begin(int priority)
{
    // A run that has posted may still be leaving its thread: wait for that.
    StopAndWait();
    // Set before Start, because a quick run could otherwise clear the flag first and leave it
    // stuck at true.
    busy_.store(true);
    Start(priority);
}

void TranscriptLoader::Finish(int32_t state)
{
    state_.store(state);
    // Cleared after the state is stored, so a caller that sees IsBusy() return false also sees the
    // final state and list.
    busy_.store(false);
    Post();
}

void TranscriptLoader::OnNotify()
{
    if (listener_)
        listener_->OnJobResult();
}

void TranscriptLoader::Run()
{
    if (IsCancelled())
        return Finish(kTranscriptStopped);
    const auto& parts = sound_.GetSegments();
    if (parts.size() != 1 || parts.front().id >= kSilenceCacheId)
        return Finish(kTranscriptComplete);
    const uint16_t id = parts.front().id;
    state_.store(kTranscriptRunning);
    // Every read may wait up to one lock budget for the side file; a stop
    // request is looked at after each, so closing the view waits for one at most.
    if (isSpeech_ < 0) {
        const bool typed = AudInfoHasChunk(id, kAudInfoTypeClass);
        if (IsCancelled())
            return Finish(kTranscriptStopped);
        isSpeech_ = typed && ReadAudioTypeClass(id) == 1 ? 1 : 0;
    }
    if (IsCancelled())
        return Finish(kTranscriptStopped);
    // Looked up before the words are read: if the analysis finished in between, a later lookup
    // would report complete although the last words were missed.
    const bool complete = AudInfoHasChunk(id, kAudInfoTranscriptDone);
    if (IsCancelled())
        return Finish(kTranscriptStopped);
    if (!complete && ReadTranscriptEnd(id) < readUpTo_)
        return Finish(kTranscriptNothingNew);
    if (IsCancelled())
        return Finish(kTranscriptStopped);
    TranscriptWordList read;
    ReadTranscriptWords(id, &read, readUpTo_);
    if (IsCancelled())
        return Finish(kTranscriptStopped);
    const std::string path = GetCacheFilePath(id, ".audinfo");
    uint32_t fileRate = 0;
    uint8_t channels = 0;
    if (!ReadAudInfoFormat(path.c_str(), &fileRate, &channels))
        fileRate = 0;
    if (IsCancelled())
        return Finish(kTranscriptStopped);
    for (const TranscriptWord* w = read.first; w; w = w->next) {
        if (w->text.IsEmpty())
            continue;
        // Kept in the file's own frames, before conversion, because the next run compares it with
        // the stored end.
        readUpTo_ = std::max(readUpTo_, w->start + w->length);
        auto* node = new TranscriptSegment;
        node->start = ConvertTranscriptTime(w->start, int32_t(fileRate), rate_);
        node->length = ConvertTranscriptTime(w->length, int32_t(fileRate), rate_);
        node->text = w->text;
        SplitTranscriptSegment(node);
        // Empty when the text has no byte above 32 or every word was too short for a frame, as
        // with a length of 0.
        if (node->words.IsEmpty())
            delete node;
        else
            InsertTranscriptSegment(&segments_, node);
    }
    Finish(complete ? kTranscriptComplete : kTranscriptDone);
}
