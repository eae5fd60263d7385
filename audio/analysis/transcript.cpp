/*
 * Keeps transcript words in start order in memory, stores them batch by batch in the side file and
 * finds out where an interrupted run has to continue. Recognizers feed the sink, which converts
 * milliseconds to frames, sorts the words into its pending list and appends that list once it is
 * long enough. ReadTranscriptEnd later reads the same chunks back to give the resume frame, so the
 * stored batches must not leave a gap behind.
 */
#include "audio/analysis/transcript.h"

#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/result_append.h"
#include "audio/analysis/side_file_walk.h"
#include "audio/storage/audinfo.h"
#include "audio/stream/sound_source.h"

#include <cstring>

TranscriptWordList::~TranscriptWordList()
{
    FreeTranscriptWordList(this);
}

int64_t TranscriptWordList::Count() const
{
    int64_t n = 0;
    for (const TranscriptWord* w = first; w; w = w->next)
        ++n;
    return n;
}

void FreeTranscriptWordList(TranscriptWordList* list)
{
    if (!list)
        return;
    TranscriptWord* w = list->first;
    list->first = nullptr;
    while (w) {
        TranscriptWord* next = w->next;
        delete w;
        w = next;
    }
}

void InsertTranscriptWord(TranscriptWordList* list, TranscriptWord* word)
{
    TranscriptWord** link = &list->first;
    // Walking the address of each link instead of the word makes insertion at the head, in the
    // middle and at the end the same two assignments.
    while (*link && (*link)->start <= word->start)
        link = &(*link)->next;
    word->next = *link;
    *link = word;
}

int64_t ReadTranscriptEnd(uint16_t id)
{
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return 0;
    int64_t end = 0;
    LSDFChunkIterator top;
    if (!walk.Begin(&top))
        return 0;
    do {
        const LSDFChunk chunk = top.Current();
        if (chunk.id == kAudInfoTranscriptDone)
            break;
        // In this do-while a continue jumps to the condition, so a skipped chunk still advances
        // the iterator.
        if (chunk.id != kAudInfoTranscript)
            continue;
        LSDFChunkIterator word;
        if (!walk.Reader().BeginChildren(&word, chunk))
            continue;
        do {
            if (word.Current().id != kAudInfoTranscriptWord)
                continue;
            // Reset for each word: a word without one of the two fields counts it as 0 instead of
            // inheriting the previous word's value.
            uint64_t start = 0;
            uint64_t length = 0;
            LSDFChunkIterator field;
            if (walk.Reader().BeginChildren(&field, word.Current())) {
                do {
                    const LSDFChunk& f = field.Current();
                    if (f.id == kAudInfoWordStart)
                        walk.ReadLeading(f, &start, 8);
                    else if (f.id == kAudInfoWordLength)
                        walk.ReadLeading(f, &length, 8);
                } while (field.Next());
            }
            const int64_t wordEnd = static_cast<int64_t>(start + length);
            // The largest end counts, not the last one read, because a long word can outlast one
            // that starts later: 1000 + 500 followed by 1200 + 100 gives 1500.
            if (wordEnd > end)
                end = wordEnd;
        } while (word.Next());
    } while (top.Next());
    return end;
}

bool WriteTranscriptFinished(uint16_t id, LAnalyzerManager* manager)
{
    const bool written = AppendAnalysisResult(id, [](LAudInfoAppender& appender) {
        appender.BeginChunk(kAudInfoTranscriptDone, 0);
        appender.EndChunk();
    });
    if (written)
        (manager ? manager : &TheAnalyzerManager())->AddStatusBits(id, kAnalysisTranscript);
    return written;
}

bool AppendTranscriptBatch(uint16_t id, const TranscriptWordList& words)
{
    return AppendAnalysisResult(id, [&](LAudInfoAppender& appender) {
        appender.BeginChunk(kAudInfoTranscript, 0);
        for (const TranscriptWord* w = words.first; w; w = w->next) {
            appender.BeginChunk(kAudInfoTranscriptWord, 0);
            appender.WriteStringChunk(kAudInfoWordText, w->text.Text());
            appender.WriteUInt64Chunk(kAudInfoWordStart, static_cast<uint64_t>(w->start));
            appender.WriteUInt64Chunk(kAudInfoWordLength, static_cast<uint64_t>(w->length));
            appender.EndContainer(kAudInfoTranscriptWord);
        }
        appender.EndContainer(kAudInfoTranscript);
    });
}

LTranscriptWordSink::LTranscriptWordSink(uint16_t id, int32_t rate, int64_t offset, LAnalyzerManager* manager)
    : id_(id), rate_(rate), offset_(offset), manager_(manager)
{
}

void LTranscriptWordSink::AddWord(const char* text, int64_t startMs, int64_t durationMs, int64_t flushCount)
{
    auto* word = new TranscriptWord;
    word->text.Assign(text ? text : "");
    // At 44100 Hz with offset 88200, a word at 1500 ms starts at frame 88200 + 66150 = 154350.
    // Without a usable rate the word sits at the offset with length 0.
    if (rate_ > 0) {
        word->start = offset_ + MillisecondsToFrames(startMs, rate_);
        word->length = MillisecondsToFrames(durationMs, rate_);
    } else {
        word->start = offset_;
    }
    InsertTranscriptWord(&pending_, word);
    if (pending_.Count() >= flushCount)
        Flush();
}

bool LTranscriptWordSink::Flush()
{
    // Here an empty list adds nothing, whereas the side-file path below stores an empty batch.
    if (collected_) {
        // The words change owner: the caller frees them.
        std::vector<TranscriptWord*> batch;
        for (TranscriptWord* w = pending_.first; w;) {
            TranscriptWord* next = w->next;
            w->next = nullptr;
            batch.push_back(w);
            w = next;
        }
        // The list must let go of the words, or its destructor would free what the batch now owns.
        pending_.first = nullptr;
        if (!batch.empty())
            collected_->push_back(std::move(batch));
        return true;
    }
    // Once an append has failed, later ones are not even tried. If a batch ending at frame 5000
    // were lost and the next, ending at 9000, stored, the resume point would be 9000 and the lost
    // words would never be recognized again.
    if (!failed_ && !AppendTranscriptBatch(id_, pending_))
        failed_ = true;
    FreeTranscriptWordList(&pending_);
    PostAnalysisEvent(manager_ ? manager_ : &TheAnalyzerManager(), id_, kAnalysisTranscript);
    return !failed_;
}
