#pragma once

// Transcript words in memory and in the ".audinfo": batches (chunk 48) of
// words (49: text 50, first frame 51, length 52), closed for good by chunk 53.

#include "core/text/string_long.h"

#include <cstdint>
#include <vector>

class LAnalyzerManager;

struct TranscriptWord
{
    TranscriptWord* next = nullptr;
    int64_t start = 0;  // frame of the cached sound
    int64_t length = 0; // frames
    LStringLongTemplate<char> text;
};

// A singly linked list kept in ascending start order; frees its words.
struct TranscriptWordList
{
    TranscriptWordList() = default;
    TranscriptWordList(const TranscriptWordList&) = delete;
    TranscriptWordList& operator=(const TranscriptWordList&) = delete;
    ~TranscriptWordList();

    bool IsEmpty() const { return first == nullptr; }
    int64_t Count() const;

    TranscriptWord* first = nullptr;
};

// Frees every word and leaves the list empty.
void FreeTranscriptWordList(TranscriptWordList* list);
// Takes ownership of word and links it after every word whose start is not
// greater than its own, so equal starts keep their arrival order.
void InsertTranscriptWord(TranscriptWordList* list, TranscriptWord* word);

// The frame just after the last stored word (before the first chunk 53); 0
// when there is none or the side file cannot be read.
int64_t ReadTranscriptEnd(uint16_t id);
// Appends chunk 53 and sets status bit 0x4 (in the given manager's words, the
// process-wide ones when null); neither when the append failed (false).
bool WriteTranscriptFinished(uint16_t id, LAnalyzerManager* manager = nullptr);
// Appends the words, possibly none, as one chunk 48 in list order; false when
// the side file could not be written.
bool AppendTranscriptBatch(uint16_t id, const TranscriptWordList& words);

// Where the recognizers put their words: positions become frames of the
// cached sound (offset by the frame where the run began), and full batches
// go to the side file with an analysis event of mask 4.
class LTranscriptWordSink
{
public:
    // manager null posts through the process-wide manager.
    LTranscriptWordSink(uint16_t id, int32_t rate, int64_t offset, LAnalyzerManager* manager = nullptr);
    LTranscriptWordSink(const LTranscriptWordSink&) = delete;
    LTranscriptWordSink& operator=(const LTranscriptWordSink&) = delete;

    // flushCount 0 flushes at once.
    void AddWord(const char* text, int64_t startMs, int64_t durationMs, int64_t flushCount);
    // Stores the pending words (possibly none) as one batch; false when the
    // side file could not take them. After one failed batch nothing more is
    // stored, so a later run resumes after the last word that reached the file.
    bool Flush();
    bool Failed() const { return failed_; }
    // Batches go into batches instead of the side file, one list per batch
    // (in-memory users such as batch transcripts); no event is posted.
    void CollectInto(std::vector<std::vector<TranscriptWord*>>* batches) { collected_ = batches; }

    const TranscriptWordList& Pending() const { return pending_; }
    uint16_t Id() const { return id_; }
    int32_t Rate() const { return rate_; }
    int64_t Offset() const { return offset_; }

private:
    TranscriptWordList pending_;
    uint16_t id_;
    int32_t rate_;
    int64_t offset_;
    LAnalyzerManager* manager_;
    bool failed_ = false;
    std::vector<std::vector<TranscriptWord*>>* collected_ = nullptr;
};
